#include "colormodes.h"

#include <algorithm>
#include <cmath>

#include "colormodel.h"

namespace tw::ide {

ColorMode SelectColorMode(const QString& mode) {
  if (mode == u"HSV") return ColorMode::HSV;
  if (mode == u"HSL") return ColorMode::HSL;
  if (mode == u"WHEEL") return ColorMode::Wheel;
  if (mode == u"PALETTE") return ColorMode::Palette;
  if (mode == u"NAME") return ColorMode::Name;
  return ColorMode::RGB;
}

namespace {
// A canvas narrower than the frame's three pixels maps every position to 0.
float Span(int width) { return static_cast<float>(std::max(1, width - 3)); }
float Degrees(float dy, float dx) {
  return std::fmod(static_cast<float>(std::atan2(dy, dx) * 180.0 / M_PI) + 360.0f, 360.0f);
}
}  // namespace

float BarFraction(int mx, int width) { return std::clamp(static_cast<float>(mx - 1) / Span(width), 0.0f, 1.0f); }

float HueFromBar(int mx, int width) {
  return std::clamp(static_cast<float>(mx - 1) * 360.0f / Span(width), 0.0f, 360.0f);
}

void HSVFieldDrag(ColorModeValues& v, int mx, int my, int width, int height) {
  v.Saturation = std::clamp(static_cast<float>(mx - 1) / Span(width), 0.0f, 1.0f);
  v.Value = std::clamp(1.0f - static_cast<float>(my - 1) / Span(height), 0.0f, 1.0f);
}

void HSLFieldDrag(ColorModeValues& v, int mx, int my, int width, int height) {
  v.Hue = HueFromBar(mx, width);
  float s = 1.0f - static_cast<float>(my - 1) / static_cast<float>(std::max(1, height - 2));
  v.Saturation = s <= 0.0f ? 0.001f : std::min(s, 1.0f);
}

void SetWheelGeometry(ColorModeValues& v, int width) {
  const int c = width / 2;
  v.WheelInnerRadius = c < 161 ? static_cast<int>(std::lround((c - 10) * 0.85)) : c - 40;
  v.TriangleSide = static_cast<float>(v.WheelInnerRadius * 3 / std::sqrt(3.0));
  v.TriangleHeight = static_cast<float>(v.WheelInnerRadius) * 3.0f / 2.0f;
}

int WheelRingColor(int x, int y, int width) {
  const int c = width / 2;
  return HueToColor(Degrees(static_cast<float>(y - c), static_cast<float>(x - c)));
}

int WheelTriangleColor(const ColorModeValues& v, int x, int y, int width) {
  const int c = width / 2;
  float px = static_cast<float>(x - c), py = static_cast<float>(y - c);
  RotatePoint(-(v.Hue + 30.0f), px, py);
  const float value = 1.0f - (py + v.TriangleHeight / 3.0f) / v.TriangleHeight;
  const float side = v.TriangleSide * value;
  const float s = side == 0.0f ? 0.0f : (px + side / 2.0f) / side;
  return HSVToRGB(v.Hue, s, value);
}

int WheelMouse(ColorModeValues& v, WheelEvent event, int mx, int my, int width) {
  const int c = width / 2;
  float dx = static_cast<float>(mx - c), dy = static_cast<float>(my - c);
  if (event == WheelEvent::Press) {
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d <= static_cast<float>(v.WheelInnerRadius))
      v.WheelDragTarget = 2;
    else if (d <= static_cast<float>(width / 2 - 10))
      v.WheelDragTarget = 1;
  } else if (event == WheelEvent::Release) {
    v.WheelDragTarget = 0;
  }
  if (v.WheelDragTarget == 1) {
    v.Hue = Degrees(dy, dx);
    return 1;
  }
  if (v.WheelDragTarget == 2) {
    RotatePoint(-(v.Hue + 30.0f), dx, dy);
    v.Value = std::clamp(1.0f - (dy + v.TriangleHeight / 3.0f) / v.TriangleHeight, 0.0f, 1.0f);
    const float side = v.TriangleSide * v.Value;
    v.Saturation = side == 0.0f ? 0.0f : std::clamp((dx + side / 2.0f) / side, 0.0f, 1.0f);
    return 2;
  }
  return 0;
}

std::pair<int, int> WheelTrianglePoint(const ColorModeValues& v, int width) {
  const int c = width / 2;
  const float a = v.TriangleSide * v.Value;
  float px = v.Saturation * a - a / 2.0f;
  float py = (1.0f - v.Value) * v.TriangleHeight - v.TriangleHeight / 3.0f;
  RotatePoint(v.Hue + 30.0f, px, py);
  return {static_cast<int>(std::lround(c + px)), static_cast<int>(std::lround(c + py))};
}

std::vector<std::pair<int, int>> WheelTriangleCorners(const ColorModeValues& v, int width) {
  const int c = width / 2;
  const double r = v.WheelInnerRadius - 2;
  std::vector<std::pair<int, int>> corners;
  for (float angle : {v.Hue, v.Hue + 120.0f, v.Hue + 240.0f}) {
    const double t = angle * M_PI / 180.0;
    corners.emplace_back(static_cast<int>(std::lround(c + std::cos(t) * r)), static_cast<int>(std::lround(c + std::sin(t) * r)));
  }
  return corners;
}

PaletteGrid PaletteGridFor(int w, int h, int comboHeight, int count) {
  PaletteGrid g;
  g.Columns = std::max(1, (w - 20) / 16);
  g.VisibleRows = std::max(0, (h - comboHeight - 5) / 16);
  g.scrollMaximum = (count + g.Columns - 1) / g.Columns;
  g.scrollEnabled = g.Columns * g.VisibleRows < count;
  return g;
}

int PaletteIndexAt(int mx, int my, int scaled16, int firstEntry, int columns, int count) {
  if (mx < 0 || my < 0 || scaled16 <= 0) return -1;
  const int column = mx / scaled16, row = my / scaled16;
  if (column >= columns) return -1;
  const int index = firstEntry + column + row * columns;
  return index >= 0 && index < count ? index : -1;
}

int FilterColorNames(const std::vector<NamedColor>& palette, const QString& filter, std::vector<NamedColor>& shown) {
  shown = palette;
  std::stable_sort(shown.begin(), shown.end(), [](const NamedColor& a, const NamedColor& b) {
    return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
  });
  QString f = filter;
  f.remove(u'\t');
  f.replace(u',', u' ');
  f = f.trimmed().toLower();
  if (f.isEmpty()) return static_cast<int>(shown.size());
  const QStringList words = f.split(u' ');
  const auto kept = std::stable_partition(shown.begin(), shown.end(), [&](const NamedColor& e) {
    const QString name = e.first.toLower();
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); });
  });
  return static_cast<int>(kept - shown.begin());
}

int NameSwatchWidth(int w, int widestName) {
  int s = w - widestName - 30;
  if (s < (w - 30) / 5)
    s = (w - 30) / 5;
  else if (s > (w - 30) / 2)
    s = (w - 30) / 2;
  return std::max(s, 60);
}

int NameListWheel(int firstEntry, int delta, int count, int visibleRows) {
  return std::max(0, std::min(firstEntry - delta, count - visibleRows));
}

int NameIndexAt(int my, int lineHeight, int firstEntry, int count) {
  if (lineHeight <= 0) return -1;
  const int index = (my - 1) / lineHeight + firstEntry;
  return index >= 0 && index < count ? index : -1;
}

}  // namespace tw::ide
