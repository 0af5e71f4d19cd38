// The structure viewer window: the compiler's structures, interfaces and constants by letter,
// the content of one structure or interface, the history Back walks, and the three inserts.
#include "catalog.h"
#include "dialogwindow.h"
#include "editorsettings.h"
#include "numbers.h"
#include "operations.h"
#include "preferences.h"
#include "qv.h"
#include "sourcefile.h"
#include "structureviewer.h"
#include "toolpagehost.h"
#include "ui_utilities.h"

#include <memory>

namespace tw::ide {
namespace {

// One step into a content view. The row belongs to the view that was left, not to the content of
// name: back() selects it again when this entry goes.
struct HistoryEntry {
  QString name;
  int row = -1;
};

// The history is empty in the names view and has at least one entry in a content view, the last
// being the one shown. The content rows stay behind after a return to the names, so test
// showsNames before using them.
struct ViewerState {
  std::unique_ptr<DialogWindow> window;
  int tab = ViewerStructures;
  int letter = 0;
  bool showsNames = true;
  std::vector<HistoryEntry> history;
  QStringList content;  // the rows of the content view
};
ViewerState& state() {
  static ViewerState s;
  return s;
}

CompilerListsModel& lists() { return toolPageHost().compilerLists ? *toolPageHost().compilerLists : compilerListsModel(); }
// Without a host the static defaults stand in; a change to them, such as the stay-on-top flag,
// lasts only as long as the process.
Preferences& prefs() {
  static Preferences defaults;
  return toolPageHost().prefs ? *toolPageHost().prefs : defaults;
}
bool open() { return state().window && state().window->IsOpen() && qv::IsWindow(WINDOW_StructureViewer); }
// Relies on the ids Char0 to Char27 being consecutive; gadget() turns an id back into a letter by
// subtraction.
int charGadget(int letter) { return GADGET_StructureViewer_Char0 + letter; }

void title(const QString& name = {}) {
  const QString t = Language("StructureViewer", "Title");
  qv::SetWindowTitle(WINDOW_StructureViewer, name.isEmpty() ? t : t + " - " + name);
}

void enableInserts(bool name, bool structure, bool copy) {
  qv::DisableGadget(GADGET_StructureViewer_InsertName, !name);
  qv::DisableGadget(GADGET_StructureViewer_InsertStruct, !structure);
  qv::DisableGadget(GADGET_StructureViewer_InsertCopy, !copy);
}

// The name of a names-view row: a constant's row without its value.
QString rowName(int row) {
  const QString text = qv::GetGadgetItemText(GADGET_StructureViewer_List, row);
  if (state().tab != ViewerConstants) return text;
  // The cut is at the first " = ", so a value that holds the same characters does no harm: "#A = x
  // = y" gives "#A".
  const qsizetype eq = text.indexOf(" = ");
  return eq < 0 ? text : text.left(eq);
}

// Fills the list with one definition. It leaves the history alone: push() adds the entry before
// calling it, back() removes one.
void showContent(const QString& name, bool isInterface) {
  ViewerState& st = state();
  st.showsNames = false;
  qv::DisableGadget(GADGET_StructureViewer_Parent, false);
  enableInserts(true, !isInterface, true);
  // The letters filter names, so they are off here; StructureViewerShowList() turns the usable
  // ones on again.
  for (int c = 0; c < 28; ++c) qv::DisableGadget(charGadget(c), true);
  title(name);
  qv::ClearGadgetItems(GADGET_StructureViewer_List);
  qv::SetGadgetText(GADGET_StructureViewer_Name, {});
  st.content.clear();
  QStringList members;
  const bool asked = toolPageHost().queryMembers && toolPageHost().queryMembers(isInterface ? 11 : 10, name, members);
  // With no answer and no ready compiler the view stays empty, and insertCopy() then has nothing
  // to insert. With a ready compiler a failed query still shows the frame, without members.
  if (!asked && !(toolPageHost().compilerReady && toolPageHost().compilerReady())) return;
  st.content << (isInterface ? "Interface " : "Structure ") + name;
  for (const QString& m : members) st.content << "  " + m;
  st.content << (isInterface ? "EndInterface" : "EndStructure");
  // The list is filled from content row by row, so a list row is also an index into content: 0 is
  // the head, the last one the End line.
  for (const QString& r : st.content) qv::AddGadgetItem(GADGET_StructureViewer_List, -1, r);
}

// The row is the one to select when Back returns to the present view, -1 for none. The tab decides
// whether the name is asked for as an interface or a structure, so it must be set before.
void push(const QString& name, int row) {
  state().history.push_back({name, row});
  showContent(name, state().tab == ViewerInterfaces);
}

// Must hold before indentation() is called, which uses ActiveSource without a test.
bool activeEditable() { return ActiveSource && ActiveSource != ProjectInfoSource; }

QString indentation() {
  UpdateCursorPosition();
  const EditorSettings& e = editorSettings();
  return InsertIndentation(GetCurrentLineText(), ActiveSource->CurrentColumnDisplay, e.RealTab != 0, e.TabLength);
}

// A row outside the list clears the selection, so callers may pass -1 or a row from a longer list.
void selectRow(int row) {
  if (row >= 0 && row < qv::CountGadgetItems(GADGET_StructureViewer_List)) qv::SetGadgetState(GADGET_StructureViewer_List, row);
  else qv::SetGadgetState(GADGET_StructureViewer_List, -1);
}

// The state is set before the panel: should a panel event follow, gadget() finds the same tab and
// ignores it.
void switchTab(int tab) {
  state().tab = tab;
  qv::SetGadgetState(GADGET_StructureViewer_Panel, tab);
}

// The current tab has the first say, then structures, interfaces and constants in that order. A
// name that is both a structure and an interface thus opens as an interface on the Interfaces tab
// and as a structure on the Constants tab, unless a constant matches there.
void dropped(const QString& text) {
  ViewerState& st = state();
  const ViewerDrop d = FindViewerDrop(lists(), text);
  if (d.text.isEmpty()) return;
  const int constantRow = [&] {
    if (d.constant < 0) return -1;
    return d.constant;  // the whole list is shown for it
  }();
  if (st.tab == ViewerStructures && d.structure >= 0) {
    push(ViewerNames(lists(), ViewerStructures)[std::size_t(d.structure)], qv::GetGadgetState(GADGET_StructureViewer_List));
  } else if (st.tab == ViewerInterfaces && d.interface >= 0) {
    push(ViewerNames(lists(), ViewerInterfaces)[std::size_t(d.interface)], qv::GetGadgetState(GADGET_StructureViewer_List));
  } else if (st.tab == ViewerConstants && d.constant >= 0) {
    st.history.clear();
    // The shown letter is kept if the constant belongs to it, otherwise the whole list is shown.
    if (st.letter != d.letter && st.letter != 0) st.letter = 0;
    StructureViewerShowList();
    // The position found counts from the start of the whole list, the row from the letter's first
    // name: position 120 in a letter that starts at 100 is row 20.
    selectRow(constantRow - ViewerLetters(lists(), ViewerConstants)[std::size_t(st.letter)].first);
    // StructureViewerShowList() has just turned the inserts off, and selectRow() does not turn
    // them on.
    enableInserts(true, false, true);
  } else if (d.structure >= 0 || d.interface >= 0) {
    const bool isStructure = d.structure >= 0;
    switchTab(isStructure ? ViewerStructures : ViewerInterfaces);
    st.letter = 0;
    StructureViewerShowList();
    st.history.clear();
    // The row -1 makes Back return to the whole list with nothing selected, as the name was not
    // reached from a row.
    push(ViewerNames(lists(), st.tab)[std::size_t(isStructure ? d.structure : d.interface)], -1);
  } else if (d.constant >= 0) {
    switchTab(ViewerConstants);
    st.letter = 0;
    // Emptied before the list is shown, which would otherwise select the row of a single remaining
    // entry, a row of another tab.
    st.history.clear();
    StructureViewerShowList();
    selectRow(constantRow);
    enableInserts(true, false, true);
  }
}

void listEvent() {
  ViewerState& st = state();
  const int row = qv::GetGadgetState(GADGET_StructureViewer_List);
  switch (qv::EventType()) {
    case qv::EventTypeDragStart:
      // Trimmed because content rows carry two leading blanks.
      if (row >= 0) qv::DragText(qv::GetGadgetItemText(GADGET_StructureViewer_List, row).trimmed());
      return;
    case qv::EventTypeLeftDoubleClick:
      if (row < 0) return;
      if (st.showsNames && st.tab != ViewerConstants) {
        const QString name = rowName(row);
        const int whole = ViewerFind(lists(), st.tab, name);
        push(name, whole);
      } else if (!st.showsNames && st.tab == ViewerStructures && row > 0 && row + 1 < st.content.size()) {
        // The condition leaves out the head and the End line: of five rows, 1 to 3 can be
        // followed. A row "pos.POINT[4]" leads to "POINT"; a field of a basic type gives an empty
        // text and opens nothing.
        const QString type = FieldStructure(st.content[row].trimmed());
        if (!type.isEmpty()) push(type, row);
      }
      return;
    default:
      // The other events count as a change of selection, which matters in the names view alone.
      if (!st.showsNames) return;
      if (row >= 0) {
        const QString name = rowName(row);
        title(name);
        qv::SetGadgetText(GADGET_StructureViewer_Name, name);
        // A constant's row is already its full text and can be copied at once; a structure or
        // interface has to be opened first.
        enableInserts(true, false, st.tab == ViewerConstants);
      } else {
        title();
        enableInserts(false, false, false);
      }
  }
}

// Structures and interfaces go in as a type suffix with a leading ".", constants with the "#" they
// already have. A row must be selected even in a content view, though the name then comes from the
// history.
void insertName() {
  ViewerState& st = state();
  if (!activeEditable()) return;
  const int row = qv::GetGadgetState(GADGET_StructureViewer_List);
  if (row < 0) return;
  QString text;
  if (st.tab == ViewerConstants) text = rowName(row);
  else if (st.showsNames) text = "." + rowName(row);
  else if (!st.history.empty()) text = "." + st.history.back().name;
  if (!text.isEmpty()) InsertTextAtCursor(text, 0);
}

void insertCopy() {
  ViewerState& st = state();
  if (!activeEditable()) return;
  if (st.tab == ViewerConstants) {
    const int row = qv::GetGadgetState(GADGET_StructureViewer_List);
    if (row >= 0) InsertTextAtCursor(qv::GetGadgetItemText(GADGET_StructureViewer_List, row), 0);
    return;
  }
  // The showsNames test also keeps out the rows left from an earlier content view.
  if (st.showsNames || st.content.isEmpty()) return;
  const EditorSettings& e = editorSettings();
  InsertTextAtCursor(InsertCopyText(st.content, indentation(), e.RealTab != 0, e.TabLength), 0);
}

// The history test protects the back() call below, which is undefined on an empty vector.
void insertStructure() {
  ViewerState& st = state();
  if (!activeEditable() || st.tab != ViewerStructures || st.showsNames || st.history.empty()) return;
  const QString v = qv::InputRequester(Language("StructureViewer", "GetVarName"), Language("StructureViewer", "InputVarName"),
                                       Language("StructureViewer", "DefaultVar"));
  if (v.isEmpty()) return;
  InsertTextAtCursor(InsertStructureText(v, st.history.back().name, st.content, indentation()), 0);
}

// With A (row 3) and B (row 2) in the history, the first Back shows A with row 2 selected, the
// second the names with row 3.
void back() {
  ViewerState& st = state();
  if (st.showsNames || st.tab == ViewerConstants || st.history.empty()) return;
  if (st.history.size() == 1) {
    // The entry is not removed here: StructureViewerShowList() still needs its row and empties the
    // history itself.
    StructureViewerShowList();
    return;
  }
  // Copied first, since pop_back() destroys the entry.
  const int kept = st.history.back().row;
  st.history.pop_back();
  showContent(st.history.back().name, st.tab == ViewerInterfaces);
  selectRow(kept);
}

// Works in both views. The name is matched without regard to case but pushed as typed, so title
// and content show the typed spelling.
void returnKey() {
  ViewerState& st = state();
  if (st.tab == ViewerConstants) return;
  const QString text = qv::GetGadgetText(GADGET_StructureViewer_Name);
  if (text.trimmed().isEmpty()) return;
  if (ViewerFind(lists(), st.tab, text) >= 0) push(text, 0);
}

// Moves the selection but leaves the title and the typed text alone. Empty text keeps the
// selection, text without a match clears it.
void search() {
  ViewerState& st = state();
  if (!st.showsNames) return;
  const QString t = qv::GetGadgetText(GADGET_StructureViewer_Name);
  if (t.isEmpty()) return;
  const int row = ViewerSearchRow(lists(), st.tab, st.letter, t);
  if (row >= 0 && row < qv::CountGadgetItems(GADGET_StructureViewer_List)) {
    qv::SetGadgetState(GADGET_StructureViewer_List, row);
    enableInserts(true, false, st.tab == ViewerConstants);
  } else {
    qv::SetGadgetState(GADGET_StructureViewer_List, -1);
    enableInserts(false, false, false);
  }
}

// A null geometry means that the window's place is not remembered. showsNames may stay false,
// which the next opening puts right by showing the names.
void close() {
  Preferences& p = prefs();
  CloseDialog(state().window, p.MemorizeWindow ? &p.StructureViewerWindow : nullptr);
  state().history.clear();
}

void gadget(int g) {
  ViewerState& st = state();
  if (g >= GADGET_StructureViewer_Char0 && g <= GADGET_StructureViewer_Char27) {
    const int letter = g - GADGET_StructureViewer_Char0;
    if (!st.showsNames) return;
    if (letter == st.letter) {
      // A click on the letter already shown must not leave its button released.
      qv::SetGadgetState(g, 1);
      return;
    }
    st.letter = letter;
    StructureViewerShowList();
    return;
  }
  switch (g) {
    case GADGET_StructureViewer_Panel: {
      const int tab = qv::GetGadgetState(GADGET_StructureViewer_Panel);
      if (tab == st.tab || tab < 0) return;
      st.tab = tab;
      st.letter = 0;
      // A new tab starts with its whole list. The history goes first, so that no row of the old
      // tab is selected in it.
      st.history.clear();
      StructureViewerShowList();
      return;
    }
    case GADGET_StructureViewer_List: listEvent(); return;
    case GADGET_StructureViewer_Name:
      if (qv::EventType() == qv::EventTypeChange) search();
      return;
    case GADGET_StructureViewer_Parent: back(); return;
    case GADGET_StructureViewer_Ok: returnKey(); return;
    case GADGET_StructureViewer_Cancel: close(); return;
    case GADGET_StructureViewer_OnTop:
      prefs().StructureViewerStayOnTop = qv::GetGadgetState(GADGET_StructureViewer_OnTop) ? 1 : 0;
      SetWindowStayOnTop(WINDOW_StructureViewer, prefs().StructureViewerStayOnTop != 0);
      return;
    case GADGET_StructureViewer_InsertName: insertName(); return;
    case GADGET_StructureViewer_InsertCopy: insertCopy(); return;
    case GADGET_StructureViewer_InsertStruct: insertStructure(); return;
    default: return;
  }
}

}  // namespace

void OpenStructureViewer() {
  if (open()) {
    BringWindowToFront(WINDOW_StructureViewer);
    return;
  }
  ViewerState& st = state();
  st.window.reset();
  // The window must be in the state before the calls below: StructureViewerShowList() returns at
  // once unless open() holds.
  st.window = OpenDialogWindow(11, 0, &prefs().StructureViewerWindow);
  if (!st.window) return;
  EnsureWindowVisible(WINDOW_StructureViewer);
  qv::EnableWindowDrop(WINDOW_StructureViewer, true);
  st.letter = 0;
  st.history.clear();
  const bool onTop = prefs().StructureViewerStayOnTop != 0;
  SetWindowStayOnTop(WINDOW_StructureViewer, onTop);
  qv::SetGadgetState(GADGET_StructureViewer_OnTop, onTop ? 1 : 0);
  const QString word = ActiveSource && ActiveSource != ProjectInfoSource ? GetWordAtCursor().toLower() : QString();
  const ViewerSpot spot = ViewerSpotForWord(lists(), word);
  // The order counts: the list is filled for the tab set here, and selectRow() checks its row
  // against the filled list. With letter 0 a whole-list position is also the list row.
  switchTab(spot.tab);
  StructureViewerShowList();
  qv::HideWindow(WINDOW_StructureViewer, false);
  selectRow(spot.row);
  if (spot.row >= 0) {
    const QString name = rowName(spot.row);
    title(name);
    qv::SetGadgetText(GADGET_StructureViewer_Name, name);
    enableInserts(true, false, spot.tab == ViewerConstants);
  }
  qv::SetActiveGadget(GADGET_StructureViewer_List);
}

// Puts the window into the names view for the current tab and letter; callers set both before. It
// resets the title, the typed text and the inserts, so a caller that selects a row has to set
// these afterwards.
void StructureViewerShowList() {
  if (!open()) return;
  ViewerState& st = state();
  DisableGadgetRedraw(GADGET_StructureViewer_List);
  qv::ClearGadgetItems(GADGET_StructureViewer_List);
  qv::SetGadgetText(GADGET_StructureViewer_Name, {});
  title();
  qv::DisableGadget(GADGET_StructureViewer_Parent, true);
  enableInserts(false, false, false);
  const LetterIndex& index = ViewerLetters(lists(), st.tab);
  for (int c = 0; c < 28; ++c) {
    qv::SetGadgetState(charGadget(c), c == st.letter ? 1 : 0);
    // A negative second value marks a letter without names.
    qv::DisableGadget(charGadget(c), index[std::size_t(c)].second < 0);
  }
  QStringList rows = ViewerRows(lists(), st.tab, st.letter);
  qv::SetGadgetItems(GADGET_StructureViewer_List, rows);
  EnableGadgetRedraw(GADGET_StructureViewer_List);
  // This is how Back gets its row in the names again; it has to come before the history is
  // emptied.
  if (st.history.size() == 1) selectRow(st.history.front().row);
  st.history.clear();
  st.showsNames = true;
}

// True for every event while the window is open, handled or not; false once it is closed.
bool StructureViewerWindowEvents(int event) {
  if (!open()) return false;
  switch (event) {
    case qv::CloseWindowEvent: close(); break;
    case qv::SizeWindowEvent: state().window->ResizeToWindow(); break;
    case qv::WindowDropEvent:
    case qv::GadgetDropEvent: dropped(qv::EventDropText()); break;
    case qv::GadgetEvent: gadget(qv::EventGadget()); break;
    // Menu numbers go through the same switch as gadget ids, so a menu command can act as a
    // button.
    case qv::MenuEvent: gadget(qv::EventMenu()); break;
    default: break;
  }
  return true;
}

}  // namespace tw::ide
