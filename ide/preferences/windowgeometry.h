// Where a remembered dialog was and how large: the records, their keys and save levels.
#pragma once
#include "dialoggeometry.h"

#include <QString>

namespace tw::ide {

class PreferenceFile;

// The dialog engine's record: x, y (outer position), width, height (inner size), IsMaximized.
using WindowPosition = WindowGeometry;

// The five keys of the current group: the prefix and X, Y, Width, Height, IsMaximized.
void ReadWindowGeometry(const PreferenceFile& file, WindowPosition& record, int x, int y, int width, int height,
                        const QString& prefix);
// Level 0 writes X and Y, 1 also Width and Height, 2 also IsMaximized.
void WriteWindowGeometry(PreferenceFile& file, const WindowPosition& record, int level, const QString& prefix);

// The records the dialogs open with and close into; the IDE points them at its preferences.
// While MemorizeWindow is off a closing dialog is given no record, so nothing changes.
struct DialogRecords {
  WindowPosition* find = nullptr;
  WindowPosition* about = nullptr;
  int memorizeWindow = 1;
  WindowPosition* grep = nullptr;
  WindowPosition* grepOutput = nullptr;
  WindowPosition* build = nullptr;
  WindowPosition* compilerOptions = nullptr;
  WindowPosition* projectCompilerOptions = nullptr;
  WindowPosition* createApp = nullptr;
  WindowPosition* onClose(WindowPosition* record) const { return memorizeWindow ? record : nullptr; }
};
DialogRecords& dialogRecords();

}  // namespace tw::ide
