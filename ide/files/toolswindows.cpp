/*
 * Runs the tools list window and the editor window for a single tool. Opening copies the
 * configured tools into editList_, and changes go to that copy, so Cancel drops them and only
 * SaveTools writes them back. current_ holds the row that edits and inserts refer to; while the
 * editor is open, the list's commands other than Cancel are ignored. Until the save, a row's check
 * box is what tells whether its tool is active, so it must travel with the row and be read before
 * the window closes. ListChanged must follow each change to editList_.
 */
#include "toolswindows.h"

#include <QFileInfo>

#include "catalog.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "qv.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

constexpr int kInformation = 64;
constexpr const char* kTitle = "Tarnwick";

bool IsIn(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }

// Gives exactly 0 or 1, which the flag sum in ConfirmEditor relies on.
int Checked(int gadget) { return qv::GetGadgetState(gadget) != 0 ? 1 : 0; }

// The tools window's event as a gadget number: its shortcuts send menu events.
int GadgetOf(int event) {
  // Menu events carry the gadget's own number, so a shortcut and a click take the same path. Other
  // events give 0, which the editor's default branch ignores.
  if (event == qv::MenuEvent) return qv::EventMenu();
  if (event == qv::GadgetEvent) return qv::EventGadget();
  return 0;
}

}  // namespace

ToolsWindows::ToolsWindows(std::vector<ExternalTool>& tools, QString& patterns, const QString& file, Preferences& prefs)
    : tools_(tools), patterns_(patterns), file_(file), prefs_(prefs) {}

ToolsWindows::~ToolsWindows() = default;

bool ToolsWindows::IsOpen() const { return list_ && list_->IsOpen() && qv::IsWindow(WINDOW_AddTools); }

QString ToolsWindows::Column1(const ExternalTool& t) const {
  // Shortcuts 0 and -1 both mean none; such a tool shows its trigger's text instead, as do tools
  // with any other trigger.
  if (t.Trigger == 0 && t.Shortcut != 0 && t.Shortcut != -1) return ShortcutDisplayText(t.Shortcut);
  return Language("AddTools", "Trigger" + QString::number(t.Trigger));
}

void ToolsWindows::ListChanged() {
  // Rebuilt from scratch in row order, so index i in either list is row i of editList_.
  editedKeys_.clear();
  editedNames_.clear();
  for (const ExternalTool& t : editList_) {
    editedKeys_.push_back(t.Shortcut);
    editedNames_.push_back(t.MenuItemName);
  }
}

void ToolsWindows::OpenAddToolsWindow() {
  if (IsOpen()) {
    BringWindowToFront(WINDOW_AddTools);
    return;
  }
  list_ = OpenDialogWindow(6, WINDOW_Main, &prefs_.AddToolsWindow);
  if (!list_) return;
  EnsureWindowVisible(WINDOW_AddTools);
  // The columns share the width 2:1:3. A list 620 wide gives a = 100 and columns of 200, 100 and
  // 300.
  const int a = (qv::GadgetWidth(GADGET_AddTools_List) - 20) / 6;
  qv::SetGadgetColumnWidth(GADGET_AddTools_List, 0, 2 * a);
  qv::SetGadgetColumnWidth(GADGET_AddTools_List, 1, a);
  qv::SetGadgetColumnWidth(GADGET_AddTools_List, 2, 3 * a);
  editList_ = tools_;
  current_ = -1;
  for (int i = 0; i < int(editList_.size()); ++i) {
    qv::AddGadgetItem(GADGET_AddTools_List, -1, QString());
    // The row must exist before its text can be set. This also moves current_, which ends on the
    // last row, so a tool added right after opening goes to the end.
    RefreshToolsListRow(i);
    qv::SetGadgetItemState(GADGET_AddTools_List, i, editList_[size_t(i)].Deactivate ? 0 : qv::ItemChecked);
  }
  ListChanged();
  qv::SetActiveGadget(GADGET_AddTools_List);
}

void ToolsWindows::RefreshToolsListRow(int row) {
  if (row < 0 || row >= int(editList_.size())) return;
  // Besides drawing, this makes the row the current one, which decides where the next new tool
  // goes.
  current_ = row;
  const ExternalTool& t = editList_[size_t(row)];
  qv::SetGadgetItemText(GADGET_AddTools_List, row, t.MenuItemName, 0);
  qv::SetGadgetItemText(GADGET_AddTools_List, row, Column1(t), 1);
  qv::SetGadgetItemText(GADGET_AddTools_List, row, t.Command, 2);
}

void ToolsWindows::SwapToolsListRows(int a, int b) {
  // The check marks live in the list, not in editList_, so they are read before the swap and put
  // back crosswise.
  const int checkA = qv::GetGadgetItemState(GADGET_AddTools_List, a) & qv::ItemChecked;
  const int checkB = qv::GetGadgetItemState(GADGET_AddTools_List, b) & qv::ItemChecked;
  std::swap(editList_[size_t(a)], editList_[size_t(b)]);
  RefreshToolsListRow(a);
  // b comes last so that current_ ends on it: moving row 3 up calls this with 3 and 2, and
  // current_ becomes 2, the tool's new row.
  RefreshToolsListRow(b);
  qv::SetGadgetItemState(GADGET_AddTools_List, a, checkB);
  qv::SetGadgetItemState(GADGET_AddTools_List, b, checkA);
  ListChanged();
}

void ToolsWindows::AddToolsWindowEvents(int event) {
  if (!IsOpen()) return;
  if (event == qv::CloseWindowEvent) {
    CloseToolsWindow();
    return;
  }
  if (event == qv::SizeWindowEvent) {
    list_->SizeUpdate();
    return;
  }
  const int gadget = GadgetOf(event);
  const int selected = qv::GetGadgetState(GADGET_AddTools_List);
  const int rows = int(editList_.size());
  // While the editor is open its row index must stay valid, so rows are not added, removed or
  // moved.
  const bool editing = editor_ && editor_->IsOpen();
  switch (gadget) {
    case GADGET_AddTools_List:
      if (event == qv::GadgetEvent && qv::EventType() == qv::EventTypeLeftDoubleClick && selected >= 0 && !editing) {
        current_ = selected;
        OpenEditToolsWindow(false);
      }
      break;
    case GADGET_AddTools_New:
      if (rows < kMaxExternalTools && !editing) OpenEditToolsWindow(true);
      break;
    case GADGET_AddTools_Edit:
      if (selected >= 0 && !editing) {
        current_ = selected;
        OpenEditToolsWindow(false);
      }
      break;
    case GADGET_AddTools_Delete:
      if (selected >= 0 && selected < rows && !editing) {
        qv::RemoveGadgetItem(GADGET_AddTools_List, selected);
        editList_.erase(editList_.begin() + selected);
        current_ = selected - 1;  // the one before, none when the first went
        ListChanged();
      }
      break;
    case GADGET_AddTools_Up:
      if (selected > 0 && selected < rows && !editing) {
        SwapToolsListRows(selected, selected - 1);
        qv::SetGadgetState(GADGET_AddTools_List, selected - 1);
      }
      break;
    case GADGET_AddTools_Down:
      if (selected >= 0 && selected < rows - 1 && !editing) {
        SwapToolsListRows(selected, selected + 1);
        qv::SetGadgetState(GADGET_AddTools_List, selected + 1);
      }
      break;
    case GADGET_AddTools_OK:
      if (!editing) {
        // Before the close, as SaveTools reads the check boxes from the window.
        SaveTools();
        CloseToolsWindow();
      }
      break;
    case GADGET_AddTools_Cancel: CloseToolsWindow(); break;
    default: break;
  }
}

void ToolsWindows::CloseToolsWindow() {
  CloseEditor();
  CloseDialog(list_, dialogRecords().onClose(&prefs_.AddToolsWindow));
}

void ToolsWindows::CloseAll() {
  if (editor_) CloseEditor();
  if (list_) CloseToolsWindow();
}

void ToolsWindows::OpenEditToolsWindow(bool newTool) {
  WindowGeometry place{prefs_.AddToolsEditX, prefs_.AddToolsEditY, -1, -1, 0};
  editor_ = OpenDialogWindow(7, WINDOW_AddTools, &place);
  if (!editor_) return;
  EnsureWindowVisible(WINDOW_EditTools);
  newTool_ = newTool;
  for (int g : {int(GADGET_EditTools_CommandLine), int(GADGET_EditTools_WorkingDir)}) qv::EnableGadgetDrop(g, true);
  // Locks the list by its number range, so the constants from List to OK have to stay consecutive.
  // CloseEditor walks the same range to unlock it.
  for (int g = GADGET_AddTools_List; g <= GADGET_AddTools_OK; ++g) qv::DisableGadget(g, true);
  // With no valid current row there is nothing to edit, so the window falls back to a new tool.
  if (newTool || current_ < 0 || current_ >= int(editList_.size())) {
    newTool_ = true;
    qv::SetGadgetState(GADGET_EditTools_ReloadNew, 1);
    qv::SetGadgetState(GADGET_EditTools_Trigger, 0);
    qv::SetGadgetState(GADGET_EditTools_Shortcut, 0);
  } else {
    const ExternalTool& t = editList_[size_t(current_)];
    qv::SetGadgetText(GADGET_EditTools_CommandLine, t.Command);
    qv::SetGadgetText(GADGET_EditTools_Arguments, t.Arguments);
    qv::SetGadgetText(GADGET_EditTools_WorkingDir, t.WorkingDir);
    qv::SetGadgetText(GADGET_EditTools_MenuEntry, t.MenuItemName);
    qv::SetGadgetText(GADGET_EditTools_ConfigLine, t.ConfigLine);
    qv::SetGadgetState(GADGET_EditTools_Shortcut, t.Shortcut == -1 ? 0 : t.Shortcut);
    qv::SetGadgetState(GADGET_EditTools_Trigger, t.Trigger);
    qv::SetGadgetState(GADGET_EditTools_HideEditor, t.HideEditor);
    qv::SetGadgetState(GADGET_EditTools_WaitForQuit, t.Flags & kToolFlagWait ? 1 : 0);
    qv::SetGadgetState(GADGET_EditTools_RunHidden, t.Flags & kToolFlagHidden ? 1 : 0);
    qv::SetGadgetState(GADGET_EditTools_HideFromMenu, t.HideFromMenu);
    qv::SetGadgetState(GADGET_EditTools_SourceSpecific, t.SourceSpecific);
    if (t.ReloadSource != 0) {
      qv::SetGadgetState(GADGET_EditTools_Reload, 1);
      qv::SetGadgetState(t.ReloadSource == 1 ? GADGET_EditTools_ReloadNew : GADGET_EditTools_ReloadOld, 1);
    } else {
      qv::SetGadgetState(GADGET_EditTools_ReloadNew, 1);
    }
  }
  // Comes after the fields are filled, since it reads the trigger, the wait box and the arguments.
  // A stored option that does not fit them is cleared here.
  UpdateEditToolsGadgetStates();
  qv::SetActiveGadget(GADGET_EditTools_CommandLine);
}

void ToolsWindows::UpdateEditToolsGadgetStates() {
  const int t = qv::GetGadgetState(GADGET_EditTools_Trigger);
  const bool wait = Checked(GADGET_EditTools_WaitForQuit);
  const QString arguments = qv::GetGadgetText(GADGET_EditTools_Arguments);
  // Turning one of these options off also clears it, so ConfirmEditor cannot store a choice that
  // is greyed out.
  auto clearIf = [](int gadget, bool off) {
    if (off) qv::SetGadgetState(gadget, 0);
    qv::DisableGadget(gadget, off);
  };
  clearIf(GADGET_EditTools_Shortcut, t != 0);
  clearIf(GADGET_EditTools_SourceSpecific, !IsIn(t, {3, 4, 5, 6, 7, 8, 9, 13}));
  clearIf(GADGET_EditTools_HideEditor, !wait);
  // A reload needs a wait, as a detached run reports no end, and a file named in the arguments to
  // load back. The listed triggers rule it out in any case. With trigger 0, the wait box ticked
  // and "%TEMPFILE" in the arguments it is offered; changing to trigger 3 clears it.
  const bool noReload = !wait || IsIn(t, {1, 2, 3, 4}) ||
                        (!arguments.contains("%TEMPFILE") && !arguments.contains("%FILE")) ||
                        IsIn(t, {10, 11, 12, 15, 16, 17});
  clearIf(GADGET_EditTools_Reload, noReload);
  // Read after the line above, which may just have cleared the box.
  const bool optionsOff = noReload || !Checked(GADGET_EditTools_Reload);
  qv::DisableGadget(GADGET_EditTools_ReloadNew, optionsOff);
  qv::DisableGadget(GADGET_EditTools_ReloadOld, optionsOff);
  qv::DisableGadget(GADGET_EditTools_ConfigLine, t != 12 && t != 15);
}

void ToolsWindows::EditToolsWindowEvents(int event) {
  if (!editor_ || !editor_->IsOpen()) return;
  if (event == qv::CloseWindowEvent) {
    CloseEditor();
    return;
  }
  if (event == qv::SizeWindowEvent) {
    editor_->SizeUpdate();
    return;
  }
  if (event == qv::MenuEvent && qv::GetActiveGadget() == GADGET_EditTools_Shortcut) {
    // Enter and Escape are the shortcut being chosen here, not OK and Cancel.
    if (qv::EventMenu() == GADGET_EditTools_Ok) {
      qv::SetGadgetState(GADGET_EditTools_Shortcut, 13);
      return;
    }
    if (qv::EventMenu() == GADGET_EditTools_Cancel) {
      qv::SetGadgetState(GADGET_EditTools_Shortcut, 27);
      return;
    }
  }
  if (event == qv::GadgetDropEvent) {
    const QStringList files = qv::EventDropText().split('\n', Qt::SkipEmptyParts);
    if (files.isEmpty()) return;
    if (qv::EventGadget() == GADGET_EditTools_CommandLine) {
      qv::SetGadgetText(GADGET_EditTools_CommandLine, files.first());
    } else if (qv::EventGadget() == GADGET_EditTools_WorkingDir) {
      const QFileInfo info(files.first());
      // A dropped file stands for its folder: "/a/b.sh" gives "/a/".
      qv::SetGadgetText(GADGET_EditTools_WorkingDir, info.isDir() ? files.first() : info.absolutePath() + "/");
    }
    return;
  }
  const int gadget = GadgetOf(event);
  switch (gadget) {
    case GADGET_EditTools_ChooseCommandLine: {
      const QString file = qv::OpenFileRequester(Language("AddTools", "ChooseExe"), qv::GetGadgetText(GADGET_EditTools_CommandLine),
                                                 Language("Compiler", "ExePattern"));
      // An empty answer means that nothing was chosen; the old text stays.
      if (!file.isEmpty()) qv::SetGadgetText(GADGET_EditTools_CommandLine, file);
      break;
    }
    case GADGET_EditTools_ArgumentsInfo: {
      QString text;
      for (int i = 1; i <= 10; ++i) text += Language("AddTools", "Argument" + QString::number(i)) + "\r\n";
      access.showMessage(Language("AddTools", "Info"), text, kInformation);
      break;
    }
    case GADGET_EditTools_ChooseWorkingDir: {
      const QString folder = qv::PathRequester(Language("AddTools", "ChooseDir"), qv::GetGadgetText(GADGET_EditTools_WorkingDir));
      if (!folder.isEmpty()) qv::SetGadgetText(GADGET_EditTools_WorkingDir, folder);
      break;
    }
    case GADGET_EditTools_Ok: ConfirmEditor(); break;
    case GADGET_EditTools_Cancel: CloseEditor(); break;
    default:
      if (gadget) UpdateEditToolsGadgetStates();
      break;
  }
}

void ToolsWindows::ConfirmEditor() {
  if (qv::GetGadgetText(GADGET_EditTools_CommandLine).trimmed().isEmpty()) {
    access.showMessage(kTitle, Language("AddTools", "NoCommandLine"), kInformation);
    return;
  }
  const QString typedName = qv::GetGadgetText(GADGET_EditTools_MenuEntry);
  if (typedName.trimmed().isEmpty()) {
    access.showMessage(kTitle, Language("AddTools", "NoName"), kInformation);
    return;
  }
  const int remembered = current_;
  // Names are compared trimmed and without regard to case, so " Lint" and "lint" clash. The name
  // is stored as it was typed.
  const QString name = typedName.trimmed().toLower();
  const int shortcut = qv::GetGadgetState(GADGET_EditTools_Shortcut);
  // A tool may keep its own shortcut and name; a new one has no row to leave out.
  const int self = newTool_ ? -1 : current_;
  bool error = false;
  if (access.isShortcutUsed && access.isShortcutUsed(shortcut, self)) {
    const QString owner = access.shortcutOwnerName ? access.shortcutOwnerName(shortcut) : QString();
    access.showMessage(kTitle, Language("Shortcuts", "AllreadyUsed") + "\r\n\"" + owner + "\"", kInformation);
    // No return yet: a clashing name is reported as well before the editor is left open for
    // corrections.
    error = true;
  }
  for (int i = 0; i < int(editList_.size()); ++i) {
    if (i == self) continue;
    if (editList_[size_t(i)].MenuItemName.trimmed().toLower() == name) {
      access.showMessage(kTitle, Language("AddTools", "NameExists"), kInformation);
      error = true;
      break;
    }
  }
  current_ = remembered;
  if (error) return;
  int row = current_;
  if (newTool_) {
    // Goes below the current row, or to the end without one: with current_ = 1, the new tool
    // becomes row 2. The vector and the list insert at the same index to stay in step.
    row = current_ < 0 ? int(editList_.size()) : current_ + 1;
    editList_.insert(editList_.begin() + row, ExternalTool{});
    qv::AddGadgetItem(GADGET_AddTools_List, row, QString());
    qv::SetGadgetItemState(GADGET_AddTools_List, row, qv::ItemChecked);
    qv::SetGadgetState(GADGET_AddTools_List, row);
  }
  ExternalTool& t = editList_[size_t(row)];
  t.Command = qv::GetGadgetText(GADGET_EditTools_CommandLine);
  t.Arguments = qv::GetGadgetText(GADGET_EditTools_Arguments);
  t.WorkingDir = qv::GetGadgetText(GADGET_EditTools_WorkingDir);
  t.MenuItemName = typedName;
  t.Shortcut = shortcut;
  t.ConfigLine = qv::GetGadgetText(GADGET_EditTools_ConfigLine);
  // A negative state, as when nothing is selected, becomes trigger 0.
  t.Trigger = std::max(qv::GetGadgetState(GADGET_EditTools_Trigger), 0);
  // Wait adds 1 and hidden adds 2, so both give 3. The sum must agree with the flag constants read
  // when the editor opens.
  t.Flags = Checked(GADGET_EditTools_WaitForQuit) + 2 * Checked(GADGET_EditTools_RunHidden);
  t.ReloadSource = !Checked(GADGET_EditTools_Reload) ? 0 : Checked(GADGET_EditTools_ReloadNew) ? 1 : 2;
  t.HideEditor = Checked(GADGET_EditTools_HideEditor);
  t.HideFromMenu = Checked(GADGET_EditTools_HideFromMenu);
  t.SourceSpecific = Checked(GADGET_EditTools_SourceSpecific);
  RefreshToolsListRow(row);
  ListChanged();
  CloseEditor();
}

void ToolsWindows::CloseEditor() {
  if (!editor_) return;
  // The position has to be read before CloseDialog takes the window away.
  if (editor_->IsOpen() && dialogRecords().memorizeWindow) {
    prefs_.AddToolsEditX = qv::WindowX(WINDOW_EditTools);
    prefs_.AddToolsEditY = qv::WindowY(WINDOW_EditTools);
  }
  CloseDialog(editor_, nullptr);
  if (!IsOpen()) return;
  for (int g = GADGET_AddTools_List; g <= GADGET_AddTools_OK; ++g) qv::DisableGadget(g, false);
  qv::SetActiveWindow(WINDOW_AddTools);
}

void ToolsWindows::SaveTools() {
  std::vector<ExternalTool> saved = editList_;
  // Row i of the list matches saved[i]; a ticked box means active, so Deactivate is its opposite.
  for (int i = 0; i < int(saved.size()); ++i)
    saved[size_t(i)].Deactivate = qv::GetGadgetItemState(GADGET_AddTools_List, i) & qv::ItemChecked ? 0 : 1;
  QString error;
  // A failed write is reported, but the new tools still apply to the running IDE.
  if (!SaveToolsFile(file_, saved, &error)) {
    QString text = Language("Misc", "PreferenceError");
    text.replace("%filename%", file_, Qt::CaseInsensitive);
    access.showMessage(kTitle, text, 16);
  }
  tools_ = std::move(saved);
  // Worked out from tools_, so the move above has to come first.
  patterns_ = ToolsFilePatterns(tools_);
  editList_.clear();
  ListChanged();
  if (access.rebuildMenus) access.rebuildMenus();
}

}  // namespace tw::ide
