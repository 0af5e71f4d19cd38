// The tools window (14) and the tool editor (15): they edit a working copy of the tools; only
// the tools window's OK writes the file and changes what the IDE runs.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "externaltools.h"
#include "preferences.h"

namespace tw::ide {

class DialogWindow;

struct ToolsWindowsAccess {
  // After OK: the main window's menu and shortcuts, and the file-pattern lists.
  std::function<void()> rebuildMenus;
  std::function<bool(int key, int ownTool)> isShortcutUsed;
  std::function<QString(int key)> shortcutOwnerName;
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
};

class ToolsWindows {
 public:
  // tools and patterns: what the IDE runs and offers; file: where OK writes them.
  ToolsWindows(std::vector<ExternalTool>& tools, QString& patterns, const QString& file, Preferences& prefs);
  ~ToolsWindows();
  ToolsWindowsAccess access;

  void OpenAddToolsWindow();
  void AddToolsWindowEvents(int event);
  void EditToolsWindowEvents(int event);
  void CloseAll();  // both windows, as their close buttons do
  bool IsOpen() const;
  // While the tools window is open: the working list's shortcuts and names.
  const std::vector<int>* EditedShortcuts() const { return IsOpen() ? &editedKeys_ : nullptr; }
  const std::vector<QString>* EditedNames() const { return IsOpen() ? &editedNames_ : nullptr; }
  const std::vector<ExternalTool>& EditList() const { return editList_; }

 private:
  void OpenEditToolsWindow(bool newTool);
  void UpdateEditToolsGadgetStates();
  void RefreshToolsListRow(int row);
  void SwapToolsListRows(int a, int b);
  void ConfirmEditor();
  void SaveTools();
  void CloseEditor();
  void CloseToolsWindow();
  void ListChanged();  // the shortcut check sees the working list
  QString Column1(const ExternalTool& tool) const;

  std::vector<ExternalTool>& tools_;
  QString& patterns_;
  const QString& file_;
  Preferences& prefs_;
  std::vector<ExternalTool> editList_;
  std::vector<int> editedKeys_;
  std::vector<QString> editedNames_;
  int current_ = -1;
  bool newTool_ = false;
  std::unique_ptr<DialogWindow> list_, editor_;
};

}  // namespace tw::ide
