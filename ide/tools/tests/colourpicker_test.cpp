// The colour picker's inputs, texts, history, preferences and layout, without its gadgets.
#include <gtest/gtest.h>

#include "colormodel.h"
#include "colorpicker.h"
#include "preferencefile.h"

namespace tw::ide {
namespace {

// The default colour's hue, saturation and lightness.
float kH, kS, kL;
// The comma operator makes RGBToHSL run while this file's globals are initialised, so kH, kS and
// kL are filled before a test body reads them; the bool itself carries nothing. It has to stay
// below the three floats it writes.
const bool kHsl = (RGBToHSL(0xBFBF3F, kH, kS, kL), true);

// A colour is packed with red in the low byte and blue in the third, so 0xBFBF3F has red 0x3F =
// 63, and typing $10 for blue gives 0x10BF3F. Colour and alpha are compared for the refused texts
// too: a parser that returns false must leave the state as it found it.
TEST(ColourPicker, TypedInputs) {
  struct Row {
    const char* what;
    std::function<bool(ColorPickerState&)> type;
    bool taken;
    int color;
    float alpha;
  } rows[] = {
      // From the default colour 0xBFBF3F: red 63, green 191, blue 191.
      {"red 300 stores 255", [](auto& s) { return ApplyComponentInput(s, 0, "300"); }, true, 0xBFBFFF, 1},
      {"blue in hex", [](auto& s) { return ApplyComponentInput(s, 2, "$10"); }, true, 0x10BF3F, 1},
      {"a rejected text", [](auto& s) { return ApplyComponentInput(s, 1, "12a"); }, false, 0xBFBF3F, 1},
      {"alpha 300 is 1", [](auto& s) { return ApplyAlphaInput(s, "300"); }, true, 0xBFBF3F, 1},
      {"alpha 51", [](auto& s) { return ApplyAlphaInput(s, "51"); }, true, 0xBFBF3F, 0.2f},
      {"hex 1F", [](auto& s) { return ApplyHexInput(s, "1F"); }, true, 0x00001F, 1},
      {"hex with blanks", [](auto& s) { return ApplyHexInput(s, " $ 00 1F "); }, true, 0x00001F, 1},
      {"hex of eight digits without alpha keeps the colour", [](auto& s) { return ApplyHexInput(s, "$7F00001F"); }, true, 0x00001F, 1},
      {"hex rejected", [](auto& s) { return ApplyHexInput(s, "$XY"); }, false, 0xBFBF3F, 1},
      {"hue 400 is 359", [](auto& s) { return ApplyHSLInput(s, 0, "400"); }, true, HSLToRGB(359, kS, kL), 1},
      {"saturation 150 is 1", [](auto& s) { return ApplyHSLInput(s, 1, "150"); }, true, HSLToRGB(kH, 1, kL), 1},
      {"lightness 100 is 0.999, not white", [](auto& s) { return ApplyHSLInput(s, 2, "100"); }, true, HSLToRGB(kH, kS, 0.999f), 1},
      {"lightness 40", [](auto& s) { return ApplyHSLInput(s, 2, "40"); }, true, HSLToRGB(kH, kS, 0.4f), 1},
      {"hue rejected", [](auto& s) { return ApplyHSLInput(s, 0, "-5"); }, false, 0xBFBF3F, 1},
  };
  for (const Row& r : rows) {
    // Each row starts from a fresh state, so no input sees what the row before it stored. Alpha is
    // not set here; the expected 1 in most rows is the state's own default.
    ColorPickerState s;
    s.Color = 0xBFBF3F;
    EXPECT_EQ(r.type(s), r.taken) << r.what;
    EXPECT_EQ(s.Color, r.color) << r.what;
    EXPECT_FLOAT_EQ(s.Alpha, r.alpha) << r.what;
  }
  // Keeps the lightness row above meaningful: if 0.999 came out as white as well, that row could
  // not tell the cap from a plain 1.
  EXPECT_NE(HSLToRGB(kH, kS, 0.999f), 0xFFFFFF);
}

// With alpha on, eight digits split into alpha and colour: 0x7F = 127 becomes 127 / 255, and the
// low 24 bits 0x00001F stay as the colour. The same text with alpha off is a row in the table
// above, where alpha remains 1.
TEST(ColourPicker, HexWithAlphaTakesTheTopByte) {
  ColorPickerState s;
  s.UseAlpha = 1;
  ASSERT_TRUE(ApplyHexInput(s, "$7F00001F"));
  EXPECT_EQ(s.Color, 0x00001F);
  EXPECT_FLOAT_EQ(s.Alpha, 127 / 255.0f);
}

TEST(ColourPicker, TextsShownAndInserted) {
  ColorPickerState s;
  s.Color = 0x00001F;
  // The texts come in a fixed order that the indices below rely on: 0 and 1 red and green, 3
  // alpha, 4 to 6 hue, saturation and lightness, 7 the hex field.
  auto t = ColorInputTexts(s);
  EXPECT_EQ(t[0], "31");
  EXPECT_EQ(t[1], "0");
  EXPECT_EQ(t[7], "$00001F");
  EXPECT_EQ(InsertRGBText(s), "RGB(31, 0, 0)");
  EXPECT_EQ(InsertColorText(s), "$00001F");
  s.UseAlpha = 1;
  s.Alpha = 0.5f;
  t = ColorInputTexts(s);
  // 0.5 × 255 is 127.5 and shows as 127, not 128. The hex field and both insert texts have to
  // agree on that byte, 0x7F.
  EXPECT_EQ(t[3], "127");
  EXPECT_EQ(t[7], "$7F00001F");
  EXPECT_EQ(InsertRGBText(s), "RGBA(31, 0, 0, 127)");
  EXPECT_EQ(InsertColorText(s), "$7F00001F");
  // Hue, saturation and lightness: the colour's in other modes, the mode's own in HSL.
  s.Color = 0x0000FF;
  t = ColorInputTexts(s);
  EXPECT_EQ(t[4] + " " + t[5] + " " + t[6], "0 100 50");
  s.Mode = "HSL";
  // Color is still pure red, which would read 0 100 50, so 13 33 100 can come only from these
  // three fields. They are rounded to the nearest: 12.6 to 13, 33.3 to 33, 99.9 to 100.
  s.Hue = 12.6f, s.Saturation = 0.333f, s.Lightness = 0.999f;
  t = ColorInputTexts(s);
  EXPECT_EQ(t[4] + " " + t[5] + " " + t[6], "13 33 100");
}

TEST(ColourPicker, HistoryKeepsTwentyFourAndPicksAlpha) {
  ColorHistory h;
  ColorPickerState s;
  for (int i = 0; i < 25; ++i) {
    s.Color = i;
    SaveColorToHistory(h, s);
  }
  // The newest entry is first. Colours 0 to 24 were saved, one more than fits, so 24 is in front
  // and the oldest, 0, has dropped off the end, leaving 1 in the last place.
  EXPECT_EQ(h[0].color, 24);
  EXPECT_EQ(h[23].color, 1);
  EXPECT_EQ(h[0].alpha, -1);  // saved with alpha off
  s.UseAlpha = 1;
  s.Alpha = 0.5f;
  s.Color = 0x123456;
  SaveColorToHistory(h, s);
  EXPECT_EQ(h[0].alpha, 127);
  ColorPickerState p;
  p.UseAlpha = 1;
  // The save above pushed the alpha-less colour 24 from place 0 to place 1, so this picks an entry
  // saved without alpha.
  PickHistoryEntry(p, h[1]);  // alpha -1 switches alpha off
  EXPECT_EQ(p.UseAlpha, 0);
  EXPECT_EQ(p.Color, 24);
  PickHistoryEntry(p, h[0]);
  EXPECT_EQ(p.UseAlpha, 1);
  // The history holds alpha as a whole byte, so 0.5 comes back as 127 / 255, about 0.498.
  EXPECT_FLOAT_EQ(p.Alpha, 127 / 255.0f);
}

// Swatches repeat every 23 pixels. The first one answers from 4 to 24 in both directions, and 25
// already falls in the gap. The index is row × columns + column, so one step right and one down
// gives 1 × 8 + 1 = 9. A fourth row would start at 24, past the last entry, and gives -1.
TEST(ColourPicker, HistoryPresses) {
  const int width = 8 * 23 + 5;  // eight columns
  struct Row {
    int x, y, index;
  } rows[] = {{3, 10, -1}, {10, 3, -1}, {4, 4, 0}, {24, 24, 0}, {25, 10, -1}, {27, 4, 1},
              {4 + 7 * 23, 4, 7}, {4 + 23, 4 + 23, 9}, {4, 4 + 2 * 23, 16}, {4, 4 + 3 * 23, -1},
              {width - 1, 4, -1}};  // the margin right of the last column is no swatch of the next row
  for (const Row& r : rows) EXPECT_EQ(HistoryIndexAt(r.x, r.y, width), r.index) << r.x << "," << r.y;
}

TEST(ColourPicker, PreferencesRoundTripAndTheOldHistoryForm) {
  ColorPickerState s;
  s.Mode = "WHEEL";
  s.Color = 0x102030;
  s.UseAlpha = 1;
  s.Alpha = 0.5f;
  ColorHistory h;
  h[3] = {0xABCDEF, 77};
  PreferenceFile out;
  SaveColorPickerPreferences(out, s, h, "1");
  PreferenceFile in;
  in.parse(out.serialize());
  ColorPickerState r;
  ColorHistory rh;
  LoadColorPickerPreferences(in, r, rh);
  EXPECT_EQ(r.Mode, "WHEEL");
  EXPECT_EQ(r.Color, 0x102030);
  EXPECT_EQ(r.UseAlpha, 1);
  EXPECT_FLOAT_EQ(r.Alpha, 127 / 255.0f);
  EXPECT_EQ(r.PaletteName, "1");
  EXPECT_EQ(rh[3].color, 0xABCDEF);
  EXPECT_EQ(rh[3].alpha, 77);
  // An entry never written to keeps its grey default through the save and the load.
  EXPECT_EQ(rh[4].color, 0xD0D0D0);
  PreferenceFile again;
  // Saving what was just loaded must give the same text, so repeated restarts do not let a value
  // drift; the alpha byte 127 has to survive its trip through 127 / 255.
  SaveColorPickerPreferences(again, r, rh, "");
  EXPECT_EQ(again.serialize(), out.serialize());

  // In the old form HistorySize sets how many RealColor entries count, and they are numbered from
  // 1: RealColor_1 lands in place 0, and RealColor_4 lies past the size of 3. Color_0 and Alpha_5
  // are ignored beside it, and the places left over become white without alpha.
  PreferenceFile old;
  old.parse("[ColorPicker]\nHistorySize = 3\nRealColor_1 = 1\nRealColor_2 = 2\nRealColor_3 = 3\nRealColor_4 = 4\n"
            "Color_0 = 99\nColor = -1\nAlpha = 300\nAlpha_5 = 9999\n");
  LoadColorPickerPreferences(old, r, rh);
  EXPECT_EQ(rh[0].color, 1);
  EXPECT_EQ(rh[2].color, 3);
  for (size_t i = 3; i < 24; ++i) EXPECT_EQ(rh[i].color, 0xFFFFFF) << i;
  for (const auto& e : rh) EXPECT_EQ(e.alpha, -1);
  EXPECT_EQ(r.Color, 0xFFFFFF);  // the low 24 bits
  EXPECT_FLOAT_EQ(r.Alpha, 1.0f);  // clamped
  // Without HistorySize the Alpha entries are read, and limited to -1 to 255. Keys missing from
  // the text put the defaults back instead of keeping what r held: its colour was 0xFFFFFF until
  // this load.
  PreferenceFile clamp;
  clamp.parse("[ColorPicker]\nAlpha_5 = 9999\nAlpha_6 = -7\n");
  LoadColorPickerPreferences(clamp, r, rh);
  EXPECT_EQ(rh[5].alpha, 255);
  EXPECT_EQ(rh[6].alpha, -1);
  EXPECT_EQ(r.Mode, "RGB");
  EXPECT_EQ(r.Color, 0xBFBF3F);
  EXPECT_EQ(r.PaletteName, "2");
}

// Sizes chosen so the thresholds can be added up by hand. The six mode buttons need 215, five gaps
// of 2 and two margins of 5, which is 235. The three lower buttons need 210 + 4 + 10 = 224.
ColorPickerSizes Sizes() {
  ColorPickerSizes z;
  z.modeWidths = {30, 30, 30, 40, 45, 40};  // 215 in all
  z.modeHeight = 24;
  z.labelWidth = 20;
  z.labelHeight = 16;
  z.inputHeight = 22;
  z.buttonWidths = {70, 70, 70};
  z.buttonHeight = 24;
  z.checkBoxHeight = 20;
  return z;
}

TEST(ColourPickerLayout, ModeButtonsInOneRowOrTwo) {
  const auto one = ColorPickerLayout(235, 600, false, Sizes(), nullptr);
  EXPECT_EQ(one.modeButtons[0], (PickerRect{5, 5, 30, 24}));
  EXPECT_EQ(one.modeButtons[5], (PickerRect{5 + 30 * 3 + 40 + 45 + 5 * 2, 5, 40, 24}));
  // One row ends at 5 + 24, and 5 more pixels separate it from the mode's area.
  EXPECT_EQ(one.modeArea.y, 34);
  const auto two = ColorPickerLayout(234, 600, false, Sizes(), nullptr);
  // Columns 40, 45, 40 wide; extra (234 - 125 - 14) / 3 = 31.
  EXPECT_EQ(two.modeButtons[0], (PickerRect{5, 5, 71, 24}));
  // The second row starts at 5 + 24 + 2 = 31. Each button takes its column's width, the wider of
  // the two stacked in it: 40 + 31 = 71 here, although button 0 alone needs only 30.
  EXPECT_EQ(two.modeButtons[3], (PickerRect{5, 31, 71, 24}));
  EXPECT_EQ(two.modeButtons[1], (PickerRect{78, 5, 76, 24}));
  EXPECT_EQ(two.modeArea.y, 5 + 48 + 7);
  // Wide: the extra stops at 100.
  const auto wide = ColorPickerLayout(2000, 600, false, Sizes(), nullptr);
  // 130 is the button's own 30 plus the capped 100; in two rows it would have been its column's 40
  // plus 100.
  EXPECT_EQ(wide.modeButtons[0].w, 130);
}

TEST(ColourPickerLayout, SwatchBesideOrAboveAndAlphaRows) {
  // space = width - (20 + 40) × 2 - 30: 59 at 209, 60 at 210.
  const auto above = ColorPickerLayout(209, 700, false, Sizes(), [](const PickerRect&) { return 100; });
  EXPECT_EQ(above.SideSwatch, 0);
  const int below = 5 + 48 + 7 + 105;  // two button rows at 209, then the mode's 100 + 5
  EXPECT_EQ(above.useAlpha, (PickerRect{5, below, 199, 20}));
  EXPECT_EQ(above.swatch, (PickerRect{5, below + 25 + 10, 199, 60}));
  EXPECT_EQ(above.inputs[0].y, below + 35 + 65);
  const auto beside = ColorPickerLayout(210, 700, false, Sizes(), [](const PickerRect&) { return 100; });
  EXPECT_EQ(beside.SideSwatch, 1);
  EXPECT_EQ(beside.swatch.x, 210 - 60 - 5);
  // Beside the inputs the swatch spans four rows of 22 with three gaps of 5. With alpha on there
  // is a fifth row, hence 22 × 5 + 20 further down.
  EXPECT_EQ(beside.swatch.h, 22 * 4 + 15);
  EXPECT_EQ(beside.inputs[0].y, beside.swatch.y);
  // The second column starts at 5 + 20 + 40 + 10 = 75. A label of 16 is centred on an input of 22,
  // so it sits 3 pixels lower.
  EXPECT_EQ(beside.labels[4], (PickerRect{75, beside.swatch.y + 3, 20, 16}));
  EXPECT_EQ(beside.inputs[6], (PickerRect{95, beside.swatch.y + 2 * 27, 40, 22}));
  const auto alpha = ColorPickerLayout(210, 700, true, Sizes(), [](const PickerRect&) { return 100; });
  EXPECT_EQ(alpha.alphaBar, (PickerRect{5, alpha.useAlpha.y + 25, 200, 30}));
  EXPECT_EQ(alpha.swatch.h, 22 * 5 + 20);
  EXPECT_EQ(alpha.inputs[3], (PickerRect{25, alpha.inputs[2].y + 27, 40, 22}));
  EXPECT_EQ(alpha.hex.y, alpha.inputs[3].y + 27);
  // The mode area shrinks by what alpha adds below it: 35 for the bar, a row for the input.
  EXPECT_EQ(alpha.modeArea.h, beside.modeArea.h - 35 - 27);
}

TEST(ColourPickerLayout, ButtonRowsAndHistory) {
  const auto one = ColorPickerLayout(224, 700, false, Sizes(), nullptr);  // 70 × 3 + 14 fits
  EXPECT_EQ(one.buttons[0], (PickerRect{5, one.hex.y + 22 + 15, 70, 24}));
  EXPECT_EQ(one.buttons[1].x, 77);
  EXPECT_EQ(one.buttons[2].x, 149);
  EXPECT_EQ(one.history.y, one.buttons[0].y + 24 + 15);
  // One pixel short of 224 the third button moves under the first, 24 + 2 lower, and the history
  // follows both rows.
  const auto two = ColorPickerLayout(223, 700, false, Sizes(), nullptr);
  EXPECT_EQ(two.buttons[2], (PickerRect{5, two.buttons[0].y + 26, two.buttons[0].w, 24}));
  EXPECT_EQ(two.history.y, two.buttons[0].y + 48 + 17);
  const auto narrow = ColorPickerLayout(100, 700, false, Sizes(), nullptr);
  // Columns are what fits between the margins: 3 × 23 + 5 = 74 fits in 90, while four need 97. The
  // 24 entries then take 8 rows, 8 × 23 + 5 = 189 high.
  EXPECT_EQ(narrow.historyColumns, 3);
  EXPECT_EQ(narrow.historyRows, 8);
  EXPECT_EQ(narrow.history, (PickerRect{(100 - 74) / 2, narrow.history.y, 74, 189}));
  const auto wide = ColorPickerLayout(250, 700, false, Sizes(), nullptr);
  EXPECT_EQ(wide.historyColumns, 10);
  // Ten columns leave four entries for a third row, so the row count is rounded up.
  EXPECT_EQ(wide.historyRows, 3);
  EXPECT_EQ(wide.history.w, 235);
  // The history ends where the height ends, less the margin, when the mode takes its whole area.
  const auto full = ColorPickerLayout(250, 700, false, Sizes(), [](const PickerRect& r) { return r.h; });
  EXPECT_EQ(full.history.y + full.history.h, 700 - 5);
}

}  // namespace
}  // namespace tw::ide
