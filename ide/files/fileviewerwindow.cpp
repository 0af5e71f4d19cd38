/*
 * Shows files as tabs of one panel in a separate window. A file is first offered to the external
 * tools; if none takes it, its size is checked, its content is loaded by kind and a page is added.
 * The page list and the panel's tabs run in parallel, so an index means the same page in both and
 * they must change together. Selecting a page moves the current index but leaves the toolbar
 * alone, so the callers refresh the buttons afterwards. Closing the window frees the images and
 * empties the list.
 */
#include "fileviewerwindow.h"

#include "catalog.h"
#include "filenames.h"
#include "numbers.h"
#include "qv.h"
#include "sourceeditor.h"
#include "sourcetext.h"
#include "ui_utilities.h"
#include "utilities.h"
#include "scintilla.h"
#include "webview.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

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
  // The window starts invisible and is shown, plain or maximized, only after its bars and panel
  // are in place.
  if (!qv::OpenWindow(WINDOW_FileViewer, g.FileViewerX, g.FileViewerY, g.FileViewerWidth, g.FileViewerHeight, Language("FileViewer", "Title"),
                      qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowMinimizeGadget | qv::WindowMaximizeGadget |
                          qv::WindowSizeGadget | qv::WindowInvisible,
                      WINDOW_Main))
    return;
  createToolbar();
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

void FileViewerWindow::createToolbar() {
  if (!qv::CreateToolBar(kToolbar, WINDOW_FileViewer)) return;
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

// The tooltips are language texts set when the bar is made, so the toolbar is freed and built
// again. Its height may differ and its buttons are new, which is why the layout and the button
// states follow.
void FileViewerWindow::SetupFileViewerWindow() {
  if (!qv::IsWindow(WINDOW_FileViewer)) return;
  qv::SetWindowTitle(WINDOW_FileViewer, Language("FileViewer", "Title"));
  qv::FreeToolBar(kToolbar);
  createToolbar();
  ResizeFileViewerWindow();
  UpdateFileViewerToolbar();
}

// Keeps the current index, the active tab and the file name in the status bar in step. An index
// outside the list, such as -1, changes nothing.
void FileViewerWindow::select(int index) {
  if (index < 0 || index >= int(files.files.size())) return;
  files.current = index;
  qv::SetGadgetState(GADGET_FileViewer_Panel, index);
  qv::StatusBarText(kStatusBar, 0, files.files[std::size_t(index)].fileName);
}

namespace {

// The dump goes in as it is: no highlighting (it is no source; a 10 MiB file's dump is some
// 55 MB, which the highlighter would take seconds over).
void SetDumpText(int gadget, const QByteArray& dump) {
  ScintillaEditor editor(gadget);
  qv::ScintillaIdeChange change;
  // Scintilla refuses text changes while a document is read-only, so the flag is off during the
  // edit. Emptying the undo buffer leaves no step back to the blank page.
  editor.SetReadOnly(false);
  editor.ClearAll();
  editor.AddText(dump);
  editor.EmptyUndoBuffer();
  editor.SetReadOnly(true);
}

}  // namespace

// Triggers run in the order 12, 10, 11 until a tool takes the file; then the viewer does nothing
// more and returns 0.
int FileViewerWindow::ShowFileInFileViewer(const QString& file) {
  FileViewerPending = true;
  LastViewedFile = file;
  const ViewerKind kind = ViewerKindOf(file);
  const QString ext = QFileInfo(file).suffix().toLower();
  for (int trigger : {12, 10, 11}) {
    if (!FileViewerPending) break;
    // Images and .txt files skip trigger 11 and stay with the viewer unless 12 or 10 took them.
    if (trigger == 11 && (kind == ViewerKind::Image || ext == QLatin1String("txt"))) break;
    if (runFileTrigger && runFileTrigger(trigger, file)) FileViewerPending = false;
  }
  if (!FileViewerPending) return 0;
  const long long size = QFileInfo(file).size();
  switch (ViewerSizeRule(size)) {
    case ViewerSize::Refuse: return ShowMessage("Tarnwick", Language("FileViewer", "SizeError"), 16);
    case ViewerSize::Ask: {
      // 1048576 is 1024 * 1024, so 1572864 bytes read as "1.5".
      const QString mb = QString::number(double(size) / 1048576.0, 'f', 1);
      const int answer = ShowMessage("Tarnwick", Language("FileViewer", "SizeWarning") + " (" + mb + " MB)\r\n" +
                                                     Language("FileViewer", "SizeQuestion"), 52);
      if (answer == 7) return answer;
      break;
    }
    case ViewerSize::Show: break;
  }
  // Comes before the search for an existing page, since select works on the panel of an open
  // window.
  OpenFileViewerWindow();
  for (int i = 0; i < int(files.files.size()); ++i)
    if (IsSamePath(files.files[std::size_t(i)].fileName, file)) {
      select(i);
      UpdateFileViewerToolbar();
      return 0;
    }
  // The page's content is made first: a file that cannot be shown leaves no tab.
  QByteArray bytes;
  int image = 0;
  if (kind == ViewerKind::Image) {
    image = qv::LoadImage(qv::Any, file);
    if (!image) return ShowMessage("Tarnwick", Language("FileStuff", "MiscLoadError"), 16);
  } else if (kind == ViewerKind::Other) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return ShowMessage("Tarnwick", Language("FileStuff", "MiscLoadError"), 16);
    bytes = f.readAll();
  }
  // The count before the tab is added is the new tab's index, and the page's gadgets are then
  // created inside that tab.
  const int tab = qv::CountGadgetItems(GADGET_FileViewer_Panel);
  qv::AddGadgetItem(GADGET_FileViewer_Panel, -1, FilePart(file));
  qv::OpenGadgetList(GADGET_FileViewer_Panel, tab);
  const int w = PanelItemWidth(GADGET_FileViewer_Panel), h = PanelItemHeight(GADGET_FileViewer_Panel);
  ViewerFile page;
  page.fileName = file;
  page.image = image;
  if (kind == ViewerKind::Image) {
    page.gadget = qv::ScrollAreaGadget(qv::Any, 0, 0, w, h, qv::ImageWidth(image), qv::ImageHeight(image), 10);
    qv::ImageGadget(qv::Any, 0, 0, qv::ImageWidth(image), qv::ImageHeight(image), image);
    // Ends the scroll area's own gadget list; the close after the branches ends the panel's.
    qv::CloseGadgetList();
  } else if (kind == ViewerKind::Html) {
    page.gadget = qv::WebViewGadget(qv::Any, 0, 0, w, h);
    qv::MakeWebViewLocalPages(page.gadget);
    qv::SetGadgetText(page.gadget, QUrl::fromLocalFile(file).toString());
  } else {
    page.gadget = qv::ScintillaGadget(qv::Any, 0, 0, w, h);
    SetupReadOnlyEditor(page.gadget, false);
    // A view into bytes, not a copy, so bytes must stay unchanged while raw is in use.
    const std::string_view raw(bytes.constData(), std::size_t(bytes.size()));
    if (bytes.isEmpty()) SetViewerText(page.gadget, {}, 0);
    else if (ViewerShowsDump(raw)) SetDumpText(page.gadget, HexDump(raw));
    else SetViewerText(page.gadget, QByteArray::fromStdString(NormalizeNewlines(raw, 0)), 0);
  }
  qv::CloseGadgetList();
  // Appended last, as the tab was, so the highest list index is also the new tab's.
  files.files.push_back(page);
  select(int(files.files.size()) - 1);
  ResizeFileViewerWindow();
  UpdateFileViewerToolbar();
  return 0;
}

// Removes the page from the list and the panel under the same index, then selects the one to its
// left. Of three pages, closing index 2 selects 1; closing index 0 selects 0, the page that moved
// into its place.
void FileViewerWindow::closeCurrent() {
  const int i = files.current;
  if (i < 0 || i >= int(files.files.size())) return;
  if (files.files[std::size_t(i)].image) qv::FreeImage(files.files[std::size_t(i)].image);
  files.files.erase(files.files.begin() + i);
  qv::RemoveGadgetItem(GADGET_FileViewer_Panel, i);
  files.current = files.files.empty() ? -1 : std::max(0, i - 1);
  // With no page left the index is -1, which select ignores, so the status text is cleared here.
  if (files.current >= 0) select(files.current);
  else qv::StatusBarText(kStatusBar, 0, {});
  UpdateFileViewerToolbar();
}

// Frees the images and forgets the pages but leaves the tabs in place, so it suits only a window
// that is about to close.
void FileViewerWindow::freeAll() {
  for (const ViewerFile& f : files.files)
    if (f.image) qv::FreeImage(f.image);
  files.files.clear();
  files.current = -1;
}

void FileViewerWindow::ResizeFileViewerWindow() {
  if (!qv::IsWindow(WINDOW_FileViewer)) return;
  const int bar = qv::ToolBarHeight(kToolbar);
  // The panel gets what the two bars leave: 600 high with bars of 30 and 20 gives 550. It is sized
  // before the pages, because they take their size from the panel's inner area.
  qv::ResizeGadget(GADGET_FileViewer_Panel, 0, bar, qv::WindowWidth(WINDOW_FileViewer),
                   qv::WindowHeight(WINDOW_FileViewer) - bar - qv::StatusBarHeight(kStatusBar));
  for (const ViewerFile& f : files.files)
    if (f.gadget && qv::IsGadget(f.gadget))
      qv::ResizeGadget(f.gadget, 0, 0, PanelItemWidth(GADGET_FileViewer_Panel), PanelItemHeight(GADGET_FileViewer_Panel));
}

// The button states follow from the page count and the current index, so this has to run after
// either changes.
void FileViewerWindow::UpdateFileViewerToolbar() {
  if (!qv::IsWindow(WINDOW_FileViewer)) return;
  const ViewerToolbarState s = FileViewerToolbarState(int(files.files.size()), files.current);
  qv::DisableToolBarButton(kToolbar, kOpen, !s.open);
  qv::DisableToolBarButton(kToolbar, kClose, !s.close);
  qv::DisableToolBarButton(kToolbar, kPrevious, !s.previous);
  qv::DisableToolBarButton(kToolbar, kNext, !s.next);
}

// Must run while the window still exists. A minimized window stores nothing; a maximized one
// stores only the flag, so the last normal position and size remain for later.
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
      freeAll();
      qv::FreeToolBar(kToolbar);
      qv::FreeStatusBar(kStatusBar);
      qv::CloseWindow(WINDOW_FileViewer);
      break;
    case qv::WindowDropEvent:
    case qv::GadgetDropEvent:
      // A drop brings one path per line; folders among them are passed over.
      for (const QString& f : qv::EventDropText().split('\n', Qt::SkipEmptyParts))
        if (!QFileInfo(f).isDir()) ShowFileInFileViewer(f);
      break;
    case qv::GadgetEvent:
      if (qv::EventGadget() == GADGET_FileViewer_Panel) {
        select(qv::GetGadgetState(GADGET_FileViewer_Panel));
        UpdateFileViewerToolbar();
      }
      break;
    case qv::MenuEvent:
      switch (qv::EventMenu()) {
        case kOpen: {
          const QString tools = toolsPatterns ? toolsPatterns() : QString();
          // The tools' patterns come first, so the stored pattern index counts from them and not
          // from the viewer's own.
          const QString pattern = (tools.isEmpty() ? QString() : tools + "|") + Language("FileViewer", "Pattern");
          QString first = qv::OpenFileRequester(Language("FileStuff", "OpenFileTitle"), prefs_.FileViewerPath, pattern,
                                                prefs_.FileViewerPattern, true);
          // A cancelled requester leaves the stored folder and pattern as they were.
          if (first.isEmpty()) break;
          prefs_.FileViewerPattern = qv::SelectedFilePattern();
          prefs_.FileViewerPath = FolderPart(first);
          for (QString f = first; !f.isEmpty(); f = qv::NextSelectedFileName()) ShowFileInFileViewer(f);
          break;
        }
        case kClose: closeCurrent(); break;
        case kPrevious:
        case kNext: {
          const int n = int(files.files.size());
          if (n == 0) break;
          // Going back is a step of n - 1, which keeps the sum from becoming negative: with three
          // pages, previous from 0 gives (0 + 2) % 3 = 2, and next from 2 gives 0.
          const int step = qv::EventMenu() == kNext ? 1 : n - 1;
          select((files.current + step) % n);
          UpdateFileViewerToolbar();
          break;
        }
        default: break;
      }
      break;
  }
}

}  // namespace tw::ide
