/*
 * Keeps one list window hidden until it is needed and fills it with words that begin like the one
 * before the caret. Opening scans the caret line again, collects the candidates and settles
 * whether they are plain words, structure members or module items; later updates filter these
 * candidates by the word as it now stands. The open list has the keyboard, so a key filter posts
 * typed keys on to the editor. The functions share one state record, and its isOpen flag decides
 * whether updating, closing and inserting do anything.
 */
#include "autocomplete.h"

#include "completion.h"
#include "editorhooks.h"
#include "editorsettings.h"
#include "encoding.h"
#include "keywords.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "quickhelp.h"
#include "scanner.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "texthelpers.h"

#include <QWidget>
#include <algorithm>

namespace tw::ide {

namespace {

AutoCompleteState state;

constexpr int kWindow = WINDOW_AutoComplete, kList = GADGET_AutoComplete_List;
constexpr int kConfirmEntry = 120, kAbortEntry = 121;
constexpr int kTab = 0x09, kReturn = 0x0D;
constexpr unsigned kSciSetFocus = 2380;

bool codeSourceActive() {
  return ActiveSource && ActiveSource->EditorGadget && ActiveSource->IsCode && ActiveSource != ProjectInfoSource;
}

// The window goes with the main window that owns it.
bool windowAlive() { return state.available && qv::IsWindow(kWindow); }

// Here and in charAt an index outside the text is accepted: it counts as not blank, or reads as
// the null character, which matches none of the characters looked for.
bool blank(const QString& t, int p) { return p >= 0 && p < t.size() && (t[p] == ' ' || t[p] == '\t'); }
QChar charAt(const QString& t, int p) { return p >= 0 && p < t.size() ? t[p] : QChar(); }

// The typed part of the word before column i, and where the word starts (-1 without one).
QString typedWord(const QString& line, int i, int& start) {
  // The word is cut at the caret: with the caret at 3 in "abcdef" the result is "abc". A word that
  // begins right at the caret gives an empty text but still sets start.
  int s = 0, e = 0;
  start = -1;
  if (!FindWordBounds(line, int(line.size()), i, s, e, 1)) return {};
  start = s;
  return s < i ? line.mid(s, i - s) : QString();
}

// The index of the character before p, blanks skipped backwards (while above 0).
int skipBlanksBack(const QString& line, int p) {
  while (p > 0 && blank(line, p)) --p;
  // For "ab  " and p = 3 the result is 1. An index of 0 or -1 comes back unchanged, so callers
  // test the result before using it, and index 0 may itself be a blank.
  return p;
}

// Returning true keeps the key from the list, after it was posted to the editor; false leaves it
// to the list and the window's shortcuts.
bool keyFilter(const qv::FilteredKey& k) {
  if (!state.isOpen) return false;
  if (k.kind == qv::FilteredKey::FocusLost) {
    CloseAutoComplete();
    return false;
  }
  // The key code is in the low 16 bits. The editor is sent k itself, so flags above these bits
  // reach it too.
  const int vk = k.key & 0xFFFF;
  const int confirm = editorHost().ShortcutKey(kConfirmEntry);
  auto toEditor = [&k] {
    if (ActiveSource && ActiveSource->EditorGadget) qv::PostGadgetKey(ActiveSource->EditorGadget, k);
  };
  switch (vk) {
    case 0x25: case 0x27: case 0x21: case 0x22: case 0x24: case 0x23:  // Left Right PgUp PgDn Home End
      // Closing hands the focus back to the editor first, and then the key moves the caret there.
      CloseAutoComplete();
      toEditor();
      return true;
    case kTab:
    case kReturn:
      // With Tab as the confirm shortcut, Tab passes here, while Return closes the list and goes
      // to the editor as a normal key.
      if (vk == confirm) return false;  // window 16's command confirms
      CloseAutoComplete();
      toEditor();
      return true;
    case 0x26: case 0x28: case 0x1B:  // Up Down Escape
      return false;
    default:
      toEditor();
      return true;
  }
}

}  // namespace

AutoCompleteState& autoCompleteState() { return state; }

void CreateAutoCompleteWindow() {
  // A failed opening leaves available false, so a later call can try again; after a success
  // further calls do nothing.
  if (state.available) return;
  if (!qv::OpenWindow(kWindow, 0, 0, 0, 0, QString(), qv::WindowBorderLess | qv::WindowInvisible, WINDOW_Main)) return;
  qv::ListViewGadget(kList, 0, 0, 0, 0);
  // Opening a window makes it the gadget list; later gadgets belong in the main window.
  if (qv::IsWindow(WINDOW_Main)) qv::UseGadgetList(WINDOW_Main);
  editorHost().InstallShortcuts(kWindow);
  qv::SetGadgetKeyFilter(kList, keyFilter);
  state.available = true;
}

bool ShouldAutoPopup() {
  const EditorSettings& set = editorSettings();
  if (!(set.AutoPopup || set.CompleteStructures || set.CompleteModules) || !codeSourceActive()) return false;
  UpdateCursorPosition();
  const QString line = GetLineText(ActiveSource->CurrentLine - 1);
  if (line.isEmpty()) return false;
  // CurrentColumnChars counts from 1 and i from 0, so with "abc" typed at the line start the
  // column is 4 and i is 3.
  const int i = ActiveSource->CurrentColumnChars - 1;
  int start = 0, end = 0;
  const bool found = FindWordBounds(line, int(line.size()), i, start, end, 1);
  // i - start is the number of characters typed so far: with a length of 3, "ab" does not open the
  // list and "abc" does.
  if (found && set.AutoPopup && i - start >= set.AutoPopupLength) return true;
  if (!set.CompleteStructures && !set.CompleteModules) return false;
  const int p = skipBlanksBack(line, found ? start - 1 : i - 1);
  if (set.CompleteStructures && p >= 0 && charAt(line, p) == '\\') return true;
  return set.CompleteModules && p >= 1 && charAt(line, p - 1) == ':' && charAt(line, p) == ':';
}

void OpenAutoComplete() {
  if (!windowAlive() || !codeSourceActive()) return;
  // A rebuild that shows nothing must not leave the last list on the screen.
  auto showNothing = [] {
    if (state.isOpen) CloseAutoComplete();
  };
  // Reset before the exits below, so that modes and positions from an earlier opening cannot steer
  // this one.
  state.structureMode = state.modulePrefixMode = false;
  state.backslashIndex = state.colonIndex = 0;
  SourceFile& s = *ActiveSource;
  ScintillaEditor e = EditorOf(s);
  UpdateCursorPosition(&s);
  const int line = s.CurrentLine - 1;
  // The candidates depend on the parser data, which must match the line as it was just edited. A
  // changed scan also moves the folding and leaves a note that other views are behind.
  if (RescanLine({s.Parser, e, true}, line)) {
    UpdateLineFolding(s, line, line + 3);
    s.ParserDataChanged = 1;
  }
  const QString text = GetLineText(line);
  if (text.isEmpty()) return showNothing();
  const int i = s.CurrentColumnChars - 1;
  int start = -1;
  const QString word = typedWord(text, i, start);
  state.openCaretIndex = i;

  CompletionRequest r;
  r.data = &s.Parser;
  r.doc = &e;
  r.inProject = s.ProjectFile != nullptr;
  r.line = line;
  // Completion works in bytes, while i counts UTF-16 units: behind an "é" in UTF-8 text i is 1 and
  // this column is 2.
  r.column = s.CurrentColumnBytes - 1;
  const QByteArray bytes = e.LineBytes(line);
  const int prefixAt = start >= 0 ? SubstringByteLength(bytes, 0, start) : r.column;
  // The surrounding call matters just for a word without a module prefix. It is searched in the
  // logical line, which can begin on an earlier line, so the caret moves by offset: an offset of
  // 20 and i = 5 give index 25.
  if (ModulePrefixBeforeWord(bytes.toStdString(), prefixAt).empty()) {
    int offset = 0;
    const QString logical = GetLogicalLineText(e, true, line, &offset);
    const CallAtPosition call = FindCallAtPosition(logical, offset + i);
    r.callName = call.name;
    r.argumentIndex = call.argument;
  }
  const CompletionResult c = CollectCompletion(r);
  // From here on the two structure results are handled as one mode.
  state.structureMode = c.mode == CompletionResult::Structure || c.mode == CompletionResult::StructureDirect;
  state.modulePrefixMode = c.mode == CompletionResult::ModulePrefix;
  state.structureName = QString::fromStdString(c.structureName);
  state.moduleName = QString::fromStdString(c.prefixModule);
  const int p = skipBlanksBack(text, (start >= 0 ? start : i) - 1);
  if (state.structureMode && p >= 0 && charAt(text, p) == '\\') state.backslashIndex = p;
  if (state.modulePrefixMode && p >= 1 && charAt(text, p) == ':' && charAt(text, p - 1) == ':') state.colonIndex = p;

  // An empty word is fine behind a backslash or "::", where the whole set is on offer, but not for
  // plain words.
  if (!state.structureMode && !state.modulePrefixMode && word.isEmpty()) return showNothing();
  const QStringList items = completionCandidates().WithPrefix(word);
  // A single item that equals the typed word would add nothing, so no list is shown for it.
  if (items.isEmpty() || (items.size() == 1 && items[0].compare(word, Qt::CaseInsensitive) == 0)) return showNothing();

  int x = 0, y = 0, width = editorSettings().AutoCompleteWidth, height = editorSettings().AutoCompleteHeight;
  GetWordPopupPosition(x, y, width, height);
  state.listWidth = width;
  // This height remains the upper limit for later fills, so a list that shrank to two items can
  // grow again when more of them match.
  state.listHeight = height;
  qv::ResizeWindow(kWindow, x, y, width, height);
  qv::ResizeGadget(kList, 0, 0, width, height);
  // The first fill decides before the window shows: a fill that a close rule rejects closes
  // at once and never shows what an earlier opening left.
  state.isOpen = true;
  UpdateAutoCompleteList(true);
  if (!state.isOpen) return;
  qv::HideWindow(kWindow, false);
  qv::SetActiveWindow(kWindow);
  qv::SetActiveGadget(kList);
  // The editor keeps drawing its caret while the list has the keyboard.
  qv::ScintillaSendMessage(s.EditorGadget, kSciSetFocus, 1);
}

// Refills the list from the candidates of the last opening, without collecting again. The rules of
// the current mode are checked first and may close the list. The initial flag just affects which
// item is selected at the end.
void UpdateAutoCompleteList(bool initial) {
  if (!state.isOpen) return;
  if (!windowAlive() || !codeSourceActive()) return CloseAutoComplete();
  SourceFile& s = *ActiveSource;
  UpdateCursorPosition(&s);
  const QString text = GetLineText(s.CurrentLine - 1);
  const int i = s.CurrentColumnChars - 1;
  int start = -1;
  QString word;
  QChar c1, c2;
  if (!text.isEmpty()) {
    word = typedWord(text, i, start);
    // The characters before the caret are needed just when no word has been started; they tell
    // whether the backslash or "::" is still directly before it, blanks aside.
    if (start < 0 && (state.structureMode || state.modulePrefixMode)) {
      const int p = skipBlanksBack(text, i - 1);
      if (p >= 0) c1 = charAt(text, p);
      if (p >= 1) c2 = charAt(text, p - 1);
    }
  }
  const EditorSettings& set = editorSettings();
  if (state.structureMode) {
    // With no word typed, the list stays open as long as the backslash is what precedes the caret.
    if (s.CurrentColumnChars <= state.backslashIndex || (word.isEmpty() && c1 != '\\')) return CloseAutoComplete();
  } else if (state.modulePrefixMode) {
    if (s.CurrentColumnChars <= state.colonIndex || (word.isEmpty() && !(c1 == ':' && c2 == ':'))) return CloseAutoComplete();
  } else {
    // A lone "*" or "#" is no beginning of a name yet. The length limit holds for a list opened by
    // command as well: with AutoPopup on and a limit of 3, "ab" closes it.
    if (word.isEmpty() || word == "*" || word == "#" || (set.AutoPopup && word.size() < set.AutoPopupLength))
      return CloseAutoComplete();
    // The candidates were collected for the caret position at the opening, so moving left of it
    // collects them anew. The opening stores the new position, so the update it makes does not
    // come back to this line.
    if (i < state.openCaretIndex) return OpenAutoComplete();
  }
  const QStringList items = completionCandidates().WithPrefix(word);
  if (items.isEmpty() || (items.size() == 1 && items[0].compare(word, Qt::CaseInsensitive) == 0)) return CloseAutoComplete();
  // Painting is held back until the new items are in, so the list does not flicker through the
  // empty state.
  if (QWidget* w = qv::gadgetWidget(kList)) w->setUpdatesEnabled(false);
  qv::ClearGadgetItems(kList);
  for (const QString& item : items) qv::AddGadgetItem(kList, -1, item);
  if (QWidget* w = qv::gadgetWidget(kList)) w->setUpdatesEnabled(true);
  FitAutoCompleteHeight(state.listHeight);

  // Behind a bare backslash or "::" the item last chosen for this structure or module is selected.
  // It may be missing from the present items, and then the first one is taken.
  if (initial && word.isEmpty() && (state.structureMode || state.modulePrefixMode)) {
    const auto& remembered = state.structureMode ? state.lastMemberByStructure : state.lastItemByModule;
    const auto it = remembered.find((state.structureMode ? state.structureName : state.moduleName).toLower());
    int selected = 0;
    if (it != remembered.end())
      for (int k = 0; k < items.size(); ++k)
        if (items[k].toLower() == it->second) {
          selected = k;
          break;
        }
    qv::SetGadgetState(kList, selected);
    return;
  }
  const QString lower = word.toLower();
  // Items sorting below the word are passed over and the first remaining one must begin with it;
  // otherwise the list closes. An empty word accepts the first item, as any text starts with the
  // empty one.
  for (int k = 0; k < items.size(); ++k) {
    if (items[k].toLower() < lower) continue;
    if (!items[k].startsWith(word, Qt::CaseInsensitive)) break;
    qv::SetGadgetState(kList, k);
    return;
  }
  CloseAutoComplete();
}

void CloseAutoComplete() {
  if (!state.isOpen) return;
  // Cleared first: hiding moves the focus, whose loss comes back here.
  state.isOpen = false;
  // The window can be gone together with its main window; the flag is down by then and there is
  // nothing to hide.
  if (!windowAlive()) return;
  qv::HideWindow(kWindow, true);
  qv::ClearGadgetItems(kList);
  FocusEditor();
}

void InsertAutoCompleteSelection() {
  if (!state.isOpen || !windowAlive() || !codeSourceActive()) return;
  const int selected = qv::GetGadgetState(kList);
  // Without a selected item nothing is inserted and the list stays open.
  if (selected < 0) return;
  const QString chosen = qv::GetGadgetItemText(kList, selected);
  SourceFile& s = *ActiveSource;
  ScintillaEditor e = EditorOf(s);
  UpdateCursorPosition(&s);
  const int line = s.CurrentLine - 1;
  const QString text = GetLineText(line);
  int start = 0, end = 0;
  // The part of the word from its start to the caret is selected so that the chosen text takes its
  // place; what follows the caret stays. With the caret behind "Pri" in "Prixy", choosing "Print"
  // gives "Printxy". Without a word the text goes in at the caret.
  if (FindWordBounds(text, int(text.size()), s.CurrentColumnChars - 1, start, end, 1)) {
    const std::intptr_t lineStart = e.PositionFromLine(line);
    e.SetSelection(lineStart + SubstringByteLength(e.LineBytes(line), 0, start), lineStart + s.CurrentColumnBytes - 1);
  }
  InsertTextAtCursor(chosen, 0);
  // Stored in lower case under a lower-case name, matching the lookup at the first fill, so
  // spelling variants share one memory.
  if (state.structureMode) state.lastMemberByStructure[state.structureName.toLower()] = chosen.toLower();
  else if (state.modulePrefixMode) state.lastItemByModule[state.moduleName.toLower()] = chosen.toLower();
  // Closed before the check at the end, which may open the list again for what was just inserted.
  CloseAutoComplete();
  if (editorSettings().AddEndKeywords && !state.structureMode) {
    QString keyword = chosen;
    while (keyword.endsWith(' ')) keyword.chop(1);
    const int id = FindKeyword(keyword);
    // The id is range-checked before it indexes the table. An item that is no keyword, or has no
    // end keyword, stores 0 and so drops an id left from before.
    state.pendingEndKeyword = id > 0 && id <= kKeywordCount && !keywordTables().endKeyword[std::size_t(id)].isEmpty() ? id : 0;
  }
  // An inserted text ending in a backslash or "::" can lead straight to the next list, without
  // another key.
  if ((chosen.endsWith('\\') || chosen.endsWith("::")) && ShouldAutoPopup()) OpenAutoComplete();
}

void InsertPendingEndKeyword() {
  const int id = state.pendingEndKeyword;
  if (id <= 0 || id > kKeywordCount || !ActiveSource || !ActiveSource->EditorGadget) return;
  ScintillaEditor e = EditorOf(*ActiveSource);
  // The caret position is taken before the insertion and restored afterwards, so the end keyword
  // lands behind the caret. The id is then cleared, which keeps it from being inserted twice.
  const std::intptr_t caret = e.CurrentPosition();
  e.ReplaceSelection(EncodeEditorText(keywordTables().endKeyword[std::size_t(id)]));
  e.GoToPosition(caret);
  state.pendingEndKeyword = 0;
}

void FitAutoCompleteHeight(int height) {
  if (!windowAlive()) return;
  const int item = qv::ListItemHeight(kList);
  if (item <= 0) return;
  // Five items of 16 pixels and a frame of 1 need 82 pixels. With a limit of 200 the list gets 82,
  // while twenty items would need 322 and get 200.
  const int content = item * qv::CountGadgetItems(kList) + 2 * qv::ListFrameWidth(kList);
  const int h = std::min(height, content);
  qv::ResizeGadget(kList, qv::Ignore, qv::Ignore, qv::Ignore, h);
  qv::ResizeWindow(kWindow, qv::Ignore, qv::Ignore, qv::Ignore, h);
}

int AutoCompleteWindowEvents(int event, const std::function<int(int)>& mainWindowEvents) {
  if (!state.isOpen) return 0;
  if (event == qv::MenuEvent) {
    const int command = qv::EventMenu();
    if (command == kConfirmEntry) {
      InsertAutoCompleteSelection();
    } else if (command == kAbortEntry) {
      CloseAutoComplete();
    } else {
      // The command runs while the list still counts as open, and its result is kept across the
      // closing so that a quit request reaches the caller.
      const int result = mainWindowEvents ? mainWindowEvents(event) : 0;
      CloseAutoComplete();
      return result;
    }
  } else if (event == qv::GadgetEvent && qv::EventGadget() == kList && qv::EventType() == qv::EventTypeLeftDoubleClick) {
    InsertAutoCompleteSelection();
  }
  return 0;
}

QString DumpAutoComplete() {
  // Without a window the selection reads -1 and no item lines follow.
  QString out = QStringLiteral("open %1\nshown %2\nselected %3\n")
                    .arg(state.isOpen ? 1 : 0)
                    .arg(qv::IsWindowVisible(kWindow) ? 1 : 0)
                    .arg(windowAlive() ? qv::GetGadgetState(kList) : -1);
  for (int k = 0; windowAlive() && k < qv::CountGadgetItems(kList); ++k) out += "item " + qv::GetGadgetItemText(kList, k) + '\n';
  return out;
}

// ---- the editor's hooks ------------------------------------------------------------------

int IsAutoCompleteOpen() { return state.isOpen ? 1 : 0; }
// An update from typing is not an initial fill, so it selects by the typed word and not by the
// remembered item.
void UpdateAutoComplete() { UpdateAutoCompleteList(false); }
int AutoCompletePopupAllowed() { return ShouldAutoPopup() ? 1 : 0; }
void DropPendingEndKeyword() { state.pendingEndKeyword = 0; }

}  // namespace tw::ide
