/*
 * Turns the user's run, step, kill and breakpoint actions into numbered commands for the program's
 * link. Each action first settles which instance is meant, checks its state and then passes
 * through SendDebuggerData, which stamps the time and drops the command if there is no link or the
 * program has ended. Killing and breakpoints also change the editor markers, which needs no link.
 */
#include "runcontrol.h"

#include <QDateTime>

#include "catalog.h"
#include "debuggerhost.h"
#include "messages.h"

namespace tw::ide {
namespace {

// A null source is not the project page, even while ProjectInfoSource is null too.
bool isProjectPage(const SourceFile* source) { return source && source == ProjectInfoSource; }

DebuggerInstance* orActive(DebuggerInstance* instance) {
  return instance ? instance : GetDebuggerOfSource(ActiveSource);
}

// Continue and the steps need a program that stopped and can go on.
bool canGoOn(const DebuggerInstance* instance) {
  // State 0 is the one StopProgram acts on and -1 means ended; 5 and 6 are refused as well. Null
  // gives false, so callers can pass the result of orActive unchecked.
  return instance && instance->State != 0 && instance->State != -1 && instance->State != 5 &&
         instance->State != 6;
}

void send(DebuggerInstance* instance, int number, int value1, int value2) {
  DebuggerCommand command;
  command.Command = number;
  command.Value1 = value1;
  command.Value2 = value2;
  SendDebuggerCommand(instance, command);
}

void step(DebuggerInstance* instance, int count, int kind) {
  instance = orActive(instance);
  if (canGoOn(instance)) send(instance, CommandStep, count, kind);
}

}  // namespace

void SendDebuggerCommand(DebuggerInstance* instance, DebuggerCommand& command) {
  // Overwrites a size left in a reused command, which would otherwise announce data that is not
  // passed.
  command.DataSize = 0;
  SendDebuggerData(instance, command, nullptr);
}

void SendDebuggerData(DebuggerInstance* instance, DebuggerCommand& command, const void* data) {
  DebuggerHost* host = debuggerHost();
  // The stamp is written even when the command is not delivered; without a host it is 0.
  command.TimeStamp = host ? host->NowSeconds() : 0;
  if (instance && instance->Link && instance->State != -1) instance->Link->Deliver(command, data);
}

void StopProgram(DebuggerInstance* instance) {
  instance = orActive(instance);
  if (instance && instance->State == 0) send(instance, CommandStop, 0, 0);
}

void ContinueProgram(DebuggerInstance* instance) {
  instance = orActive(instance);
  if (canGoOn(instance)) send(instance, CommandRun, 0, 0);
}

void DebuggerStep(DebuggerInstance* instance) { step(instance, 1, StepInto); }
void DebuggerStepOver(DebuggerInstance* instance) { step(instance, 1, StepOver); }
void DebuggerStepOut(DebuggerInstance* instance) { step(instance, 1, StepOut); }

void DebuggerStepX(DebuggerInstance* instance) {
  instance = orActive(instance);
  DebuggerHost* host = debuggerHost();
  if (!canGoOn(instance) || !host) return;
  const QString answer = host->InputRequester(QStringLiteral("Quorvel Debugger"), Language("Debugger", "ChooseStep"),
                                              QStringLiteral("1"));
  bool ok = false;
  // Text that is no number leaves ok false. " 3 " gives 3 steps, while "0", "-2" and an empty
  // answer send nothing.
  const int count = answer.trimmed().toInt(&ok);
  // The requester may run events: the program can have ended meanwhile.
  if (!ok || count < 1 || !IsRunningDebugger(instance)) return;
  send(instance, CommandStep, count, StepInto);
}

void KillProgram(DebuggerInstance* instance) {
  instance = orActive(instance);
  DebuggerHost* host = debuggerHost();
  if (!instance || !host) return;
  // The state is saved, the sources are matched and the log line is written while the instance
  // still exists; EndDebuggerInstance has to come after all of them.
  SaveDebuggerStateToTarget(instance);
  for (auto& owned : OpenSources) {
    SourceFile* source = owned.get();
    if (isProjectPage(source) || FindDebuggerOfSource(source) != instance) continue;
    if (!debuggerSettings().KeepErrorMarks) ClearDebuggerMarkers(source);
    RemoveCurrentLineMarkers(source);
    host->ApplyReadOnlyAppearance(*source, false);
  }
  const QString killed = Language("Debugger", "ExeKilled");
  AddDebuggerLogLine(instance, killed, QDateTime::fromSecsSinceEpoch(host->NowSeconds()));
  host->ShowStatusMessage(killed, 3000);
  EndDebuggerInstance(instance);
  // The instance may be gone from here on.
  host->UpdateDebuggerMenuStates();
}

void ToggleBreakpoint(int line) {
  DebuggerHost* host = debuggerHost();
  SourceFile* source = ActiveSource;
  if (!host || !source || isProjectPage(source) || !source->EditorGadget || line < 0) return;
  int mode = BreakpointSet;
  // The search starts at the line itself, so getting the same line back means it already has a
  // breakpoint.
  if (host->FindNextBreakpoint(*source, line) == line) {
    RemoveBreakpointMarkers(line);
    mode = BreakpointClear;
  } else {
    host->AddMarker(*source, line, MarkerBreakpoint);
    host->AddMarker(*source, line, MarkerBreakpointSymbol);
  }
  if (DebuggerInstance* instance = FindDebuggerOfSource(source)) {
    const int file = DebuggerFileIndexOfSource(instance, source);
    send(instance, CommandBreakpoint, mode, int((std::uint32_t(file) << 20) | std::uint32_t(line)));
  }
}

void ClearAllBreakpoints() {
  SourceFile* source = ActiveSource;
  if (!source || isProjectPage(source)) return;
  ClearBreakpointMarkers(source);
  // Here Value2 is the plain file index, not shifted as in ToggleBreakpoint, because no line is
  // named.
  if (DebuggerInstance* instance = FindDebuggerOfSource(source))
    send(instance, CommandBreakpoint, BreakpointClearAll, DebuggerFileIndexOfSource(instance, source));
}

}  // namespace tw::ide
