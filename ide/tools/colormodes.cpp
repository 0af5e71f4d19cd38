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

int WheelTriangleColor(const ColorModeValues& v, int x, int y, int width) { return WheelTriangleShader(v, width)(x, y); }

WheelTriangleShader::WheelTriangleShader(const ColorModeValues& v, int width) : v_(v), c_(width / 2) {
  // RotatePoint's own cosine and sine of the angle, so that a pixel turns exactly as there.
  float x = 1, y = 0;
  RotatePoint(-(v.Hue + 30.0f), x, y);
  cos_ = x;
  sin_ = y;
}

int WheelTriangleShader::operator()(int x, int y) const {
  const float px0 = static_cast<float>(x - c_), py0 = static_cast<float>(y - c_);
  const float px = px0 * cos_ - py0 * sin_, py = px0 * sin_ + py0 * cos_;
  const float value = 1.0f - (py + v_.TriangleHeight / 3.0f) / v_.TriangleHeight;
  const float side = v_.TriangleSide * value;
  const float s = side == 0.0f ? 0.0f : (px + side / 2.0f) / side;
  return HSVToRGB(v_.Hue, s, value);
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

void FillColorField(std::uint32_t* pixels, int width, int height, int stride,
                    const std::function<int(int, int, int, int)>& color) {
  for (int y = 0; y < height; ++y) std::fill_n(pixels + std::ptrdiff_t(y) * stride, width, 0xFF000000u);
  for (int j = 0; j <= height - 3; ++j) {
    std::uint32_t* row = pixels + std::ptrdiff_t(j + 1) * stride;
    for (int i = 0; i <= width - 3; ++i) {
      const std::uint32_t c = static_cast<std::uint32_t>(color(i, j, width, height));
      row[i + 1] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
  }
}

void FillHSVField(float hue, std::uint32_t* pixels, int width, int height, int stride) {
  const int columns = std::max(0, width - 2);
  // Per column the three factors of the value that HSVToRGB multiplies, in its order.
  std::vector<float> p(static_cast<size_t>(columns)), q(p.size()), t(p.size());
  const float h = std::fmod(hue, 360.0f);
  const float sectorF = std::floor(h / 60.0f), f = h / 60.0f - sectorF;
  const int sector = sectorF >= 0.0f && sectorF < 6.0f ? static_cast<int>(sectorF) : -1;
  std::vector<float> saturation(p.size());
  for (int i = 0; i < columns; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(width - 3);
    saturation[size_t(i)] = s;
    p[size_t(i)] = 1.0f - s;
    q[size_t(i)] = 1.0f - s * f;
    t[size_t(i)] = 1.0f - s * (1.0f - f);
  }
  for (int y = 0; y < height; ++y) std::fill_n(pixels + std::ptrdiff_t(y) * stride, width, 0xFF000000u);
  const auto word = [](int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
  };
  for (int j = 0; j <= height - 3; ++j) {
    const float v = 1.0f - static_cast<float>(j) / static_cast<float>(height - 3);
    std::uint32_t* row = pixels + std::ptrdiff_t(j + 1) * stride + 1;
    const int V = FractionToComponent(v);
    for (int i = 0; i < columns; ++i) {
      const size_t k = size_t(i);
      if (saturation[k] == 0.0f) {
        row[i] = word(V, V, V);
        continue;
      }
      const int P = FractionToComponent(v * p[k]), Q = FractionToComponent(v * q[k]), T = FractionToComponent(v * t[k]);
      switch (sector) {
        case 0: row[i] = word(V, T, P); break;
        case 1: row[i] = word(Q, V, P); break;
        case 2: row[i] = word(P, V, T); break;
        case 3: row[i] = word(P, Q, V); break;
        case 4: row[i] = word(T, P, V); break;
        case 5: row[i] = word(V, P, Q); break;
        default: row[i] = 0xFF000000u;
      }
    }
  }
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
