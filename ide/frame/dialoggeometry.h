// Where a dialog opens from its remembered place and what closing it remembers. Pure rules
// over a plain record, so that the preferences can keep the records and tests need no display.
#pragma once
#include <QRect>
#include <vector>

namespace tw::ide {

// One remembered dialog place; -1 is not set. Width and height are the inner size, x and y
// the outer position.
struct WindowGeometry {
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
  int IsMaximized = 0;  // 16777216 when the dialog closed maximised
};

constexpr int kMaximizedState = 16777216;

// What the open rules read of the dialog and the desktop.
struct DialogOpening {
  int requestWidth = 0, requestHeight = 0;  // the layout's request
  bool resizable = false;                   // the size-box bit
  bool maximizable = false;                 // the maximise bit
  bool forceSize = false;                   // FORCESIZE "YES"
  int screenWidth = 0, screenHeight = 0;    // the primary screen
  int frameWidth = 0, frameHeight = 0;      // what a titled window's frame adds
  std::vector<QRect> desktops;              // for the visibility check; empty skips it
};

struct DialogPlace {
  int x = 0, y = 0;           // outer position
  int width = 0, height = 0;  // inner size
  bool maximize = false;
};

// The open rules: the remembered size of a resizable dialog (FORCESIZE never below the
// request), the remembered position or the centre of the screen, the maximised state of a
// dialog that can be maximised, then kept on a desktop. geometry may be null.
DialogPlace PlaceOpeningDialog(const WindowGeometry* geometry, const DialogOpening& opening);

// What the dialog is at the moment it closes.
struct DialogClosing {
  bool minimized = false;
  bool maximized = false;
  int x = 0, y = 0;           // outer position
  int width = 0, height = 0;  // inner size
};

// The close rules: a minimised dialog leaves the record alone; a maximised one stores the
// state and keeps the normal place remembered before.
void RememberClosingDialog(WindowGeometry& geometry, const DialogClosing& closing);

}  // namespace tw::ide
