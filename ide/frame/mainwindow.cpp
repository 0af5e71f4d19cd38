/*
 * Builds the main window and keeps its tab bar, editors, error log, title, status bar and
 * shortcuts in step with the active source and the preferences. CreateMainGui makes the gadgets,
 * nests them in two splitters, then fills the layout's settings and runs the first resize. From
 * then on layout_ handles the splitter swaps, while short methods such as windowInnerSize and
 * setSplitterSlot carry its requests to qv. A switch of source goes through ChangeActiveSource,
 * which sets the shared ActiveSource before it refreshes what depends on it.
 */
#include "mainwindow.h"

#include "catalog.h"
#include "filenames.h"
#include "editorhooks.h"
#include "operations.h"
#include "sourcescan.h"
#include "numbers.h"
#include "tabbardraw.h"
#include "themeimages.h"
#include "os/system.h"
#include "qv.h"
#include "ui_utilities.h"
#include "utilities.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QSplitter>
#include <QWidget>

namespace tw::ide {
namespace {

constexpr int kStatusBar = 0;
constexpr int kAutoHideTimer = 5;
constexpr int kFileMonitorTimer = 1;

std::uint32_t fromQColor(const QColor& c) { return qv::RGBA(c.red(), c.green(), c.blue(), 255); }

}  // namespace

// Without given services the window makes and owns a set; a set passed in stays the caller's and
// must outlive the window. services_ reads ownServices_, so ownServices_ has to be declared first
// in the class.
MainWindow::MainWindow(Preferences& prefs, Services* services)
    : ownServices_(services ? nullptr : std::make_unique<Services>()),
      services_(services ? services : ownServices_.get()),
      prefs_(prefs) {
  clock = [] { return os::monotonicMs(); };
}
MainWindow::~MainWindow() = default;

// Returns false when the window, the menu or the toolbar cannot be made. Only a window that fails
// to open ends it at once; after a failed menu the gadgets are skipped, but the layout settings,
// with bar heights of 0, and the timer are still set up.
bool MainWindow::CreateMainGui(const QString& versionText) {
  compilerVersionText = versionText;
  services_->editor->LoadEditorFont();
  if (!qv::OpenWindow(WINDOW_Main, prefs_.X, prefs_.Y, prefs_.Width, prefs_.Height, versionText,
                      qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowMinimizeGadget |
                          qv::WindowMaximizeGadget | qv::WindowSizeGadget | qv::WindowInvisible))
    return false;
  // Must come before CreateMainMenu, which adds the external tools' keys.
  qv::RemoveKeyboardShortcut(WINDOW_Main, qv::All);
  bool ok = CreateMainMenu();
  if (ok) {
    qv::UseGadgetList(WINDOW_Main);
    // Containers and panels open their gadget list as they are made.
    qv::ContainerGadget(GADGET_SourceContainer, 0, 0, 100, 100, qv::ContainerBorderLess);
    auto& shared = tabBarSettings();
    const QPalette palette = QApplication::palette();
    shared.backgroundColor = shared.faceColor = fromQColor(palette.color(QPalette::Button));
    shared.textColor = fromQColor(palette.color(QPalette::ButtonText));
    shared.borderColor = fromQColor(palette.color(QPalette::Dark));
    shared.arrowLength = shared.listSize = 18;
    std::uint32_t attributes = prefs_.FilesPanelMultiline ? TabBarMultiline : TabBarListButton;
    if (prefs_.FilesPanelCloseButtons) attributes |= TabBarCloseButtons;
    CreateTabBar(GADGET_FilesPanel, 0, 0, 100, 25, attributes, WINDOW_Main);
    if (prefs_.FilesPanelNewButton) tabBar().SetItem(TabBarNewItemRef, "", kFilePanelNewImage, 0);
    // Ends the source container, so the gadgets below are not made inside it; the splitters pick
    // them up by number later.
    qv::CloseGadgetList();

    qv::ListViewGadget(GADGET_ErrorLog, 0, 0, 100, 100);
    // The tools panel and its tools come with their own issue; an empty panel holds the place.
    qv::PanelGadget(GADGET_ToolsPanel, 0, 0, 100, 100);
    qv::CloseGadgetList();
    layout_.toolsPresent = false;
    layout_.errorLogShown = true;
    layout_.panelExpanded = true;
    // An empty, hidden container that can fill a splitter slot while the log is out of the tree;
    // GADGET_ToolsDummy does so for the tools panel.
    qv::ContainerGadget(GADGET_LogDummy, 0, 0, 0, 0);
    qv::CloseGadgetList();
    qv::HideGadget(GADGET_LogDummy, true);
    qv::ContainerGadget(GADGET_ToolsDummy, 0, 0, 0, 0);
    qv::CloseGadgetList();
    qv::HideGadget(GADGET_ToolsDummy, true);
    qv::ContainerGadget(GADGET_ToolsPanelFake, 0, 0, 22, 100);
    qv::CloseGadgetList();
    qv::HideGadget(GADGET_ToolsPanelFake, true);
    qv::SplitterGadget(GADGET_LogSplitter, 0, 0, 100, 100, GADGET_SourceContainer, GADGET_ErrorLog,
                       qv::SplitterSecondFixed);
    // Any stored value but 1 counts as the right side. The slots chosen below must agree with
    // panelSlot() and innerSlot(): the panel is second for side 0 and first for side 1, and the
    // fixed part follows it.
    layout_.settings.side = prefs_.ToolsPanelSide == 1 ? 1 : 0;
    if (layout_.settings.side == 0)
      qv::SplitterGadget(GADGET_ToolsSplitter, 0, 0, 100, 100, GADGET_LogSplitter, GADGET_ToolsPanel,
                         qv::SplitterVertical | qv::SplitterSecondFixed);
    else
      qv::SplitterGadget(GADGET_ToolsSplitter, 0, 0, 100, 100, GADGET_ToolsPanel, GADGET_LogSplitter,
                         qv::SplitterVertical | qv::SplitterFirstFixed);
    qv::SetGadgetAttribute(GADGET_LogSplitter, qv::AttributeFirstMinimumSize, 80);
    qv::SetGadgetAttribute(GADGET_LogSplitter, qv::AttributeSecondMinimumSize, 20);
    qv::SetGadgetAttribute(GADGET_ToolsSplitter, qv::AttributeFirstMinimumSize, 30);
    qv::SetGadgetAttribute(GADGET_ToolsSplitter, qv::AttributeSecondMinimumSize, 30);
    ToolsPanelFrame frame;
    // The frame holds pointers into this window and lambdas that capture it, so it must not be
    // used after the window is gone. The clock is read at each call, so a clock replaced later
    // still takes effect.
    frame.layout = &layout_;
    frame.hideDeadline = &hideDeadline_;
    frame.now = [this] { return clock(); };
    frame.installShortcuts = [this](int window) { InstallShortcuts(window); };
    services_->tools->AttachMainWindow(frame);
    services_->tools->CreateToolsPanel();
    qv::CreateStatusBar(kStatusBar, WINDOW_Main);
    {
      qv::AddStatusBarField(230);
      qv::AddStatusBarField(qv::Ignore);
      qv::StatusBarText(kStatusBar, 1, "", qv::StatusBarBorderLess);
      CreatePopupMenus();
      ok = CreateToolbar() != 0;
    }
  }
  // SetupWindowMetrics: the client area already lies below the menu bar, so the menu counts 0.
  layout_.settings.menuHeight = 0;
  layout_.settings.toolbarHeight = ok ? qv::ToolBarHeight(0) : 0;
  layout_.settings.statusBarHeight = ok ? qv::StatusBarHeight(kStatusBar) : 0;
  layout_.settings.showToolbar = prefs_.ShowToolbar != 0;
  layout_.settings.autoHide = prefs_.AutoHide != 0;
  layout_.errorLogHeightPreference = prefs_.ErrorLogHeight;
  if (ok && !prefs_.ShowToolbar) qv::HideToolBar(0, true);
  qv::EnableWindowDrop(WINDOW_Main, true);
  ResizeMainWindow();
  qv::AddWindowTimer(WINDOW_Main, kAutoHideTimer, 500);
  InstallMainShortcuts();
  return ok;
}

void MainWindow::InstallMainShortcuts() {
  // The fixed keys first: the table may not take them over.
  qv::AddKeyboardShortcut(WINDOW_Main, 13, 770);                       // Return
  qv::AddKeyboardShortcut(WINDOW_Main, 9, 771);                        // Tab
  qv::AddKeyboardShortcut(WINDOW_Main, 9 | qv::ShortcutShift, 772);    // Shift+Tab
  InstallKeyboardShortcuts(WINDOW_Main, prefs_.Shortcuts,
                           [](int key, int command) { qv::AddKeyboardShortcut(WINDOW_Main, key, command); });
  // The external tools' keys were added with their menu items.
}

void MainWindow::InstallShortcuts(int window) {
  InstallKeyboardShortcuts(window, prefs_.Shortcuts, [window](int key, int command) { qv::AddKeyboardShortcut(window, key, command); });
}

// Built anew for each query, so it reflects the current state. The edited copies are included only
// while the preferences or tools window is open, so that keys being edited there are seen as well.
ShortcutContext MainWindow::shortcutContext() {
  ShortcutContext context;
  context.installed = &prefs_.Shortcuts;
  if (qv::IsWindow(WINDOW_Preferences)) context.editCopy = services_->preferences->EditedShortcuts();
  for (const ExternalToolView& tool : services_->files->ExternalTools()) {
    // A deactivated tool gets key 0 but keeps its place, so that keys and names stay paired by
    // index.
    context.installedToolKeys.push_back(tool.deactivate ? 0 : tool.shortcut);
    context.installedToolNames.push_back(tool.menuItemName);
  }
  if (qv::IsWindow(WINDOW_AddTools)) {
    context.editedToolKeys = services_->files->EditedToolShortcuts();
    context.editedToolNames = services_->files->EditedToolNames();
  }
  context.menuTitles = ReservedMenuTitles();
  return context;
}

bool MainWindow::IsShortcutUsed(int key, int ownIndex, int ownTool) {
  return tw::ide::IsShortcutUsed(key, ownIndex, ownTool, shortcutContext());
}

QString MainWindow::ShortcutOwnerName(int key) { return tw::ide::ShortcutOwnerName(key, shortcutContext()); }

// Width first, then the redraw, then the heights: a multiline tab bar can change its height when
// its width changes, and the content starts where the bar ends. With a container height of 20 and
// a bar of 25 the rest is held at 0 instead of -5.
void MainWindow::ResizeSourceArea() {
  if (!qv::IsGadget(GADGET_SourceContainer)) return;
  const int w = qv::GadgetWidth(GADGET_SourceContainer);
  qv::ResizeGadget(GADGET_FilesPanel, 0, 0, w, qv::Ignore);
  RedrawTabBar();
  const int h = qv::GadgetHeight(GADGET_SourceContainer);
  const int top = qv::GadgetHeight(GADGET_FilesPanel);
  const int rest = std::max(h - top, 0);
  if (ActiveSource && ActiveSource == ProjectInfoSource) {
    if (qv::IsGadget(GADGET_ProjectInfo)) qv::ResizeGadget(GADGET_ProjectInfo, 0, top, w, rest);
    services_->files->ResizeProjectInfo(w, rest);
  }
  if (ActiveSource && ActiveSource->EditorGadget) qv::ResizeGadget(ActiveSource->EditorGadget, 0, top, w, rest);
  if (const SourceView view = services_->files->ActiveSource(); view.form && view.designView)
    services_->formDesigner->ResizeFormArea(0, top, w, rest);
}

// A null source still closes the autocomplete list, sets ActiveSource and runs the scan, but
// leaves title, tab and editor as they are. Callers that have already set ActiveSource should pass
// previous, because the fallback would otherwise read the new source.
void MainWindow::ChangeActiveSource(SourceFile* source, SourceFile* previous) {
  if (!previous) previous = ActiveSource;
  CloseAutoComplete();
  // The create-app window edits the source that was active; it closes as the Cancel button would.
  // The source shown before is kept here: callers often set ActiveSource before this call.
  static const SourceFile* shown = nullptr;
  if (source != shown && qv::IsWindow(WINDOW_CreateApp)) qv::PostEvent(qv::CloseWindowEvent, WINDOW_CreateApp, 0);
  shown = source;
  ActiveSource = source;
  ScanOnActiveSourceChange(source, previous);
  if (!source) return;
  const int index = SourceIndex(source);
  if (TabBarOf(GADGET_FilesPanel) && index >= 0) tabBar().SelectItem(index);
  // Line-number margin and block-selection history come with their subsystems.
  UpdateMainWindowTitle();
  services_->compiler->RefillErrorLog();
  services_->compiler->UpdateErrorLogActions();
  ResizeMainWindow();
  if (source == ProjectInfoSource) {
    if (qv::IsGadget(GADGET_ProjectInfo_Files) && qv::GetGadgetState(GADGET_ProjectInfo_Files) < 0)
      qv::SetGadgetState(GADGET_ProjectInfo_Files, 0);
    if (qv::IsGadget(GADGET_ProjectInfo)) qv::HideGadget(GADGET_ProjectInfo, false);
    if (qv::IsGadget(GADGET_ProjectInfo_Files)) qv::SetActiveGadget(GADGET_ProjectInfo_Files);
    else if (qv::IsGadget(GADGET_ProjectInfo)) qv::SetActiveGadget(GADGET_ProjectInfo);
    if (shownEditor_ && qv::IsGadget(shownEditor_)) qv::HideGadget(shownEditor_, true);
    shownEditor_ = 0;
  } else if (qv::IsGadget(GADGET_ProjectInfo)) {
    qv::HideGadget(GADGET_ProjectInfo, true);
  }
  if (source->EditorGadget) {
    // The new editor is shown and raised before the old one is hidden, so the area is not left
    // empty between the two. The old gadget may already be freed, hence the IsGadget test.
    qv::HideGadget(source->EditorGadget, false);
    if (QWidget* w = qv::gadgetWidget(source->EditorGadget)) w->raise();
    if (shownEditor_ && shownEditor_ != source->EditorGadget && qv::IsGadget(shownEditor_))
      qv::HideGadget(shownEditor_, true);
    shownEditor_ = source->EditorGadget;
    qv::SetActiveGadget(source->EditorGadget);
  }
  // A form's design view shows the designer instead of the editor and keeps Return and the
  // Tabs for the canvas; every other view sends them on to the editor.
  const SourceView view = services_->files->ActiveSource();
  const bool design = view.form && view.designView;
  if (design && source->EditorGadget) qv::HideGadget(source->EditorGadget, true);
  qv::AddKeyboardShortcut(WINDOW_Main, 13, 770);
  qv::AddKeyboardShortcut(WINDOW_Main, 9, 771);
  qv::AddKeyboardShortcut(WINDOW_Main, 9 | qv::ShortcutShift, 772);
  services_->formDesigner->ShowFormArea(design);
  UpdateCursorPositionStatus();
  services_->tools->UpdateProcedureBrowser(-1);
  services_->tools->UpdateVariableViewer();
  // Folding, menu states and quick help come later.
  ShowStatusMessage("", 0);
}

// Tabs must stand in the order of the source list, since ChangeActiveSource selects the tab by
// SourceIndex.
void MainWindow::AddSourceTab(const QString& title) {
  if (TabBarOf(GADGET_FilesPanel)) tabBar().SetItem(TabBarNone, title, 0, 0);
  RedrawTabBar();
}

void MainWindow::SetSourceTabText(int index, const QString& title) {
  if (TabBarOf(GADGET_FilesPanel)) tabBar().SetItemText(index, title);
  RedrawTabBar();
}

QString MainWindow::SourceTabText(int index) {
  const TabBarEntry* item = TabBarOf(GADGET_FilesPanel) ? tabBar().Item(index) : nullptr;
  return item ? item->Text : QString();
}

// Does nothing without an editor. The count stays -1 without a selection, which tells the overload
// below to leave out the brackets; otherwise it is in code units.
void MainWindow::UpdateCursorPositionStatus() {
  if (!ActiveSource || !ActiveSource->EditorGadget) return;
  UpdateCursorPosition();
  int selected = -1;
  ScintillaEditor e(ActiveSource->EditorGadget);
  if (e.SelectionStart() != e.SelectionEnd()) selected = e.CountCodeUnits(e.SelectionStart(), e.SelectionEnd());
  UpdateCursorPositionStatus(ActiveSource->CurrentLine, ActiveSource->CurrentColumnDisplay, selected);
}

void MainWindow::FlushEvents() {
  if (flushEvents) flushEvents();
  else tw::ide::FlushEvents();
}
// A nonzero result of the load is not enough: the named file must also have become the active
// source, and the project info page does not count.
bool MainWindow::OpenSourceFile(const QString& file) {
  return services_->files->LoadSourceFile(file, 1, 1) != 0 && ActiveSource && ActiveSource != ProjectInfoSource &&
         IsSamePath(ActiveSource->FileName, file);
}

void MainWindow::ActivateMainWindow() { qv::SetActiveWindow(WINDOW_Main); }
int MainWindow::SourceContainer() { return GADGET_SourceContainer; }

// Needs the files panel to exist, as the pointer is not tested; the tab methods above check
// TabBarOf first.
TabBar& MainWindow::tabBar() { return *TabBarOf(GADGET_FilesPanel); }

void MainWindow::RedrawTabBar() { tw::ide::RedrawTabBar(GADGET_FilesPanel); }

bool MainWindow::TabBarGadgetEvent(int type, std::intptr_t) {
  if (type < TabBarEvent_Repeat) return false;
  if (type == TabBarEvent_HeightChanged) ResizeMainWindow();
  return true;
}

// With version text "Tarnwick (Linux - x64)", project Demo and its file /src/a.tw, the title is
// "Tarnwick (x64) - Demo - a.tw", or ends in the full path with DisplayFullPath on. The project
// name appears only for the info page and for sources that belong to the project.
void MainWindow::UpdateMainWindowTitle() {
  QString title = compilerVersionText;
  for (const char* os : {"Windows - ", "Linux - ", "MacOS X - "}) title.remove(QLatin1String(os));
  const SourceFile* s = ActiveSource;
  if (!projectName.isEmpty() && s && (s == ProjectInfoSource || s->ProjectFile)) title += " - " + projectName;
  if (s && s != ProjectInfoSource && !s->FileName.isEmpty())
    title += " - " + (prefs_.DisplayFullPath ? s->FileName : FilePart(s->FileName));
  qv::SetWindowTitle(WINDOW_Main, title);
}

// A positive displayMs protects the text for that time, a negative one keeps it until another text
// comes, and 0 is an ordinary message that gives way to a protected one. With 3000 at time 10000
// the expiry is 13000: an ordinary call at 13000 is dropped, one at 13001 gets through. Expiry
// itself clears nothing; the old text stays until a later call replaces it.
void MainWindow::ShowStatusMessage(const QString& text, int displayMs) {
  const std::int64_t now = os::monotonicMs();
  if (displayMs == 0 && statusExpiry_ != 0 && now <= statusExpiry_) return;
  // Clearing is no replacement: an empty quick help at the caret must not wipe a runtime error's text.
  if (displayMs == 0 && text.isEmpty() && statusKept_) return;
  statusKept_ = displayMs < 0;
  statusExpiry_ = displayMs > 0 ? now + displayMs : 0;
  qv::StatusBarText(kStatusBar, 1, text, qv::StatusBarBorderLess);
}

void MainWindow::UpdateCursorPositionStatus(int line, int column, int selectedCharacters) {
  QString text = Language("Misc", "Line") + ": " + QString::number(line) + "   " + Language("Misc", "Column") + ": " +
                 QString::number(column);
  if (selectedCharacters >= 0) text += " - [" + QString::number(selectedCharacters) + "]";
  qv::StatusBarText(kStatusBar, 0, text, qv::StatusBarCenter);
}

// AlwaysHideLog wins over the wanted state. Passing resize as false suits a caller that lays out
// the window itself afterwards.
void MainWindow::UpdateErrorLogVisibility(bool wanted, bool resize) {
  const bool shown = !prefs_.AlwaysHideLog && wanted;
  if (shown) layout_.ShowErrorLog();
  else layout_.HideErrorLog();
  qv::SetMenuItemState(0, 72, shown);
  services_->compiler->UpdateErrorLogActions();
  if (resize) ResizeMainWindow();
}

void MainWindow::CheckToolsPanelAutoHide() {
  if (!layout_.settings.autoHide || !layout_.toolsPresent) return;
  QWidget* window = qv::windowWidget(WINDOW_Main);
  if (!window) return;
  const QPoint p = window->mapFromGlobal(QCursor::pos());
  const int W = qv::WindowWidth(WINDOW_Main), H = qv::WindowHeight(WINDOW_Main);
  // Outside the window's inner area nothing changes, a pending collapse included.
  if (p.x() < 0 || p.y() < 0 || p.x() >= W || p.y() >= H) return;
  AutoHideInput in;
  in.inside = true;
  // Measured from the window edge the panel sits on: at x = 990 in a window 1000 wide this is 10
  // for side 0 and 990 for side 1.
  in.distance = layout_.settings.side == 0 ? W - p.x() : p.x();
  in.panelWidth = layout_.currentPanelWidth();
  in.expanded = layout_.panelExpanded;
  in.stripWidth = layout_.stripWidth;
  in.hideDelay = prefs_.HideDelay;
  in.now = clock();
  prefs_.ToolsPanelWidth = in.panelWidth;
  switch (CheckAutoHide(hideDeadline_, in)) {
    case AutoHideAction::Collapse: layout_.CollapseToolsPanel(); break;
    case AutoHideAction::Expand: layout_.ExpandToolsPanel(); break;
    case AutoHideAction::None: break;
  }
}

// The flag lets repeated calls pass without adding a second timer or removing one that is not
// there. It is static and so shared by all windows of this class.
void MainWindow::UpdateFileMonitorTimer() {
  static bool running = false;
  if (prefs_.MonitorFileChanges && !running) {
    qv::AddWindowTimer(WINDOW_Main, kFileMonitorTimer, 5000);
    running = true;
  } else if (!prefs_.MonitorFileChanges && running) {
    qv::RemoveWindowTimer(WINDOW_Main, kFileMonitorTimer);
    running = false;
  }
}

void MainWindow::windowInnerSize(int& width, int& height) {
  width = qv::WindowWidth(WINDOW_Main);
  height = qv::WindowHeight(WINDOW_Main);
}

bool MainWindow::windowIsNormal() { return qv::GetWindowState(WINDOW_Main) == qv::WindowNormal; }

// Reads the current rectangle, which is the normal geometry only while windowIsNormal() holds, so
// that must be tested first.
void MainWindow::windowNormalGeometry(LayoutRect& r) {
  r = {qv::WindowX(WINDOW_Main), qv::WindowY(WINDOW_Main), qv::WindowWidth(WINDOW_Main), qv::WindowHeight(WINDOW_Main)};
}

int MainWindow::splitterPosition(int splitter) { return qv::GetGadgetState(splitter); }
void MainWindow::setSplitterPosition(int splitter, int position) { qv::SetGadgetState(splitter, position); }
int MainWindow::gadgetWidth(int gadget) { return qv::GadgetWidth(gadget); }
int MainWindow::gadgetHeight(int gadget) { return qv::GadgetHeight(gadget); }

void MainWindow::setSplitterSlot(int splitter, int slot, int gadget) { qv::SetSplitterGadget(splitter, slot, gadget); }

void MainWindow::syncStripTab() {
  if (layout_.stripTabGadget && qv::IsGadget(layout_.stripTabGadget))
    qv::SetGadgetState(layout_.stripTabGadget, qv::GetGadgetState(GADGET_ToolsPanel));
}

void MainWindow::hideGadget(int gadget, bool hide) { qv::HideGadget(gadget, hide); }

void MainWindow::resizeGadget(int gadget, const LayoutRect& r) {
  qv::ResizeGadget(gadget, r.x, r.y, r.width, r.height);
}

void MainWindow::suspendRedraw(bool suspend) {
  if (suspend) LockWindowUpdates(WINDOW_Main);
  else UnlockWindowUpdates();
}

int MainWindow::tabBarHeight() { return qv::IsGadget(GADGET_FilesPanel) ? qv::GadgetHeight(GADGET_FilesPanel) : 0; }

}  // namespace tw::ide

namespace tw::ide {

namespace {
// Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A.
constexpr int kEditKeys[] = {0x20043, 0x20058, 0x20056, 0x20041};
}  // namespace

// The table index is the command number, so a key goes back to whatever command the table gives
// it; of the four keys, those the table does not assign are not added.
void MainWindow::AddEditShortcuts() {
  for (int i = 0; i < kShortcutCount; ++i)
    for (int key : kEditKeys)
      if (prefs_.Shortcuts[std::size_t(i)] == key) qv::AddKeyboardShortcut(WINDOW_Main, key, i);
}

void MainWindow::RemoveEditShortcuts() {
  for (int key : kEditKeys) qv::RemoveKeyboardShortcut(WINDOW_Main, key);
}

// Without a selection the box is cleared before it is disabled, so that a tick cannot remain in a
// box the user can no longer change. A new selection enables it but does not tick it.
void MainWindow::UpdateFindSelectionOnly(bool selection) {
  if (!qv::IsWindow(WINDOW_Find) || !qv::IsGadget(GADGET_Find_SelectionOnly)) return;
  if (!selection) qv::SetGadgetState(GADGET_Find_SelectionOnly, 0);
  qv::DisableGadget(GADGET_Find_SelectionOnly, !selection);
}

// The new-file item is removed first and added again if wanted, so repeated calls do not pile up
// items. Multiline and the list button exclude each other, as in CreateMainGui.
void MainWindow::ApplyFilesPanelOptions() {
  TabBar& bar = tabBar();
  bar.RemoveItem(TabBarNewItemRef);
  if (prefs_.FilesPanelNewButton) bar.SetItem(TabBarNewItemRef, "", kFilePanelNewImage, 0);
  bar.SetAttribute(TabBarMultiline, prefs_.FilesPanelMultiline ? 1 : 0, true);
  bar.SetAttribute(TabBarListButton, prefs_.FilesPanelMultiline ? 0 : 1, true);
  bar.SetAttribute(TabBarCloseButtons, prefs_.FilesPanelCloseButtons ? 1 : 0, true);
  RedrawTabBar();
  // The -1 gets past both early returns of ShowStatusMessage, so the text is cleared even while a
  // timed message is still protected.
  ShowStatusMessage("", -1);
  ResizeMainWindow();
}

}  // namespace tw::ide
