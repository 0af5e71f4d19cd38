// The debug output window of an instance (slot 1): created hidden by every init report,
// shown by the first debug line, driven by the program's control reports (command 41) and
// by its Copy, Clear and Save buttons. Closing only hides it.
#pragma once
#include <QRect>
#include <QString>

#include "instances.h"

namespace tw::ide {

void CreateDebugOutputWindow(DebuggerInstance* instance);
void ShowDebugOutputWindow(DebuggerInstance* instance, bool bringToFront);
void HideDebugOutputWindow(DebuggerInstance* instance);
void AppendPendingOutput(DebuggerInstance* instance);
// Command 41: value 1 show, 2 clear, 3 save, 4 copy, 5 hide.
void HandleDebugOutputMessage(DebuggerInstance* instance);
void DebugOutputWindowEvents(DebuggerInstance* instance, int event);
// "Debug Output - " and the main file.
QString DebugOutputTitle(const DebuggerInstance* instance);
// The Save button's flow: requester, overwrite question, lines with CR LF, UTF-8 without a mark.
void SaveDebugOutput(DebuggerInstance* instance);
// The output's whole text as the clipboard and a control-report save take it.
QString DebugOutputText(DebuggerInstance* instance);

// The hover request for a variable's value at a 0-based line of the active source: command
// 34 to the program's link, which a program in the web view does not have.
void RequestVariableCallTip(DebuggerInstance* instance, const QString& expression, int line);

// The window's layout at inner size W × H from the gadgets' natural sizes.
struct DebugOutputMeasures {
  int copyWidth = 0, saveWidth = 0, clearWidth = 0, displayWidth = 0;
  int buttonHeight = 0;
  int labelWidth = 0, labelHeight = 0;
  int comboHeight = 0, statusHeight = 0;
};
struct DebugOutputRects {
  QRect output, copy, save, clear, label, entry, display;
};
DebugOutputRects DebugOutputLayout(int W, int H, const DebugOutputMeasures& m);

}  // namespace tw::ide
