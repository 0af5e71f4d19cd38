/*
 * Puts the settings record into the gadgets of the preferences window, follows the user's edits
 * and stores them back on Ok or Apply. OpenPreferencesWindow copies the record into edit_, fills a
 * snapshot and writes it to the gadgets; PreferencesWindowEvents then routes events to page
 * changes, dropEvent, gadgetEvent, ApplyPreferences or close. Edits live partly in the gadgets and
 * partly in edit_, and read() fetches the gadget part whenever the two are compared with the
 * record or stored. The rows for issues, compilers and used tools run parallel to vectors in
 * edit_, so both sides must change together.
 */
#include "preferenceswindow.h"

#include "catalog.h"
#include "editorsettings.h"
#include "keywords.h"
#include "numbers.h"
#include "os/files.h"
#include "qv.h"
#include "ui_utilities.h"
#include "utilities.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>

namespace tw::ide {
namespace {

// Fills a swatch whose colour is -1, and is the colour the issue page starts with.
constexpr int kGrey = 0xC0C0C0;
// Bounds both the tree clicks and the page up/down steps; it must match the number of rows in the
// tree.
constexpr int kTreeItems = 20;
// Limit on issue definitions with Mode 2, checked in storeIssue before a definition is added or
// changed.
constexpr int kMaxLineIssues = 6;
// The private drags of the window: toolbar rows, a tool out of the available list, a used tool.
constexpr int kToolbarDrag = 2, kToolCopyDrag = 3, kToolMoveDrag = 4;

// Gadgets whose rows have several columns, by column count.
int columnCount(int gadget) {
  // rowText reads this many columns, so a list with several columns that is missing here would be
  // read back with its first column alone.
  switch (gadget) {
    case GADGET_Preferences_IndentList:
    case GADGET_Preferences_IssueList: return 3;
    case GADGET_Preferences_CompilerList: return 2;
    default: return 1;
  }
}

// The gadgets the snapshot holds apart from the page table: options, lists and colour checks.
constexpr int kOptionGadgets[] = {
    GADGET_Preferences_HistoryPurgeNever, GADGET_Preferences_HistoryPurgeByCount, GADGET_Preferences_HistoryPurgeByDays,
    GADGET_Preferences_IndentNo,          GADGET_Preferences_IndentBlock,         GADGET_Preferences_IndentSensitive,
    GADGET_Preferences_SourceOnly,        GADGET_Preferences_ProjectOnly,         GADGET_Preferences_ProjectAllFiles,
    GADGET_Preferences_AllFiles};
// The rows of these lists exist only in the gadgets until Apply, so read() has to fetch them.
// Issues, compilers and used tools are not listed because edit_ holds their copies.
constexpr int kListGadgets[] = {GADGET_Preferences_KeywordList, GADGET_Preferences_FoldStartList,
                                GADGET_Preferences_FoldEndList, GADGET_Preferences_IndentList};
constexpr int kCheckLists[] = {GADGET_Preferences_CodeOptions, GADGET_Preferences_QVOptions};

// The position of a name is its row in the checkbox list, and the check marks in the snapshot are
// matched by row alone. Reordering the names would tie the marks to other items. The names are
// also the ends of the catalog keys, such as "Option_Variable".
const char* const kCodeNames[13] = {"Variable", "Array",     "List",      "Map",       "Procedure", "Macro", "Import",
                                    "Constant", "Module",    "Prototype", "Structure", "Interface", "Label"};
const char* const kPredefinedNames[7] = {"QVKeywords", "ASMKeywords", "QVFunctions", "APIFunctions",
                                         "QVConstants", "QVStructures", "QVInterfaces"};

// Gives a row in the form that AddGadgetItem takes back: an indentation row with the columns If, 0
// and 2 becomes "If\n0\n2".
QString rowText(int gadget, int row) {
  QStringList columns;
  for (int c = 0; c < columnCount(gadget); ++c) columns << qv::GetGadgetItemText(gadget, row, c);
  return columns.join('\n');
}

QStringList rows(int gadget) {
  QStringList out;
  const int n = qv::CountGadgetItems(gadget);
  for (int i = 0; i < n; ++i) out << rowText(gadget, i);
  return out;
}

void setRows(int gadget, const QStringList& list) {
  qv::ClearGadgetItems(gadget);
  for (const QString& r : list) qv::AddGadgetItem(gadget, -1, r);
}

// Tests the selected bit of each row instead of the list's state, which names one row only, so a
// selection of several rows is found whole and in ascending order.
std::vector<int> selectedRows(int gadget) {
  std::vector<int> out;
  const int n = qv::CountGadgetItems(gadget);
  for (int i = 0; i < n; ++i)
    if (qv::GetGadgetItemState(gadget, i) & qv::ItemSelected) out.push_back(i);
  return out;
}

// Works from the bottom up, because removing a row shifts those below it. With rows 1 and 3
// selected, row 3 goes first and row 1 is still the same row; the other way round, row 3 would by
// then be the former row 4.
void removeSelected(int gadget) {
  const std::vector<int> selected = selectedRows(gadget);
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) qv::RemoveGadgetItem(gadget, *it);
}

// Scrolled to the last row: selected, then the selection cleared.
void appendRow(int gadget, const QString& text) {
  qv::AddGadgetItem(gadget, -1, text);
  const int last = qv::CountGadgetItems(gadget) - 1;
  qv::SetGadgetState(gadget, last);
  qv::SetGadgetState(gadget, -1);
}

// The editor's word characters, as the source editor counts them.
QString wordCharacters() {
  EditorSettings settings = editorSettings();
  return QString::fromUtf8(EditorWordChars(settings));
}

// The maximal runs of word characters of the text.
QStringList wordRuns(const QString& text) {
  // Every character outside the word set ends the current run, and several of them in a row add no
  // empty words. With letters as word characters, "foo, bar" gives "foo" and "bar".
  const QString chars = wordCharacters();
  QStringList words;
  QString word;
  for (const QChar c : text) {
    if (chars.contains(c)) {
      word += c;
    } else if (!word.isEmpty()) {
      words << word;
      word.clear();
    }
  }
  // A run that reaches the end of the text has no separator after it and is added here.
  if (!word.isEmpty()) words << word;
  return words;
}

// The lines of a keyword file that are one word each, TABs removed and blanks trimmed; a
// file that cannot be opened gives none.
QStringList keywordFileWords(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QString chars = wordCharacters();
  QStringList words;
  QTextStream in(&file);
  while (!in.atEnd()) {
    // TABs are removed inside the line too, so two parts separated only by a TAB become one word.
    const QString line = in.readLine().remove('\t').trimmed();
    // The test for an empty line is needed because all_of is true for an empty range. A line with
    // any other character is dropped whole, not split as wordRuns would do.
    if (!line.isEmpty() && std::all_of(line.begin(), line.end(), [&](QChar c) { return chars.contains(c); }))
      words << line;
  }
  return words;
}

// Selecting the last row brings it into view, and the -1 afterwards leaves no row selected. An
// empty list is left alone, since its last row would be -1.
void scrollToLast(int gadget) {
  const int last = qv::CountGadgetItems(gadget) - 1;
  if (last < 0) return;
  qv::SetGadgetState(gadget, last);
  qv::SetGadgetState(gadget, -1);
}

// Executables here carry no extension: the executable pair of the pattern matches every file.
QString executablePattern() {
  // The pattern alternates names and masks, so part 1 is the mask of the first pair:
  // "Programs|*.exe|All|*.*" becomes "Programs|*|All|*.*". A pattern without a bar is returned
  // unchanged.
  QStringList parts = Language("Compiler", "ExePattern").split('|');
  if (parts.size() >= 2) parts[1] = "*";
  return parts.join('|');
}

// The number is part of the catalog key: priority 2 looks up "Prio2".
QString priorityText(int priority) { return Language("ToolsPanel", "Prio" + QString::number(priority)); }

// Column order of the issue list. storeIssue splits this text back into three columns, and
// RefreshPreferencesWindow rewrites column 2, the priority, so both depend on this order.
QString issueRow(const IssueDefinition& d) { return d.Name + "\n" + d.Expression + "\n" + priorityText(d.Priority); }

}  // namespace

// ownPages is used at once and must be set; prefs is also used without a test once the window
// opens. Callbacks such as toolNames or showMessage may be empty and are tested before a call. The
// function given to ownPages holds this object's address, so it must not be called after the
// window object is gone.
PreferencesWindow::PreferencesWindow(PreferencesWindowContext context) : c_(std::move(context)) {
  c_.ownPages->UpdateColorSwatch = [this](int index) { UpdateColorSwatch(index); };
}

// Lets the pages in ownPages redraw a swatch after they change a colour in edit_. The two tools
// panel indexes are tested first because their colours are separate fields; any other index must
// lie within the colour table, or nothing happens.
void PreferencesWindow::UpdateColorSwatch(int index) {
  if (index == ToolsPanelFrontColorIndex) drawSwatch(GADGET_Preferences_ToolsPanelFrontColor, frontImage_, edit_.toolsFront, 45, 21);
  else if (index == ToolsPanelBackColorIndex) drawSwatch(GADGET_Preferences_ToolsPanelBackColor, backImage_, edit_.toolsBack, 45, 21);
  else if (index >= 0 && index < kColorCount) {
    // The request may come before drawColorRows has sized the vector. Images already made keep
    // their place, and 0 marks a row without one.
    swatches_.resize(kColorCount, 0);
    drawSwatch(GADGET_Preferences_FirstColor + index, swatches_[std::size_t(index)], edit_.colors[std::size_t(index)].EditValue, 45, 22);
  }
}

PreferencesWindow::~PreferencesWindow() = default;

// Collects the gadget half of the edits without changing anything. The selected and enabled maps
// stay empty, and for enabled a missing entry counts as enabled. Values held in edit_, such as
// fonts, colours and issues, are not part of the result.
GadgetSnapshot PreferencesWindow::read() const {
  GadgetSnapshot g;
  for (const PageGadget& row : PageGadgets()) {
    switch (row.kind) {
      case PageGadgetKind::Check:
      case PageGadgetKind::Combo: g.state[row.gadget] = qv::GetGadgetState(row.gadget); break;
      case PageGadgetKind::Number:
      case PageGadgetKind::Text: g.text[row.gadget] = qv::GetGadgetText(row.gadget); break;
      // The setting is the text of the chosen item, so both the index and the rows it points into
      // are needed.
      case PageGadgetKind::ComboText: {
        g.state[row.gadget] = qv::GetGadgetState(row.gadget);
        QStringList items;
        for (int i = 0, n = qv::CountGadgetItems(row.gadget); i < n; ++i) items << qv::GetGadgetItemText(row.gadget, i);
        g.items[row.gadget] = items;
        break;
      }
    }
  }
  for (int i = 0; i < kColorCount; ++i)
    g.state[GADGET_Preferences_FirstColorCheck + i] = qv::GetGadgetState(GADGET_Preferences_FirstColorCheck + i);
  for (int o : kOptionGadgets) g.state[o] = qv::GetGadgetState(o);
  for (int l : kListGadgets) g.items[l] = rows(l);
  for (int l : kCheckLists) {
    // Taking the reference creates the entry even for a list without rows. The marks follow in row
    // order as 0 or 1.
    std::vector<int>& marks = g.checks[l];
    for (int i = 0, n = qv::CountGadgetItems(l); i < n; ++i)
      marks.push_back(qv::GetGadgetItemState(l, i) & qv::ItemChecked ? 1 : 0);
  }
  return g;
}

// Rows go in before states, because a combo box can only select a row that exists and clearing it
// drops the selection. The check marks need rows as well, but those are not in the snapshot's
// items: fillLists must have added them before this call.
void PreferencesWindow::write(const GadgetSnapshot& g) {
  for (const auto& [gadget, items] : g.items) {
    if (gadget == GADGET_Preferences_Languages || gadget == GADGET_Preferences_SelectCustomCompiler) {
      qv::ClearGadgetItems(gadget);
      for (const QString& item : items) qv::AddGadgetItem(gadget, -1, item);
    } else {
      setRows(gadget, items);
    }
  }
  for (const PageGadget& row : PageGadgets())
    if (row.kind == PageGadgetKind::Number || row.kind == PageGadgetKind::Text) qv::SetGadgetText(row.gadget, g.Text(row.gadget));
  for (const auto& [gadget, state] : g.state) qv::SetGadgetState(gadget, state);
  for (const auto& [gadget, marks] : g.checks)
    for (std::size_t i = 0; i < marks.size(); ++i) qv::SetGadgetItemState(gadget, int(i), marks[i] ? qv::ItemChecked : 0);
}

// Touches only the gadgets that the rules put into the enabled map; the others keep their
// condition. The menu icon checkbox is the one state written back with them, so a change to it in
// the snapshot reaches the window.
void PreferencesWindow::writeEnabled(const GadgetSnapshot& g) {
  for (const auto& [gadget, on] : g.enabled) qv::DisableGadget(gadget, !on);
  qv::SetGadgetState(GADGET_Preferences_EnableMenuIcons, g.State(GADGET_Preferences_EnableMenuIcons));
}

// The image is made on the first call and its number is kept in the caller's variable, so later
// calls draw into the same image. Width and height therefore set the image size only when it is
// created, and each swatch must be drawn with the same size every time.
void PreferencesWindow::drawSwatch(int gadget, int& image, int color, int width, int height) {
  if (!image || !qv::IsImage(image)) image = qv::CreateImage(qv::Any, width, height, 24);
  if (!image) return;
  if (qv::StartDrawing(qv::ImageOutput(image))) {
    qv::Box(0, 0, width, height, 0);
    // One pixel of the black box stays visible on each side as a frame: a swatch of 45 by 22 has a
    // coloured area of 43 by 20. The colour -1 stands for none and is shown grey.
    qv::Box(1, 1, width - 2, height - 2, std::uint32_t(color == -1 ? kGrey : color));
    qv::StopDrawing();
  }
  qv::SetGadgetState(gadget, image);
}

void PreferencesWindow::drawColorRows() {
  swatches_.resize(kColorCount, 0);
  for (int i = 0; i < kColorCount; ++i)
    drawSwatch(GADGET_Preferences_FirstColor + i, swatches_[std::size_t(i)], edit_.colors[std::size_t(i)].EditValue, 45, 22);
}

// Selects the first scheme that equals the edited colours, or none when the colours match no
// scheme. Colour rows 18 and 19 are then enabled or disabled, button and label together, by the
// scheme found and the accessibility checkbox.
void PreferencesWindow::selectMatchingScheme() {
  const auto& schemes = colorSchemes();
  int selected = -1;
  for (std::size_t i = 0; i < schemes.size() && selected < 0; ++i)
    if (ColorSchemeMatches(schemes[i], edit_.colors)) selected = int(i);
  qv::SetGadgetState(GADGET_Preferences_ColorSchemes, selected);
  const bool rows = AccessibilityColorRowsEnabled(selected >= 0 ? &schemes[std::size_t(selected)] : nullptr,
                                                  qv::GetGadgetState(GADGET_Preferences_EnableAccessibility) != 0);
  for (int entry : {18, 19}) {
    qv::DisableGadget(GADGET_Preferences_FirstSelectColor + entry, !rows);
    qv::DisableGadget(GADGET_Preferences_FirstColorText + entry, !rows);
  }
}

// The row of the language combo box is used directly as an index into AvailableLanguages, so the
// combo box must have been filled from that list in the same order. Without a valid selection the
// info text is emptied.
void PreferencesWindow::fillLanguageInfo() {
  const auto& list = AvailableLanguages();
  const int i = qv::GetGadgetState(GADGET_Preferences_Languages);
  if (i < 0 || i >= int(list.size())) {
    qv::SetGadgetText(GADGET_Preferences_LanguageInfo, "");
    return;
  }
  const LanguageCatalogEntry& e = list[std::size_t(i)];
  // An entry without a file shows an empty name; CreateRelativePath is called only for a real
  // path.
  const QString file = e.FileName.isEmpty() ? QString() : CreateRelativePath(languageSettings().installationFolder, e.FileName);
  qv::SetGadgetText(GADGET_Preferences_LanguageInfo,
                    Language("Preferences", "LanguageInfo") + ":\r\n\r\n" + Language("Preferences", "LastUpdated") +
                        ":    " + e.LastUpdated + "\r\n" + Language("Preferences", "Creator") + ":    " + e.Creator +
                        "\r\n" + Language("Preferences", "Email") + ":    " + e.Email + "\r\n\r\n" +
                        Language("Preferences", "FileName") + ":    " + file);
}

// The size is shown as 0 both when there is no path and when the size of the file cannot be read.
void PreferencesWindow::fillHistoryFile() {
  const QString path = c_.historyDatabasePath ? c_.historyDatabasePath() : QString();
  std::int64_t size = 0;
  if (!path.isEmpty()) size = std::int64_t(os::fileSize(path.toStdString()).value_or(0));
  qv::SetGadgetText(GADGET_Preferences_HistoryFile, Language("Preferences", "HistoryFile") + ": " + path + "\r\n" +
                                                        Language("Preferences", "HistoryFileSize") + ": " +
                                                        FormatByteSize(size));
}

// Row i stands for edit_.compilers[i], and the removal code relies on that. A compiler without a
// version text still gets a row, with a substitute text, so the numbering has no gaps.
void PreferencesWindow::fillCompilers() {
  qv::ClearGadgetItems(GADGET_Preferences_CompilerList);
  for (const CompilerInfo& c : edit_.compilers)
    qv::AddGadgetItem(GADGET_Preferences_CompilerList, -1,
                      (c.VersionText.isEmpty() ? Language("Compiler", "UnknownVersion") : c.VersionText) + "\n" +
                          c.ExecutablePath);
}

void PreferencesWindow::fillIssues() {
  qv::ClearGadgetItems(GADGET_Preferences_IssueList);
  for (const IssueDefinition& d : edit_.issues) qv::AddGadgetItem(GADGET_Preferences_IssueList, -1, issueRow(d));
}

// Must run before write(), which sets check marks on rows that are added here. The scheme rows
// follow colorSchemes() one for one, so a selected row can be used as an index into it.
void PreferencesWindow::fillLists() {
  // Display names of the displayed items.
  qv::ClearGadgetItems(GADGET_Preferences_CodeOptions);
  for (const char* n : kCodeNames) qv::AddGadgetItem(GADGET_Preferences_CodeOptions, -1, Language("Preferences", QString("Option_") + n));
  qv::ClearGadgetItems(GADGET_Preferences_QVOptions);
  for (const char* n : kPredefinedNames)
    qv::AddGadgetItem(GADGET_Preferences_QVOptions, -1, Language("Preferences", QString("Option_") + n));
  qv::ClearGadgetItems(GADGET_Preferences_ColorSchemes);
  for (const ColorScheme& s : colorSchemes())
    qv::AddGadgetItem(GADGET_Preferences_ColorSchemes, -1, s.IsAccessibility ? Language("Preferences", "Accessibility") : s.Name);
}

// edit_.tools holds tool numbers, which are positions in toolNames. A row of the available list is
// therefore a tool number itself, while a row of the used list is a position in edit_.tools. A
// number beyond the names gives an empty row instead of a failure.
void PreferencesWindow::fillTools() {
  const QStringList names = c_.toolNames ? c_.toolNames() : QStringList();
  setRows(GADGET_Preferences_AvailableTools, names);
  qv::ClearGadgetItems(GADGET_Preferences_UsedTools);
  for (int index : edit_.tools) qv::AddGadgetItem(GADGET_Preferences_UsedTools, -1, names.value(index));
}

// The four buttons after a selection in one list; the other list's selection is cleared.
void PreferencesWindow::toolButtons(int list) {
  // Any list other than these two, such as the 0 passed after a removal, leaves all four buttons
  // disabled and takes the tool's page away. Both selections are read before either is cleared.
  const int used = qv::GetGadgetState(GADGET_Preferences_UsedTools);
  const int available = qv::GetGadgetState(GADGET_Preferences_AvailableTools);
  bool add = false, remove = false, up = false, down = false;
  if (list == GADGET_Preferences_UsedTools && used >= 0) {
    qv::SetGadgetState(GADGET_Preferences_AvailableTools, -1);
    remove = true;
    up = used > 0;
    // With three used tools and row 0 selected, up stays off and down is on, as 0 + 1 < 3; on row
    // 2 it is the other way round.
    down = used + 1 < int(edit_.tools.size());
  } else if (list == GADGET_Preferences_AvailableTools && available >= 0) {
    qv::SetGadgetState(GADGET_Preferences_UsedTools, -1);
    add = std::find(edit_.tools.begin(), edit_.tools.end(), available) == edit_.tools.end();
  }
  qv::DisableGadget(GADGET_Preferences_AddTool, !add);
  qv::DisableGadget(GADGET_Preferences_RemoveTool, !remove);
  qv::DisableGadget(GADGET_Preferences_MoveToolUp, !up);
  qv::DisableGadget(GADGET_Preferences_MoveToolDown, !down);
  // The configuration page follows the selected tool.
  int tool = -1;
  if (remove) tool = edit_.tools[std::size_t(used)];
  else if (list == GADGET_Preferences_AvailableTools && available >= 0) tool = available;
  // A second click on the same tool keeps its page, so entries made there are not rebuilt. With no
  // tool the call is made regardless, which also resets the frame title.
  if (tool != configuredTool_ || tool == -1) showToolPage(tool);
}

// The shown configuration page read back and gone; the frame title without a tool.
void PreferencesWindow::hideToolPage() {
  // The tool is told first, while the gadgets of its page still exist; only then is the scroll
  // area freed. Calling this with no page shown just resets the title, which is why close and
  // showToolPage call it without a test.
  if (configuredTool_ >= 0 && c_.toolPageDestroy) c_.toolPageDestroy();
  if (toolPageArea_ && qv::IsGadget(toolPageArea_)) qv::FreeGadget(toolPageArea_);
  toolPageArea_ = 0;
  configuredTool_ = -1;
  qv::SetGadgetText(GADGET_Preferences_ToolSettingsTitle, Language("Preferences", "Configuration"));
}

// The tool builds its page in a scroll area of the settings container; -1 shows none.
void PreferencesWindow::showToolPage(int tool) {
  hideToolPage();
  if (tool < 0 || !c_.toolPageCreate) return;
  const int container = GADGET_Preferences_ToolSettingsContainer;
  qv::OpenGadgetList(container);
  const int area = qv::ScrollAreaGadget(qv::Any, 0, 0, std::max(0, qv::GadgetWidth(container) - 4),
                                        std::max(0, qv::GadgetHeight(container) - 4), 0, 0, 10,
                                        qv::ScrollAreaBorderLess);
  const QSize inner = c_.toolPageCreate(tool);
  // Two gadget lists are open at this point, that of the scroll area and that of the container
  // opened above, so two calls are needed to get back to the window.
  qv::CloseGadgetList();
  qv::CloseGadgetList();
  // configuredTool_ stays -1 in this case, so the next selection of the same tool asks for a page
  // again.
  if (!inner.isValid() || inner.isEmpty()) {
    // No page: the area goes, the registry knows the tool as selected only.
    qv::FreeGadget(area);
    return;
  }
  // The inner size can be set only now, because the tool reports it after building its page.
  qv::SetGadgetAttribute(area, qv::AttributeInnerWidth, inner.width());
  qv::SetGadgetAttribute(area, qv::AttributeInnerHeight, inner.height());
  toolPageArea_ = area;
  configuredTool_ = tool;
  const QStringList names = c_.toolNames ? c_.toolNames() : QStringList();
  qv::SetGadgetText(GADGET_Preferences_ToolSettingsTitle,
                    Language("Preferences", "Configuration") + " - " + names.value(tool));
}

// Opens the window or, if it is open already, only brings it to the front, keeping the edits in
// progress. The window stays hidden until the gadgets, swatches, lists and drop targets are ready.
void PreferencesWindow::OpenPreferencesWindow() {
  if (qv::IsWindow(WINDOW_Preferences)) {
    BringWindowToFront(WINDOW_Preferences);
    return;
  }
  Preferences& p = *c_.prefs;
  dialog_ = OpenDialogWindow(9, WINDOW_Main, &p.PreferenceWindow);
  if (!dialog_) return;
  EnsureWindowVisible(WINDOW_Preferences);
  closeRequested_ = false;
  // The catalogs are scanned before the language names are collected, so the combo box and later
  // lookups by its row use the same list.
  ScanLanguageCatalogs();
  PreferencesLists lists;
  for (const LanguageCatalogEntry& e : AvailableLanguages()) lists.languages << e.Language;
  lists.defaultCompilerVersion = c_.defaultCompilerVersion ? c_.defaultCompilerVersion() : QString();
  // Starts from the record each time, so whatever a cancelled session left in edit_ is
  // overwritten.
  edit_ = StartPreferencesEdit(p);
  c_.ownPages->Fill(edit_);
  // The order of the next steps matters: the checkbox rows are added, the snapshot is filled and
  // written, and the enabling rules then work on that snapshot before their result goes to the
  // gadgets.
  fillLists();
  GadgetSnapshot g;
  FillPreferenceGadgets(p, edit_, lists, g);
  write(g);
  ApplyEnablingRules(g, true);
  writeEnabled(g);
  fillLanguageInfo();
  drawColorRows();
  selectMatchingScheme();
  drawSwatch(GADGET_Preferences_IssueColor, issueImage_, kGrey, 45, 20);
  issueColor_ = kGrey;
  // Relies on the gadget numbers from UpdateIssue to IssueInBrowser being consecutive. They stay
  // disabled until an issue is selected.
  for (int n = GADGET_Preferences_UpdateIssue; n <= GADGET_Preferences_IssueInBrowser; ++n) qv::DisableGadget(n, true);
  qv::SetGadgetState(GADGET_Preferences_IssueCodeNoColor, 1);
  fillIssues();
  fillHistoryFile();
  qv::SetGadgetText(GADGET_Preferences_DefaultCompiler,
                    lists.defaultCompilerVersion + "\r\n" + (c_.defaultCompilerPath ? c_.defaultCompilerPath() : QString()));
  fillCompilers();
  for (int n : {GADGET_Preferences_AddTool, GADGET_Preferences_RemoveTool, GADGET_Preferences_MoveToolUp,
                GADGET_Preferences_MoveToolDown})
    qv::DisableGadget(n, true);
  // toolsStart runs before the list is copied, so any change it makes to ActiveTools is included;
  // the copy taken with edit_ above is replaced.
  if (c_.toolsStart) c_.toolsStart();
  edit_.tools = p.ActiveTools;  // as the panel holds them now
  fillTools();
  configuredTool_ = -1;
  toolPageArea_ = 0;
  draggedItem_ = -1;
  for (int n : {GADGET_Preferences_KeywordList, GADGET_Preferences_KeywordFile, GADGET_Preferences_FoldStartList,
                GADGET_Preferences_FoldEndList, GADGET_Preferences_SourcePath, GADGET_Preferences_CompilerList,
                GADGET_Preferences_CompilerExe, GADGET_Preferences_ExportFile, GADGET_Preferences_ImportFile})
    qv::EnableGadgetDrop(n, true);
  // The used list accepts two kinds of drag: a copy from the available list adds a tool, a move
  // within the list changes the order. The available list accepts the move only, and there it
  // means removing the tool.
  qv::EnableGadgetPrivateDrop(GADGET_Preferences_ToolbarList, kToolbarDrag, qv::DragMove);
  qv::EnableGadgetPrivateDrop(GADGET_Preferences_UsedTools, kToolCopyDrag, qv::DragCopy);
  qv::EnableGadgetPrivateDrop(GADGET_Preferences_UsedTools, kToolMoveDrag, qv::DragMove);
  qv::EnableGadgetPrivateDrop(GADGET_Preferences_AvailableTools, kToolMoveDrag, qv::DragMove);
  drawSwatch(GADGET_Preferences_ToolsPanelFrontColor, frontImage_, edit_.toolsFront, 45, 21);
  drawSwatch(GADGET_Preferences_ToolsPanelBackColor, backImage_, edit_.toolsBack, 45, 21);
  for (int n : {GADGET_Preferences_ExpShortcut, GADGET_Preferences_ExpColor, GADGET_Preferences_ExpToolbar,
                GADGET_Preferences_ExpFolding})
    qv::SetGadgetState(n, 1);
  // These two paths are kept in the window object when it closes, so they return on the next
  // opening without being settings in the record.
  qv::SetGadgetText(GADGET_Preferences_ExportFile, exportFile_);
  qv::SetGadgetText(GADGET_Preferences_ImportFile, importFile_);
  for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpColor, GADGET_Preferences_ImpToolbar,
                GADGET_Preferences_ImpFolding, GADGET_Preferences_Import})
    qv::DisableGadget(n, true);
  currentPage_ = 0;
  for (int i = 0; i < kTreeItems; ++i) qv::SetGadgetItemState(GADGET_Preferences_Tree, i, qv::ItemExpanded);
  qv::SetGadgetState(GADGET_Preferences_Tree, 0);
  qv::DisableGadget(GADGET_Preferences_Apply, true);
  dialog_->SizeUpdate();
  qv::HideWindow(WINDOW_Preferences, false);
  qv::SetActiveWindow(WINDOW_Preferences);
  qv::SetActiveGadget(GADGET_Preferences_Tree);
}

// Compares containers, not tree rows. From page 2 to page 17 it hides container 433 and shows 452,
// following PageContainer. currentPage_ must name the visible page, since it decides what is
// hidden next time.
void PreferencesWindow::selectPage(int index) {
  if (index < 0 || index >= kTreeItems) return;
  const int shown = PageContainer(currentPage_), wanted = PageContainer(index);
  if (wanted == shown) return;
  qv::HideGadget(shown, true);
  qv::HideGadget(wanted, false);
  currentPage_ = index;
}

// Without a selection either direction goes to the first page. The ends do not wrap: from row 19 a
// step forward gives 20 and nothing happens.
void PreferencesWindow::pageStep(int direction) {
  const int selected = qv::GetGadgetState(GADGET_Preferences_Tree);
  int next = selected == -1 ? 0 : selected + direction;
  if (next < 0 || next >= kTreeItems) return;
  qv::SetGadgetState(GADGET_Preferences_Tree, next);
  qv::SetActiveGadget(GADGET_Preferences_Tree);
  // Setting the tree's state does not change the page here; the posted event does, by reaching the
  // same branch as a click in the tree, which calls selectPage.
  qv::PostEvent(qv::GadgetEvent, WINDOW_Preferences, GADGET_Preferences_Tree, 768);
}

// Compares the record with edit_ and a fresh snapshot of the gadgets, and adds the answers of the
// theme page and of the tool's page. It gives 0 for a closed window, whose gadgets can no longer
// be read.
int PreferencesWindow::PreferencesChangedNow() {
  if (!IsOpen()) return 0;
  PreferencePageHooks hooks;
  hooks.themeChanged = [this] { return c_.ownPages->ThemeChanged(); };
  hooks.samePath = [](const QString& a, const QString& b) { return IsSamePath(a, b); };
  hooks.toolPageChanged = c_.toolPageChanged;
  return PreferencesChanged(*c_.prefs, edit_, read(), hooks);
}

// Runs after each gadget or drop event that gadgetEvent or dropEvent handled, so the Apply button
// follows the difference from the record. Undoing an edit by hand disables it again.
void PreferencesWindow::updateApply() {
  if (IsOpen()) qv::DisableGadget(GADGET_Preferences_Apply, PreferencesChangedNow() == 0);
}

// False means only that a compile is running and the window should stay. A closed window, an Apply
// already in progress and a window without changes all give true, so Ok closes even when there was
// nothing to store.
bool PreferencesWindow::ApplyPreferences() {
  if (!IsOpen() || applyInProgress_) return true;
  // A restart now would kill the running compile as if it had crashed: nothing is applied.
  if (c_.compilerBusy && c_.compilerBusy()) {
    if (c_.showMessage) c_.showMessage("Tarnwick", Language("Compiler", "Busy"), 0);
    return false;
  }
  if (PreferencesChangedNow() == 0) return true;
  // Until this is cleared, a second Apply returns at once and close() does nothing, so events
  // handled while the callbacks run cannot remove the window under this method.
  applyInProgress_ = true;
  // The snapshot is taken before the lists below are rewritten from the record.
  const GadgetSnapshot g = read();
  StorePreferenceGadgets(edit_, g, *c_.prefs);
  c_.ownPages->Apply(edit_);
  // The lists show what the record holds now; the indentation fields are emptied.
  setRows(GADGET_Preferences_FoldStartList, c_.prefs->StartWords);
  setRows(GADGET_Preferences_FoldEndList, c_.prefs->EndWords);
  QStringList indent;
  for (const IndentKeyword& k : c_.prefs->IndentKeywords)
    indent << k.Keyword + "\n" + QString::number(k.Before) + "\n" + QString::number(k.After);
  setRows(GADGET_Preferences_IndentList, indent);
  for (int n : {GADGET_Preferences_IndentKeyword, GADGET_Preferences_IndentBefore, GADGET_Preferences_IndentAfter})
    qv::SetGadgetText(n, "");
  // The shown tool page is read back before the tools apply, and made again afterwards.
  const int shownTool = configuredTool_;
  if (shownTool >= 0) hideToolPage();
  if (c_.applied) c_.applied();
  if (shownTool >= 0) showToolPage(shownTool);
  applyInProgress_ = false;
  return true;
}

// Brings all texts into the current language after an Apply while keeping the window open. Text
// that was composed in code, such as the language info, history size and tool names, is built
// again here.
void PreferencesWindow::RefreshPreferencesWindow() {
  if (!IsOpen()) return;
  dialog_->LanguageUpdate();
  fillLanguageInfo();
  c_.ownPages->Refresh(edit_);
  {
    // fillTools clears both lists, so the selections are read first and set again afterwards.
    const int used = qv::GetGadgetState(GADGET_Preferences_UsedTools);
    const int available = qv::GetGadgetState(GADGET_Preferences_AvailableTools);
    fillTools();
    qv::SetGadgetState(GADGET_Preferences_UsedTools, used);
    qv::SetGadgetState(GADGET_Preferences_AvailableTools, available);
    const int shownTool = configuredTool_;
    if (shownTool >= 0) showToolPage(shownTool);
    else qv::SetGadgetText(GADGET_Preferences_ToolSettingsTitle, Language("Preferences", "Configuration"));
  }
  fillHistoryFile();
  // Only the priority column comes from the catalog; name and expression are the user's own text
  // and stay. The second bound guards the vector in case the list has more rows than edit_.
  for (int i = 0; i < qv::CountGadgetItems(GADGET_Preferences_IssueList) && i < int(edit_.issues.size()); ++i)
    qv::SetGadgetItemText(GADGET_Preferences_IssueList, i, priorityText(edit_.issues[std::size_t(i)].Priority), 2);
  dialog_->SizeUpdate();
}

// Discards the edits, so both Cancel and the end of Ok come here. Everything that needs living
// gadgets comes first: the pages' own clean-up, the tool page and the two file paths. The dialog
// is closed after that.
void PreferencesWindow::close() {
  if (applyInProgress_) return;
  c_.ownPages->Close();
  hideToolPage();
  exportFile_ = qv::GetGadgetText(GADGET_Preferences_ExportFile);
  importFile_ = qv::GetGadgetText(GADGET_Preferences_ImportFile);
  // Setting the number to 0 makes drawSwatch create a new image at the next opening.
  for (int& image : swatches_)
    if (image && qv::IsImage(image)) qv::FreeImage(image), image = 0;
  for (int* image : {&frontImage_, &backImage_, &issueImage_})
    if (*image && qv::IsImage(*image)) qv::FreeImage(*image), *image = 0;
  edit_.tools.clear();
  edit_.compilers.clear();
  // The window's position goes into the record only with MemorizeWindow set; otherwise a null
  // pointer is passed.
  CloseDialog(dialog_, c_.prefs->MemorizeWindow ? &c_.prefs->PreferenceWindow : nullptr);
  // Closes the window itself if it still exists after the dialog is gone.
  if (qv::IsWindow(WINDOW_Preferences)) qv::CloseWindow(WINDOW_Preferences);
}

void PreferencesWindow::PreferencesWindowEvents(int event) {
  // Without an open dialog, the only event handled is a close for a window that still exists.
  if (!IsOpen()) {
    if (event == qv::CloseWindowEvent && qv::IsWindow(WINDOW_Preferences)) qv::CloseWindow(WINDOW_Preferences);
    return;
  }
  if (event == qv::CloseWindowEvent) {
    close();
    return;
  }
  if (event == qv::GadgetDropEvent) {
    dropEvent(qv::EventGadget(), qv::EventType(), int(qv::EventData()), qv::EventDropText());
    // The handler may have closed the window, so it is tested again before the gadgets are
    // compared.
    if (IsOpen()) updateApply();
    return;
  }
  int gadget = 0, type = 0;
  // Keyboard shortcuts arrive as menu events whose number is that of a gadget, so they take the
  // same path as a click, with event type 0.
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget(), type = qv::EventType();
  else return;
  switch (gadget) {
    case GADGET_Preferences_Ok:
      // Refused during a compile: the window and its edits stay.
      if (ApplyPreferences()) close();
      return;
    case GADGET_Preferences_Cancel: close(); return;
    case GADGET_Preferences_Apply:
      // Ok and Cancel are disabled while the settings are applied and enabled again on both
      // outcomes.
      qv::DisableGadget(GADGET_Preferences_Ok, true);
      qv::DisableGadget(GADGET_Preferences_Cancel, true);
      if (ApplyPreferences()) {
        // The applied settings may include another language, so the texts are renewed before the
        // window comes forward.
        RefreshPreferencesWindow();
        BringWindowToFront(WINDOW_Preferences);
        qv::DisableGadget(GADGET_Preferences_Apply, true);
      }
      // Refused during a compile: the edits stay and Apply with them.
      qv::DisableGadget(GADGET_Preferences_Ok, false);
      qv::DisableGadget(GADGET_Preferences_Cancel, false);
      return;
    case GADGET_Preferences_Tree: {
      const int selected = qv::GetGadgetState(GADGET_Preferences_Tree);
      if (selected != -1) selectPage(selected);
      return;
    }
    case GADGET_Preferences_PageUp: pageStep(-1); return;
    case GADGET_Preferences_PageDown: pageStep(1); return;
    default: break;
  }
  gadgetEvent(gadget, type);
  if (IsOpen()) updateApply();
}

// Row 0 of the combo box is the default compiler, and compilers without a version text are left
// out. With the versions A, none and B, compiler 2 is in combo row 2, not 3, so rows cannot be
// converted into indexes; versions are looked up by text. The choice goes back to the default.
void PreferencesWindow::refillCompilerChoice() {
  fillCompilers();
  qv::ClearGadgetItems(GADGET_Preferences_SelectCustomCompiler);
  qv::AddGadgetItem(GADGET_Preferences_SelectCustomCompiler, -1, c_.defaultCompilerVersion ? c_.defaultCompilerVersion() : "");
  for (const CompilerInfo& ci : edit_.compilers)
    if (!ci.VersionText.isEmpty()) qv::AddGadgetItem(GADGET_Preferences_SelectCustomCompiler, -1, ci.VersionText);
  qv::SetGadgetState(GADGET_Preferences_SelectCustomCompiler, 0);
}

void PreferencesWindow::dropEvent(int gadget, int type, int row, const QString& text) {
  // Dropped files arrive as paths separated by line breaks. Most targets take one path and use
  // only the first.
  const QString first = text.section('\n', 0, 0);
  switch (gadget) {
    case GADGET_Preferences_KeywordList: {
      // A dropped file is read line by line, while dropped text is cut into words. Words already
      // in the list are added again.
      const QStringList words = type == qv::DropFiles ? keywordFileWords(first) : wordRuns(text);
      for (const QString& w : words) qv::AddGadgetItem(gadget, -1, w);
      scrollToLast(gadget);
      return;
    }
    case GADGET_Preferences_FoldStartList:
    case GADGET_Preferences_FoldEndList:
      if (type != qv::DropText) return;
      // The limit is tested for each word, so a drop that exceeds it fills the list up to the
      // limit and the rest is ignored.
      for (const QString& w : wordRuns(text))
        if (qv::CountGadgetItems(gadget) < kMaxFoldWords) qv::AddGadgetItem(gadget, -1, w);
      scrollToLast(gadget);
      return;
    case GADGET_Preferences_SourcePath:
      if (type != qv::DropFiles || first.isEmpty()) return;
      // A dropped file stands for its folder, with the slash kept: "/home/a/b.tw" has its last
      // slash at 7, so the first 8 characters, "/home/a/", remain.
      qv::SetGadgetText(gadget, QFileInfo(first).isDir() ? first : first.left(first.lastIndexOf('/') + 1));
      return;
    case GADGET_Preferences_KeywordFile:
    case GADGET_Preferences_CompilerExe:
    case GADGET_Preferences_ExportFile:
      if (type == qv::DropFiles && !first.isEmpty()) qv::SetGadgetText(gadget, first);
      return;
    case GADGET_Preferences_ImportFile:
      if (type != qv::DropFiles || first.isEmpty()) return;
      qv::SetGadgetText(gadget, first);
      // Another file: what was opened before no longer stands for it.
      for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpColor, GADGET_Preferences_ImpToolbar,
                    GADGET_Preferences_ImpFolding, GADGET_Preferences_Import})
        qv::DisableGadget(n, true);
      return;
    case GADGET_Preferences_CompilerList: {
      if (type != qv::DropFiles || !c_.addCompiler) return;
      bool added = false;
      // The |= form calls addCompiler for each file even after one has succeeded. The lists are
      // then rebuilt once for the whole drop.
      for (const QString& file : text.split('\n', Qt::SkipEmptyParts)) added |= c_.addCompiler(file, edit_.compilers);
      if (added) refillCompilerChoice();
      return;
    }
    case GADGET_Preferences_UsedTools: {
      const int count = int(edit_.tools.size());
      if (type == kToolCopyDrag) {
        // For a copy, draggedItem_ is a row of the available list and so the tool number itself.
        const int tool = draggedItem_;
        if (tool < 0) return;
        const auto at = std::find(edit_.tools.begin(), edit_.tools.end(), tool);
        int selected = int(at - edit_.tools.begin());
        // A tool can be used only once: if it is there already, its row is just selected.
        // Otherwise it goes in before the row it was dropped on, or at the end when the drop hit
        // no row. With three tools, a drop on row 1 inserts at 1 and a drop below the rows at 3.
        if (at == edit_.tools.end()) {
          selected = row >= 0 && row < count ? row : count;
          edit_.tools.insert(edit_.tools.begin() + selected, tool);
          qv::AddGadgetItem(gadget, selected == count ? -1 : selected,
                            qv::GetGadgetItemText(GADGET_Preferences_AvailableTools, tool));
        }
        qv::SetGadgetState(gadget, selected);
      } else if (type == kToolMoveDrag) {
        // For a move, draggedItem_ is a position in edit_.tools, not a tool number.
        const int from = draggedItem_;
        if (from < 0 || from >= count) return;
        // The tool ends up at the row it was dropped on. Moving A in A, B, C, D from 0 to row 2
        // leaves B, C, D after the removal, and inserting at 2 gives B, C, A, D. A drop below the
        // rows means the last place.
        const int to = row >= 0 && row < count ? row : count - 1;
        if (to != from) {
          const int tool = edit_.tools[std::size_t(from)];
          edit_.tools.erase(edit_.tools.begin() + from);
          edit_.tools.insert(edit_.tools.begin() + to, tool);
          const QString moved = qv::GetGadgetItemText(gadget, from);
          qv::RemoveGadgetItem(gadget, from);
          // The list is one row shorter after the removal, so the last place count - 1 lies just
          // past its end and is written as an append.
          qv::AddGadgetItem(gadget, to == count - 1 ? -1 : to, moved);
        }
        qv::SetGadgetState(gadget, to);
      } else {
        return;
      }
      toolButtons(gadget);
      return;
    }
    case GADGET_Preferences_AvailableTools: {
      // A used tool dragged out of the panel.
      if (type != kToolMoveDrag || draggedItem_ < 0 || draggedItem_ >= int(edit_.tools.size())) return;
      edit_.tools.erase(edit_.tools.begin() + draggedItem_);
      qv::RemoveGadgetItem(GADGET_Preferences_UsedTools, draggedItem_);
      qv::SetGadgetState(GADGET_Preferences_UsedTools, -1);
      qv::SetGadgetState(GADGET_Preferences_AvailableTools, -1);
      toolButtons(0);
      return;
    }
    default:
      c_.ownPages->Dropped(gadget, type, row, edit_);
      return;
  }
}

// Copies the selected definition into the fields below the list. Without a valid row the fields
// are disabled and keep their content.
void PreferencesWindow::issueSelected() {
  const int row = qv::GetGadgetState(GADGET_Preferences_IssueList);
  const bool on = row >= 0 && row < int(edit_.issues.size());
  for (int n = GADGET_Preferences_UpdateIssue; n <= GADGET_Preferences_IssueInBrowser; ++n) qv::DisableGadget(n, !on);
  if (!on) return;
  const IssueDefinition& d = edit_.issues[std::size_t(row)];
  qv::SetGadgetText(GADGET_Preferences_IssueName, d.Name);
  qv::SetGadgetText(GADGET_Preferences_IssueExpr, d.Expression);
  qv::SetGadgetState(GADGET_Preferences_IssuePriority, d.Priority);
  qv::SetGadgetState(GADGET_Preferences_IssueInTool, d.InTool);
  qv::SetGadgetState(GADGET_Preferences_IssueInBrowser, d.InBrowser);
  issueColor_ = d.Color;
  drawSwatch(GADGET_Preferences_IssueColor, issueImage_, issueColor_, 45, 20);
  // The position in this array is the Mode: 0 no colour, 1 background, 2 line. storeIssue turns
  // the options back into the same numbers. A Mode outside this range leaves the options as they
  // are.
  const int modes[3] = {GADGET_Preferences_IssueCodeNoColor, GADGET_Preferences_IssueCodeBack, GADGET_Preferences_IssueCodeLine};
  if (d.Mode >= 0 && d.Mode <= 2) qv::SetGadgetState(modes[d.Mode], 1);
}

// Adds a definition or overwrites the selected one from the fields. All checks come before the
// first change, so a refused entry leaves both edit_.issues and the list as they were.
void PreferencesWindow::storeIssue(bool isNew) {
  const QString expression = qv::GetGadgetText(GADGET_Preferences_IssueExpr);
  const QString error = IssueExpressionError(expression);
  if (!error.isEmpty()) {
    if (c_.showMessage) c_.showMessage("Tarnwick", Language("Preferences", "InvalidExpr") + "\r\n" + error, 16);
    return;
  }
  const int row = qv::GetGadgetState(GADGET_Preferences_IssueList);
  if (!isNew && (row < 0 || row >= int(edit_.issues.size()))) return;
  // Only the others count: the definition being updated does not add to them.
  int lineIssues = 0;
  // With six line issues, a seventh is refused. Updating one of those six counts only the other
  // five, so it may stay a line issue.
  for (std::size_t i = 0; i < edit_.issues.size(); ++i)
    if (edit_.issues[i].Mode == 2 && (isNew || int(i) != row)) ++lineIssues;
  if (qv::GetGadgetState(GADGET_Preferences_IssueCodeLine) && lineIssues >= kMaxLineIssues) {
    if (c_.showMessage)
      c_.showMessage("Tarnwick", LanguagePattern("Preferences", "IssueCodeLineLimit", "%limit%", QString::number(kMaxLineIssues)), 16);
    return;
  }
  int target = row;
  if (isNew) {
    IssueDefinition d;
    d.Priority = 2;
    edit_.issues.push_back(d);
    // The new row starts empty, as its texts are set at the end by the code shared with an update.
    // It must be added together with the vector entry to keep the row numbers equal.
    qv::AddGadgetItem(GADGET_Preferences_IssueList, -1, "");
    issueColor_ = kGrey;
    target = int(edit_.issues.size()) - 1;
  }
  IssueDefinition& d = edit_.issues[std::size_t(target)];
  d.Name = qv::GetGadgetText(GADGET_Preferences_IssueName);
  d.Expression = expression;
  // A combo box without a selection gives -1, which is stored as priority 0.
  d.Priority = std::max(0, qv::GetGadgetState(GADGET_Preferences_IssuePriority));
  d.Color = issueColor_;
  d.InTool = qv::GetGadgetState(GADGET_Preferences_IssueInTool);
  d.InBrowser = qv::GetGadgetState(GADGET_Preferences_IssueInBrowser);
  d.Mode = qv::GetGadgetState(GADGET_Preferences_IssueCodeNoColor) ? 0 : qv::GetGadgetState(GADGET_Preferences_IssueCodeBack) ? 1 : 2;
  const QStringList columns = issueRow(d).split('\n');
  for (int c = 0; c < 3; ++c) qv::SetGadgetItemText(GADGET_Preferences_IssueList, target, columns[c], c);
}

// Handles one gadget and leaves the result in edit_ or in the gadgets; the record is not touched
// here. The pages in ownPages are asked first, and a true answer ends the handling. The caller
// compares with the record afterwards.
void PreferencesWindow::gadgetEvent(int gadget, int type) {
  if (c_.ownPages->Events(gadget, type, edit_)) return;
  // The colour rows.
  if (gadget >= GADGET_Preferences_FirstSelectColor && gadget <= GADGET_Preferences_LastSelectColor) {
    const int i = gadget - GADGET_Preferences_FirstSelectColor;
    const int color = qv::ColorRequester(edit_.colors[std::size_t(i)].EditValue);
    // The requester gives -1 when it is cancelled, and the old colour stays.
    if (color != -1) {
      edit_.colors[std::size_t(i)].EditValue = color;
      drawSwatch(GADGET_Preferences_FirstColor + i, swatches_[std::size_t(i)], color, 45, 22);
    }
    return;
  }
  GadgetSnapshot g;
  switch (gadget) {
    case GADGET_Preferences_Languages: fillLanguageInfo(); return;
    case GADGET_Preferences_ColorSchemes: {
      const int i = qv::GetGadgetState(GADGET_Preferences_ColorSchemes);
      const auto& schemes = colorSchemes();
      if (i < 0 || i >= int(schemes.size())) return;
      ColorEditValues values;
      // The colour table is passed by address and changed in place, while the two tools panel
      // colours are copies that must be taken back after the call.
      values.table = &edit_.colors;
      values.toolsPanelFront = edit_.toolsFront;
      values.toolsPanelBack = edit_.toolsBack;
      values.enableAccessibility = qv::GetGadgetState(GADGET_Preferences_EnableAccessibility) != 0;
      ApplyColorSchemeToEditValues(schemes[std::size_t(i)], values, c_.system);
      edit_.toolsFront = values.toolsPanelFront;
      edit_.toolsBack = values.toolsPanelBack;
      drawColorRows();
      // Whether a colour is enabled is read from the checkboxes at Apply, so the scheme's choices
      // must be written to them as well as to the table.
      for (int e = 0; e < kColorCount; ++e)
        qv::SetGadgetState(GADGET_Preferences_FirstColorCheck + e, edit_.colors[std::size_t(e)].Enabled);
      drawSwatch(GADGET_Preferences_ToolsPanelFrontColor, frontImage_, edit_.toolsFront, 45, 21);
      drawSwatch(GADGET_Preferences_ToolsPanelBackColor, backImage_, edit_.toolsBack, 45, 21);
      const bool rows = AccessibilityColorRowsEnabled(&schemes[std::size_t(i)], values.enableAccessibility);
      for (int entry : {18, 19}) qv::DisableGadget(GADGET_Preferences_FirstSelectColor + entry, !rows);
      return;
    }
    case GADGET_Preferences_EnableLineNumbers:
    case GADGET_Preferences_EnableFolding:
    case GADGET_Preferences_EnableHistory:
    case GADGET_Preferences_IndentNo:
    case GADGET_Preferences_IndentBlock:
    case GADGET_Preferences_IndentSensitive:
    case GADGET_Preferences_AutoPopup:
    case GADGET_Preferences_UseToolsPanelColors:
    case GADGET_Preferences_UseToolsPanelFont:
    case GADGET_Preferences_AutoHidePanel:
    case GADGET_Preferences_CustomCompiler:
    case GADGET_Preferences_EnableAccessibility:
      // The rules work on a snapshot, so the present states are read first and only the enabling
      // is written back. The false tells them that the window is not just being opened.
      g = read();
      ApplyEnablingRules(g, false);
      writeEnabled(g);
      return;
    case GADGET_Preferences_ToolsPanelFrontColorSelect:
    case GADGET_Preferences_ToolsPanelBackColorSelect: {
      const bool front = gadget == GADGET_Preferences_ToolsPanelFrontColorSelect;
      int& value = front ? edit_.toolsFront : edit_.toolsBack;
      const int color = qv::ColorRequester(value);
      if (color == -1) return;
      value = color;
      drawSwatch(front ? GADGET_Preferences_ToolsPanelFrontColor : GADGET_Preferences_ToolsPanelBackColor,
                 front ? frontImage_ : backImage_, color, 45, 21);
      return;
    }
    case GADGET_Preferences_GetSourcePath: {
      const QString path = qv::PathRequester("", qv::GetGadgetText(GADGET_Preferences_SourcePath));
      if (!path.isEmpty()) qv::SetGadgetText(GADGET_Preferences_SourcePath, path);
      return;
    }
    case GADGET_Preferences_SelectWebBrowser: {
      const QString file = qv::OpenFileRequester("Select Web Browser", qv::GetGadgetText(GADGET_Preferences_WebBrowser),
                                                 executablePattern());
      if (!file.isEmpty()) qv::SetGadgetText(GADGET_Preferences_WebBrowser, file);
      return;
    }
    case GADGET_Preferences_SelectJDK: {
      const QString path = qv::PathRequester("Select JDK", qv::GetGadgetText(GADGET_Preferences_JDK));
      if (!path.isEmpty()) qv::SetGadgetText(GADGET_Preferences_JDK, path);
      return;
    }
    case GADGET_Preferences_SelectCompiler: {
      QString start = qv::GetGadgetText(GADGET_Preferences_CompilerExe);
      // Without a path entered, the requester starts in the compilers folder of the installation.
      if (start.isEmpty()) start = languageSettings().installationFolder + "compilers/twcompiler";
      const QString file = qv::OpenFileRequester(Language("Preferences", "SelectCompiler"), start, executablePattern());
      if (!file.isEmpty()) qv::SetGadgetText(GADGET_Preferences_CompilerExe, file);
      return;
    }
    case GADGET_Preferences_GetKeywordFile: {
      const QString file = qv::OpenFileRequester(Language("Preferences", "OpenKeywordFile"),
                                                 qv::GetGadgetText(GADGET_Preferences_KeywordFile),
                                                 Language("Compiler", "AllFilesPattern"));
      if (!file.isEmpty()) qv::SetGadgetText(GADGET_Preferences_KeywordFile, file);
      return;
    }
    case GADGET_Preferences_GetExportFile: {
      QString file = qv::SaveFileRequester(Language("Misc", "SaveFile"), qv::GetGadgetText(GADGET_Preferences_ExportFile),
                                           Language("Preferences", "PrefExportPattern"));
      if (file.isEmpty()) return;
      // Only a name without any extension is completed: "backup" becomes "backup.prefs", while
      // "backup.old" stays.
      if (QFileInfo(file).suffix().isEmpty()) file += ".prefs";
      qv::SetGadgetText(GADGET_Preferences_ExportFile, file);
      return;
    }
    case GADGET_Preferences_GetImportFile: {
      const QString file = qv::OpenFileRequester(Language("Misc", "OpenFile"), qv::GetGadgetText(GADGET_Preferences_ImportFile),
                                                 Language("Preferences", "PrefExportPattern"));
      if (file.isEmpty()) return;
      qv::SetGadgetText(GADGET_Preferences_ImportFile, file);
      // The import options belong to a file that has been opened, so choosing another path
      // disables them until that is done again.
      for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpColor, GADGET_Preferences_ImpToolbar,
                    GADGET_Preferences_ImpFolding, GADGET_Preferences_Import})
        qv::DisableGadget(n, true);
      return;
    }
    case GADGET_Preferences_SelectFont:
    case GADGET_Preferences_SelectToolsPanelFont: {
      const bool editor = gadget == GADGET_Preferences_SelectFont;
      // The references choose between the editor's and the panel's font, so one piece of code
      // serves both. A cancelled requester or an empty font name returns before any of the three
      // values changes.
      QString& name = editor ? edit_.fontName : edit_.toolsFontName;
      int& size = editor ? edit_.fontSize : edit_.toolsFontSize;
      int& style = editor ? edit_.fontStyle : edit_.toolsFontStyle;
      // The settings and the requester use different flag values, so the style is converted in
      // both directions. Bold and italic are the only styles carried over.
      const int flags = (style & kFontBold ? qv::FontBold : 0) | (style & kFontItalic ? qv::FontItalic : 0);
      if (!qv::FontRequester(name, size, flags) || qv::SelectedFontName().isEmpty()) return;
      const int chosen = qv::SelectedFontStyle();
      name = qv::SelectedFontName();
      size = qv::SelectedFontSize();
      style = (chosen & qv::FontBold ? kFontBold : 0) | (chosen & qv::FontItalic ? kFontItalic : 0);
      return;
    }
    case GADGET_Preferences_KeywordAdd: {
      const QString text = qv::GetGadgetText(GADGET_Preferences_KeywordText);
      if (text.isEmpty()) return;
      appendRow(GADGET_Preferences_KeywordList, text);
      qv::SetGadgetText(GADGET_Preferences_KeywordText, "");
      return;
    }
    case GADGET_Preferences_KeywordRemove: removeSelected(GADGET_Preferences_KeywordList); return;
    case GADGET_Preferences_FoldStartAdd:
    case GADGET_Preferences_FoldEndAdd: {
      const bool start = gadget == GADGET_Preferences_FoldStartAdd;
      const int list = start ? GADGET_Preferences_FoldStartList : GADGET_Preferences_FoldEndList;
      const int field = start ? GADGET_Preferences_FoldStartText : GADGET_Preferences_FoldEndText;
      const QString text = qv::GetGadgetText(field);
      // When the list is full, the text stays in the field.
      if (text.isEmpty() || qv::CountGadgetItems(list) >= kMaxFoldWords) return;
      appendRow(list, text);
      qv::SetGadgetText(field, "");
      return;
    }
    case GADGET_Preferences_FoldStartRemove: removeSelected(GADGET_Preferences_FoldStartList); return;
    case GADGET_Preferences_FoldEndRemove: removeSelected(GADGET_Preferences_FoldEndList); return;
    case GADGET_Preferences_IndentList: {
      const int row = qv::GetGadgetState(GADGET_Preferences_IndentList);
      // Relies on the three fields having consecutive gadget numbers in the order of the columns:
      // keyword, before, after. Without a selected row they are emptied.
      for (int c = 0; c < 3; ++c)
        qv::SetGadgetText(GADGET_Preferences_IndentKeyword + c,
                          row >= 0 ? qv::GetGadgetItemText(GADGET_Preferences_IndentList, row, c) : QString());
      return;
    }
    case GADGET_Preferences_IndentAdd: {
      const QString keyword = qv::GetGadgetText(GADGET_Preferences_IndentKeyword).trimmed();
      if (keyword.isEmpty()) return;
      // Converting to a number and back gives a plain decimal text: "007" becomes "7" and "abc"
      // becomes "0".
      const QString before = QString::number(FieldNumberValue(qv::GetGadgetText(GADGET_Preferences_IndentBefore)));
      const QString after = QString::number(FieldNumberValue(qv::GetGadgetText(GADGET_Preferences_IndentAfter)));
      const int row = qv::GetGadgetState(GADGET_Preferences_IndentList);
      // Only the selected row is compared, with case respected. If it holds the same keyword, its
      // numbers are updated; otherwise a row is added, even if another row already has that
      // keyword.
      if (row < 0 || qv::GetGadgetItemText(GADGET_Preferences_IndentList, row, 0) != keyword) {
        qv::AddGadgetItem(GADGET_Preferences_IndentList, -1, keyword + "\n" + before + "\n" + after);
        qv::SetGadgetState(GADGET_Preferences_IndentList, qv::CountGadgetItems(GADGET_Preferences_IndentList) - 1);
        for (int n : {GADGET_Preferences_IndentKeyword, GADGET_Preferences_IndentBefore, GADGET_Preferences_IndentAfter})
          qv::SetGadgetText(n, "");
      } else {
        qv::SetGadgetItemText(GADGET_Preferences_IndentList, row, before, 1);
        qv::SetGadgetItemText(GADGET_Preferences_IndentList, row, after, 2);
        qv::SetGadgetText(GADGET_Preferences_IndentBefore, before);
        qv::SetGadgetText(GADGET_Preferences_IndentAfter, after);
      }
      return;
    }
    case GADGET_Preferences_IndentRemove: {
      const int row = qv::GetGadgetState(GADGET_Preferences_IndentList);
      if (row >= 0) qv::RemoveGadgetItem(GADGET_Preferences_IndentList, row);
      for (int n : {GADGET_Preferences_IndentKeyword, GADGET_Preferences_IndentBefore, GADGET_Preferences_IndentAfter})
        qv::SetGadgetText(n, "");
      return;
    }
    case GADGET_Preferences_IssueList: issueSelected(); return;
    case GADGET_Preferences_SelectIssueColor: {
      const int color = qv::ColorRequester(issueColor_);
      if (color == -1) return;
      issueColor_ = color;
      drawSwatch(GADGET_Preferences_IssueColor, issueImage_, color, 45, 20);
      return;
    }
    case GADGET_Preferences_NewIssue: storeIssue(true); return;
    case GADGET_Preferences_UpdateIssue: storeIssue(false); return;
    case GADGET_Preferences_DeleteIssue: {
      const int row = qv::GetGadgetState(GADGET_Preferences_IssueList);
      if (row < 0 || row >= int(edit_.issues.size())) return;
      edit_.issues.erase(edit_.issues.begin() + row);
      qv::RemoveGadgetItem(GADGET_Preferences_IssueList, row);
      for (int n = GADGET_Preferences_UpdateIssue; n <= GADGET_Preferences_IssueInBrowser; ++n) qv::DisableGadget(n, true);
      return;
    }
    case GADGET_Preferences_AddCompiler: {
      const QString path = qv::GetGadgetText(GADGET_Preferences_CompilerExe);
      if (path.isEmpty()) return;
      // The lists are rebuilt only if a compiler was added, but the field is emptied either way.
      if (c_.addCompiler && c_.addCompiler(path, edit_.compilers)) refillCompilerChoice();
      qv::SetGadgetText(GADGET_Preferences_CompilerExe, "");
      return;
    }
    case GADGET_Preferences_RemoveCompiler: {
      const int row = qv::GetGadgetState(GADGET_Preferences_CompilerList);
      if (row < 0 || row >= int(edit_.compilers.size())) return;
      // The version is read before the row goes, because it is needed to find the entry in the
      // combo box.
      const QString version = qv::GetGadgetItemText(GADGET_Preferences_CompilerList, row, 0);
      qv::RemoveGadgetItem(GADGET_Preferences_CompilerList, row);
      edit_.compilers.erase(edit_.compilers.begin() + row);
      const int combo = GADGET_Preferences_SelectCustomCompiler;
      // Starts at 1 because row 0 is the default compiler. One match is removed and the search
      // ends, so of two compilers with the same version text one entry remains.
      for (int i = 1, n = qv::CountGadgetItems(combo); i < n; ++i)
        if (qv::GetGadgetItemText(combo, i) == version) {
          qv::RemoveGadgetItem(combo, i);
          break;
        }
      // If the removed entry was the selected one, the choice falls back to the default compiler.
      if (qv::GetGadgetState(combo) == -1) qv::SetGadgetState(combo, 0);
      return;
    }
    case GADGET_Preferences_ClearCompilers:
      qv::ClearGadgetItems(GADGET_Preferences_CompilerList);
      qv::ClearGadgetItems(GADGET_Preferences_SelectCustomCompiler);
      qv::AddGadgetItem(GADGET_Preferences_SelectCustomCompiler, -1, c_.defaultCompilerVersion ? c_.defaultCompilerVersion() : "");
      qv::SetGadgetState(GADGET_Preferences_SelectCustomCompiler, 0);
      edit_.compilers.clear();
      return;
    case GADGET_Preferences_AvailableTools:
    case GADGET_Preferences_UsedTools: {
      // The drag itself carries only its kind, so the row is remembered here for dropEvent, which
      // reads it as a tool number or a position according to that kind.
      if (type == qv::EventTypeDragStart) {
        const int row = qv::GetGadgetState(gadget);
        if (row < 0) return;
        draggedItem_ = row;
        const bool available = gadget == GADGET_Preferences_AvailableTools;
        qv::DragPrivate(available ? kToolCopyDrag : kToolMoveDrag, available ? qv::DragCopy : qv::DragMove);
        return;
      }
      toolButtons(gadget);
      return;
    }
    case GADGET_Preferences_AddTool: {
      const int available = qv::GetGadgetState(GADGET_Preferences_AvailableTools);
      if (available < 0) return;
      const auto at = std::find(edit_.tools.begin(), edit_.tools.end(), available);
      // A tool that is already in the panel is not added twice; its row is selected instead.
      if (at != edit_.tools.end()) {
        qv::SetGadgetState(GADGET_Preferences_UsedTools, int(at - edit_.tools.begin()));
        return;
      }
      edit_.tools.push_back(available);
      qv::AddGadgetItem(GADGET_Preferences_UsedTools, -1, qv::GetGadgetItemText(GADGET_Preferences_AvailableTools, available));
      qv::DisableGadget(GADGET_Preferences_AddTool, true);
      return;
    }
    case GADGET_Preferences_RemoveTool: {
      const int used = qv::GetGadgetState(GADGET_Preferences_UsedTools);
      if (used < 0 || used >= int(edit_.tools.size())) return;
      edit_.tools.erase(edit_.tools.begin() + used);
      qv::RemoveGadgetItem(GADGET_Preferences_UsedTools, used);
      // No list is named, since the selected row is gone: all four buttons are disabled and the
      // tool's page is removed.
      toolButtons(0);
      return;
    }
    case GADGET_Preferences_MoveToolUp:
    case GADGET_Preferences_MoveToolDown: {
      const int used = qv::GetGadgetState(GADGET_Preferences_UsedTools);
      const int other = used + (gadget == GADGET_Preferences_MoveToolUp ? -1 : 1);
      // The test of used is needed on its own: with nothing selected, moving down would give -1 +
      // 1 = 0, a valid position.
      if (used < 0 || other < 0 || other >= int(edit_.tools.size())) return;
      std::swap(edit_.tools[std::size_t(used)], edit_.tools[std::size_t(other)]);
      const QString a = qv::GetGadgetItemText(GADGET_Preferences_UsedTools, used);
      qv::SetGadgetItemText(GADGET_Preferences_UsedTools, used, qv::GetGadgetItemText(GADGET_Preferences_UsedTools, other));
      qv::SetGadgetItemText(GADGET_Preferences_UsedTools, other, a);
      qv::SetGadgetState(GADGET_Preferences_UsedTools, other);
      // The selection has moved with the tool, so the up and down buttons are set for its new
      // place; its page stays, as the tool is the same.
      toolButtons(GADGET_Preferences_UsedTools);
      return;
    }
    case GADGET_Preferences_ImportFile:
      // Editing the path by hand has the same effect as choosing or dropping another file. Other
      // events of this field leave the import options alone.
      if (type == qv::EventTypeChange)
        for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpColor, GADGET_Preferences_ImpToolbar,
                      GADGET_Preferences_ImpFolding, GADGET_Preferences_Import})
          qv::DisableGadget(n, true);
      return;
    default:
      // A gadget of a tool's own configuration page.
      if (c_.toolEvents) c_.toolEvents(gadget);
      return;
  }
}

}  // namespace tw::ide
