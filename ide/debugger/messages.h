// The error and warning reports of a running program: the line's file opened and marked, two
// error-log lines and the status bar text; and the editor line markers of the debugger.
#pragma once
#include <QDateTime>
#include <QString>

#include "instances.h"

namespace tw::ide {

// Editor markers of the debugger: background, then margin symbol.
enum DebuggerMarker : int {
  MarkerBreakpoint = 15,
  MarkerCurrentLine = 16,
  MarkerWarning = 17,
  MarkerError = 18,
  MarkerWarningSymbol = 19,
  MarkerErrorSymbol = 20,
  MarkerBreakpointSymbol = 21,
  MarkerCurrentLineSymbol = 23,
};

// Commands 8 (error) and 38 (warning) of the instance's current report; others do nothing.
void HandleDebuggerMessage(DebuggerInstance* instance);
// One log line from a running program, stored in the log of every open source that belongs
// to the instance (and so shown when that source is active). An invalid date: no time prefix.
void AddDebuggerLogLine(DebuggerInstance* instance, const QString& text, const QDateTime& date);

// A 1-based line of the active source (the editor's MarkWarningLine sets the warning's).
void AddErrorMarkers(int line1);
void ClearDebuggerMarkers(SourceFile* source);
void RemoveCurrentLineMarkers(SourceFile* source);
void ClearBreakpointMarkers(SourceFile* source);
void RemoveBreakpointMarkers(int line);  // 0-based, the active source

}  // namespace tw::ide
