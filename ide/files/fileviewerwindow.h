// Window 5, the file viewer: its opening, layout and toolbar. Its pages and the rest of its
// handler come with the tool panels.
#pragma once
#include "viewerfiles.h"

namespace tw::ide {

class FileViewerWindow {
 public:
  FileViewerWindow(FileViewerGeometry& geometry, const int& memorizeWindow)
      : geometry_(geometry), memorizeWindow_(memorizeWindow) {}
  void OpenFileViewerWindow();
  void ResizeFileViewerWindow();
  void UpdateFileViewerToolbar();
  // Until the viewer's pages exist, a file for the viewer opens the window.
  void ShowFileInFileViewer(const QString& file) { OpenFileViewerWindow(); }
  void FileViewerWindowEvents(int event);
  FileViewerFiles files;

 private:
  void storeGeometry();
  FileViewerGeometry& geometry_;
  const int& memorizeWindow_;
};

}  // namespace tw::ide
