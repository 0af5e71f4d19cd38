#include "windowgeometry.h"

#include "preferencefile.h"

namespace tw::ide {

void ReadWindowGeometry(const PreferenceFile& f, WindowPosition& r, int x, int y, int width, int height,
                        const QString& prefix) {
  r.X = f.readInt(prefix + "X", x);
  r.Y = f.readInt(prefix + "Y", y);
  r.Width = f.readInt(prefix + "Width", width);
  r.Height = f.readInt(prefix + "Height", height);
  r.IsMaximized = f.readInt(prefix + "IsMaximized", 0);
}

void WriteWindowGeometry(PreferenceFile& f, const WindowPosition& r, int level, const QString& prefix) {
  f.writeInt(prefix + "X", r.X);
  f.writeInt(prefix + "Y", r.Y);
  if (level < 1) return;
  f.writeInt(prefix + "Width", r.Width);
  f.writeInt(prefix + "Height", r.Height);
  if (level >= 2) f.writeInt(prefix + "IsMaximized", r.IsMaximized);
}

}  // namespace tw::ide
