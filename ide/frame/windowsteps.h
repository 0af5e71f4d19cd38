// The test steps that place windows and open a dialog from a description file, on the window
// layer: what a window manager and a dialog's owner do, for tests of remembered places.
#pragma once
#include <QString>

namespace tw::ide {

struct Preferences;

// "<x> <y> <width> <height> <state>": outer position, inner size, normal, maximized or
// minimized; empty when the window is not open.
QString StepWindowGeometry(int window);
void StepWindowState(int window, int state);
// The dialog opens from the record "Group/Prefix" of the preferences and closes into it while
// MemorizeWindow is on; an error text, empty on success.
QString OpenStepDialog(Preferences& prefs, const QString& file, const QString& record);
QString CloseStepDialog(Preferences& prefs);
// The events of that dialog, as its owner would take them; false for other windows.
bool StepDialogEvents(Preferences& prefs, int window, int event);

}  // namespace tw::ide
