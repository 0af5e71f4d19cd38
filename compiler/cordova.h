// App builds: the Cordova project in the app folder, its configuration, platform, plugins,
// the package build, its copies and the deployment. The driver's hooks (BuildAppProject,
// BuildApp, RunCordovaCreate, CreateAppIcons, ReportAppProgress) are declared in phases.h.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "phases.h"

namespace tw::compiler {

inline constexpr const char* kInAppPurchasePlugin = "cc.fovea.cordova.purchase";
inline constexpr const char* kIosHostName = "localhost";
// Gradle's first build downloads and compiles for a long time; a hung tool still ends.
inline constexpr int kCordovaTimeoutMs = 2 * 60 * 60 * 1000;

// What config.xml is made of; the orientation already mapped.
struct AppConfig {
  std::string packageId;
  std::string version;
  std::string name;
  std::string orientation;
  bool fullscreen = false;
  std::string startupColor;
  bool insecureFileMode = false;
};

// "landscape" and "portrait" (any case) stay as lower case; anything else is "default" on
// Android and "all" on iOS.
std::string MapOrientation(std::string_view orientation, bool ios);
std::string ConfigXmlText(const AppConfig& config, bool ios);
std::string BuildJsonText(std::string_view appleTeamId);
std::string XmlEscaped(std::string_view text);
std::string JsonEscaped(std::string_view text);

// The app texts that reach files and argument lists: no quotes or control characters, an
// app name that cannot pass for an option, a start-up colour that is a colour. Sets error
// 330 with the reason for the first one that fails.
void CheckAppTexts();

// Runs the Cordova tool with the arguments (never through a shell); false when it failed,
// after setting the error that says why.
bool RunCordova(const std::vector<std::string>& arguments);
void ForwardCordovaLine(std::string_view line);
void ReportIosUploadProgress(std::string_view line);
// The "cordova ..." lines of the used libraries and the Import statements: each line once,
// plugin additions gathered into one run.
void RunLibraryCordovaCommands(const CordovaRequests& requests);

// Replaces CollectCordovaRequests while set (tests); an empty function goes back to it.
void SetCordovaRequestSource(std::function<CordovaRequests()> source);

// The upload progress of iOS deployments is kept for the whole process.
void ResetIosUploadProgress();

}  // namespace tw::compiler
