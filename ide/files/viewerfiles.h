// The file viewer's list of open files (one page each) and the toolbar states it implies.
#pragma once
#include <QString>
#include <vector>

namespace tw::ide {

struct ViewerFile {
  QString fileName;
  int gadget = 0;  // the page's gadget, 0 while it has none
};

struct FileViewerFiles {
  std::vector<ViewerFile> files;
  int current = -1;  // index of the page shown, -1 with none
};

struct ViewerToolbarState {
  bool open = true, close = false, previous = false, next = false;  // enabled
};
ViewerToolbarState FileViewerToolbarState(int count, int current);

}  // namespace tw::ide
