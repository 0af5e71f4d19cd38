/*
 * Tests the codecs on small files built in memory, so decoded pixels can be compared with the
 * image that was encoded. Encoded output goes the other way, through a temporary file and
 * test::readPngFile. The later tests hand decodeImage files that are cut, damaged or claim a false
 * size, and check that it refuses them or returns a consistent image. The size limits are checked
 * twice, directly on sourceSizeAllowed and through forged headers.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include "appicons/image.h"
#include "testimages.h"

namespace tw::appicons {
namespace {

using test::makeImage;
using test::pixelAt;
using test::Rgba;

// Four distinct colours, one of them semi-transparent, so channel order and alpha show.
Image quadrants(int size = 16) {
  return makeImage(size, size, [&](int x, int y) {
    // Numbers the quarters 0 and 1 along the top, 2 and 3 along the bottom. With size 16, x = 8 is
    // the first column of the right half, so the four corner pixels show one colour each.
    const int q = (2 * y >= size) * 2 + (2 * x >= size);
    static const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {40, 80, 120, 100}};
    return colours[q];
  });
}

// Noise compresses badly, so the image data fills most of the file and a cut lands inside it.
Image noise(int size) {
  // The fixed seed gives the same picture on each run. The channels come from the upper bytes of
  // the state because the low bits of such a generator repeat after short cycles.
  std::uint32_t state = 12345;
  return makeImage(size, size, [&](int, int) {
    state = state * 1664525u + 1013904223u;
    return Rgba{std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8), 255};
  });
}

// One file format to decode. The name becomes part of the test name, so it must be unique and use
// only letters, digits and underscores; alpha is the hasAlpha value expected after decoding.
struct PngFormat {
  const char* name;
  unsigned format;
  bool alpha;
};
// GoogleTest finds this overload by argument type and shows the name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const PngFormat& f, std::ostream* os) { *os << f.name; }

class PngFormats : public testing::TestWithParam<PngFormat> {};

INSTANTIATE_TEST_SUITE_P(Decode, PngFormats,
                         testing::Values(PngFormat{"rgba", PNG_FORMAT_RGBA, true},
                                         PngFormat{"rgb", PNG_FORMAT_RGB, false},
                                         PngFormat{"palette_with_transparency", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, true},
                                         PngFormat{"palette", PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PngFormats, DecodesToStraightRgba) {
  const Image source = quadrants();
  Image decoded;
  std::string error;
  ASSERT_TRUE(decodeImage(test::pngBytes(source, GetParam().format), decoded, &error)) << error;
  ASSERT_EQ(decoded.width, 16);
  ASSERT_EQ(decoded.height, 16);
  EXPECT_EQ(decoded.hasAlpha, GetParam().alpha);
  EXPECT_EQ(pixelAt(decoded, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(decoded, 15, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixelAt(decoded, 0, 15), (Rgba{0, 0, 255, 255}));
  const Rgba last = pixelAt(decoded, 15, 15);
  // A format without alpha must keep the colour 40, 80, 120 as it is and come back opaque, not
  // blended by the lost alpha of 100.
  EXPECT_EQ(last, (GetParam().alpha ? Rgba{40, 80, 120, 100} : Rgba{40, 80, 120, 255}));
}

TEST(Decode, GreyPng) {
  // The largest value is 4 * 60 = 240, which fits a byte, and equal channels pass through a grey
  // conversion unchanged.
  const Image source = makeImage(5, 3, [](int x, int) { return Rgba{std::uint8_t(x * 60), std::uint8_t(x * 60), std::uint8_t(x * 60), 255}; });
  Image decoded;
  ASSERT_TRUE(decodeImage(test::pngBytes(source, PNG_FORMAT_GRAY), decoded));
  EXPECT_FALSE(decoded.hasAlpha);
  EXPECT_EQ(pixelAt(decoded, 4, 2), (Rgba{240, 240, 240, 255}));
}

// A 16-bit grey file as image editors write it: no gamma chunk, values meant as sRGB.
std::string sixteenBitGrey(std::uint16_t value) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The io pointer carries the string, so each block libpng emits is appended to it.
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, 4, 2, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::uint8_t row[8];
  // PNG stores 16-bit samples high byte first; four of them fill the 8-byte row.
  for (int x = 0; x < 4; ++x) row[2 * x] = value >> 8, row[2 * x + 1] = value & 0xFF;
  for (int y = 0; y < 2; ++y) png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

TEST(Decode, SixteenBitValuesAreTakenAsSrgb) {
  Image decoded;
  // 0x8080 is 128 * 257, so it scales to exactly 128 in 8 bits. Treating the value as linear light
  // would give about 188 instead.
  ASSERT_TRUE(decodeImage(sixteenBitGrey(0x8080), decoded));
  EXPECT_EQ(pixelAt(decoded, 3, 1), (Rgba{128, 128, 128, 255}));
}

TEST(Decode, Jpeg) {
  const Image source = makeImage(40, 24, [](int x, int) { return x < 20 ? Rgba{200, 30, 30, 255} : Rgba{20, 60, 220, 255}; });
  Image decoded;
  std::string error;
  ASSERT_TRUE(decodeImage(test::jpegBytes(source), decoded, &error)) << error;
  ASSERT_EQ(decoded.width, 40);
  ASSERT_EQ(decoded.height, 24);
  EXPECT_FALSE(decoded.hasAlpha);
  // JPEG is lossy, so the samples are taken well away from the colour edge at x = 20: columns 4
  // and 35 lie outside the 16-pixel block holding it, where ringing or coarser chroma could shift
  // the values by more than the tolerance.
  const Rgba left = pixelAt(decoded, 4, 12), right = pixelAt(decoded, 35, 12);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(left[c], source.pixel(4, 12)[c], 6) << c;
    EXPECT_NEAR(right[c], source.pixel(35, 12)[c], 6) << c;
  }
  EXPECT_EQ(left[3], 255);
}

TEST(Encode, RoundTripKeepsEveryPixelAndTheAlphaChoice) {
  for (bool alpha : {true, false}) {
    // An odd width gives rows of 99 bytes in RGB, not a multiple of four, so any row padding
    // slipped in by the encoder would shift the pixels.
    Image source = noise(33);
    source.hasAlpha = alpha;
    // The whole buffer is compared below, so the colour under the fully transparent pixel has to
    // survive as well.
    if (alpha) source.pixel(3, 4)[3] = 0, source.pixel(5, 6)[3] = 77;
    std::string png;
    ASSERT_TRUE(encodePng(source, png));
    test::TempFolder folder;
    test::writeBytes(folder / "out.png", png);
    const test::ReadBack back = test::readPngFile(folder / "out.png");
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.alpha, alpha);
    ASSERT_EQ(back.image.width, 33);
    ASSERT_EQ(back.image.height, 33);
    EXPECT_EQ(back.image.rgba, source.rgba);
  }
}

TEST(Encode, RefusesAnImageWithoutPixels) {
  std::string png = "old";
  EXPECT_FALSE(encodePng(Image{}, png));
  Image wrong;
  wrong.width = 4;
  wrong.height = 4;
  // A 4 x 4 image needs 64 bytes; with only 10, an encoder that relied on width and height would
  // read past the end.
  wrong.rgba.resize(10);
  EXPECT_FALSE(encodePng(wrong, png));
}

// XOR with a nonzero constant changes the byte whatever it held. The position must lie inside the
// string.
std::string flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

TEST(Decode, RefusesCorruptAndTruncatedFiles) {
  const std::string png = test::pngBytes(noise(64), PNG_FORMAT_RGB);
  const std::string jpeg = test::jpegBytes(noise(64));
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first 8 bytes of a PNG are its signature, and 33 adds the IHDR chunk: 4 bytes of length, 4
  // of type, 13 of data and 4 of CRC. The BMP bytes need an explicit length because their first
  // zero would otherwise end the string.
  const Case cases[] = {
      {"empty", ""},
      {"text", "not an image at all"},
      {"png signature only", png.substr(0, 8)},
      {"png header only", png.substr(0, 33)},
      {"png cut in its image data", png.substr(0, png.size() * 6 / 10)},
      {"png image data damaged", flipped(png, png.size() / 2)},
      {"jpeg markers only", jpeg.substr(0, 200)},
      {"jpeg cut in its image data", jpeg.substr(0, jpeg.size() * 6 / 10)},
      {"bmp", std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14)},
  };
  for (const Case& c : cases) {
    // A fresh image for each case, so an empty buffer afterwards shows that the refused file left
    // no pixels behind.
    Image decoded;
    EXPECT_FALSE(decodeImage(c.bytes, decoded)) << c.name;
    EXPECT_TRUE(decoded.rgba.empty()) << c.name;
  }
}

// Every cut of a file is refused, down to a missing end marker.
TEST(Decode, RefusesEveryTruncation) {
  // The image is tiny because the file is decoded once for each possible length.
  const Image source = noise(12);
  for (const std::string& file : {test::pngBytes(source, PNG_FORMAT_RGBA), test::jpegBytes(source)}) {
    Image decoded;
    // The complete file has to decode first, otherwise the refusals below would prove nothing
    // about the cut. The last cuts are the strict ones: libjpeg by itself only warns about a
    // missing end marker and carries on.
    ASSERT_TRUE(decodeImage(file, decoded));
    for (std::size_t length = 0; length < file.size(); ++length)
      ASSERT_FALSE(decodeImage(file.substr(0, length), decoded)) << length << " of " << file.size();
  }
}

// Damaged bytes anywhere give an image or a refusal, never a crash (run under the sanitizers
// to see memory faults).
TEST(Decode, SurvivesDamagedFiles) {
  const Image source = noise(20);
  // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::uint32_t state = 99;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (const std::string& file : {test::pngBytes(source, PNG_FORMAT_RGBA), test::jpegBytes(source),
                                  test::pngBytes(quadrants(), PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP)}) {
    for (int round = 0; round < 1500; ++round) {
      std::string damaged = file;
      // Overwrites one to four bytes at pseudo-random positions; a position may come up twice, or
      // receive the value it already had.
      for (int n = 1 + next() % 4; n > 0; --n) damaged[next() % damaged.size()] = static_cast<char>(next() >> 24);
      Image decoded;
      // Acceptance is allowed, since JPEG data has no checksum and a changed byte may just alter
      // colours. An accepted image must still have a buffer that matches its size.
      if (decodeImage(damaged, decoded)) {
        ASSERT_GT(decoded.width, 0);
        ASSERT_EQ(decoded.rgba.size(), std::size_t(decoded.width) * decoded.height * 4);
      }
    }
  }
}

// A valid one-pixel file whose header claims another size, which is all a decoder sees before
// it allocates.
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string bytes = test::pngBytes(makeImage(1, 1, [](int, int) { return Rgba{0, 0, 0, 255}; }), PNG_FORMAT_RGB);
  // After the 8-byte signature and the chunk's length and type, width starts at byte 16 and height
  // at byte 20, both most significant byte first.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  // Fix the header's CRC so only the size is wrong.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return bytes;
}

std::string jpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::string bytes = test::jpegBytes(makeImage(8, 8, [](int, int) { return Rgba{9, 9, 9, 255}; }));
  // Finds the baseline frame header, so the helper has to write a baseline JPEG. Two length bytes
  // and one precision byte follow the marker, then height before width. No checksum needs
  // updating.
  const std::size_t sof = bytes.find("\xFF\xC0");
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width);
  return bytes;
}

TEST(Decode, SourceSizeBounds) {
  struct Case {
    std::uint64_t width, height;
    bool allowed;
  };
  // 8192 x 4096 is exactly 2^25 pixels and passes. 5792 squared is 33547264, just below that
  // limit, and 5793 squared is 33558849, just above. For 2^32 x 2^32 the product wraps to 0 in 64
  // bits, so the side limit has to catch it.
  const Case cases[] = {
      {1, 1, true},       {8192, 1, true},        {1, 8192, true},     {8192, 4096, true},
      {5792, 5792, true}, {0, 1, false},          {1, 0, false},       {8193, 1, false},
      {1, 8193, false},   {8192, 4097, false},    {5793, 5793, false}, {16384, 16384, false},
      {1ull << 32, 1ull << 32, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sourceSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
}

TEST(Decode, RefusesAnImageTooLargeToHoldFromItsHeader) {
  // 65536 x 65536 wraps to 0 pixels in 32-bit arithmetic. The widest JPEG claims 65500 because
  // libjpeg itself rejects anything larger, with an error of its own.
  const std::string files[] = {pngClaiming(65536, 65536), pngClaiming(16384, 16384), pngClaiming(8193, 1),
                               pngClaiming(1, 8193), pngClaiming(5793, 5793), jpegClaiming(16384, 16384),
                               jpegClaiming(65500, 1), jpegClaiming(1, 8193)};
  for (const std::string& bytes : files) {
    Image decoded;
    std::string error;
    EXPECT_FALSE(decodeImage(bytes, decoded, &error));
    // These files hold far less image data than they claim and would fail later anyway; the exact
    // message shows that the size check stopped them.
    EXPECT_EQ(error, "image too large");
  }
}

}  // namespace
}  // namespace tw::appicons
