// twcreateappicons: the icon and splash-screen sets of Android and iOS apps from one image.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace tw::appicons {

struct IconFile {
  const char* name;
  int size;  // square
};

struct SplashFile {
  const char* name;
  int width;
  int height;
};

// Written in this order, for both targets.
extern const std::array<IconFile, 17> kIconFiles;
extern const std::array<SplashFile, 10> kIosSplashFiles;
extern const std::array<SplashFile, 8> kAndroidSplashFiles;

inline constexpr int kSplashSourceSize = 2048;

// Runs the tool on its arguments (without the program name), printing one line per message;
// returns the exit code.
int runCreateAppIcons(const std::vector<std::string>& arguments, std::ostream& console);

}  // namespace tw::appicons
