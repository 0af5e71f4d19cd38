// The main window: its gadget tree, layout on every change, title and status bar, the tab bar
// of open sources on its canvas, and the auto-hide of the tools panel.
#pragma once
#include "layout.h"
#include "services/services.h"
#include "sourceeditor.h"
#include "preferences.h"
#include "tabbar.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tw::ide {

// Image numbers of the theme: action-table row r is image kActionImageBase + r.
constexpr int kActionImageBase = 200;
constexpr int kSpaceImage = 180, kMissingImage = 181;
// The file manager's name in menu texts.
QString SystemFileManagerName();

class MainWindow : public LayoutParts, public EditorHost {
 public:
  // Without services of its own the window calls the do-nothing defaults.
  explicit MainWindow(Preferences& prefs, Services* services = nullptr);
  ~MainWindow() override;

  bool CreateMainGui(const QString& compilerVersionText);
  void ResizeSourceArea();
  void UpdateMainWindowTitle();
  void ShowStatusMessage(const QString& text, int displayMs) override;
  // Field 0: the caret's line and display column (from 1), and the selected characters when
  // there is a selection (-1: none). The editor reports the caret when it comes.
  void UpdateCursorPositionStatus(int line, int column, int selectedCharacters);
  void UpdateErrorLogVisibility(bool wanted, bool resize);
  void CheckToolsPanelAutoHide();
  void UpdateFileMonitorTimer();
  void RedrawTabBar();
  // The owner's part of the tab bar's own event types (the bar saw them first); false when
  // the event is not one of them.
  bool TabBarGadgetEvent(int type, std::intptr_t datum);

  // Menus (menus.cpp).
  bool CreateMainMenu();
  void CreatePopupMenus();
  void AddMenuItem(int number, const QString& text);
  int MenuItemImage(int number) const;
  void AddRecentMenuItems(bool projects);
  int RecentMenuItems(bool projects) const { return projects ? recentProjectItems_ : recentFileItems_; }
  void AddExternalToolMenuItems();
  void OpenRecentEntry(int number);
  void SyncSystemMenuItem(int number) {}  // Linux windows have no system menu
  // Toolbar (toolbar.cpp).
  int CreateToolbar();
  void FreeToolbarImages();
  void DisableMenuAndToolbarItem(int item, bool disabled);
  // After a change of the language, the shortcuts, the tools or the preferences.
  void RebuildMenusAndShortcuts();
  // The tab bar's options after the preferences changed.
  void ApplyFilesPanelOptions();
  // Shortcuts of window 2: the fixed 770 to 772, the table, the external tools.
  void InstallMainShortcuts();
  bool IsShortcutUsed(int key, int ownIndex, int ownTool);
  QString ShortcutOwnerName(int key);
  ShortcutContext shortcutContext();
  // Events and commands (commands.cpp).
  int MainWindowEvents(int event);
  int MainMenuHandler(int command);
  void UpdateMenuStates();
  void UpdateDebuggerMenuStates();
  void JumpToNextMarker();
  // A drop of files on the window.
  void OpenDroppedFiles(const QString& files);
  // Field 1 with the quick help's marked argument.
  void ShowMarkedStatus(const QString& text, int low, int high) override;
  // Called with each event that a handler dispatches while it works.
  std::function<void()> flushEvents;
  // The clock of the tools panel's auto-hide, in milliseconds.
  std::function<std::int64_t()> clock;

  Services& services() { return *services_; }
  MainWindowLayout& layout() { return layout_; }
  TabBar& tabBar();
  QString compilerVersionText;
  QString projectName;  // while a project is open

  // LayoutParts over the window layer.
  void windowInnerSize(int& width, int& height) override;
  bool windowIsNormal() override;
  void windowNormalGeometry(LayoutRect& r) override;
  int splitterPosition(int splitter) override;
  void setSplitterPosition(int splitter, int position) override;
  int gadgetWidth(int gadget) override;
  int gadgetHeight(int gadget) override;
  void setSplitterSlot(int splitter, int slot, int gadget) override;
  void hideGadget(int gadget, bool hide) override;
  void resizeGadget(int gadget, const LayoutRect& r) override;
  void suspendRedraw(bool suspend) override;
  int tabBarHeight() override;
  void resizeSourceArea() override { ResizeSourceArea(); }
  void resizeShownTool(int width, int height) override { services_->tools->ResizePanelTool(); }
  void syncStripTab() override;

  // The source half of the active-source change; the steps of subsystems not built yet are
  // named hooks below. previous: the source that was active.
  void ChangeActiveSource(SourceFile* source, SourceFile* previous) override;
  // EditorHost over the tab bar, the status bar and the layout.
  void AddSourceTab(const QString& title) override;
  void SetSourceTabText(int index, const QString& title) override;
  QString SourceTabText(int index) override;
  void SetSourceModified(int state) override { services_->files->SetSourceModified(state); }
  void UpdateCursorPositionStatus() override;
  void ResizeMainWindow() override { layout_.ResizeMainWindow(); }
  void FlushEvents() override;
  void ActivateMainWindow() override;
  int SourceContainer() override;
  void AddEditShortcuts() override;
  void RemoveEditShortcuts() override;
  void OpenIncludeFileAtCursor() override { services_->files->OpenIncludeFileAtCursor(); }
  bool OpenSourceFile(const QString& file) override;
  void ToggleBreakpoint(int line) override { services_->debugger->ToggleBreakpoint(line); }
  bool HasDebuggerOfActiveSource() override { return services_->debugger->GetDebuggerOfSource().present; }
  void UpdateProcedureBrowser(int scroll) override { services_->tools->UpdateProcedureBrowser(scroll); }
  void UpdateVariableViewer() override { services_->tools->UpdateVariableViewer(); }
  void UpdateFindSelectionOnly(bool selection) override;
  int ShortcutKey(int entry) override { return entry >= 0 && entry < kShortcutCount ? prefs_.Shortcuts[std::size_t(entry)] : 0; }
  void InstallShortcuts(int window) override;

 private:
  void routeReturn();
  void routeTab(bool backwards);
  bool editorFocused();
  void focusProjectList(int list);
  void targetCommand(int command);
  bool projectPage();
  int toolbarHandle_ = 0;
  std::unique_ptr<Services> ownServices_;
  Services* services_;
  int recentFileItems_ = 0, recentProjectItems_ = 0;
  int toolsSplitterPosition_ = -1, logSplitterPosition_ = -1;
  Preferences& prefs_;
  MainWindowLayout layout_{*this};
  std::int64_t statusExpiry_ = 0;
  bool statusKept_ = false;  // shown with -1: stays until another text replaces it
  std::int64_t hideDeadline_ = 0;
  int shownEditor_ = 0;  // the editor gadget that is shown
};

}  // namespace tw::ide
