/*
 * Works out where a dialog opens and what is kept of its place when it closes. Opening settles the
 * size first, because centring and the desktop check both depend on it. Closing writes the same
 * record that the next opening reads.
 */
#include "dialoggeometry.h"

#include "utilities.h"

#include <algorithm>

namespace tw::ide {

DialogPlace PlaceOpeningDialog(const WindowGeometry* g, const DialogOpening& o) {
  DialogPlace p;
  p.width = o.requestWidth;
  p.height = o.requestHeight;
  // A remembered extent of 0 or less is no size at all (records that never stored one pass 0).
  if (g && o.resizable && g->width > 0 && g->height > 0) {
    if (o.forceSize) {
      p.width = std::max(p.width, g->width);
      p.height = std::max(p.height, g->height);
    } else {
      p.width = g->width;
      p.height = g->height;
    }
  }
  // Either coordinate at -1 counts as unset and centres the dialog on both axes.
  if (g && g->x != -1 && g->y != -1) {
    p.x = g->x;
    p.y = g->y;
  } else {
    // With a screen 1920 wide, a frame of 10 and an inner width of 400, x is (1920 - 10 - 400) / 2
    // = 755.
    p.x = (o.screenWidth - o.frameWidth - p.width) / 2;
    p.y = (o.screenHeight - o.frameHeight - p.height) / 2;
  }
  p.maximize = g && g->IsMaximized != 0 && o.maximizable;
  if (!p.maximize && !o.desktops.empty()) {
    QPoint to;
    if (EnsureVisiblePosition(QRect(p.x, p.y, p.width + o.frameWidth, p.height + o.frameHeight), o.desktops, to)) {
      p.x = to.x();
      p.y = to.y();
    }
  }
  return p;
}

void RememberClosingDialog(WindowGeometry& g, const DialogClosing& c) {
  if (c.minimized) return;
  g.IsMaximized = c.maximized ? kMaximizedState : 0;
  if (c.maximized) return;
  g.x = c.x;
  g.y = c.y;
  g.width = c.width;
  g.height = c.height;
}

}  // namespace tw::ide
