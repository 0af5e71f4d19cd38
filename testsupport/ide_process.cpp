#include "ide_process.h"

#include "os/files.h"

#include <sys/stat.h>

#include <filesystem>

namespace tw::test {

bool HaveXvfb() { return os::findProgram("xvfb-run").has_value(); }
bool HaveOpenbox() { return os::findProgram("openbox").has_value(); }

namespace {

// Starts openbox, waits until it manages the display (its start-up command runs then), runs
// the IDE and ends the window manager with it.
constexpr const char* kWithWindowManager =
    "ready=\"$XDG_RUNTIME_DIR/wm-ready\"; rm -f \"$ready\"\n"
    "openbox --sm-disable --startup \"touch $ready\" & wm=$!\n"
    "i=0; while [ ! -e \"$ready\" ] && [ $i -lt 400 ]; do i=$((i+1)); sleep 0.05; done\n"
    "[ -e \"$ready\" ] || { echo 'openbox did not start' >&2; kill $wm; exit 3; }\n"
    "\"$@\"; rc=$?; kill $wm 2>/dev/null; wait $wm 2>/dev/null; exit $rc\n";

}  // namespace

bool PrepareLaunch(IdeLaunch& launch, const std::string& home, const std::string& screen) {
  launch.configHome = home + "/config";
  launch.dataHome = home + "/data";
  launch.runtimeDir = home + "/runtime";
  launch.xvfb = launch.windowManager = !screen.empty();
  launch.screen = screen;
  return os::createFolderChain(launch.configHome + "/tarnwick") && os::createFolderChain(launch.runtimeDir) &&
         ::chmod(launch.runtimeDir.c_str(), 0700) == 0;
}

os::ProcessOptions IdeProcessOptions(const IdeLaunch& launch) {
  os::ProcessOptions o;
  o.program = launch.program.empty() ? std::string(TW_HOME_DIR "/Tarnwick") : launch.program;
  if (launch.xvfb) {
    o.arguments = {"-a"};
    if (!launch.screen.empty()) o.arguments.insert(o.arguments.end(), {"-s", "-screen 0 " + launch.screen});
    if (launch.windowManager) o.arguments.insert(o.arguments.end(), {"sh", "-c", kWithWindowManager, "sh"});
    o.arguments.push_back(o.program);
    o.program = "xvfb-run";
  }
  o.arguments.insert(o.arguments.end(), launch.arguments.begin(), launch.arguments.end());
  std::string runtime = launch.runtimeDir;
  if (runtime.empty()) {
    // Made with its parents: a runtime folder that does not exist sends the IDE to the shared
    // fallback, where another test's IDE would take its hand-over.
    runtime = launch.configHome + "/runtime";
    std::error_code ignored;
    std::filesystem::create_directories(launch.configHome, ignored);
    ::mkdir(runtime.c_str(), 0700);
  }
  o.setEnvironment = {{"XDG_CONFIG_HOME", launch.configHome}, {"XDG_DATA_HOME", launch.dataHome},
                      {"XDG_RUNTIME_DIR", runtime}};
  if (!launch.steps.empty()) o.setEnvironment.push_back({"TW_TEST_STEPS", launch.steps});
  // A test's own faults are asked for by the test alone; xvfb-run sets its own display.
  o.unsetEnvironment = {"TW_TEST_FAULTS", "WAYLAND_DISPLAY"};
  if (launch.xvfb) {
    o.unsetEnvironment.push_back("QT_QPA_PLATFORM");
  } else {
    o.setEnvironment.push_back({"QT_QPA_PLATFORM", "offscreen"});
    o.unsetEnvironment.push_back("DISPLAY");
  }
  return o;
}

}  // namespace tw::test
