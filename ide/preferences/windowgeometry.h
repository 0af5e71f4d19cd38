// Where a remembered dialog was and how large: the records, their keys and save levels.
#pragma once
#include <QString>

namespace tw::ide {

class PreferenceFile;

struct WindowPosition {
  int X = -1, Y = -1;
  int Width = -1, Height = -1;
  int IsMaximized = 0;  // non-zero: closed maximized
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// The five keys of the current group: the prefix and X, Y, Width, Height, IsMaximized.
void ReadWindowGeometry(const PreferenceFile& file, WindowPosition& record, int x, int y, int width, int height,
                        const QString& prefix);
// Level 0 writes X and Y, 1 also Width and Height, 2 also IsMaximized.
void WriteWindowGeometry(PreferenceFile& file, const WindowPosition& record, int level, const QString& prefix);

}  // namespace tw::ide
