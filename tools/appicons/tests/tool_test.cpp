// The staged program, run as the compiler runs it.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>

#include "appicons/appicons.h"
#include "os/files.h"
#include "os/process.h"
#include "testimages.h"
#include "testsupport/files.h"
#include "testsupport/limited_run.h"

namespace tw::appicons {
namespace {

using test::makeImage;
using test::pixelAt;
using test::Rgba;
using test::TempFolder;

const std::string kTool = std::string(TW_HOME_DIR) + "/compilers/twcreateappicons";

os::ProcessResult runTool(const std::vector<std::string>& arguments) {
  os::ProcessOptions options;
  options.program = kTool;
  options.arguments = arguments;
  return os::runProcess(options);
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names = tw::test::namesIn(folder);
  std::sort(names.begin(), names.end());
  return names;
}

template <typename Table>
std::vector<std::string> sortedNames(const Table& table) {
  std::vector<std::string> names;
  for (const auto& row : table) names.push_back(row.name);
  std::sort(names.begin(), names.end());
  return names;
}

Image noise(int size) {
  std::uint32_t state = 7;
  return makeImage(size, size, [&](int, int) {
    state = state * 1664525u + 1013904223u;
    return Rgba{std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8), 255};
  });
}

// The left half transparent (hiding red), the right half an opaque colour.
const Rgba kColour{30, 140, 220, 255};
Image halfTransparent(int width, int height) {
  return makeImage(width, height, [&](int x, int) { return 2 * x < width ? Rgba{255, 0, 0, 0} : kColour; });
}

struct IconRun {
  const char* target;
  const char* mode;
};
void PrintTo(const IconRun& r, std::ostream* os) { *os << r.target << " " << r.mode; }

class Icons : public testing::TestWithParam<IconRun> {};

// The target and mode in any letter case; both targets make the same set.
INSTANTIATE_TEST_SUITE_P(Tool, Icons,
                         testing::Values(IconRun{"android", "icon"}, IconRun{"ios", "icon"},
                                         IconRun{"IOS", "Icon"}, IconRun{"Android", "ICON"}),
                         [](const auto& info) { return std::string(info.param.target) + "_" + info.param.mode; });

TEST_P(Icons, WritesEveryIconInOrderWithItsSize) {
  TempFolder folder;
  test::writeBytes(folder / "logo.png", test::pngBytes(halfTransparent(64, 64), PNG_FORMAT_RGBA));
  const std::string out = folder / "out";
  ASSERT_TRUE(os::createFolderChain(out));

  const os::ProcessResult run = runTool({GetParam().target, GetParam().mode, folder / "logo.png", out});
  ASSERT_TRUE(run.ok()) << run.output;

  std::string expected;
  for (const IconFile& icon : kIconFiles) expected += out + "/" + icon.name + "\n";
  expected += "All icons created\n";
  EXPECT_EQ(run.output, expected);
  // Nothing else, no temporary files left over.
  EXPECT_EQ(filesIn(out), sortedNames(kIconFiles));

  for (const IconFile& icon : kIconFiles) {
    SCOPED_TRACE(icon.name);
    const test::ReadBack back = test::readPngFile(out + "/" + icon.name);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.alpha);
    ASSERT_EQ(back.image.width, icon.size);
    ASSERT_EQ(back.image.height, icon.size);
    const int s = icon.size;
    for (int y = 0; y < s; ++y) {
      // Well inside each half: transparent stays transparent, the colour stays exact.
      ASSERT_EQ(pixelAt(back.image, 0, y)[3], 0);
      ASSERT_EQ(pixelAt(back.image, s / 4, y)[3], 0);
      ASSERT_EQ(pixelAt(back.image, 3 * s / 4, y), kColour);
      ASSERT_EQ(pixelAt(back.image, s - 1, y), kColour);
      // The hidden red of the transparent half never shows at the border.
      for (int x = 0; x < s; ++x) {
        const Rgba p = pixelAt(back.image, x, y);
        if (p[3]) {
          ASSERT_EQ(p, (Rgba{kColour[0], kColour[1], kColour[2], p[3]})) << x << "," << y;
        }
      }
    }
  }
}

// White square over the middle half of a black 2048 x 2048 source: in each output it must
// measure S/2 across (S the larger side: cropped, not squeezed) and sit centred.
Image centredSquare() {
  return makeImage(kSplashSourceSize, kSplashSourceSize, [](int x, int y) {
    const bool inside = x >= 512 && x < 1536 && y >= 512 && y < 1536;
    return inside ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
  });
}

// The first and last index whose pixel is mostly white along a row or a column.
std::pair<int, int> whiteSpan(const Image& image, bool alongRow, int at) {
  const int n = alongRow ? image.width : image.height;
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    const Rgba p = alongRow ? pixelAt(image, i, at) : pixelAt(image, at, i);
    if (p[0] >= 128) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return {first, last};
}

template <typename Table>
void checkSplashScreens(const Table& table, const char* target) {
  TempFolder folder;
  test::writeBytes(folder / "start.png", test::pngBytes(centredSquare(), PNG_FORMAT_RGB));
  const std::string out = folder / "out";
  ASSERT_TRUE(os::createFolderChain(out));

  const os::ProcessResult run = runTool({target, "splashscreen", folder / "start.png", out});
  ASSERT_TRUE(run.ok()) << run.output;
  std::string expected;
  for (const SplashFile& splash : table) expected += out + "/" + splash.name + "\n";
  expected += "All splashscreens created\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(filesIn(out), sortedNames(table));

  for (const SplashFile& splash : table) {
    SCOPED_TRACE(splash.name);
    const test::ReadBack back = test::readPngFile(out + "/" + splash.name);
    ASSERT_TRUE(back.ok);
    EXPECT_FALSE(back.alpha);
    ASSERT_EQ(back.image.width, splash.width);
    ASSERT_EQ(back.image.height, splash.height);
    const int side = std::max(splash.width, splash.height);
    const int left = (side - splash.width) / 2, top = (side - splash.height) / 2;
    // In the resized square the white spans [side/4, 3*side/4).
    const auto [x0, x1] = whiteSpan(back.image, true, splash.height / 2);
    const auto [y0, y1] = whiteSpan(back.image, false, splash.width / 2);
    EXPECT_NEAR(x0, side / 4 - left, 1);
    EXPECT_NEAR(x1, 3 * side / 4 - 1 - left, 1);
    EXPECT_NEAR(y0, side / 4 - top, 1);
    EXPECT_NEAR(y1, 3 * side / 4 - 1 - top, 1);
    // Inside and outside the square the colour is exact.
    EXPECT_EQ(pixelAt(back.image, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(back.image, splash.width / 2, splash.height / 2), (Rgba{255, 255, 255, 255}));
  }
}

TEST(Tool, IosSplashScreensAreCroppedFromTheCentre) { checkSplashScreens(kIosSplashFiles, "ios"); }

TEST(Tool, AndroidSplashScreensAreCroppedFromTheCentre) { checkSplashScreens(kAndroidSplashFiles, "Android"); }

// The templates beside the staged compiler, which an app export without its own icon or
// start-up image takes: the tool makes every icon and every splash screen of both targets from them.
TEST(Tool, StagedAppTemplatesMakeEveryIconAndSplashScreen) {
  const std::string compilers = std::string(TW_HOME_DIR) + "/compilers/";
  for (const char* target : {"android", "ios"}) {
    SCOPED_TRACE(target);
    TempFolder folder;
    const os::ProcessResult icons = runTool({target, "icon", compilers + "tarn.png", folder.path()});
    ASSERT_TRUE(icons.ok()) << icons.output;
    EXPECT_TRUE(icons.output.ends_with("All icons created\n")) << icons.output;
    EXPECT_EQ(filesIn(folder.path()), sortedNames(kIconFiles));
    TempFolder splashes;
    const os::ProcessResult made = runTool({target, "splashscreen", compilers + "splashscreen.png", splashes.path()});
    ASSERT_TRUE(made.ok()) << made.output;
    EXPECT_TRUE(made.output.ends_with("All splashscreens created\n")) << made.output;
  }
  EXPECT_TRUE(os::pathExists(compilers + "after_prepare.js"));
}

// The largest portrait iPad screen is the source itself; the smallest iPhone one is a 480 x 480
// copy with 80 columns cut from each side.
TEST(Tool, SplashScreenCropEdges) {
  TempFolder folder;
  const Image source = makeImage(kSplashSourceSize, kSplashSourceSize, [](int x, int y) {
    return Rgba{std::uint8_t(x / 8), std::uint8_t(y / 8), std::uint8_t((x + y) % 251), 255};
  });
  test::writeBytes(folder / "start.png", test::pngBytes(source, PNG_FORMAT_RGB));
  ASSERT_TRUE(runTool({"ios", "splashscreen", folder / "start.png", folder.path()}).ok());
  const test::ReadBack ipad = test::readPngFile(folder / "splash-Portrait@2x~ipad.png");
  ASSERT_TRUE(ipad.ok);
  ASSERT_EQ(ipad.image.width, 1536);
  for (int y = 0; y < 2048; y += 97)
    for (int x = 0; x < 1536; x += 31)
      ASSERT_EQ(pixelAt(ipad.image, x, y), pixelAt(source, x + 256, y)) << x << "," << y;
  const test::ReadBack phone = test::readPngFile(folder / "splash~iphone.png");
  ASSERT_TRUE(phone.ok);
  // Column 0 of the phone screen is column 80 of 480, i.e. source columns from 341.3 on.
  EXPECT_NEAR(pixelAt(phone.image, 0, 0)[0], 343 / 8, 1);
  EXPECT_NEAR(pixelAt(phone.image, 319, 0)[0], 1704 / 8, 1);
}

TEST(Tool, JpegSourceGivesOpaqueIcons) {
  TempFolder folder;
  test::writeBytes(folder / "logo.jpg", test::jpegBytes(test::uniformImage(48, 48, {128, 128, 128, 255})));
  const os::ProcessResult run = runTool({"ios", "icon", folder / "logo.jpg", folder.path()});
  ASSERT_TRUE(run.ok()) << run.output;
  const test::ReadBack back = test::readPngFile(folder / "icon-1024.png");
  ASSERT_TRUE(back.ok);
  EXPECT_FALSE(back.alpha);
  EXPECT_EQ(back.image.width, 1024);
  EXPECT_NEAR(pixelAt(back.image, 512, 512)[1], 128, 2);
}

TEST(Tool, NonSquareSourceIsStretchedForIcons) {
  TempFolder folder;
  test::writeBytes(folder / "wide.png", test::pngBytes(test::uniformImage(2000, 2048, {9, 8, 7, 255}), PNG_FORMAT_RGB));
  const os::ProcessResult run = runTool({"android", "icon", folder / "wide.png", folder.path()});
  ASSERT_TRUE(run.ok()) << run.output;
  const test::ReadBack back = test::readPngFile(folder / "icon-small.png");
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.image.width, 29);
  EXPECT_EQ(back.image.height, 29);
  EXPECT_EQ(pixelAt(back.image, 28, 28), (Rgba{9, 8, 7, 255}));
}

// A Windows-style folder argument ending in "\" still names the folder; the printed path is
// the text as formed.
TEST(Tool, OutputFolderWithTrailingBackslash) {
  TempFolder folder;
  test::writeBytes(folder / "logo.png", test::pngBytes(test::uniformImage(8, 8, {1, 2, 3, 255}), PNG_FORMAT_RGB));
  const os::ProcessResult run = runTool({"ios", "icon", folder / "logo.png", folder.path() + "\\"});
  ASSERT_TRUE(run.ok()) << run.output;
  EXPECT_EQ(run.output.substr(0, run.output.find('\n')), folder.path() + "\\/icon-60@3x.png");
  EXPECT_TRUE(test::readPngFile(folder / "icon-1024.png").ok);
}

// A save that fails half-way leaves neither a partial file nor a temporary, and an icon
// from an earlier build stays as it was.
TEST(Tool, FailedSaveLeavesNothingHalfWritten) {
  TempFolder folder;
  test::writeBytes(folder / "logo.png", test::pngBytes(noise(200), PNG_FORMAT_RGBA));
  const std::string out = folder / "out";
  ASSERT_TRUE(os::createFolderChain(out));
  test::writeBytes(out + "/icon-60@3x.png", "earlier icon");
  const os::ProcessResult run =
      tw::test::runLimited(kTool, {"ios", "icon", folder / "logo.png", out}, {.fileSize = 20000});
  ASSERT_NE(run.exitCode, 126) << "cannot set the limit";
  EXPECT_EQ(run.exitCode, 1);
  const std::string path = out + "/icon-60@3x.png";
  EXPECT_EQ(run.output, path + "\nFailed to create icon file: " + path + ": File too large\n");
  EXPECT_EQ(test::readBytes(path), "earlier icon");
  EXPECT_EQ(filesIn(out), std::vector<std::string>{"icon-60@3x.png"});
}

struct Failure {
  const char* name;
  std::vector<std::string> arguments;  // "{dir}" stands for the temporary folder
  std::string output;                  // "{dir}" likewise
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class Failures : public testing::TestWithParam<Failure> {};

const std::string kUsage = "Usage: twcreateappicons targetos mode image.png outputdirectory\n";

INSTANTIATE_TEST_SUITE_P(
    Tool, Failures,
    testing::Values(
        Failure{"no_arguments", {}, kUsage},
        Failure{"three_arguments", {"ios", "icon", "{dir}/logo.png"}, kUsage},
        Failure{"five_arguments", {"ios", "icon", "{dir}/logo.png", "{dir}", "more"}, kUsage},
        // The target is checked first, then the mode, both before the image is loaded.
        Failure{"bad_target", {"windows", "favicon", "{dir}/missing.png", "{dir}"},
                "Error: 'targetos' should be either 'ios' or 'android'\n"},
        Failure{"bad_mode", {"ios", "favicon", "{dir}/missing.png", "{dir}"},
                "Error: 'mode' should be either 'icon' or 'splashscreen'\n"},
        Failure{"missing_image", {"ios", "icon", "{dir}/missing.png", "{dir}"}, "Can't load image file: {dir}/missing.png\n"},
        Failure{"truncated_image", {"android", "icon", "{dir}/cut.png", "{dir}"}, "Can't load image file: {dir}/cut.png\n"},
        Failure{"not_an_image", {"android", "icon", "{dir}/text.png", "{dir}"}, "Can't load image file: {dir}/text.png\n"},
        Failure{"header_claims_16384_square", {"ios", "icon", "{dir}/huge.png", "{dir}"},
                "Can't load image file: {dir}/huge.png\n"},
        Failure{"folder_as_image", {"android", "icon", "{dir}", "{dir}"}, "Can't load image file: {dir}\n"},
        // Refused after loading, before writing anything.
        Failure{"splash_source_not_2048", {"ios", "splashscreen", "{dir}/wide.png", "{dir}"},
                "Error: splashscreen size has to be 2048x2048\n"},
        Failure{"splash_source_2048_wide_only", {"android", "SplashScreen", "{dir}/logo.png", "{dir}"},
                "Error: splashscreen size has to be 2048x2048\n"},
        // The path line comes first, then the failure.
        Failure{"missing_output_folder", {"ios", "icon", "{dir}/logo.png", "{dir}/none"},
                "{dir}/none/icon-60@3x.png\nFailed to create icon file: {dir}/none/icon-60@3x.png: No such file or "
                "directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string fill(std::string text, const std::string& folder) {
  const std::string mark = "{dir}";
  for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += folder.size())
    text.replace(at, mark.size(), folder);
  return text;
}

TEST_P(Failures, PrintsOneLineAndExitsOne) {
  TempFolder folder;
  test::writeBytes(folder / "logo.png", test::pngBytes(test::uniformImage(2048, 100, {0, 0, 0, 255}), PNG_FORMAT_RGB));
  test::writeBytes(folder / "wide.png", test::pngBytes(test::uniformImage(2000, 2048, {0, 0, 0, 255}), PNG_FORMAT_RGB));
  const std::string png = test::pngBytes(halfTransparent(64, 64), PNG_FORMAT_RGBA);
  test::writeBytes(folder / "cut.png", png.substr(0, png.size() / 2));
  test::writeBytes(folder / "text.png", "hello");
  test::writeBytes(folder / "huge.png", test::readBytes(TW_TESTDATA_DIR "/appicons/oversized.png"));
  const auto before = filesIn(folder.path());

  std::vector<std::string> arguments;
  for (const std::string& a : GetParam().arguments) arguments.push_back(fill(a, folder.path()));
  const os::ProcessResult run = runTool(arguments);
  EXPECT_EQ(run.status, os::ProcessStatus::Exited);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, fill(GetParam().output, folder.path()));
  EXPECT_EQ(filesIn(folder.path()), before);
}

}  // namespace
}  // namespace tw::appicons
