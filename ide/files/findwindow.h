// The Find/Replace window: opened from the menu, with its replace line switched by
// DoReplace. The searching itself and the histories come with find and replace.
#pragma once

namespace tw::ide {

struct WindowGeometry;

// replace: 1 from the Replace command (checks DoReplace), 0 from Find. geometry: the
// remembered place, or null to open centred.
void OpenFindWindow(int replace, bool projectInfoActive, WindowGeometry* geometry);
void FindWindowEvents(int event);
bool IsFindWindowOpen();
// Closes the window, remembering its place in the record when one is given.
void CloseFindWindow(WindowGeometry* geometry);

}  // namespace tw::ide
