/*
 * Supplies the built-in colour scheme and one shared, changeable table, which colorTable fills
 * from that scheme on its first call.
 */
#include "colortable.h"

namespace tw::ide {
namespace {
// Red sits in the lowest byte: rgb(35, 123, 195) gives 0x00C37B23.
constexpr int rgb(int r, int g, int b) { return r | g << 8 | b << 16; }
}  // namespace

ColorTable TarnwickColorTable() {
  // The order must follow ColorIndex, because each value is found by position alone. The two -1
  // entries leave the selection colours to the system.
  const int values[kColorCount] = {
      rgb(128, 0, 128),   rgb(255, 255, 255), rgb(35, 123, 195), rgb(1, 144, 0),     rgb(146, 75, 114),
      rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(0, 0, 0),      rgb(0, 0, 0),       rgb(0, 0, 0),
      rgb(67, 155, 243),  rgb(0, 0, 0),       rgb(67, 155, 243), rgb(0, 0, 0),       rgb(128, 128, 128),
      rgb(240, 240, 240), rgb(0, 0, 0),       rgb(248, 248, 248), -1,                -1,
      rgb(0, 0, 0),       rgb(255, 255, 0),   rgb(255, 255, 0),  rgb(255, 0, 0),     rgb(255, 0, 0),
      rgb(0, 255, 255),   rgb(0, 255, 255),   rgb(245, 245, 245), rgb(0, 0, 204),    rgb(204, 0, 0),
      rgb(255, 255, 255), rgb(0, 0, 0),       rgb(255, 128, 0),  rgb(255, 128, 0),   rgb(0, 128, 0),
      rgb(0, 0, 0),       rgb(171, 236, 250), rgb(255, 255, 255)};
  ColorTable t;
  for (int i = 0; i < kColorCount; ++i) t[std::size_t(i)] = {1, values[i], values[i], values[i]};
  return t;
}

ColorTable& colorTable() {
  static ColorTable table = TarnwickColorTable();
  return table;
}

}  // namespace tw::ide
