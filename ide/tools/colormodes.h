// The colour picker's six modes without their gadgets: mode words, the maps from a mouse
// position to the mode's values, the wheel's geometry and filters, palette and name lists.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "colorpicker.h"

namespace tw::ide {

enum class ColorMode { RGB, HSV, HSL, Wheel, Palette, Name };
// Exact upper-case words; any other word is RGB.
ColorMode SelectColorMode(const QString& mode);

// The mode's values beside the common state.
struct ColorModeValues {
  float Red = 0, Green = 0, Blue = 0;
  float Hue = 0, Saturation = 0, Lightness = 0, Value = 0;
  int WheelInnerRadius = 0;
  float TriangleSide = 0, TriangleHeight = 0;
  int WheelDragTarget = 0;  // 0 none, 1 ring, 2 triangle; outlives single events
};

// Positions are device pixels on a canvas of `width` by `height` device pixels.
float BarFraction(int mx, int width);  // RGB bars, the alpha bar, the HSL lightness bar
float HueFromBar(int mx, int width);   // HSV's hue bar and HSL's field: 0..360
void HSVFieldDrag(ColorModeValues& v, int mx, int my, int width, int height);
void HSLFieldDrag(ColorModeValues& v, int mx, int my, int width, int height);

// The wheel on a square canvas `width` device pixels wide.
void SetWheelGeometry(ColorModeValues& v, int width);
int WheelRingColor(int x, int y, int width);
// The triangle's colour at a pixel; 0 saturation at the black corner, where the side is 0.
int WheelTriangleColor(const ColorModeValues& v, int x, int y, int width);
// A press chooses the target (outside both leaves it), a release clears it; every event then
// moves the value the target holds. Returns whether the colour changed (ring: a new triangle).
enum class WheelEvent { Press, Move, Release };
int WheelMouse(ColorModeValues& v, WheelEvent event, int mx, int my, int width);
// The cross mark's place in the triangle for the current saturation and value.
std::pair<int, int> WheelTrianglePoint(const ColorModeValues& v, int width);
// The triangle's three corners on radius WheelInnerRadius - 2.
std::vector<std::pair<int, int>> WheelTriangleCorners(const ColorModeValues& v, int width);

// A mode's field: black, then every pixel (i + 1, j + 1), i = 0 .. width - 3, j = 0 .. height - 3,
// gets color(i, j, width, height); pixels as 0xAARRGGBB words, rows `stride` words apart.
void FillColorField(std::uint32_t* pixels, int width, int height, int stride,
                    const std::function<int(int i, int j, int width, int height)>& color);

// HSV's field for one hue: saturation i / (width - 3) across, value 1 - j / (height - 3) down,
// each pixel what HSVToRGB gives, with the hue's sector worked out once.
void FillHSVField(float hue, std::uint32_t* pixels, int width, int height, int stride);

// The wheel's triangle filter with the rotation for the current hue worked out once.
class WheelTriangleShader {
 public:
  WheelTriangleShader(const ColorModeValues& v, int width);
  int operator()(int x, int y) const;

 private:
  const ColorModeValues& v_;
  int c_;
  float cos_, sin_;
};

// Palette and name lists.
struct PaletteGrid {
  int Columns = 1, VisibleRows = 0;
  int scrollMaximum = 0;
  bool scrollEnabled = false;
};
PaletteGrid PaletteGridFor(int w, int h, int comboHeight, int count);
// The entry under a press, or -1.
int PaletteIndexAt(int mx, int my, int scaled16, int firstEntry, int columns, int count);

using NamedColor = std::pair<QString, int>;
// The palette's colours sorted by name (case ignored), those matching every word of the filter
// first; returns how many match. An empty word (two separators in a row) matches every name.
int FilterColorNames(const std::vector<NamedColor>& palette, const QString& filter, std::vector<NamedColor>& shown);
int NameSwatchWidth(int w, int widestName);
// The first entry after a wheel turn, kept between 0 and count - visibleRows.
int NameListWheel(int firstEntry, int delta, int count, int visibleRows);
int NameIndexAt(int my, int lineHeight, int firstEntry, int count);

}  // namespace tw::ide
