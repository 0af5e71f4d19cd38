/*
 * Turns one source image into a fixed set of PNG files for app icons or splash screens.
 * runCreateAppIcons checks the arguments, loads the image once and passes it to makeIcons or
 * makeSplashScreens, which walk a table and send each resized copy through save. Messages go to
 * the given stream, and the first failure ends the run with exit code 1. Files written before that
 * stay in place.
 */
#include "appicons.h"

#include <algorithm>
#include <span>

#include "image.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/text.h"
#include "resample.h"

namespace tw::appicons {

// The row count is part of the type here and in the header, so change both when adding a row. With
// fewer rows than the count, the remaining entries would have a null name, which must not reach
// the path concatenation.
const std::array<IconFile, 17> kIconFiles = {{
    {"icon-60@3x.png", 180},
    {"icon-60.png", 60},
    {"icon-60@2x.png", 120},
    {"icon-76.png", 76},
    {"icon-76@2x.png", 152},
    {"icon-40.png", 40},
    {"icon-40@2x.png", 80},
    {"icon.png", 57},
    {"icon@2x.png", 114},
    {"icon-72.png", 72},
    {"icon-72@2x.png", 144},
    {"icon-small.png", 29},
    {"icon-small@2x.png", 58},
    {"icon-small@3x.png", 87},
    {"icon-50.png", 50},
    {"icon-50@2x.png", 100},
    {"icon-1024.png", 1024},
}};

// Sizes are width, then height, so landscape entries have the larger number first.
const std::array<SplashFile, 10> kIosSplashFiles = {{
    {"splash~iphone.png", 320, 480},
    {"splash@2x~iphone.png", 640, 960},
    {"splash-Portrait~ipad.png", 768, 1024},
    {"splash-Portrait@2x~ipad.png", 1536, 2048},
    {"splash-Landscape~ipad.png", 1024, 768},
    {"splash-Landscape@2x~ipad.png", 2048, 1536},
    {"splash-568h@2x~iphone.png", 640, 1136},
    {"splash-667h.png", 750, 1334},
    {"splash-736h.png", 1242, 2208},
    {"splash-Landscape-736h.png", 2208, 1242},
}};

const std::array<SplashFile, 8> kAndroidSplashFiles = {{
    {"splash-landscape-hdpi.png", 640, 480},
    {"splash-landscape-ldpi.png", 426, 320},
    {"splash-landscape-mdpi.png", 470, 320},
    {"splash-landscape-xhdpi.png", 960, 720},
    {"splash-portrait-hdpi.png", 480, 640},
    {"splash-portrait-ldpi.png", 320, 426},
    {"splash-portrait-mdpi.png", 320, 470},
    {"splash-portrait-xhdpi.png", 720, 960},
}};

namespace {

void say(std::ostream& console, std::string_view line) {
  console << line << '\n';
  // Flushed line by line, so that a reader on a pipe sees each path while the work is still going
  // on.
  console.flush();
}

// The whole PNG is made in memory and written atomically, so a failure never leaves a
// truncated file behind. A failure's message names the path as given and the system's reason.
bool save(const Image& image, const std::string& path, std::string& failure) {
  std::string png;
  // An encoding failure gives only the path, as there is no system reason to add.
  if (!encodePng(image, png)) {
    failure = path;
    return false;
  }
  // A "\" ends the folder as given on Windows-style command lines.
  const std::string written = os::normalizeSeparators(path);
  std::string error;
  if (os::writeFileAtomic(written, png, &error)) return true;
  // The system's message may already begin with the normalized path. For path "out\a.png" and
  // error "out/a.png: No space", the prefix and its ": " are cut, giving "out\a.png: No space"
  // rather than two paths.
  failure = path + ": " + (error.starts_with(written + ": ") ? error.substr(written.size() + 2) : error);
  return false;
}

int makeIcons(const Image& source, const std::string& folder, std::ostream& console) {
  for (const IconFile& icon : kIconFiles) {
    // Each icon is made from the full source, not from the previous copy, so losses do not add up
    // and the table order does not affect the pixels. Both sides are set to icon.size whatever the
    // source's proportions.
    const Image copy = resize(source, icon.size, icon.size);
    const std::string path = folder + "/" + icon.name;
    // Printed before saving, so the path also precedes a failure message.
    say(console, path);
    std::string failure;
    if (!save(copy, path, failure)) {
      say(console, "Failed to create icon file: " + failure);
      return 1;
    }
  }
  say(console, "All icons created");
  return 0;
}

int makeSplashScreens(const Image& source, std::span<const SplashFile> files, const std::string& folder,
                      std::ostream& console) {
  // The source must be square because it is scaled to a square below; any other shape would be
  // distorted.
  if (source.width != kSplashSourceSize || source.height != kSplashSourceSize) {
    say(console, "Error: splashscreen size has to be 2048x2048");
    return 1;
  }
  for (const SplashFile& splash : files) {
    // The square is as large as the longer side, and the shorter side is cut equally at both ends.
    // For 640x960 the side is 960 and the offsets are 160 and 0; for 1024x768 they are 0 and 128.
    // The 2208 pixel entries are larger than the source and so are enlarged.
    const int side = std::max(splash.width, splash.height);
    const Image cut = resizeRegion(source, side, side, (side - splash.width) / 2, (side - splash.height) / 2,
                                   splash.width, splash.height);
    const std::string path = folder + "/" + splash.name;
    say(console, path);
    std::string failure;
    if (!save(cut, path, failure)) {
      say(console, "Failed to create splashscreen file: " + failure);
      return 1;
    }
  }
  say(console, "All splashscreens created");
  return 0;
}

}  // namespace

int runCreateAppIcons(const std::vector<std::string>& arguments, std::ostream& console) {
  if (arguments.size() != 4) {
    say(console, "Usage: twcreateappicons targetos mode image.png outputdirectory");
    return 1;
  }
  // Lower case makes "iOS" and "Icon" acceptable. The image path and the folder are used as typed.
  const std::string target = os::toLowerAscii(arguments[0]);
  const std::string mode = os::toLowerAscii(arguments[1]);
  const std::string& imagePath = arguments[2];
  const std::string& folder = arguments[3];
  if (target != "ios" && target != "android") {
    say(console, "Error: 'targetos' should be either 'ios' or 'android'");
    return 1;
  }
  if (mode != "icon" && mode != "splashscreen") {
    say(console, "Error: 'mode' should be either 'icon' or 'splashscreen'");
    return 1;
  }
  std::string bytes;
  Image source;
  // An unreadable file and an undecodable one give the same message, since the decoder's own
  // reason is not asked for.
  if (!os::readFile(imagePath, bytes) || !decodeImage(bytes, source)) {
    say(console, "Can't load image file: " + imagePath);
    return 1;
  }
  // Icons are the same for both targets, so target matters only for splash screens.
  if (mode == "icon") return makeIcons(source, folder, console);
  if (target == "ios") return makeSplashScreens(source, kIosSplashFiles, folder, console);
  return makeSplashScreens(source, kAndroidSplashFiles, folder, console);
}

}  // namespace tw::appicons
