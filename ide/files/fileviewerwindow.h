// Window 5, the file viewer: its opening, layout and toolbar, one page per file (an image, a
// local HTML page, text or a hexadecimal dump) and its handler.
#pragma once
#include "preferences.h"
#include "viewerfiles.h"

#include <functional>

namespace tw::ide {

class FileViewerWindow {
 public:
  // The geometry is the preferences' FileViewer group, kept while MemorizeWindow is on.
  explicit FileViewerWindow(Preferences& prefs) : prefs_(prefs) {}
  void OpenFileViewerWindow();
  void ResizeFileViewerWindow();
  void UpdateFileViewerToolbar();
  // 0, or the button of the message box that ended it (7: a large file declined).
  int ShowFileInFileViewer(const QString& file);
  void FileViewerWindowEvents(int event);
  // After the preferences were applied: the title and the toolbar again.
  void SetupFileViewerWindow();
  FileViewerFiles files;
  // The external tools of a file trigger (12, 10, 11); true when one took the file over.
  std::function<bool(int trigger, const QString& file)> runFileTrigger;
  // The external tools' own patterns for the Open requester.
  std::function<QString()> toolsPatterns;
  bool FileViewerPending = false;
  QString LastViewedFile;

 private:
  void storeGeometry();
  void createToolbar();
  void select(int index);
  void closeCurrent();
  void freeAll();
  Preferences& prefs_;
};

}  // namespace tw::ide
