// The preference file of a long-lived installation: about 10 MB in 110,000 groups the IDE does
// not know (left by tools and older versions), loaded and saved as the IDE does at start-up
// and shutdown, from and to disk. A save that loses or reorders any of those groups or keys
// fails with exit code 1 and prints no figure.
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "os/files.h"
#include "preferences.h"
#include "timing.h"

using namespace tw::ide;
using tw::bench::Clock;

namespace {

constexpr int kGroups = 110000;

std::string UnknownGroup(int i) {
  const std::string n = std::to_string(i);
  return "[ToolState" + n + "]\r\nWindowX = " + n + "\r\nLastFile = /home/user/projects/tool" + n +
         "/sources/main.tw\r\n";
}

}  // namespace

int main() {
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-prefs-", folder)) return 1;
  const std::string path = folder + "/Tarnwick.prefs";
  std::string text = "\xEF\xBB\xBF\r\n[Global]\r\nVersion = 640\r\n";
  for (int i = 0; i < kGroups; ++i) text += UnknownGroup(i);
  if (!tw::os::writeFileAtomic(path, text)) return 1;

  PreferencesEnvironment env;
  env.sourceDirectory = "/src/";
  env.tools = RegisteredPanelTools();
  std::vector<double> loads, saves;
  for (int run = 0; run < 3; ++run) {
    Clock::time_point start = Clock::now();
    PreferenceFile file;
    if (!file.load(QString::fromStdString(path))) return 1;
    Preferences prefs;
    LoadPreferences(file, prefs, env);
    loads.push_back(tw::bench::MillisecondsSince(start));
    start = Clock::now();
    // What the windows that keep their sizes in the file write at shutdown.
    for (const char* key : {"DebugWindowX", "DebugWindowY", "DebugWindowWidth", "DebugWindowHeight"})
      file.set("Debugger", key, 10);
    QString error;
    if (!SavePreferencesFile(prefs, env, file, QString::fromStdString(path + ".out"), &error)) {
      std::fprintf(stderr, "the save failed: %s\n", error.toUtf8().constData());
      return 1;
    }
    saves.push_back(tw::bench::MillisecondsSince(start));
    std::string saved;
    if (!tw::os::readFile(path + ".out", saved)) return 1;
    std::size_t at = 0;
    for (int i = 0; i < kGroups; ++i) {
      at = saved.find(UnknownGroup(i), at);
      if (at == std::string::npos) {
        std::fprintf(stderr, "the save lost or moved group %d\n", i);
        return 1;
      }
    }
  }
  std::printf("preferences of %.1f MB, %d unknown groups: load %.0f ms, save %.0f ms (median of 3)\n",
              double(text.size()) / 1e6, kGroups, tw::bench::Median(loads), tw::bench::Median(saves));
  tw::os::deleteFolder(folder);
  return 0;
}
