// The colour picker's arithmetic and the palette file, without a display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "colormodel.h"
#include "colorpalettes.h"
#include "tooldumps.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Pins the colour arithmetic to worked values, then takes palette XML from text to list to printed
// dump. Colours are plain ints with red in the low byte and blue in the third; x holds lightness
// or value, depending on which helper filled it. Tables fix exact results, and a sweep over the
// 24-bit colours bounds the loss of a round trip. The palette tests share one XML text, parsed
// directly at first and later written to a temporary folder for the loader and the dump.
struct Hsx {
  float h, s, x;
};

Hsx ToHSL(int color) {
  Hsx r{};
  RGBToHSL(color, r.h, r.s, r.x);
  return r;
}
Hsx ToHSV(int color) {
  Hsx r{};
  RGBToHSV(color, r.h, r.s, r.x);
  return r;
}

// Hues are degrees, the other parts run from 0 to 1. For magenta red is the largest part, so 60 ×
// (0 − 255) / 255 gives −60, and adding 360 makes 300.
TEST(ColourModel, RGBToHSLAndHSVOfNamedColours) {
  struct Row {
    int color;
    Hsx hsl, hsv;
  } rows[] = {
      {0x0000FF, {0, 1, 0.5f}, {0, 1, 1}},  // red sits in the low byte
      {0x00FF00, {120, 1, 0.5f}, {120, 1, 1}},
      {0xFF0000, {240, 1, 0.5f}, {240, 1, 1}},
      {0xFF00FF, {300, 1, 0.5f}, {300, 1, 1}},  // magenta: the negative hue turned positive
      {0x808080, {0, 0, 128 / 255.0f}, {0, 0, 128 / 255.0f}},  // a grey: no hue, no saturation
      {0x000000, {0, 0, 0}, {0, 0, 0}},
      {0xFFFFFF, {0, 0, 1}, {0, 0, 1}},
      {0x00FFFF, {60, 1, 0.5f}, {60, 1, 1}},  // yellow: red and green tie, red wins
      {0xFFFF00, {180, 1, 0.5f}, {180, 1, 1}},  // cyan: green and blue tie, green wins
  };
  for (const Row& r : rows) {
    // The trace prints the int in decimal: a failure for 0xFF00FF reads 16711935.
    SCOPED_TRACE(r.color);
    const Hsx l = ToHSL(r.color), v = ToHSV(r.color);
    EXPECT_FLOAT_EQ(l.h, r.hsl.h);
    EXPECT_FLOAT_EQ(l.s, r.hsl.s);
    EXPECT_FLOAT_EQ(l.x, r.hsl.x);
    EXPECT_FLOAT_EQ(v.h, r.hsv.h);
    EXPECT_FLOAT_EQ(v.s, r.hsv.s);
    EXPECT_FLOAT_EQ(v.x, r.hsv.x);
  }
}

// Parts are truncated, not rounded: 0.5 × 255 = 127.5 becomes 0x7F. Dark orange has red at 0.5 and
// green at 0.25, so 127.5 and 63.75 give 0x7F and 0x3F. The models differ on negative hues: HSL
// wraps them round the circle while HSV gives black, so a caller must bring an HSV hue to 0 or
// above first.
TEST(ColourModel, HSLAndHSVToRGB) {
  struct Row {
    const char* what;
    int got, want;
  } rows[] = {
      {"HSL 0 1 0.5", HSLToRGB(0, 1, 0.5f), 0x0000FF},
      {"HSL 360 is 0", HSLToRGB(360, 1, 0.5f), 0x0000FF},
      {"HSL -120 is 240", HSLToRGB(-120, 1, 0.5f), 0xFF0000},
      {"HSL no saturation", HSLToRGB(77, 0, 0.5f), 0x7F7F7F},
      {"HSL dark orange", HSLToRGB(30, 1, 0.25f), 0x003F7F},
      {"HSL lightness 1 is white", HSLToRGB(200, 0.3f, 1.0f), 0xFFFFFF},
      {"HSL lightness 1 is white, other saturation", HSLToRGB(17, 0.7f, 1.0f), 0xFFFFFF},
      {"HSV 90", HSVToRGB(90, 1, 1), 0x00FF7F},
      {"HSV 360 is red", HSVToRGB(360, 1, 1), 0x0000FF},
      {"HSV negative sector is black", HSVToRGB(-30, 1, 1), 0x000000},
      {"HSV grey", HSVToRGB(10, 0, 0.5f), 0x7F7F7F},
      {"HSV NaN hue is black", HSVToRGB(NAN, 1, 1), 0x000000},
      {"HSL NaN lightness is black", HSLToRGB(10, 1, NAN), 0x000000},
      {"HSV value past 1 clamps", HSVToRGB(0, 1, 7.0f), 0x0000FF},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST(ColourModel, FractionsTruncateWithinTheComponentRange) {
  EXPECT_EQ(FractionToComponent(1.0f), 255);
  EXPECT_EQ(FractionToComponent(0.999f), 254);
  EXPECT_EQ(FractionToComponent(0.9999f), 254);
  EXPECT_EQ(FractionToComponent(-0.5f), 0);
  // Converting a float outside int's range is undefined in C++, so the limit has to apply before
  // the cast. NaN and infinity need the same care.
  EXPECT_EQ(FractionToComponent(1e30f), 255);
  EXPECT_EQ(FractionToComponent(NAN), 0);
  EXPECT_EQ(FractionToComponent(INFINITY), 255);
  // A component through its fraction comes back as itself.
  for (int c = 0; c <= 255; ++c) EXPECT_EQ(FractionToComponent(static_cast<float>(c / 255.0)), c) << c;
}

TEST(ColourModel, HueColours) {
  // Odd entries lie halfway between two full colours, where the changing part is 0.5 × 255 =
  // 127.5, cut to 0x7F.
  const int every30[] = {0x0000FF, 0x007FFF, 0x00FFFF, 0x00FF7F, 0x00FF00, 0x7FFF00,
                         0xFFFF00, 0xFF7F00, 0xFF0000, 0xFF007F, 0xFF00FF, 0x7F00FF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(HueToColor(static_cast<float>(i * 30)), every30[i]) << i * 30;
  EXPECT_EQ(HueToColor(359.9f), 0x0000FF);  // blue 0.4 truncates to 0
  EXPECT_EQ(HueToColor(720), 0x0000FF);
}

TEST(ColourModel, RotatePointTurnsClockwiseOnScreen) {
  float x = 1, y = 0;
  // Both coordinates are input and output. If the new x were used to work out y, y would come to 0
  // here instead of 1. With y growing downwards, going from (1, 0) to (0, 1) is a clockwise turn.
  RotatePoint(90, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 1, 1e-6);
  x = 2, y = 3;
  RotatePoint(180, x, y);
  EXPECT_NEAR(x, -2, 1e-5);
  EXPECT_NEAR(y, -3, 1e-5);
}

// A leading $ marks hexadecimal and % binary. Spaces between or after digits are dropped, but one
// before the $ makes the text fail. 4294967297 is 2^32 + 1, so its low 32 bits leave 1.
TEST(ColourModel, ParseColorNumber) {
  struct Row {
    const char* text;
    bool ok;
    int value;
  } rows[] = {
      {"$ff", true, 255},         {"%101", true, 5},     {"1 2", true, 12},    {"$FFFFFFFF", true, -1},
      {"\t42 ", true, 42},        {"$1_", false, 0},     {"", false, 0},       {"$", false, 0},
      {"-5", false, 0},           {"12a", false, 0},     {"%102", false, 0},   {" $10", false, 0},
      {"$1FFFFFFFF", true, -1},   {"4294967297", true, 1},  // the low 32 bits of longer numbers
  };
  for (const Row& r : rows) {
    int value = 0;
    EXPECT_EQ(ParseColorNumber(QString::fromUtf8(r.text), value), r.ok) << r.text;
    // On failure only the returned flag is checked, so callers can't count on what value then
    // holds.
    if (r.ok) {
      EXPECT_EQ(value, r.value) << r.text;
    }
  }
}

// Cells are 7 pixels wide, and the sum of the column and row numbers picks the shade: (7, 7) is
// cell 1 + 1, even, so light; (7, 0) is 1 + 0, odd, so white.
TEST(ColourModel, CheckerboardUnderTranslucentColours) {
  const int light = static_cast<int>(0xFFC0C0C0u), white = static_cast<int>(0xFFFFFFFFu);
  EXPECT_EQ(CheckerboardFilter(0, 0, 0x00123456, 0), light);  // alpha 0: the background
  EXPECT_EQ(CheckerboardFilter(7, 0, 0x00123456, 0), white);
  EXPECT_EQ(CheckerboardFilter(7, 7, 0x00123456, 0), light);
  EXPECT_EQ(CheckerboardFilter(14, 0, 0x00123456, 0), light);
  EXPECT_EQ(CheckerboardFilter(3, 3, static_cast<int>(0xFF0000FFu), 0x123), static_cast<int>(0xFF0000FFu));
  // Half over white: (255 × 128 + 255 × 127) / 255 and (0 × 128 + 255 × 127) / 255.
  EXPECT_EQ(CheckerboardFilter(7, 0, static_cast<int>(0x800000FFu), 0), static_cast<int>(0xFF7F7FFFu));
}

TEST(ColourModel, BlendInRectangleOnlyStrictlyInside) {
  // The rectangle is reached by reference and keeps these bounds after the test. Its edges don't
  // count as inside, so only 11 to 19 blend on each axis.
  blendRectangle() = {10, 20, 10, 20};
  const int green = 0x00FF00;
  for (auto [x, y] : {std::pair{10, 15}, {20, 15}, {15, 10}, {15, 20}, {0, 0}})
    EXPECT_EQ(BlendInRectangle(x, y, static_cast<int>(0xFF0000FFu), green), green) << x << "," << y;
  EXPECT_EQ(BlendInRectangle(15, 15, static_cast<int>(0xFF0000FFu), green), 0x0000FF);
  EXPECT_EQ(BlendInRectangle(15, 15, 0x0000FF, green), green);  // alpha 0: the target, alpha byte 0
  // Red 0x80 at alpha 0x80 over green: round(128 × 128/255), round(255 × 127/255).
  EXPECT_EQ(BlendInRectangle(15, 15, static_cast<int>(0x80000080u), green), 0x007F40);
}

// Every colour through both conversions and back: at most one off per channel.
TEST(ColourModel, SweepOfEveryColourComesBackWithinOne) {
  // Only the worst error of each model is kept and checked once at the end, so a broken conversion
  // gives one failure rather than millions.
  int worstHsl = 0, worstHsv = 0;
  for (int c = 0; c < (1 << 24); ++c) {
    float h, s, x;
    RGBToHSL(c, h, s, x);
    const int l = HSLToRGB(h, s, x);
    RGBToHSV(c, h, s, x);
    const int v = HSVToRGB(h, s, x);
    for (int shift = 0; shift < 24; shift += 8) {
      worstHsl = std::max(worstHsl, std::abs((c >> shift & 255) - (l >> shift & 255)));
      worstHsv = std::max(worstHsv, std::abs((c >> shift & 255) - (v >> shift & 255)));
    }
  }
  EXPECT_LE(worstHsl, 1);
  EXPECT_LE(worstHsv, 1);
  // These colours must survive exactly, without the allowance of one that the sweep grants.
  for (int c : {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x7F7F7F, 0x404040, 0xC0C0C0}) {
    float h, s, x;
    RGBToHSL(c, h, s, x);
    EXPECT_EQ(HSLToRGB(h, s, x), c);
    RGBToHSV(c, h, s, x);
    EXPECT_EQ(HSVToRGB(h, s, x), c);
  }
}

// Palette "a" yields two colours: the element with another name and the colour nested in a group
// are both passed over, as is the swatch beside the palettes.
const char* const kPalettes = R"(<?xml version="1.0" encoding="UTF-8"?>
<table>
  <!-- skipped -->
  text skipped
  <palette id="a" en="Basic" de="Grund" fr="Base">
    <color r=" 12 " g="$FF" b="%101" en="Odd" de="Seltsam"/>
    <color r="300" g="0" b="0" en="Too red"/>
    <other r="1" g="1" b="1" en="Not a colour"/>
    <group><color r="1" g="1" b="1" en="Too deep"/></group>
  </palette>
  <palette id="b" en="Empty" de="">
  </palette>
  <swatch id="c" en="Not a palette"/>
</table>
)";

// "francais" finds a French palette name, but the colour has no "fr" attribute and falls back to
// "Odd". An unknown language reads the English names.
TEST(ColourPalette, ReadsPalettesInTheCatalogLanguage) {
  struct Row {
    const char* language;
    QString first, second, colour;
  } rows[] = {
      {"DEUTSCH", "Grund", "Empty", "Seltsam"},  // an empty "de" falls back to "en"
      {"Deutsch", "Grund", "Empty", "Seltsam"},
      {"francais", "Base", "Empty", "Odd"},
      {"English", "Basic", "Empty", "Odd"},
      {"Klingon", "Basic", "Empty", "Odd"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.language);
    const auto palettes = ReadColorPalettes(kPalettes, PaletteLanguageCode(QString::fromUtf8(r.language)));
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(palettes.size(), 2u);
    EXPECT_EQ(palettes[0].Id, "a");
    EXPECT_EQ(palettes[0].Name, r.first);
    EXPECT_EQ(palettes[1].Name, r.second);
    EXPECT_EQ(palettes[1].Count(), 0);
    ASSERT_EQ(palettes[0].Count(), 2);
    EXPECT_EQ(palettes[0].Colors[0].first, r.colour);
    // Shifts bind tighter than |, so this is 0x0C | 0xFF00 | 0x050000 = 0x05FF0C.
    EXPECT_EQ(palettes[0].Colors[0].second, 12 | 255 << 8 | 5 << 16);  // trimmed, "$" and "%"
    EXPECT_EQ(palettes[0].Colors[1].second, 255);  // 300 clamped, green untouched
  }
}

TEST(ColourPalette, BrokenFilesReadNothing) {
  // The fourth text holds a complete palette before its second root element: an error late in the
  // file discards what was already read.
  for (const char* text : {"", "<table><palette id='a'>", "<colors><palette id='a' en='x'/></colors>",
                           "<table><palette id='a' en='x'/></table><table/>", "\xFF\xFE<"}) {
    EXPECT_TRUE(ReadColorPalettes(text, "en").empty()) << text;
  }
}

TEST(ColourPalette, LoadChoosesThePaletteByItsIdAndKeepsAnEmptyOneForAMissingFile) {
  test::TempFolder temp;
  const QString folder = QString::fromStdString(temp.path()) + "/";
  ColorPaletteList list;
  // The result is the index of the chosen palette, 0 when no id matches.
  EXPECT_EQ(LoadColorPalettes(list, folder, "English", "2"), 0);
  ASSERT_EQ(list.palettes.size(), 1u);  // the empty, unnamed palette
  EXPECT_TRUE(list.palettes[0].Name.isEmpty());
  EXPECT_EQ(list.CurrentPalette()->Count(), 0);

  ASSERT_TRUE(QDir(folder).mkpath("catalogs"));
  QFile file(folder + "catalogs/ColorTable.xml");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kPalettes);
  file.close();
  // Drops the placeholder palette so that the next load starts from an empty list.
  list = {};
  EXPECT_EQ(LoadColorPalettes(list, folder, "English", "b"), 1);
  EXPECT_EQ(LoadColorPalettes(list, folder, "English", "B"), 0);  // ids compare exactly
  // Loaded lists are not read again: a reordered file shows after the next Destroy only.
  file.remove();
  // The file is gone by now, so the id is looked up among the palettes in memory.
  EXPECT_EQ(LoadColorPalettes(list, folder, "English", "b"), 1);
}

TEST(ColourPalette, TheInstallationsTable) {
  ColorPaletteList list;
  // Reads the real table below TW_HOME_DIR, so editing that table can break the counts and names
  // expected here.
  ASSERT_EQ(LoadColorPalettes(list, TW_HOME_DIR "/", "Deutsch", "2"), 1);
  const ColorPalette& basic = list.palettes[0];
  EXPECT_EQ(basic.Id, "1");
  EXPECT_EQ(basic.Count(), 16);
  EXPECT_EQ(basic.Name, "Grundfarben (HTML 4.01)");
  const ColorPalette* named = list.CurrentPalette();
  EXPECT_EQ(named->Id, "2");
  EXPECT_EQ(named->Count(), 148);
  bool darkRed = false;
  for (const auto& [name, color] : named->Colors) darkRed |= name == "Dark Red" && color == 0x00008B;
  EXPECT_TRUE(darkRed);
}

}  // namespace
TEST(ColourPalette, TheDumpListsIdsNamesAndComponents) {
  test::TempFolder temp;
  const QString path = QString::fromStdString(temp.path()) + "/t.xml";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kPalettes);
  file.close();
  EXPECT_EQ(DumpTool({"palette", path, "Deutsch"}),
            "palette a \"Grund\" 2\n  12 255 5 Seltsam\n  255 0 0 Too red\npalette b \"Empty\" 0\n");
  // rfind from position 0 tests for a prefix only, leaving the rest of the message free.
  EXPECT_EQ(DumpTool({"palette", path + "x", "en"}).rfind("cannot read", 0), 0u);
  // The layout dump: the alpha row only with alpha on, the same mode buttons either way.
  const std::string off = DumpTool({"colorlayout", "300", "600"}), on = DumpTool({"colorlayout", "300", "600", "alpha"});
  // Four zeros stand for a row that is not laid out.
  EXPECT_NE(off.find("alphabar 0 0 0 0\n"), std::string::npos) << off;
  EXPECT_EQ(on.find("alphabar 0 0 0 0\n"), std::string::npos) << on;
  // Compares the text before the first "area", since what follows may shift with the alpha row.
  EXPECT_EQ(off.substr(0, off.find("area")), on.substr(0, on.find("area")));
  EXPECT_EQ(DumpTool({"colorlayout", "300"}), "usage\n");
}

}  // namespace tw::ide
