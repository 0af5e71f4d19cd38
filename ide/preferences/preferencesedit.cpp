/*
 * Moves settings between the Preferences record and a snapshot of the dialog's gadgets, and tells
 * whether the two differ. Values with a plain gadget go through one table that filling, comparing
 * and storing all walk; fonts, colours, shortcuts, tools, compilers and issues are held in a
 * separate edit record. The edit is started from the settings first, then the gadgets are filled
 * from both, then the enabling rules run on the filled states. Storing writes edit and gadgets
 * back into the record and brings numbers into range.
 */
#include "preferencesedit.h"

#include "numbers.h"

#include <algorithm>

namespace tw::ide {
namespace {

using K = PageGadgetKind;
using P = Preferences;

// The builders set one of the two member pointers and leave the other null, so the kind decides
// which pointer may be followed.
PageGadget check(int g, int P::*f) { return {g, K::Check, f, nullptr, 1}; }
PageGadget combo(int g, int P::*f) { return {g, K::Combo, f, nullptr, 1}; }
// The scale is the number of record units in one unit of the field: the text shows the record's
// value divided by it.
PageGadget number(int g, int P::*f, int scale = 1) { return {g, K::Number, f, nullptr, scale}; }
PageGadget text(int g, QString P::*f) { return {g, K::Text, nullptr, f, 1}; }
PageGadget comboText(int g, QString P::*f) { return {g, K::ComboText, nullptr, f, 1}; }

// The 13 source item kinds and the 7 predefined ones of the Displayed Items lists, in row order.
int P::*const kCodeItems[13] = {&P::AutoCompleteVariable, &P::AutoCompleteArray, &P::AutoCompleteList,
                                &P::AutoCompleteMap, &P::AutoCompleteProcedure, &P::AutoCompleteMacro,
                                &P::AutoCompleteImport, &P::AutoCompleteConstant, &P::AutoCompleteModule,
                                &P::AutoCompletePrototype, &P::AutoCompleteStructure, &P::AutoCompleteInterface,
                                &P::AutoCompleteLabel};
// The position in these two arrays is the row in the check list; filling, comparing and storing
// rely on the same order.
int P::*const kPredefinedItems[7] = {&P::QVKeywords, &P::ASMKeywords, &P::QVFunctions, &P::APIFunctions,
                                     &P::QVConstants, &P::QVStructures, &P::QVInterfaces};

// "Add Items from": the option of each (ProjectItems, AllFileItems) pair.
struct AddFrom {
  // The gadget's id, then the two option values, each 0 or 1, that it stands for.
  int gadget, project, all;
};
// The rows cover the four combinations of the two flags, so filling turns on exactly one option.
const AddFrom kAddFrom[4] = {{GADGET_Preferences_SourceOnly, 0, 0},
                             {GADGET_Preferences_ProjectOnly, 1, 0},
                             {GADGET_Preferences_ProjectAllFiles, 1, 1},
                             {GADGET_Preferences_AllFiles, 0, 1}};

// The index in this array and the next is the mode number stored in the record.
constexpr int kIndentOptions[3] = {GADGET_Preferences_IndentNo, GADGET_Preferences_IndentBlock,
                                   GADGET_Preferences_IndentSensitive};
constexpr int kPurgeOptions[3] = {GADGET_Preferences_HistoryPurgeNever, GADGET_Preferences_HistoryPurgeByCount,
                                  GADGET_Preferences_HistoryPurgeByDays};

// Modes other than 0 and 1 fall to the third option, so a stray 7 in the record selects the same
// option as 2.
int indentOption(int mode) { return kIndentOptions[mode == 0 ? 0 : mode == 1 ? 1 : 2]; }
int purgeOption(int mode) { return kPurgeOptions[mode == 0 ? 0 : mode == 1 ? 1 : 2]; }

// The columns are joined by line feeds, for example "If", "0", "1" as one string; comparing and
// storing split the row the same way.
QString indentRow(const IndentKeyword& k) {
  return k.Keyword + "\n" + QString::number(k.Before) + "\n" + QString::number(k.After);
}

std::int64_t clamp64(std::int64_t v, std::int64_t low, std::int64_t high) { return std::clamp(v, low, high); }
// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int toInt(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The selected item's text of a combo box, "" with no selection.
QString comboItemText(const GadgetSnapshot& g, int gadget) {
  // The text comes from the item list and the selected index, not from the gadget's text; an index
  // of -1 or past the end gives "".
  const QStringList items = g.Items(gadget);
  const int i = g.State(gadget);
  return i >= 0 && i < items.size() ? items[i] : QString();
}

// Gives the position of the first option that is on, or -1 when none is; callers treat -1 in their
// own way.
int selectedIndex(const GadgetSnapshot& g, const int* options, int count) {
  for (int i = 0; i < count; ++i)
    if (g.State(options[i])) return i;
  return -1;
}

// Blanks the entries in place and keeps the list's length: with size 10 and 12 entries, indexes 10
// and 11 become "". A negative size blanks the whole list.
void clearBeyond(QStringList& list, int size) {
  for (int i = std::max(0, size); i < list.size(); ++i) list[i].clear();
}

}  // namespace

// A row added here is filled, compared and stored with no further code, except that storing
// ignores the scale and sets no limits. A scaled or limited number therefore also needs its own
// line in StorePreferenceGadgets. The table is built on the first call and shared afterwards.
const std::vector<PageGadget>& PageGadgets() {
  static const std::vector<PageGadget> table = {
      // General
      check(GADGET_Preferences_RunOnce, &P::RunOnce),
      check(GADGET_Preferences_NoSplashScreen, &P::NoSplashScreen),
      check(GADGET_Preferences_MemorizeWindow, &P::MemorizeWindow),
      check(GADGET_Preferences_AutoReload, &P::AutoReload),
      check(GADGET_Preferences_DisplayFullPath, &P::DisplayFullPath),
      check(GADGET_Preferences_EnableAccessibility, &P::EnableAccessibility),
      number(GADGET_Preferences_FileHistorySize, &P::HistorySize),
      number(GADGET_Preferences_FindHistorySize, &P::FindHistorySize),
      combo(GADGET_Preferences_UpdateCheckInterval, &P::UpdateCheckInterval),
      combo(GADGET_Preferences_UpdateCheckVersions, &P::UpdateCheckVersions),
      // Language
      comboText(GADGET_Preferences_Languages, &P::CurrentLanguage),
      // Themes
      check(GADGET_Preferences_EnableMenuIcons, &P::EnableMenuIcons),
      check(GADGET_Preferences_ShowMainToolbar, &P::ShowToolbar),
      // Editor
      check(GADGET_Preferences_FilesPanelMultiline, &P::FilesPanelMultiline),
      check(GADGET_Preferences_FilesPanelCloseButtons, &P::FilesPanelCloseButtons),
      check(GADGET_Preferences_FilesPanelNewButton, &P::FilesPanelNewButton),
      check(GADGET_Preferences_MonitorFileChanges, &P::MonitorFileChanges),
      check(GADGET_Preferences_AutoSave, &P::AutoSave),
      check(GADGET_Preferences_AutoSaveAll, &P::AutoSaveAll),
      check(GADGET_Preferences_MemorizeCursor, &P::MemorizeCursor),
      check(GADGET_Preferences_MemorizeMarkers, &P::MemorizeMarkers),
      check(GADGET_Preferences_AlwaysHideLog, &P::AlwaysHideLog),
      combo(GADGET_Preferences_SaveProjectSettings, &P::SaveSettingsMode),
      number(GADGET_Preferences_TabLength, &P::TabLength),
      check(GADGET_Preferences_RealTab, &P::RealTab),
      text(GADGET_Preferences_SourcePath, &P::SourceDirectory),
      text(GADGET_Preferences_CodeFileExtensions, &P::CodeFileExtensions),
      // Editing
      check(GADGET_Preferences_EnableBolding, &P::EnableKeywordBolding),
      check(GADGET_Preferences_EnableCaseCorrection, &P::EnableCaseCorrection),
      check(GADGET_Preferences_EnableBraceMatch, &P::EnableBraceMatch),
      check(GADGET_Preferences_EnableKeywordMatch, &P::EnableKeywordMatch),
      check(GADGET_Preferences_EnableLineNumbers, &P::EnableLineNumbers),
      text(GADGET_Preferences_ExtraWordChars, &P::ExtraWordChars),
      // Custom keywords, Folding, Indentation
      text(GADGET_Preferences_KeywordFile, &P::CustomKeywordFile),
      check(GADGET_Preferences_EnableFolding, &P::EnableFolding),
      check(GADGET_Preferences_ShowIndentGuides, &P::ShowIndentGuides),
      check(GADGET_Preferences_ShowWhiteSpace, &P::ShowWhiteSpace),
      check(GADGET_Preferences_UseTabIndentForSplittedLines, &P::UseTabIndentForSplittedLines),
      check(GADGET_Preferences_BackspaceUnindent, &P::BackspaceUnindent),
      // AutoComplete
      check(GADGET_Preferences_AddBrackets, &P::AddBrackets),
      check(GADGET_Preferences_AddSpaces, &P::AddSpaces),
      check(GADGET_Preferences_AddEndKeywords, &P::AddEndKeywords),
      number(GADGET_Preferences_BoxWidth, &P::AutoCompleteWidth),
      number(GADGET_Preferences_BoxHeight, &P::AutoCompleteHeight),
      check(GADGET_Preferences_StructureItems, &P::CompleteStructures),
      check(GADGET_Preferences_ModulePrefix, &P::CompleteModules),
      check(GADGET_Preferences_AutoPopup, &P::AutoPopup),
      number(GADGET_Preferences_AutoPopupLength, &P::AutoPopupLength),
      // Session History
      check(GADGET_Preferences_EnableHistory, &P::HistoryEnable),
      number(GADGET_Preferences_HistoryTimer, &P::HistoryTimer),
      number(GADGET_Preferences_HistoryMaxFileSize, &P::HistoryMaxFileSize, 1024),
      number(GADGET_Preferences_HistoryCount, &P::HistoryMaxCount),
      number(GADGET_Preferences_HistoryDays, &P::HistoryMaxDays),
      // Compiler
      text(GADGET_Preferences_WebBrowser, &P::WebBrowser),
      number(GADGET_Preferences_WebServerPort, &P::WebServerPort),
      text(GADGET_Preferences_JDK, &P::JDK),
      text(GADGET_Preferences_AppleTeamID, &P::AppleTeamID),
      // Defaults
      check(GADGET_Preferences_ErrorLog, &P::ShowErrorLog),
      check(GADGET_Preferences_UseCompileCount, &P::UseCompileCount),
      check(GADGET_Preferences_Debugger, &P::Debugger),
      check(GADGET_Preferences_UseBuildCount, &P::UseBuildCount),
      check(GADGET_Preferences_CustomCompiler, &P::CustomCompiler),
      comboText(GADGET_Preferences_SelectCustomCompiler, &P::CompilerVersion),
      text(GADGET_Preferences_SubSystem, &P::SubSystem),
      combo(GADGET_Preferences_Encoding, &P::TextEncoding),
      combo(GADGET_Preferences_NewLineType, &P::NewLineType),
      // Options
      combo(GADGET_Preferences_ToolsPanelSide, &P::ToolsPanelSide),
      check(GADGET_Preferences_UseToolsPanelFont, &P::ToolsPanelUseFont),
      check(GADGET_Preferences_UseToolsPanelColors, &P::ToolsPanelUseColors),
      check(GADGET_Preferences_NoIndependentToolsColors, &P::NoIndependantColors),
      check(GADGET_Preferences_AutoHidePanel, &P::AutoHide),
      number(GADGET_Preferences_ToolsPanelDelay, &P::HideDelay),
  };
  return table;
}

// A gadget without an entry reads as 0, that is unticked or, for a combo box, the first item.
int GadgetSnapshot::State(int gadget) const {
  const auto it = state.find(gadget);
  return it == state.end() ? 0 : it->second;
}
QString GadgetSnapshot::Text(int gadget) const {
  const auto it = text.find(gadget);
  return it == text.end() ? QString() : it->second;
}
QStringList GadgetSnapshot::Items(int gadget) const {
  const auto it = items.find(gadget);
  return it == items.end() ? QStringList() : it->second;
}
// Unlike the state, a missing entry means enabled, so the rules need to record only the gadgets
// they govern.
bool GadgetSnapshot::Enabled(int gadget) const {
  const auto it = enabled.find(gadget);
  return it == enabled.end() || it->second != 0;
}

// Reads leading blanks, one optional sign and then digits up to the first other character: "
// -12ab" gives -12, while "" and "abc" give 0. It does not report bad input.
std::int64_t FieldNumberValue(const QString& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<std::int64_t>(v * 10 + (text[i].unicode() - '0'), INT64_C(1) << 40);
  return negative ? -v : v;
}

// Indexes 0 to 16 follow on from the first container's id; later ones use another base, so index
// 17 gives 452.
int PageContainer(int index) { return index <= 16 ? GADGET_Preferences_FirstContainer + index : 435 + index; }

// Takes copies, so the dialog can change them freely and cancelling needs no undo: the record is
// untouched until StorePreferenceGadgets.
PreferencesEdit StartPreferencesEdit(const Preferences& p) {
  PreferencesEdit e;
  e.fontName = p.EditorFontName;
  e.fontSize = p.EditorFontSize;
  e.fontStyle = p.EditorFontStyle;
  e.colors = p.Colors;
  // EditValue is what the comparison holds against the record's Value and what storing writes into
  // it, so it has to start out equal.
  for (ColorEntry& c : e.colors) c.EditValue = c.Value;
  e.toolsFontName = p.ToolsPanelFont;
  e.toolsFontSize = p.ToolsPanelFontSize;
  e.toolsFontStyle = p.ToolsPanelFontStyle;
  e.toolsFront = p.ToolsPanelFrontColor;
  e.toolsBack = p.ToolsPanelBackColor;
  e.issues = p.Issues;
  // Storing copies these issues back into the record, which holds them without compiled patterns.
  for (IssueDefinition& d : e.issues) d.Regex.reset();
  e.compilers = p.ExtraCompilers;
  e.tools = p.ActiveTools;
  e.shortcuts = p.Shortcuts;
  e.toolbar = p.Toolbar;
  return e;
}

// The record supplies the plain values and the edit supplies colours and compilers. Call it before
// ApplyEnablingRules, which reads the states set here.
void FillPreferenceGadgets(const Preferences& p, const PreferencesEdit& e, const PreferencesLists& lists,
                           GadgetSnapshot& g) {
  // The combo boxes whose items come from the run, before their selection is set.
  g.items[GADGET_Preferences_Languages] = lists.languages;
  // The default compiler is the first item; the extra ones come from the edit, not the record, so
  // compilers added in the dialog can be chosen at once. Those without a version text are left
  // out.
  QStringList versions{lists.defaultCompilerVersion};
  for (const CompilerInfo& c : e.compilers)
    if (!c.VersionText.isEmpty()) versions << c.VersionText;
  g.items[GADGET_Preferences_SelectCustomCompiler] = versions;
  // The combo items above must already be in place, because a ComboText row looks its value up in
  // them.
  for (const PageGadget& row : PageGadgets()) {
    switch (row.kind) {
      case K::Check:
      case K::Combo: g.state[row.gadget] = p.*row.intField; break;
      // Whole division: a record value of 10485760 with scale 1024 is shown as 10240.
      case K::Number: g.text[row.gadget] = QString::number((p.*row.intField) / row.scale); break;
      case K::Text: g.text[row.gadget] = p.*row.textField; break;
      case K::ComboText: {
        const QStringList items = g.Items(row.gadget);
        const QString& value = p.*row.textField;
        // Stays -1 when nothing matches, which leaves a compiler version that is not in the list
        // unselected and its text empty.
        int found = -1;
        // The language is matched ignoring case and falls back to the first catalog.
        const bool language = row.gadget == GADGET_Preferences_Languages;
        // The test on found ends the loop at the first match, so the earlier of two equal items is
        // selected.
        for (int i = 0; i < items.size() && found < 0; ++i)
          if (language ? items[i].compare(value, Qt::CaseInsensitive) == 0 : items[i] == value) found = i;
        if (found < 0 && language && !items.isEmpty()) found = 0;
        g.state[row.gadget] = found;
        g.text[row.gadget] = found >= 0 ? items[found] : QString();
        break;
      }
    }
  }
  // The colour checkboxes have consecutive ids in the order of the colour table; the comparison
  // and the storing count on that too.
  for (int i = 0; i < kColorCount; ++i) g.state[GADGET_Preferences_FirstColorCheck + i] = e.colors[std::size_t(i)].Enabled;
  // Comparing with the option chosen for the mode turns one of the three on and the others off.
  for (int o : kPurgeOptions) g.state[o] = o == purgeOption(p.HistoryPurgeMode);
  for (int o : kIndentOptions) g.state[o] = o == indentOption(p.IndentMode);
  // Both flags are reduced to 0 or 1 before the test, so any non-zero value counts as on. Project
  // 1 with all files 0 turns on ProjectOnly.
  for (const AddFrom& a : kAddFrom)
    g.state[a.gadget] = a.project == (p.AutoCompleteProjectItems ? 1 : 0) && a.all == (p.AutoCompleteAllFileItems ? 1 : 0);
  // Cleared first, since filling the same snapshot twice would otherwise append a second set of
  // rows.
  std::vector<int>& code = g.checks[GADGET_Preferences_CodeOptions];
  code.clear();
  for (auto f : kCodeItems) code.push_back(p.*f ? 1 : 0);
  std::vector<int>& predefined = g.checks[GADGET_Preferences_QVOptions];
  predefined.clear();
  for (auto f : kPredefinedItems) predefined.push_back(p.*f ? 1 : 0);
  g.items[GADGET_Preferences_KeywordList] = p.CustomKeywords;
  g.items[GADGET_Preferences_FoldStartList] = p.StartWords;
  g.items[GADGET_Preferences_FoldEndList] = p.EndWords;
  // The indentation list shows rows of text, so the keywords are turned into that form here and
  // parsed again when stored.
  QStringList indent;
  for (const IndentKeyword& k : p.IndentKeywords) indent << indentRow(k);
  g.items[GADGET_Preferences_IndentList] = indent;
}

// Works from the states alone, so it can be run again after a toggle. Pass opening as true for the
// first run after filling; two gadgets are treated differently then.
void ApplyEnablingRules(GadgetSnapshot& g, bool opening) {
  // Folding needs the line numbers as well: with either box unticked, the folding lists and their
  // buttons are disabled.
  const bool folding = g.State(GADGET_Preferences_EnableLineNumbers) && g.State(GADGET_Preferences_EnableFolding);
  // This loop and the two like it walk a range of ids, so a gadget whose id falls between the two
  // ends is switched along with the rest.
  for (int n = GADGET_Preferences_FoldStartList; n <= GADGET_Preferences_FoldEndRemove; ++n) g.enabled[n] = folding;
  const bool history = g.State(GADGET_Preferences_EnableHistory) != 0;
  for (int n = GADGET_Preferences_HistoryTimer; n <= GADGET_Preferences_HistoryCount; ++n) g.enabled[n] = history;
  const bool sensitive = g.State(GADGET_Preferences_IndentSensitive) != 0;
  for (int n = GADGET_Preferences_IndentList; n <= GADGET_Preferences_IndentRemove; ++n) g.enabled[n] = sensitive;
  const bool popup = g.State(GADGET_Preferences_AutoPopup) != 0;
  g.enabled[GADGET_Preferences_AutoPopupLength] = popup;
  // Opening leaves the label as it is; a toggle takes it along.
  if (!opening) g.enabled[GADGET_Preferences_AutoPopupText] = popup;
  const bool colors = g.State(GADGET_Preferences_UseToolsPanelColors) != 0;
  g.enabled[GADGET_Preferences_ToolsPanelFrontColorSelect] = colors;
  g.enabled[GADGET_Preferences_ToolsPanelBackColorSelect] = colors;
  // Set on opening only; a later toggle of the colours box leaves this one as it was.
  if (opening) g.enabled[GADGET_Preferences_NoIndependentToolsColors] = colors;
  const bool hide = g.State(GADGET_Preferences_AutoHidePanel) != 0;
  g.enabled[GADGET_Preferences_ToolsPanelDelay] = hide;
  g.enabled[GADGET_Preferences_ToolsPanelDelayText] = hide;
  g.enabled[GADGET_Preferences_SelectToolsPanelFont] = g.State(GADGET_Preferences_UseToolsPanelFont) != 0;
  g.enabled[GADGET_Preferences_SelectCustomCompiler] = g.State(GADGET_Preferences_CustomCompiler) != 0;
  // Accessibility also clears the menu icons' tick, so storing writes 0 for them. Turning it off
  // again enables the box but does not bring the tick back.
  if (g.State(GADGET_Preferences_EnableAccessibility)) {
    g.state[GADGET_Preferences_EnableMenuIcons] = 0;
    g.enabled[GADGET_Preferences_EnableMenuIcons] = 0;
  } else {
    g.enabled[GADGET_Preferences_EnableMenuIcons] = 1;
  }
}

// Returns 1 at the first difference and 0 when there is none, changing nothing. The order of the
// tests affects only how soon it returns. A hook that is not set is skipped.
int PreferencesChanged(const Preferences& p, const PreferencesEdit& e, const GadgetSnapshot& g,
                       const PreferencePageHooks& hooks) {
  // 1: the editor font.
  if (e.fontName != p.EditorFontName || e.fontSize != p.EditorFontSize || e.fontStyle != p.EditorFontStyle) return 1;
  // 2: the colours and their checkboxes.
  for (int i = 0; i < kColorCount; ++i) {
    const ColorEntry& live = p.Colors[std::size_t(i)];
    if (e.colors[std::size_t(i)].EditValue != live.Value) return 1;
    // Both sides are reduced to 0 or 1, so two different non-zero values do not count as a change.
    if ((g.State(GADGET_Preferences_FirstColorCheck + i) ? 1 : 0) != (live.Enabled ? 1 : 0)) return 1;
  }
  // 3 to 5: the single gadgets, numbers before the limits that Apply enforces.
  for (const PageGadget& row : PageGadgets()) {
    switch (row.kind) {
      case K::Check:
      case K::Combo:
        // Compared as raw numbers, without reduction to 0 or 1, since these rows also hold combo
        // indexes.
        if (g.State(row.gadget) != p.*row.intField) return 1;
        break;
      case K::Number:
        // The product is formed in 64 bits: "10240" with scale 1024 gives 10485760 and equals the
        // record, while a huge entry differs from it instead of wrapping round to a match.
        if (FieldNumberValue(g.Text(row.gadget)) * row.scale != std::int64_t(p.*row.intField)) return 1;
        break;
      case K::Text:
        if (g.Text(row.gadget) != p.*row.textField) return 1;
        break;
      case K::ComboText:
        if (comboItemText(g, row.gadget) != p.*row.textField) return 1;
        break;
    }
  }
  // 6: purge mode.
  const int purge = selectedIndex(g, kPurgeOptions, 3);
  // Only the first two options are tested. If neither is on, the choice counts as purging by days,
  // which is also how storing reads it.
  if ((purge == 0) != (p.HistoryPurgeMode == 0) || (purge == 1) != (p.HistoryPurgeMode == 1)) return 1;
  // 7: the displayed items.
  const std::vector<int> none;
  // A list missing from the snapshot is read as empty, and rows past its end as unticked.
  const auto& code = g.checks.count(GADGET_Preferences_CodeOptions) ? g.checks.at(GADGET_Preferences_CodeOptions) : none;
  const auto& predefined = g.checks.count(GADGET_Preferences_QVOptions) ? g.checks.at(GADGET_Preferences_QVOptions) : none;
  for (int i = 0; i < 13; ++i)
    if ((i < int(code.size()) && code[std::size_t(i)] ? 1 : 0) != (p.*kCodeItems[i] ? 1 : 0)) return 1;
  for (int i = 0; i < 7; ++i)
    if ((i < int(predefined.size()) && predefined[std::size_t(i)] ? 1 : 0) != (p.*kPredefinedItems[i] ? 1 : 0)) return 1;
  // 8: where items come from.
  for (const AddFrom& a : kAddFrom)
    if (g.State(a.gadget) &&
        (a.project != (p.AutoCompleteProjectItems ? 1 : 0) || a.all != (p.AutoCompleteAllFileItems ? 1 : 0)))
      return 1;
  // 9, 10: keywords and folding words.
  if (g.Items(GADGET_Preferences_KeywordList) != p.CustomKeywords) return 1;
  if (g.Items(GADGET_Preferences_FoldStartList) != p.StartWords) return 1;
  if (g.Items(GADGET_Preferences_FoldEndList) != p.EndWords) return 1;
  // 11: indentation mode (its checkbox is in the table).
  const int indent = selectedIndex(g, kIndentOptions, 3);
  // Both sides go through the option table, so a record mode outside 0 to 2 matches the third
  // option. Having no option on counts as a change, unlike with the purge mode.
  if (indent != -1 && kIndentOptions[indent] != indentOption(p.IndentMode)) return 1;
  if (indent == -1) return 1;
  // 12: indentation keywords.
  const QStringList rows = g.Items(GADGET_Preferences_IndentList);
  // Checked first, because the loop below uses the row number as an index into the record's
  // keywords.
  if (rows.size() != int(p.IndentKeywords.size())) return 1;
  for (int i = 0; i < rows.size(); ++i) {
    // A row with fewer than three columns is harmless here: value() gives "" for a missing one,
    // which reads as the number 0.
    const QStringList c = rows[i].split('\n');
    const IndentKeyword& k = p.IndentKeywords[std::size_t(i)];
    if (c.value(0) != k.Keyword || FieldNumberValue(c.value(1)) != k.Before || FieldNumberValue(c.value(2)) != k.After) return 1;
  }
  // 13: the theme.
  if (hooks.themeChanged && hooks.themeChanged()) return 1;
  // 14, 15: shortcuts and toolbar.
  if (e.shortcuts != p.Shortcuts) return 1;
  // Toolbar items compare by icon and action, so an image made for display does not count as a
  // change.
  if (e.toolbar != p.Toolbar) return 1;
  // 16: the tools panel's font and colours (its checkboxes are in the table).
  if (e.toolsFontName != p.ToolsPanelFont || e.toolsFontSize != p.ToolsPanelFontSize ||
      e.toolsFontStyle != p.ToolsPanelFontStyle || e.toolsFront != p.ToolsPanelFrontColor ||
      e.toolsBack != p.ToolsPanelBackColor)
    return 1;
  // 17: the tools panel's order.
  if (e.tools != p.ActiveTools) return 1;
  // 18: a tool's own page.
  if (hooks.toolPageChanged && hooks.toolPageChanged()) return 1;
  // 19: extra compilers, compared as paths.
  if (e.compilers.size() != p.ExtraCompilers.size()) return 1;
  // Matched position by position, so a new order is a change too. Versions are not looked at;
  // without the hook the paths must be identical.
  for (std::size_t i = 0; i < e.compilers.size(); ++i) {
    const QString &a = e.compilers[i].ExecutablePath, &b = p.ExtraCompilers[i].ExecutablePath;
    if (hooks.samePath ? !hooks.samePath(a, b) : a != b) return 1;
  }
  // 20: issues.
  if (e.issues.size() != p.Issues.size()) return 1;
  for (std::size_t i = 0; i < e.issues.size(); ++i) {
    // The compiled pattern is left out, because it follows from the expression and the edit's
    // copies have none.
    const IssueDefinition &a = e.issues[i], &b = p.Issues[i];
    if (a.Name != b.Name || a.Expression != b.Expression || a.Priority != b.Priority || a.Color != b.Color ||
        a.Mode != b.Mode || a.InTool != b.InTool || a.InBrowser != b.InBrowser)
      return 1;
  }
  return 0;
}

// The record must still hold its old history sizes on entry, since the lists are trimmed by them
// before the table overwrites them. The limits are applied last, on the values just stored.
void StorePreferenceGadgets(const PreferencesEdit& e, const GadgetSnapshot& g, Preferences& p) {
  // The histories beyond the sizes in force before: a later, larger size does not bring them back.
  clearBeyond(p.RecentFiles, p.HistorySize);
  clearBeyond(p.RecentProjects, p.HistorySize);
  for (QStringList* list : {&p.SearchHistory, &p.ReplaceHistory, &p.FindInFilesHistory, &p.DirectoryHistory,
                            &p.ExtensionHistory})
    clearBeyond(*list, p.FindHistorySize);
  for (QStringList& list : p.DiffHistory) clearBeyond(list, p.FindHistorySize);

  p.EditorFontName = e.fontName;
  p.EditorFontSize = e.fontSize;
  p.EditorFontStyle = e.fontStyle;
  // The value comes from the edit and the tick from the gadget, as the dialog keeps the two apart.
  for (int i = 0; i < kColorCount; ++i) {
    ColorEntry& c = p.Colors[std::size_t(i)];
    c.Value = e.colors[std::size_t(i)].EditValue;
    c.Enabled = g.State(GADGET_Preferences_FirstColorCheck + i) ? 1 : 0;
  }
  for (const PageGadget& row : PageGadgets()) {
    switch (row.kind) {
      case K::Check:
      case K::Combo: p.*row.intField = g.State(row.gadget); break;
      // The scale is not applied here. The file size, the scaled row, is stored in field units for
      // the moment and computed again below.
      case K::Number: p.*row.intField = toInt(FieldNumberValue(g.Text(row.gadget))); break;
      case K::Text: p.*row.textField = g.Text(row.gadget); break;
      // With nothing selected the record gets "".
      case K::ComboText: p.*row.textField = comboItemText(g, row.gadget); break;
    }
  }
  p.Issues = e.issues;

  // Session history: the size in 64 bits, so that a large field does not wrap.
  p.HistoryTimer = toInt(clamp64(FieldNumberValue(g.Text(GADGET_Preferences_HistoryTimer)), 1, 1440));
  // The field is in units of 1024 bytes: "5" gives 5120, "0" is raised to 1024, and anything above
  // 102400 ends at 104857600. The text is read again because the table loop has already narrowed
  // its own result to int.
  p.HistoryMaxFileSize =
      toInt(clamp64(FieldNumberValue(g.Text(GADGET_Preferences_HistoryMaxFileSize)) * 1024, 1024, 104857600));
  p.HistoryMaxDays = std::max(1, p.HistoryMaxDays);
  p.HistoryMaxCount = std::max(1, p.HistoryMaxCount);
  // By days is the fallback when neither of the other two options is on.
  p.HistoryPurgeMode = g.State(GADGET_Preferences_HistoryPurgeNever) ? 0 : g.State(GADGET_Preferences_HistoryPurgeByCount) ? 1 : 2;
  // No row of the table sets this value, so what is brought into range is the one the record
  // already held.
  p.StartupTimeout = std::clamp(p.StartupTimeout, 100, 3600000);

  const std::vector<int> none;
  const auto& code = g.checks.count(GADGET_Preferences_CodeOptions) ? g.checks.at(GADGET_Preferences_CodeOptions) : none;
  const auto& predefined = g.checks.count(GADGET_Preferences_QVOptions) ? g.checks.at(GADGET_Preferences_QVOptions) : none;
  for (int i = 0; i < 13; ++i) p.*kCodeItems[i] = i < int(code.size()) && code[std::size_t(i)] ? 1 : 0;
  for (int i = 0; i < 7; ++i) p.*kPredefinedItems[i] = i < int(predefined.size()) && predefined[std::size_t(i)] ? 1 : 0;
  // If none of the four options is on, both flags keep their earlier values.
  for (const AddFrom& a : kAddFrom)
    if (g.State(a.gadget)) p.AutoCompleteProjectItems = a.project, p.AutoCompleteAllFileItems = a.all;

  QStringList keywords = g.Items(GADGET_Preferences_KeywordList);
  // The record keeps its keywords sorted ignoring case. The sort is stable, so words that differ
  // only in case stay in the order of the list.
  std::stable_sort(keywords.begin(), keywords.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  p.CustomKeywords = keywords;
  // Both fold lists are cut to the first 100 words; later ones are dropped without a message.
  p.StartWords = g.Items(GADGET_Preferences_FoldStartList).mid(0, kMaxFoldWords);
  p.EndWords = g.Items(GADGET_Preferences_FoldEndList).mid(0, kMaxFoldWords);

  p.IndentMode = g.State(GADGET_Preferences_IndentNo) ? 0 : g.State(GADGET_Preferences_IndentBlock) ? 1 : 2;
  // The rows replace the old keywords entirely, so an empty list leaves none.
  p.IndentKeywords.clear();
  for (const QString& row : g.Items(GADGET_Preferences_IndentList)) {
    const QStringList c = row.split('\n');
    IndentKeyword k;
    k.Keyword = c.value(0).trimmed();
    // Taken after trimming, so that the length fits the stored word: a row of "While ", "0", "1"
    // gives "While" with length 5, Before 0 and After 1.
    k.Length = int(k.Keyword.size());
    k.Before = toInt(FieldNumberValue(c.value(1).trimmed()));
    k.After = toInt(FieldNumberValue(c.value(2).trimmed()));
    p.IndentKeywords.push_back(k);
  }

  p.ToolsPanelFont = e.toolsFontName;
  p.ToolsPanelFontSize = e.toolsFontSize;
  p.ToolsPanelFontStyle = e.toolsFontStyle;
  p.ToolsPanelFrontColor = e.toolsFront;
  p.ToolsPanelBackColor = e.toolsBack;
  p.ActiveTools = e.tools;
  p.Shortcuts = e.shortcuts;
  p.Toolbar = e.toolbar;
  // Copied whole, including the version details that the change test does not look at.
  p.ExtraCompilers = e.compilers;

  // The stored folder ends in a slash, so "/home/src" becomes "/home/src/". An empty path stays
  // empty and does not turn into the root folder.
  if (!p.SourceDirectory.isEmpty() && !p.SourceDirectory.endsWith('/')) p.SourceDirectory += '/';
  // A cleared or non-numeric field reads as 0 and would give a tab no width, so it becomes 1.
  if (p.TabLength <= 0) p.TabLength = 1;
  // These limits can differ from what the user typed: 500 becomes 100. The find history keeps at
  // least one entry, whereas the recent files may be set to 0.
  p.FindHistorySize = std::clamp(p.FindHistorySize, 1, kMaxHistory);
  p.HistorySize = std::clamp(p.HistorySize, 0, kMaxHistory);
  p.AutoPopupLength = std::max(1, p.AutoPopupLength);
  // A delay of 0 is allowed; negative entries are raised to it.
  p.HideDelay = std::max(0, p.HideDelay);
}

}  // namespace tw::ide
