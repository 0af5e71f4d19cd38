// The purifier window of a debugged program: how often it checks its variable spaces,
// strings and memory, chosen on four sliders and kept in the instance.
#pragma once
#include <QByteArray>

#include <array>

#include "instances.h"

namespace tw::ide {

constexpr int kPurifierNever = 14;  // the slider position of "Never"
int PurifierPositionToInterval(int position);
int PurifierIntervalToPosition(int interval);
// Command 39's data: the four intervals, 32-bit little-endian each.
QByteArray PurifierData(const std::array<int, 4>& intervals);

void OpenPurifierWindow(DebuggerInstance* instance);
void PurifierWindowEvents(DebuggerInstance* instance, int event);
void UpdatePurifierWindowTexts(DebuggerInstance* instance);
void UpdatePurifierWindowState(DebuggerInstance* instance);
void UpdatePurifierCheckTexts(DebuggerInstance* instance);
void ResizePurifierWindow(DebuggerInstance* instance);
void ApplyPurifierSettings(DebuggerInstance* instance);

}  // namespace tw::ide
