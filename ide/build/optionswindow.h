// The compiler options window #WINDOW_Option, in source mode (the active source's own target)
// and project mode (the working list of the project's targets).
#pragma once

namespace tw::ide {

struct CompileTarget;

// projectRequested: the caller asks for project mode; target: the row to show (-1 the default).
void OpenCompilerOptionsWindow(bool projectRequested, int target);
bool IsCompilerOptionsWindowOpen();
void CompilerOptionsWindowEvents(int event);

}  // namespace tw::ide
