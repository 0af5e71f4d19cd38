// Colour arithmetic of the colour picker: the packed value, RGB/HSL/HSV conversions in 32-bit
// floats, hue colours, point rotation, typed numbers and two per-pixel drawing filters.
#pragma once
#include <QString>
#include <cstdint>

namespace tw::ide {

// Values as the window layer packs them (qv::RGB, qv::Red ...): red in bits 0-7, green 8-15,
// blue 16-23, alpha (where carried) 24-31.
constexpr int ColorWithAlpha(int color, int alpha) {
  return static_cast<int>((static_cast<uint32_t>(color) & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24);
}

// Int(fraction × 255) with the fraction clamped to 0..1 first and NaN giving 0, so that no
// out-of-range float reaches an integer conversion.
int FractionToComponent(float fraction);

float Min3(float a, float b, float c);
float Max3(float a, float b, float c);

void RGBToHSL(int color, float& h, float& s, float& l);
int HSLToRGB(float h, float s, float l);
void RGBToHSV(int color, float& h, float& s, float& v);
int HSVToRGB(float h, float s, float v);
int HueToColor(float h);
void RotatePoint(float angle, float& x, float& y);
bool ParseColorNumber(const QString& text, int& value);

// Drawing-filter callbacks: pixel position, the colour being drawn, the colour already there.
int CheckerboardFilter(int x, int y, int source, int target);
// The clip rectangle BlendInRectangle reads; set before drawing.
struct BlendRectangle {
  int left = 0, right = 0, top = 0, bottom = 0;
};
BlendRectangle& blendRectangle();
int BlendInRectangle(int x, int y, int source, int target);

}  // namespace tw::ide
