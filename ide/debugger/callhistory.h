// The call history window of a debugged program: the current code position and the call
// stack on one page, the procedures' call counts on the other, each asked of the program.
#pragma once
#include "instances.h"

namespace tw::ide {

void OpenHistoryWindow(DebuggerInstance* instance);
void HistoryWindowEvents(DebuggerInstance* instance, int event);
void UpdateHistoryWindowTexts(DebuggerInstance* instance);

}  // namespace tw::ide
