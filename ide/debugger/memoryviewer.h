// The memory viewer of a debugged program: a range request and the controls that would show
// the memory the program sends back, and the data breakpoints command.
#pragma once
#include <QByteArray>
#include <QString>

#include "instances.h"

namespace tw::ide {

// The display button's request: Value1 1 when the end is a length ("+" taken off).
struct RangeRequest {
  int value1 = 0;
  QByteArray data;
};
RangeRequest MakeRangeRequest(const QString& start, const QString& end);

void OpenMemoryViewer(DebuggerInstance* instance);
void MemoryViewerWindowEvents(DebuggerInstance* instance, int event);
void UpdateMemoryViewerTexts(DebuggerInstance* instance);
void UpdateMemoryViewerState(DebuggerInstance* instance);
void OpenDataBreakpointWindow(DebuggerInstance* instance);

}  // namespace tw::ide
