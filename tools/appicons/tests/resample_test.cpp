/*
 * Tests resize and resizeRegion from two sides. The size-parameterised tests check properties that
 * hold at any scale: a uniform colour is unchanged, and transparent pixels neither gain coverage
 * nor leak their colour. The exact rows pin down hand-computed pixels along both axes. The
 * remaining tests compare a region with the same cut of the full resize, and check rejected
 * rectangles and the alpha flag.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "appicons/resample.h"
#include "testimages.h"

namespace tw::appicons {
namespace {

using test::makeImage;
using test::pixelAt;
using test::Rgba;
using test::uniformImage;

// Source and target size of one resize. The region test below reuses it with the source fields
// left at 0, since its source is fixed.
struct SizeCase {
  int sourceWidth, sourceHeight, width, height;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height;
}

class EverySize : public testing::TestWithParam<SizeCase> {};

// Shrinking by odd factors, growing, and growing along one axis while shrinking the other.
INSTANTIATE_TEST_SUITE_P(Resample, EverySize,
                         testing::Values(SizeCase{64, 64, 29, 29}, SizeCase{7, 5, 3, 2}, SizeCase{5, 5, 17, 3},
                                         SizeCase{3, 3, 180, 180}, SizeCase{100, 37, 37, 100},
                                         SizeCase{1, 1, 4, 4}, SizeCase{10, 10, 1, 1}));

TEST_P(EverySize, UniformColourStaysUniformExactly) {
  const SizeCase c = GetParam();
  // Low alpha is the hard case. At alpha 7 a channel value of 3 is only about 0.08 once
  // premultiplied, so rounding anywhere before the division by alpha would lose it.
  for (Rgba colour : {Rgba{10, 200, 30, 255}, Rgba{250, 3, 77, 128}, Rgba{1, 2, 3, 7}}) {
    const Image out = resize(uniformImage(c.sourceWidth, c.sourceHeight, colour), c.width, c.height);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) ASSERT_EQ(pixelAt(out, x, y), colour) << x << "," << y;
  }
}

TEST_P(EverySize, TransparentStaysTransparent) {
  const SizeCase c = GetParam();
  const Image out = resize(uniformImage(c.sourceWidth, c.sourceHeight, {200, 100, 50, 0}), c.width, c.height);
  // Steps through whole pixels and looks at alpha only.
  for (std::size_t i = 0; i < out.rgba.size(); i += 4) ASSERT_EQ(out.rgba[i + 3], 0) << i / 4;
}

// Opaque blue beside transparent pixels that hide red: no red may appear anywhere, which
// straight-alpha averaging would give at the border.
TEST_P(EverySize, HiddenColourOfTransparentPixelsDoesNotBleed) {
  const SizeCase c = GetParam();
  const Image source = makeImage(c.sourceWidth, c.sourceHeight, [&](int x, int) {
    // Doubling x avoids rounding the middle: a width of 7 makes columns 0 to 3 blue, and a width
    // of 1 still has one opaque column.
    return 2 * x < c.sourceWidth ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 0};
  });
  const Image out = resize(source, c.width, c.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const Rgba p = pixelAt(out, x, y);
      // Alpha may take any value along the border, so it is copied into the expected pixel; the
      // colour has to be pure blue wherever something is visible.
      if (p[3] != 0) {
        ASSERT_EQ(p, (Rgba{0, 0, 255, p[3]})) << x << "," << y;
      }
    }
}

// A single row and its expected result. The source must hold sourceWidth pixels and expected must
// hold width, because the test indexes them by those counts.
struct ExactCase {
  const char* name;
  int sourceWidth;
  std::vector<Rgba> source;  // one row
  int width;
  std::vector<Rgba> expected;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class ExactRow : public testing::TestWithParam<ExactCase> {};

// The numbers follow from the weights. In the fractional case output 0 is (0 + 90 * 0.5) / 1.5 =
// 30 and output 1 is (90 * 0.5 + 180) / 1.5 = 150. In the growing case 255 * 0.25 = 63.75 rounds
// to 64 and 255 * 0.75 = 191.25 to 191. In the premultiplied case alpha 127.5 rounds to 128, while
// red is divided by the unrounded 127.5 and returns to 255.
INSTANTIATE_TEST_SUITE_P(
    Resample, ExactRow,
    testing::Values(
        // Halving averages pairs (227.5 rounds up).
        ExactCase{"halve", 4, {{0, 0, 0, 255}, {100, 100, 100, 255}, {200, 200, 200, 255}, {255, 255, 255, 255}},
                  2, {{50, 50, 50, 255}, {228, 228, 228, 255}}},
        // Each output covers 1.5 source pixels: the middle one is split between both.
        ExactCase{"fractional", 3, {{0, 0, 0, 255}, {90, 90, 90, 255}, {180, 180, 180, 255}},
                  2, {{30, 30, 30, 255}, {150, 150, 150, 255}}},
        // A checkerboard shrinks to grey, not to one of its colours.
        ExactCase{"checker", 4, {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
                  2, {{128, 128, 128, 255}, {128, 128, 128, 255}}},
        // Bilinear with pixel centres aligned; the ends repeat the edge pixels.
        ExactCase{"grow", 2, {{0, 0, 0, 255}, {255, 255, 255, 255}},
                  4, {{0, 0, 0, 255}, {64, 64, 64, 255}, {191, 191, 191, 255}, {255, 255, 255, 255}}},
        // Premultiplied: the transparent pixel adds coverage, not colour.
        ExactCase{"premultiplied", 2, {{255, 0, 0, 255}, {0, 0, 255, 0}}, 1, {{255, 0, 0, 128}}},
        ExactCase{"half covered", 2, {{200, 40, 0, 255}, {0, 40, 200, 85}}, 1, {{150, 40, 50, 170}}}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in test names, so "half covered" becomes "half_covered".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_P(ExactRow, GivesTheExpectedPixels) {
  const ExactCase& c = GetParam();
  const Image source = makeImage(c.sourceWidth, 1, [&](int x, int) { return c.source[x]; });
  const Image out = resize(source, c.width, 1);
  for (int x = 0; x < c.width; ++x) EXPECT_EQ(pixelAt(out, x, 0), c.expected[x]) << x;
  // The same along the other axis.
  const Image column = makeImage(1, c.sourceWidth, [&](int, int y) { return c.source[y]; });
  // A one-pixel-wide column sends the same values through the vertical weights and the row ring,
  // which the single-row case hardly uses.
  const Image down = resize(column, 1, c.width);
  for (int y = 0; y < c.width; ++y) EXPECT_EQ(pixelAt(down, 0, y), c.expected[y]) << y;
}

// Cutting a region out while resizing gives the same pixels as resizing whole and cutting.
TEST(Resample, RegionMatchesTheCropOfTheWholeResize) {
  // Each channel varies differently, and alpha falls from 255 to 147 across the width, so a shift
  // by one pixel or a wrong division by alpha would show.
  const Image source = makeImage(37, 23, [](int x, int y) {
    return Rgba{std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t((x * y) % 256), std::uint8_t(255 - x * 3)};
  });
  // From 37 x 23 these grow both axes, shrink both, and grow the width while shrinking the height.
  for (SizeCase size : {SizeCase{0, 0, 50, 41}, SizeCase{0, 0, 20, 15}, SizeCase{0, 0, 60, 9}}) {
    const Image whole = resize(source, size.width, size.height);
    // For 50 x 41 this gives left 12, top 13 and a 25 x 20 region, which starts away from the
    // origin and ends before the far edges.
    const int left = size.width / 4, top = size.height / 3, w = size.width / 2, h = size.height / 2;
    const Image region = resizeRegion(source, size.width, size.height, left, top, w, h);
    ASSERT_EQ(region.width, w);
    ASSERT_EQ(region.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(pixelAt(region, x, y), pixelAt(whole, left + x, top + y)) << size.width << " " << x << "," << y;
  }
}

TEST(Resample, RegionOutsideGivesNoPixels) {
  const Image source = uniformImage(4, 4, {1, 2, 3, 255});
  // In turn: 4 + 5 passes the width of 8, a negative left edge, an empty region, and a source
  // without pixels.
  for (const Image& out : {resizeRegion(source, 8, 8, 4, 0, 5, 8), resizeRegion(source, 8, 8, -1, 0, 2, 2),
                           resizeRegion(source, 0, 0, 0, 0, 0, 0), resizeRegion(Image{}, 8, 8, 0, 0, 8, 8)}) {
    EXPECT_EQ(out.width, 0);
    EXPECT_TRUE(out.rgba.empty());
  }
}

TEST(Resample, KeepsWhetherTheImageHasAlpha) {
  Image source = uniformImage(4, 4, {1, 2, 3, 255});
  // The pixels are opaque throughout, so the flag has to be copied from the source and cannot be
  // worked out from alpha values.
  source.hasAlpha = false;
  EXPECT_FALSE(resize(source, 2, 2).hasAlpha);
  source.hasAlpha = true;
  EXPECT_TRUE(resize(source, 8, 8).hasAlpha);
}

}  // namespace
}  // namespace tw::appicons
