// The test steps that place windows, on the window layer: what a window manager does, for
// tests of remembered places.
#pragma once
#include <QString>

namespace tw::ide {

// "<x> <y> <width> <height> <state>": outer position, inner size, normal, maximized or
// minimized; empty when the window is not open.
QString StepWindowGeometry(int window);
void StepWindowState(int window, int state);

}  // namespace tw::ide
