#include "windowgeometry.h"

#include "preferencefile.h"

namespace tw::ide {

DialogRecords& dialogRecords() {
  static DialogRecords records;
  return records;
}

void ReadWindowGeometry(const PreferenceFile& f, WindowPosition& r, int x, int y, int width, int height,
                        const QString& prefix) {
  r.x = f.readInt(prefix + "X", x);
  r.y = f.readInt(prefix + "Y", y);
  r.width = f.readInt(prefix + "Width", width);
  r.height = f.readInt(prefix + "Height", height);
  r.IsMaximized = f.readInt(prefix + "IsMaximized", 0);
}

void WriteWindowGeometry(PreferenceFile& f, const WindowPosition& r, int level, const QString& prefix) {
  f.writeInt(prefix + "X", r.x);
  f.writeInt(prefix + "Y", r.y);
  if (level < 1) return;
  f.writeInt(prefix + "Width", r.width);
  f.writeInt(prefix + "Height", r.height);
  if (level >= 2) f.writeInt(prefix + "IsMaximized", r.IsMaximized);
}

}  // namespace tw::ide
