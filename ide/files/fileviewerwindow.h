// Window 5, the file viewer: its opening, layout and toolbar. Its pages and the rest of its
// handler come with the tool panels.
#pragma once
#include "preferences.h"
#include "viewerfiles.h"

namespace tw::ide {

class FileViewerWindow {
 public:
  // The geometry is the preferences' FileViewer group, kept while MemorizeWindow is on.
  explicit FileViewerWindow(Preferences& prefs) : prefs_(prefs) {}
  void OpenFileViewerWindow();
  void ResizeFileViewerWindow();
  void UpdateFileViewerToolbar();
  // Until the viewer's pages exist, a file for the viewer opens the window.
  void ShowFileInFileViewer(const QString& file) { OpenFileViewerWindow(); }
  void FileViewerWindowEvents(int event);
  FileViewerFiles files;

 private:
  void storeGeometry();
  Preferences& prefs_;
};

}  // namespace tw::ide
