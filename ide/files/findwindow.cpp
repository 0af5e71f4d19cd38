/*
 * Runs the find and replace window, the search behind it and the go-to-line window. A button press
 * first copies the check boxes into the preferences and the words into a shared search state; the
 * search then reads only those, so it can also run without the window. That state also remembers
 * where the last match was, which lets a repeated search go on behind it. The preferences pointer
 * must be set first: until then the find window does not open and a search returns false. Each
 * dialog is held in a static pointer that can outlive its window, so open checks test both.
 */
#include "findwindow.h"

#include "catalog.h"
#include "dialogwindow.h"
#include "editorhooks.h"
#include "editorsettings.h"
#include "encoding.h"
#include "gui/scintilla.h"
#include "numbers.h"
#include "operations.h"
#include "preferences.h"
#include "qv.h"
#include "scanner.h"
#include "sourceeditor.h"
#include "sourcescan.h"
#include "ui_utilities.h"
#include "windowgeometry.h"

#include <algorithm>
#include <cstdint>

namespace tw::ide {
namespace {

using Position = std::intptr_t;

// Handed out by reference so that SetFindPreferences can replace the pointer. Helpers that use it
// unchecked are reached only through FindWindowEvents, which tests it for null.
Preferences*& findPrefs() {
  static Preferences* prefs = nullptr;
  return prefs;
}

std::unique_ptr<DialogWindow>& findDialog() {
  static std::unique_ptr<DialogWindow> dialog;
  return dialog;
}

std::unique_ptr<DialogWindow>& gotoDialog() {
  static std::unique_ptr<DialogWindow> dialog;
  return dialog;
}

// A search needs an active source that has an editor and is not the project info page.
bool usableSource() { return ActiveSource && ActiveSource->EditorGadget && ActiveSource != ProjectInfoSource; }

// The replace combo and the two replace buttons follow DoReplace.
void UpdateReplaceLine() {
  const bool replace = qv::GetGadgetState(GADGET_Find_DoReplace) != 0;
  for (int g : {int(GADGET_Find_ReplaceWord), int(GADGET_Find_Replace), int(GADGET_Find_ReplaceAll)})
    qv::DisableGadget(g, !replace);
}

// Pairs a check box with the preference it stands for, so that opening and storing walk the same
// table and a new option needs one entry. DoReplace stays outside because its opening state comes
// from the caller.
struct OptionBox {
  int gadget;
  int Preferences::*field;
};
const OptionBox kOptionBoxes[] = {
    {GADGET_Find_Case, &Preferences::FindCaseSensitive},     {GADGET_Find_WholeWord, &Preferences::FindWholeWord},
    {GADGET_Find_SelectionOnly, &Preferences::FindSelectionOnly}, {GADGET_Find_AutoWrap, &Preferences::FindAutoWrap},
    {GADGET_Find_NoComments, &Preferences::FindNoComments},  {GADGET_Find_NoStrings, &Preferences::FindNoStrings},
};

// Has to run before a search, which reads the preferences and not the check boxes.
void StoreFindOptions() {
  Preferences& p = *findPrefs();
  for (const OptionBox& b : kOptionBoxes) p.*b.field = qv::GetGadgetState(b.gadget) ? 1 : 0;
  p.FindDoReplace = qv::GetGadgetState(GADGET_Find_DoReplace) ? 1 : 0;
  // The code filter reads its two switches from the editor's settings.
  editorSettings().FindNoComments = p.FindNoComments;
  editorSettings().FindNoStrings = p.FindNoStrings;
}

void FillCombo(int gadget, const QStringList& history, int size) {
  qv::ClearGadgetItems(gadget);
  for (int i = 0; i < std::min<int>(size, int(history.size())); ++i)
    if (!history[i].isEmpty()) qv::AddGadgetItem(gadget, -1, history[i]);
}

// Entries 1 .. size from the combo's list; those it lacks stay empty.
void StoreCombo(int gadget, QStringList& history, int size) {
  // The list ends up with exactly size entries: two combo items and a size of 5 give two texts and
  // three empty ones, which FillCombo later skips.
  history.clear();
  const int n = qv::CountGadgetItems(gadget);
  for (int i = 0; i < size; ++i) history << (i < n ? qv::GetGadgetItemText(gadget, i) : QString());
}

// Removes from the end until size items are left; a negative size counts as 0.
void CutCombo(int gadget, int size) {
  while (qv::CountGadgetItems(gadget) > std::max(size, 0)) qv::RemoveGadgetItem(gadget, qv::CountGadgetItems(gadget) - 1);
}

// Reads the gadgets before CloseDialog, because their contents go with the window.
void CloseFindWindow() {
  Preferences& p = *findPrefs();
  StoreFindOptions();
  StoreCombo(GADGET_Find_FindWord, p.SearchHistory, p.FindHistorySize);
  StoreCombo(GADGET_Find_ReplaceWord, p.ReplaceHistory, p.FindHistorySize);
  CloseDialog(findDialog(), dialogRecords().onClose(dialogRecords().find));
}

// The words of the window into the search state and the histories.
void TakeWords(bool withReplace) {
  const int size = findPrefs()->FindHistorySize;
  FindSearchState& st = findSearchState();
  st.findWord = qv::GetGadgetText(GADGET_Find_FindWord);
  st.replaceWord = withReplace ? qv::GetGadgetText(GADGET_Find_ReplaceWord) : QString();
  AddToComboHistory(GADGET_Find_FindWord, size);
  AddToComboHistory(GADGET_Find_ReplaceWord, size);
}

// Shows the match's line three lines below the top and selects the match.
void ShowMatch(ScintillaEditor& e, Position start, Position end) {
  const int line = e.LineFromPosition(start);
  e.EnsureVisible(line);
  e.LineScroll(-99999, -99999);
  e.LineScroll(0, line - 3);
  e.SetSelection(start, end);
}

// Scans again just the line that holds the replacement. Folding and the two viewers are refreshed
// only when RescanLine returns true.
void RescanReplacedLine(SourceFile& s, ScintillaEditor& e, Position at) {
  const int line = e.LineFromPosition(at);
  if (RescanLine({s.Parser, e, s.IsCode != 0}, line)) {
    UpdateLineFolding(s, line, line + 5);
    editorHost().UpdateProcedureBrowser(-1);
    editorHost().UpdateVariableViewer();
  }
}

}  // namespace

// Reads an optional sign and the digits after it, stopping at the first other character: "12abc"
// gives 12, "-5" gives -5 and text without digits gives 0.
int LeadingNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (negative || (i < t.size() && t[i] == '+')) ++i;
  long long value = 0;
  // Capping at 2^31 in each round keeps long inputs from overflowing. The cap is one above the
  // largest int, so the negative limit is still reached exactly and a positive value is clamped to
  // 2147483647.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) value = std::min<long long>(value * 10 + (t[i].unicode() - '0'), 1LL << 31);
  return int(std::clamp<long long>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

// Keeps the pointer and no copy, so the preferences must outlive its use here.
void SetFindPreferences(Preferences* prefs) { findPrefs() = prefs; }

FindSearchState& findSearchState() {
  static FindSearchState state;
  return state;
}

// Mode 1 shows the next match, mode 2 replaces the selected match or else shows one, and mode 3
// replaces all. Returns true when at least one match passed the code filter, even if a later
// search found nothing more.
bool FindNextMatch(int mode, int backwards) {
  FindSearchState& st = findSearchState();
  if (st.findWord.isEmpty() || !usableSource() || !findPrefs()) return false;
  const Preferences& p = *findPrefs();
  SourceFile& s = *ActiveSource;
  ScintillaEditor e = EditorOf(s);
  // The IDE's edits: they open no completion list.
  qv::ScintillaIdeChange ideChange;
  Position selStart = e.SelectionStart(), selEnd = e.SelectionEnd();
  // Editors hold UTF-8 whatever the source's encoding flag.
  const QByteArray word = EncodeEditorText(st.findWord), replacement = EncodeEditorText(st.replaceWord);
  const Position wordLength = word.size(), growth = replacement.size() - word.size();
  // The search goes on from the last match only if the selection still starts there and the word
  // is unchanged. Mode 2 is left out because it must find the selected match again in order to
  // replace it.
  const bool continuation = mode != 2 && selStart == st.lastStart && st.findWord == st.previousWord;
  Position start, end;
  // A backward range has its end before its start, which makes Scintilla search backwards. After a
  // match at 10 to 13 the next backward search starts at 12, so that match no longer fits in the
  // range; a forward one starts at 13.
  if (p.FindSelectionOnly) start = selStart, end = selEnd;
  else if (mode == 3) start = 0, end = e.Length();
  else if (backwards) start = continuation ? st.lastEnd - 1 : selEnd, end = 0;
  else start = continuation ? st.lastEnd : selStart, end = e.Length();
  const int flags = (p.FindCaseSensitive ? ScintillaEditor::kFindMatchCase : 0) |
                    (p.FindWholeWord ? ScintillaEditor::kFindWholeWord : 0);

  bool accepted = false, replacedOne = false, missedOnce = false;
  int replacements = 0;
  for (;;) {
    const Position found = e.FindText(word, start, end, flags);
    if (found >= 0) {
      const int line = e.LineFromPosition(found);
      // The filter wants a column in code units, not bytes: in "é x" the x is at byte 3 but column
      // 2.
      const int column = e.CountCodeUnits(e.PositionFromLine(line), found);
      if (!IsMatchInCode(line, column, 0)) {
        // A match in a comment or string is stepped over in the direction of the search.
        start = backwards ? found : found + wordLength;
        continue;
      }
      accepted = true;
      if (mode == 1) {
        ShowMatch(e, found, found + wordLength);
        st.lastStart = found, st.lastEnd = found + wordLength;
      } else if (mode == 2) {
        // Only a match that was already selected is replaced. Otherwise it is just shown, so the
        // user sees it before a second press changes it.
        const bool wasSelected = selStart == found && selEnd == found + wordLength;
        ShowMatch(e, found, found + wordLength);
        if (wasSelected) {
          e.ReplaceSelection(replacement);
          e.SetSelection(found, found + replacement.size());
          RescanReplacedLine(s, e, found);
          st.lastStart = found, st.lastEnd = found + replacement.size();
          replacedOne = true;
        } else {
          st.lastStart = st.lastEnd = found;
        }
      } else {
        e.SetSelection(found, found + wordLength);
        e.ReplaceSelection(replacement);
        // No selection starts at -1, so the search after a replace-all begins afresh.
        st.lastStart = -1, st.lastEnd = 0;
        ++replacements;
        // Behind the replacement, so that a word that holds itself still ends.
        start = found + replacement.size();
        // The bounds move with the text: replacing "ab" by "abcd" adds 2 bytes each time, so an
        // end of 100 becomes 102. Otherwise the last matches could fall outside the range.
        end += growth;
        selEnd += growth;
        continue;
      }
      break;
    }
    // Replace-all makes one pass over its range and never wraps.
    if (mode == 3) break;
    e.SetSelection(selStart, selEnd);
    // The second miss comes after a pass over the whole text, so there is nothing left to find.
    if (missedOnce) {
      ShowMessage("Tarnwick", Language("Find", "NoMoreMatches") + ".", 64);
      break;
    }
    missedOnce = true;
    // Without auto-wrap the user is asked first, and any answer but 1 ends the search.
    if (!p.FindAutoWrap) {
      const QString question = Language("Find", backwards ? "ContinueSearchReverse" : "ContinueSearch");
      if (ShowMessage("Tarnwick", Language("Find", "NoMoreMatches") + ".\r\n" + question, 33) != 1) break;
    }
    start = backwards ? e.Length() : 0;
    end = backwards ? 0 : e.Length();
  }
  // Must be set before the recursive call, which then counts as a continuation and starts behind
  // the replacement. With "cat" replaced by "cats" at 10 it starts at 14 and does not find the new
  // text again.
  st.previousWord = st.findWord;
  if (replacedOne) FindNextMatch(1, backwards);
  if (mode == 3) {
    // selEnd has grown with each replacement, so the selection covers the same passage as before.
    if (p.FindSelectionOnly) e.SetSelection(selStart, selEnd);
    // Replace-all does not scan line by line; one whole scan at the end covers all replacements.
    if (replacements > 0 && s.IsCode) {
      ScanSourceWhole(s);
      UpdateLineFolding(s, -1, -1);
      editorHost().UpdateProcedureBrowser(-1);
      editorHost().UpdateVariableViewer();
    }
    ShowMessage("Tarnwick",
                Language("Find", "SearchComplete") + ".\r\n" + QString::number(replacements) + " " +
                    Language("Find", "MatchesFound") + ".",
                64);
  }
  FocusEditor();
  return accepted;
}

bool IsFindWindowOpen() { return findDialog() && qv::IsWindow(WINDOW_Find); }

// A window that is already open only comes to the front; the replace argument then has no effect.
void OpenFindWindow(int replace) {
  if (IsFindWindowOpen()) {
    BringWindowToFront(WINDOW_Find);
    return;
  }
  if (!findPrefs() || ActiveSource == ProjectInfoSource) return;
  const Preferences& p = *findPrefs();
  findDialog().reset();  // a tree left by a window the layer has closed
  findDialog() = OpenDialogWindow(1, WINDOW_Main, dialogRecords().find);
  if (!findDialog()) return;
  EnsureWindowVisible(WINDOW_Find);
  FillCombo(GADGET_Find_FindWord, p.SearchHistory, p.FindHistorySize);
  FillCombo(GADGET_Find_ReplaceWord, p.ReplaceHistory, p.FindHistorySize);
  for (const OptionBox& b : kOptionBoxes) qv::SetGadgetState(b.gadget, p.*b.field ? 1 : 0);
  qv::SetGadgetState(GADGET_Find_DoReplace, replace ? 1 : 0);
  UpdateReplaceLine();
  if (qv::CountGadgetItems(GADGET_Find_FindWord) > 0)
    qv::SetGadgetText(GADGET_Find_FindWord, qv::GetGadgetItemText(GADGET_Find_FindWord, 0));
  bool tookSelection = false;
  if (usableSource()) {
    ScintillaEditor e = EditorOf(*ActiveSource);
    const Position a = e.SelectionStart(), b = e.SelectionEnd();
    // A selection within one line becomes the search word. One over several lines leaves the word
    // from the history, and an empty one switches off the selection-only box.
    if (e.LineFromPosition(a) == e.LineFromPosition(b)) {
      if (a != b) {
        qv::SetGadgetText(GADGET_Find_FindWord, DecodeEditorBytes(e.TextRange(a, b)));
        tookSelection = true;
      } else {
        DisableGadgetAndClear(GADGET_Find_SelectionOnly, 1);
      }
    }
  }
  // With the search word already taken from the selection, the replacement is the next thing to
  // type, so it gets the focus.
  if (tookSelection && replace) {
    if (qv::CountGadgetItems(GADGET_Find_ReplaceWord) > 0)
      qv::SetGadgetText(GADGET_Find_ReplaceWord, qv::GetGadgetItemText(GADGET_Find_ReplaceWord, 0));
    SelectAllAndFocus(GADGET_Find_ReplaceWord);
  } else {
    SelectAllAndFocus(GADGET_Find_FindWord);
  }
}

// Texts are renewed before the size, since their length can change the layout. The combos are then
// cut to the current history size.
void UpdateFindWindow() {
  if (!IsFindWindowOpen() || !findPrefs()) return;
  findDialog()->LanguageUpdate();
  findDialog()->SizeUpdate();
  CutCombo(GADGET_Find_FindWord, findPrefs()->FindHistorySize);
  CutCombo(GADGET_Find_ReplaceWord, findPrefs()->FindHistorySize);
}

void FindWindowEvents(int event) {
  if (!findDialog() || !findPrefs()) return;
  // The window's Return and Escape shortcuts raise menu events that stand for its buttons.
  int gadget = 0;
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  if (event == qv::CloseWindowEvent || gadget == GADGET_Find_Close) {
    CloseFindWindow();
    return;
  }
  switch (gadget) {
    case GADGET_Find_DoReplace: UpdateReplaceLine(); break;
    case GADGET_Find_FindNext:
    case GADGET_Find_FindPrevious: {
      if (ActiveSource == ProjectInfoSource) break;
      StoreFindOptions();
      TakeWords(false);
      const bool found = FindNextMatch(1, gadget == GADGET_Find_FindPrevious);
      // A plain search closes the window after a hit. It stays open in replace mode or when
      // nothing was found.
      if (found && !qv::GetGadgetState(GADGET_Find_DoReplace)) CloseFindWindow();
      else BringWindowToFront(WINDOW_Find);
      break;
    }
    case GADGET_Find_Replace:
    case GADGET_Find_ReplaceAll:
      if (ActiveSource == ProjectInfoSource) break;
      StoreFindOptions();
      TakeWords(true);
      if (gadget == GADGET_Find_Replace) {
        FindNextMatch(2, 0);
      } else if (usableSource()) {
        ScintillaEditor e = EditorOf(*ActiveSource);
        // Groups all the replacements into one undo step; the begin and end calls must stay paired
        // on the same editor.
        e.BeginUndoAction();
        FindNextMatch(3, 0);
        e.EndUndoAction();
      }
      if (IsFindWindowOpen()) BringWindowToFront(WINDOW_Find);
      break;
    default: break;
  }
}

void OpenGotoWindow() {
  if (ActiveSource == ProjectInfoSource) return;
  if (gotoDialog() && qv::IsWindow(WINDOW_Goto)) {
    BringWindowToFront(WINDOW_Goto);
    return;
  }
  gotoDialog().reset();
  gotoDialog() = OpenDialogWindow(5, WINDOW_Main, nullptr);
  if (!gotoDialog()) return;
  EnsureWindowVisible(WINDOW_Goto);
  qv::SetActiveGadget(GADGET_Goto_Line);
}

void GotoWindowEvents(int event) {
  if (!gotoDialog()) return;
  int gadget = 0;
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  if (gadget == GADGET_Goto_Ok) {
    // The number is read before the dialog closes, since the input gadget goes with it.
    const int line = LeadingNumber(qv::GetGadgetText(GADGET_Goto_Line));
    CloseDialog(gotoDialog(), nullptr);
    if (ActiveSource != ProjectInfoSource) GoToLine(line, -5);
    return;
  }
  if (gadget == GADGET_Goto_Cancel || event == qv::CloseWindowEvent) CloseDialog(gotoDialog(), nullptr);
}

}  // namespace tw::ide
