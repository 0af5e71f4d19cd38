#include "colormodel.h"

#include <cmath>

#include "qv.h"

namespace tw::ide {

int FractionToComponent(float fraction) {
  const float x = fraction * 255.0f;
  if (!(x > 0.0f)) return 0;  // NaN too
  if (x >= 255.0f) return 255;
  return static_cast<int>(x);
}

float Min3(float a, float b, float c) { return std::fmin(std::fmin(a, b), c); }
float Max3(float a, float b, float c) { return std::fmax(std::fmax(a, b), c); }

namespace {

struct Fractions {
  float r, g, b, max, min, delta;
};

Fractions ToFractions(int color) {
  Fractions f;
  f.r = static_cast<float>(qv::Red(static_cast<std::uint32_t>(color)) / 255.0);
  f.g = static_cast<float>(qv::Green(static_cast<std::uint32_t>(color)) / 255.0);
  f.b = static_cast<float>(qv::Blue(static_cast<std::uint32_t>(color)) / 255.0);
  f.max = Max3(f.r, f.g, f.b);
  f.min = Min3(f.r, f.g, f.b);
  f.delta = f.max - f.min;
  return f;
}

// Red is tested first, then green, so ties go to red, then green.
float HueOf(const Fractions& f) {
  float h;
  if (f.max == f.r)
    h = (f.g - f.b) / f.delta;
  else if (f.max == f.g)
    h = (f.b - f.r) / f.delta + 2.0f;
  else
    h = (f.r - f.g) / f.delta + 4.0f;
  h *= 60.0f;
  if (h < 0.0f) h += 360.0f;
  return h;
}

float HueComponent(float m1, float m2, float h) {
  if (h >= 360.0f)
    h -= 360.0f;
  else if (h < 0.0f)
    h += 360.0f;
  if (h < 60.0f) return m1 + (m2 - m1) * h / 60.0f;
  if (h < 180.0f) return m2;
  if (h < 240.0f) return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
  return m1;
}

int FromFractions(float r, float g, float b) {
  return static_cast<int>(qv::RGB(FractionToComponent(r), FractionToComponent(g), FractionToComponent(b)));
}

}  // namespace

void RGBToHSL(int color, float& h, float& s, float& l) {
  const Fractions f = ToFractions(color);
  if (f.delta == 0.0f) {
    h = 0.0f;
    s = 0.0f;
    l = f.r;
    return;
  }
  l = (f.max + f.min) / 2.0f;
  s = l > 0.5f ? f.delta / (2.0f - f.max - f.min) : f.delta / (f.max + f.min);
  h = HueOf(f);
}

int HSLToRGB(float h, float s, float l) {
  h = std::fmod(h, 360.0f);
  // Evaluated wider before being stored, so that lightness 1 gives m2 = 1 for every saturation.
  const double dl = l, ds = s;
  const float m2 = static_cast<float>(l > 0.5f ? dl + ds - dl * ds : dl * (ds + 1.0));
  const float m1 = static_cast<float>(2.0 * dl - m2);
  return FromFractions(HueComponent(m1, m2, h + 120.0f), HueComponent(m1, m2, h), HueComponent(m1, m2, h - 120.0f));
}

void RGBToHSV(int color, float& h, float& s, float& v) {
  const Fractions f = ToFractions(color);
  v = f.max;
  if (f.max == 0.0f) {
    s = 0.0f;
    h = 0.0f;
    return;
  }
  s = f.delta / f.max;
  h = f.delta == 0.0f ? 0.0f : HueOf(f);
}

int HSVToRGB(float h, float s, float v) {
  h = std::fmod(h, 360.0f);
  if (s == 0.0f) return FromFractions(v, v, v);
  const float sectorF = std::floor(h / 60.0f);
  const float f = h / 60.0f - sectorF;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  // A negative hue (a NaN too) lands in no sector: black.
  const int sector = sectorF >= 0.0f && sectorF < 6.0f ? static_cast<int>(sectorF) : -1;
  switch (sector) {
    case 0: return FromFractions(v, t, p);
    case 1: return FromFractions(q, v, p);
    case 2: return FromFractions(p, v, t);
    case 3: return FromFractions(p, q, v);
    case 4: return FromFractions(t, p, v);
    case 5: return FromFractions(v, p, q);
    default: return 0;
  }
}

int HueToColor(float h) {
  const float a = std::fmod(h, 360.0f);
  if (a < 60.0f) return FromFractions(1.0f, a / 60.0f, 0.0f);
  if (a < 120.0f) return FromFractions(1.0f - (a - 60.0f) / 60.0f, 1.0f, 0.0f);
  if (a < 180.0f) return FromFractions(0.0f, 1.0f, (a - 120.0f) / 60.0f);
  if (a < 240.0f) return FromFractions(0.0f, 1.0f - (a - 180.0f) / 60.0f, 1.0f);
  if (a >= 300.0f) return FromFractions(1.0f, 0.0f, 1.0f - (a - 300.0f) / 60.0f);
  return FromFractions((a - 240.0f) / 60.0f, 0.0f, 1.0f);
}

void RotatePoint(float angle, float& x, float& y) {
  const float radians = angle * static_cast<float>(M_PI) / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  const float nx = x * c - y * s;
  y = x * s + y * c;
  x = nx;
}

bool ParseColorNumber(const QString& text, int& value) {
  QString digits = QStringLiteral("1234567890");
  int base = 10;
  QString rest = text;
  if (text.startsWith(u'$')) {
    digits = QStringLiteral("1234567890ABCDEFabcdef");
    base = 16;
    rest = text.mid(1);
  } else if (text.startsWith(u'%')) {
    digits = QStringLiteral("10");
    base = 2;
    rest = text.mid(1);
  }
  rest.remove(u' ');
  rest.remove(u'\t');
  if (rest.isEmpty()) return false;
  // Wrapping keeps the low 32 bits of any length of digits.
  std::uint32_t v = 0;
  for (const QChar c : rest) {
    if (!digits.contains(c)) return false;
    const int d = c.isDigit() ? c.unicode() - u'0' : (c.toUpper().unicode() - u'A' + 10);
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
  }
  value = static_cast<int>(v);
  return true;
}

int CheckerboardFilter(int x, int y, int source, int /*target*/) {
  const int cx = (x % 14 + 14) % 14, cy = (y % 14 + 14) % 14;
  const int background = (cx < 7) == (cy < 7) ? 0xC0C0C0 : 0xFFFFFF;
  const std::uint32_t s = static_cast<std::uint32_t>(source), bg = static_cast<std::uint32_t>(background);
  const int a = qv::Alpha(s);
  const auto mix = [a](int sc, int bc) { return (sc * a + bc * (255 - a)) / 255; };
  return static_cast<int>(qv::RGBA(mix(qv::Red(s), qv::Red(bg)), mix(qv::Green(s), qv::Green(bg)),
                                   mix(qv::Blue(s), qv::Blue(bg)), 255));
}

BlendRectangle& blendRectangle() {
  static BlendRectangle r;
  return r;
}

int BlendInRectangle(int x, int y, int source, int target) {
  const BlendRectangle& r = blendRectangle();
  if (!(r.left < x && x < r.right && r.top < y && y < r.bottom)) return target;
  const std::uint32_t s = static_cast<std::uint32_t>(source), t = static_cast<std::uint32_t>(target);
  const float a = static_cast<float>(qv::Alpha(s)) / 255.0f;
  const auto mix = [a](int sc, int tc) {
    return static_cast<int>(std::lround(static_cast<float>(sc) * a + static_cast<float>(tc) * (1.0f - a)));
  };
  return static_cast<int>(qv::RGB(mix(qv::Red(s), qv::Red(t)), mix(qv::Green(s), qv::Green(t)), mix(qv::Blue(s), qv::Blue(t))));
}

}  // namespace tw::ide
