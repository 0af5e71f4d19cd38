#include "viewerfiles.h"

namespace tw::ide {

ViewerToolbarState FileViewerToolbarState(int n, int i) {
  ViewerToolbarState s;
  if (n <= 0) return s;
  s.close = true;
  s.previous = n > 1 && i > 0;
  s.next = n > 1 && i < n - 1;
  return s;
}

}  // namespace tw::ide
