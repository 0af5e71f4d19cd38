// The assembly window of a debugged program: its register page without data and its stack
// trace page, each asked for again whenever the window is opened or brought forward.
#pragma once
#include "instances.h"

namespace tw::ide {

void OpenAsmWindow(DebuggerInstance* instance);
void AsmWindowEvents(DebuggerInstance* instance, int event);
void UpdateAsmWindowTexts(DebuggerInstance* instance);

}  // namespace tw::ide
