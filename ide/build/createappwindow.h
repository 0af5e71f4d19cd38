// The create-app window #WINDOW_CreateApp: the app settings of one target on three pages, and
// its export to a web page or an Android package.
#pragma once

namespace tw::ide {

struct CompileTarget;

// Menu item 59 without a project: the active code source, or the record of its main file.
void CreateAppForActiveSource();
void OpenCreateAppWindow(CompileTarget& target, bool projectMode);
bool IsCreateAppWindowOpen();
void CreateAppWindowEvents(int event);

}  // namespace tw::ide
