#include "fileviewerwindow.h"

#include "catalog.h"
#include "numbers.h"
#include "qv.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

constexpr int kToolbar = 1, kStatusBar = 1;
constexpr int kOpen = 149, kClose = 150, kNext = 151, kPrevious = 152;

}  // namespace

void FileViewerWindow::OpenFileViewerWindow() {
  if (qv::IsWindow(WINDOW_FileViewer)) {
    BringWindowToFront(WINDOW_FileViewer);
    return;
  }
  const Preferences& g = prefs_;
  if (!qv::OpenWindow(WINDOW_FileViewer, g.FileViewerX, g.FileViewerY, g.FileViewerWidth, g.FileViewerHeight, Language("FileViewer", "Title"),
                      qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowMinimizeGadget | qv::WindowMaximizeGadget |
                          qv::WindowSizeGadget | qv::WindowInvisible,
                      WINDOW_Main))
    return;
  if (qv::CreateToolBar(kToolbar, WINDOW_FileViewer)) {
    qv::ToolBarImageButton(kOpen, 5);
    qv::ToolBarImageButton(kClose, 6);
    qv::ToolBarSeparator();
    qv::ToolBarImageButton(kPrevious, 7);
    qv::ToolBarImageButton(kNext, 8);
    qv::ToolBarToolTip(kToolbar, kOpen, Language("FileViewer", "Open"));
    qv::ToolBarToolTip(kToolbar, kClose, Language("FileViewer", "Close"));
    qv::ToolBarToolTip(kToolbar, kPrevious, Language("FileViewer", "Previous"));
    qv::ToolBarToolTip(kToolbar, kNext, Language("FileViewer", "Next"));
  }
  if (qv::CreateStatusBar(kStatusBar, WINDOW_FileViewer)) qv::AddStatusBarField(qv::Ignore);
  qv::UseGadgetList(WINDOW_FileViewer);
  const int bar = qv::ToolBarHeight(kToolbar);
  qv::PanelGadget(GADGET_FileViewer_Panel, 0, bar, g.FileViewerWidth, g.FileViewerHeight - bar - qv::StatusBarHeight(kStatusBar));
  qv::EnableGadgetDrop(GADGET_FileViewer_Panel, true);
  qv::EnableWindowDrop(WINDOW_FileViewer, true);
  EnsureWindowVisible(WINDOW_FileViewer);
  if (g.FileViewerIsMaximized) MaximizeWindow(WINDOW_FileViewer);
  else qv::HideWindow(WINDOW_FileViewer, false);
  ResizeFileViewerWindow();
  UpdateFileViewerToolbar();
}

void FileViewerWindow::ResizeFileViewerWindow() {
  if (!qv::IsWindow(WINDOW_FileViewer)) return;
  const int bar = qv::ToolBarHeight(kToolbar);
  qv::ResizeGadget(GADGET_FileViewer_Panel, 0, bar, qv::WindowWidth(WINDOW_FileViewer),
                   qv::WindowHeight(WINDOW_FileViewer) - bar - qv::StatusBarHeight(kStatusBar));
  for (const ViewerFile& f : files.files)
    if (f.gadget && qv::IsGadget(f.gadget))
      qv::ResizeGadget(f.gadget, 0, 0, PanelItemWidth(GADGET_FileViewer_Panel), PanelItemHeight(GADGET_FileViewer_Panel));
}

void FileViewerWindow::UpdateFileViewerToolbar() {
  if (!qv::IsWindow(WINDOW_FileViewer)) return;
  const ViewerToolbarState s = FileViewerToolbarState(int(files.files.size()), files.current);
  qv::DisableToolBarButton(kToolbar, kOpen, !s.open);
  qv::DisableToolBarButton(kToolbar, kClose, !s.close);
  qv::DisableToolBarButton(kToolbar, kPrevious, !s.previous);
  qv::DisableToolBarButton(kToolbar, kNext, !s.next);
}

void FileViewerWindow::storeGeometry() {
  if (!prefs_.MemorizeWindow || IsWindowMinimized(WINDOW_FileViewer)) return;
  prefs_.FileViewerIsMaximized = IsWindowMaximized(WINDOW_FileViewer);
  if (prefs_.FileViewerIsMaximized) return;
  prefs_.FileViewerX = qv::WindowX(WINDOW_FileViewer);
  prefs_.FileViewerY = qv::WindowY(WINDOW_FileViewer);
  prefs_.FileViewerWidth = qv::WindowWidth(WINDOW_FileViewer);
  prefs_.FileViewerHeight = qv::WindowHeight(WINDOW_FileViewer);
}

void FileViewerWindow::FileViewerWindowEvents(int event) {
  switch (event) {
    case qv::SizeWindowEvent: ResizeFileViewerWindow(); break;
    case qv::CloseWindowEvent:
      storeGeometry();
      qv::FreeToolBar(kToolbar);
      qv::FreeStatusBar(kStatusBar);
      qv::CloseWindow(WINDOW_FileViewer);
      break;
  }
}

}  // namespace tw::ide
