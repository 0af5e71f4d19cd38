// The colour picker's modes: mouse positions to values, the wheel, palette and name lists.
#include <gtest/gtest.h>

#include <cmath>

#include "colormodel.h"
#include "colormodes.h"

namespace tw::ide {
namespace {

TEST(ColourModes, ModeWords) {
  EXPECT_EQ(SelectColorMode("WHEEL"), ColorMode::Wheel);
  EXPECT_EQ(SelectColorMode("NAME"), ColorMode::Name);
  EXPECT_EQ(SelectColorMode("PALETTE"), ColorMode::Palette);
  EXPECT_EQ(SelectColorMode("wheel"), ColorMode::RGB);  // exact words only
  EXPECT_EQ(SelectColorMode("Blue"), ColorMode::RGB);
}

TEST(ColourModes, BarsAndFieldsAtBothScales) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const int width = 200 * scale, height = 150 * scale;
    EXPECT_FLOAT_EQ(BarFraction(-5, width), 0.0f);  // left of the bar
    EXPECT_FLOAT_EQ(BarFraction(width + 50, width), 1.0f);  // past its right end: red 255
    EXPECT_EQ(FractionToComponent(BarFraction(width + 50, width)), 255);
    EXPECT_FLOAT_EQ(HueFromBar(width + 50, width), 360.0f);  // kept at 360, drawn as hue 0
    EXPECT_EQ(HSVToRGB(HueFromBar(width + 50, width), 1, 1), HSVToRGB(0, 1, 1));
    ColorModeValues v;
    HSLFieldDrag(v, 1, height - 1, width, height);  // the bottom edge
    EXPECT_FLOAT_EQ(v.Saturation, 0.001f);
    HSLFieldDrag(v, 1, height + 40, width, height);
    EXPECT_FLOAT_EQ(v.Saturation, 0.001f);
    HSLFieldDrag(v, 1, -20, width, height);
    EXPECT_FLOAT_EQ(v.Saturation, 1.0f);
    HSVFieldDrag(v, width, -3, width, height);
    EXPECT_FLOAT_EQ(v.Saturation, 1.0f);
    EXPECT_FLOAT_EQ(v.Value, 1.0f);
  }
}

TEST(ColourModes, WheelPressesChooseTheirTarget) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const int width = 200 * scale, c = width / 2;
    ColorModeValues v;
    SetWheelGeometry(v, width);
    v.Hue = 40, v.Saturation = 0.5f, v.Value = 0.5f;
    // The white corner of the square, outside ring and triangle: nothing, nor the moves after it.
    EXPECT_EQ(WheelMouse(v, WheelEvent::Press, 1, 1, width), 0);
    EXPECT_EQ(WheelMouse(v, WheelEvent::Move, c + 5, c, width), 0);
    EXPECT_FLOAT_EQ(v.Hue, 40);
    // In the ring straight below the centre: hue 90 (clockwise on screen).
    const int ring = (v.WheelInnerRadius + c - 10) / 2;
    EXPECT_EQ(WheelMouse(v, WheelEvent::Press, c, c + ring, width), 1);
    EXPECT_NEAR(v.Hue, 90, 0.01);
    EXPECT_EQ(WheelMouse(v, WheelEvent::Move, c + ring, c, width), 1);  // the drag keeps the ring
    EXPECT_NEAR(v.Hue, 0, 0.01);
    EXPECT_EQ(WheelMouse(v, WheelEvent::Release, c, c, width), 0);
    // The triangle's black corner: value 0, no NaN.
    v.Hue = 0;
    const auto corners = WheelTriangleCorners(v, width);
    EXPECT_EQ(WheelMouse(v, WheelEvent::Press, corners[1].first, corners[1].second, width), 2);
    EXPECT_FALSE(std::isnan(v.Saturation) || std::isnan(v.Value));
    EXPECT_NEAR(v.Value, 0, 0.05);
    EXPECT_EQ(HSVToRGB(v.Hue, v.Saturation, v.Value) & 0xF0F0F0, 0);
    // A press at the drawn cross gives back its saturation and value.
    for (auto [s, val] : {std::pair{0.5f, 0.5f}, {1.0f, 1.0f}, {0.2f, 0.9f}, {0.0f, 0.3f}}) {
      v.Hue = 75, v.Saturation = s, v.Value = val;
      const auto [x, y] = WheelTrianglePoint(v, width);
      WheelMouse(v, WheelEvent::Press, x, y, width);
      EXPECT_NEAR(v.Value, val, 2.0 / v.TriangleHeight) << s << " " << val;
      EXPECT_NEAR(v.Saturation, s, 2.5 / (v.TriangleSide * val)) << s << " " << val;
    }
  }
}

TEST(ColourModes, WheelFilters) {
  const int width = 300, c = 150;
  EXPECT_EQ(WheelRingColor(c + 100, c, width), HueToColor(0));  // hue 0 to the right
  EXPECT_EQ(WheelRingColor(c, c + 100, width), HueToColor(90));
  EXPECT_EQ(WheelRingColor(c - 100, c, width), HueToColor(180));
  ColorModeValues v;
  SetWheelGeometry(v, width);
  v.Hue = 0;
  const auto corners = WheelTriangleCorners(v, width);
  // The corner at Hue is the full hue, at Hue + 120 black, at Hue + 240 white.
  EXPECT_EQ(WheelTriangleColor(v, corners[0].first - 2, corners[0].second, width) & 0xE0E0E0, 0x0000E0 & 0xE0E0E0);
  const int black = WheelTriangleColor(v, corners[1].first, corners[1].second, width);
  EXPECT_LE(black & 0xFF, 0x10);
  EXPECT_GE(WheelTriangleColor(v, corners[2].first, corners[2].second - 1, width) & 0xFF, 0xE0);
  // Past the black corner the side is zero or negative: a colour, never undefined behaviour.
  ColorModeValues far = v;
  WheelTriangleColor(far, corners[1].first - 30, corners[1].second + 30, width);
  EXPECT_EQ(v.WheelInnerRadius, 119);  // round((150 - 10) × 0.85) below a centre of 161
  ColorModeValues big;
  SetWheelGeometry(big, 400);
  EXPECT_EQ(big.WheelInnerRadius, 160);  // c - 40 from there
  EXPECT_FLOAT_EQ(big.TriangleHeight, 240);
}

TEST(ColourModes, PaletteGrid) {
  const auto g = PaletteGridFor(180, 120, 20, 16);
  EXPECT_EQ(g.Columns, 10);
  EXPECT_EQ(g.VisibleRows, 5);
  EXPECT_FALSE(g.scrollEnabled);  // fewer colours than fit
  EXPECT_EQ(g.scrollMaximum, 2);
  EXPECT_TRUE(PaletteGridFor(180, 120, 20, 51).scrollEnabled);
  EXPECT_EQ(PaletteIndexAt(20, 5, 16, 0, 10, 16), 1);
  EXPECT_EQ(PaletteIndexAt(100, 20, 16, 0, 10, 16), -1);  // an empty cell
  EXPECT_EQ(PaletteIndexAt(40, 40, 32, 10, 10, 148), 21);  // scale 2, scrolled a row
  EXPECT_EQ(PaletteIndexAt(160, 0, 16, 0, 10, 148), -1);  // the frame right of the last column
}

TEST(ColourModes, NameFilter) {
  const std::vector<NamedColor> palette = {
      {"Red", 1}, {"Dark Red", 2}, {"dark orange", 3}, {"Red Dark Wine", 4}, {"Blue", 5}};
  std::vector<NamedColor> shown;
  const auto names = [&](int n) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << shown[size_t(i)].first;
    return l.join("|");
  };
  EXPECT_EQ(names(FilterColorNames(palette, "", shown)), "Blue|dark orange|Dark Red|Red|Red Dark Wine");
  EXPECT_EQ(names(FilterColorNames(palette, "dark red", shown)), "Dark Red|Red Dark Wine");
  EXPECT_EQ(names(FilterColorNames(palette, " red,DARK\t", shown)), "Dark Red|Red Dark Wine");
  EXPECT_EQ(names(FilterColorNames(palette, "red,  dark", shown)), "Dark Red|Red Dark Wine");  // empty words match all
  EXPECT_EQ(FilterColorNames(palette, "zzz", shown), 0);
  EXPECT_EQ(shown.size(), palette.size());  // the rest stays behind the count
  // The wheel over a short list never scrolls it.
  EXPECT_EQ(NameListWheel(0, -120, 3, 10), 0);
  EXPECT_EQ(NameListWheel(0, -3, 30, 10), 3);
  EXPECT_EQ(NameListWheel(25, -3, 30, 10), 20);
  EXPECT_EQ(NameListWheel(2, 5, 30, 10), 0);
  EXPECT_EQ(NameIndexAt(1, 20, 0, 5), 0);
  EXPECT_EQ(NameIndexAt(41, 20, 2, 5), 4);
  EXPECT_EQ(NameIndexAt(61, 20, 2, 5), -1);
  EXPECT_EQ(NameSwatchWidth(230, 100), 100);  // at most (w - 30) / 2
  EXPECT_EQ(NameSwatchWidth(230, 190), 60);   // raised to (w - 30) / 5, then 60
  EXPECT_EQ(NameSwatchWidth(530, 300), 200);
}

TEST(ColourModes, TheHSVFieldIsWhatTheConversionGivesForEveryHue) {
  const int w = 67, h = 41;
  for (float hue : {0.0f, 37.5f, 60.0f, 119.9f, 200.0f, 300.0f, 359.9f, 360.0f, 400.0f, -30.0f}) {
    std::vector<std::uint32_t> fast(size_t(w * h)), slow(fast.size());
    FillHSVField(hue, fast.data(), w, h, w);
    FillColorField(slow.data(), w, h, w, [hue](int i, int j, int fw, int fh) {
      return HSVToRGB(hue, float(i) / float(fw - 3), 1.0f - float(j) / float(fh - 3));
    });
    EXPECT_EQ(fast, slow) << hue;
  }
}

TEST(ColourModes, TheTriangleShaderTurnsAsRotatePointDoes) {
  ColorModeValues v;
  SetWheelGeometry(v, 400);
  for (float hue : {0.0f, 77.0f, 359.0f}) {
    v.Hue = hue, v.Saturation = 0.3f, v.Value = 0.6f;
    const WheelTriangleShader shade(v, 400);
    for (int y = 60; y < 340; y += 7)
      for (int x = 60; x < 340; x += 7) {
        float px = float(x - 200), py = float(y - 200);
        RotatePoint(-(hue + 30.0f), px, py);
        const float value = 1.0f - (py + v.TriangleHeight / 3.0f) / v.TriangleHeight;
        const float side = v.TriangleSide * value;
        ASSERT_EQ(shade(x, y), HSVToRGB(hue, side == 0.0f ? 0.0f : (px + side / 2.0f) / side, value)) << x << "," << y;
      }
  }
}

TEST(ColourModes, FieldsAreFramedInBlack) {
  std::vector<std::uint32_t> pixels(6 * 5, 0x12345678u);
  // A stride wider than the field: the words past it stay as they were.
  FillColorField(pixels.data(), 5, 5, 6, [](int i, int j, int, int) { return int(0x0000FF) | (i << 8) | (j << 16); });
  EXPECT_EQ(pixels[0], 0xFF000000u);
  EXPECT_EQ(pixels[5], 0x12345678u);
  EXPECT_EQ(pixels[1 * 6 + 1], 0xFFFF0000u);  // red in the low byte becomes Qt's high byte
  EXPECT_EQ(pixels[3 * 6 + 3], 0xFFFF0202u);  // (i, j) = (2, 2)
  EXPECT_EQ(pixels[4 * 6 + 3], 0xFF000000u);  // the bottom row and the right column stay black
  EXPECT_EQ(pixels[2 * 6 + 4], 0xFF000000u);
}

}  // namespace
}  // namespace tw::ide
