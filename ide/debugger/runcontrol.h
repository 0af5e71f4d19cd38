// The user's control of a debugged program: stop, continue, the steps, kill, and the
// breakpoints of the editor. Each updates the IDE's own state and hands a command to the
// program's link; the web-view instance has none, so its commands end in SendDebuggerData.
#pragma once
#include "instances.h"

namespace tw::ide {

// Command numbers built here. Stop and breakpoint are fixed by what programs read; the run
// and step numbers are this IDE's own (Value1 the count, Value2 the kind of step).
enum DebuggerCommandNumber : int {
  CommandStop = 0,
  CommandStep = 1,
  CommandRun = 2,
  CommandBreakpoint = 3,
  CommandVariableCallTip = 34,
};
enum StepKind : int { StepInto = 0, StepOver = 1, StepOut = 2 };
enum BreakpointMode : int { BreakpointSet = 1, BreakpointClear = 2, BreakpointClearAll = 3 };

// DataSize 0, then SendDebuggerData without data.
void SendDebuggerCommand(DebuggerInstance* instance, DebuggerCommand& command);
// Stamps the date and delivers through the instance's link when it has one and has not
// ended; without a link nothing happens.
void SendDebuggerData(DebuggerInstance* instance, DebuggerCommand& command, const void* data);

// Run control. None: the instance of the active source; nothing when there is none.
void StopProgram(DebuggerInstance* instance);
void ContinueProgram(DebuggerInstance* instance);
void DebuggerStep(DebuggerInstance* instance);
void DebuggerStepX(DebuggerInstance* instance);  // asks for the count
void DebuggerStepOver(DebuggerInstance* instance);
void DebuggerStepOut(DebuggerInstance* instance);
void KillProgram(DebuggerInstance* instance);

// Breakpoints of the active source: the markers always, a command when a program has it.
void ToggleBreakpoint(int line);  // 0-based
void ClearAllBreakpoints();

}  // namespace tw::ide
