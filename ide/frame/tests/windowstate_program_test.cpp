// The main window's state over restarts in the staged Tarnwick under openbox on a
// 1600 x 1000 screen: maximised on a first start and whenever it was quit maximised, at its
// stored place otherwise, and maximised again when a hand-over brings it back from minimised.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tw::ide {
namespace {

class WindowStateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
    ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1600x1000x24"));
  }
  std::string prefsPath() { return home / "config/tarnwick/Tarnwick.prefs"; }
  os::ProcessOptions options(const std::string& steps, std::vector<std::string> arguments = {}) {
    const std::string file = home / ("steps" + std::to_string(++runs));
    EXPECT_TRUE(os::writeFileAtomic(file, steps));
    launch.steps = file;
    launch.arguments = {"/NOEXT"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 120000;
    return o;
  }
  // One start: the steps run after the window is there, the window closes last.
  void run(const std::string& steps) {
    const os::ProcessResult r = os::runProcess(options("wait-window 2\n" + steps + "close\n"));
    ASSERT_TRUE(r.ok()) << r.output;
  }
  std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/frame/" + name + ".png"; }

  test::TempFolder home;
  test::IdeLaunch launch;
  int runs = 0;
};

// IsWindowMaximized 1, 0 and missing: maximised, at the stored normal place, maximised.
TEST_F(WindowStateProgram, StartsAsItWasLeft) {
  const struct {
    const char* name;
    const char* prefs;   // "" for no file at all
    const char* expect;  // wait-geometry's place and state
  } cases[] = {
      {"missing", "", "* * * * maximized"},
      {"on", "[Editor]\r\nIsWindowMaximized = 1\r\nX = 120\r\nY = 90\r\nWidth = 800\r\nHeight = 500\r\n",
       "* * * * maximized"},
      {"off", "[Editor]\r\nIsWindowMaximized = 0\r\nX = 120\r\nY = 90\r\nWidth = 800\r\nHeight = 500\r\n",
       "120 90 800 500 normal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    os::deleteFile(prefsPath());
    if (*c.prefs) ASSERT_TRUE(os::writeFileAtomic(prefsPath(), c.prefs));
    run(std::string("wait-geometry 2 15000 ") + c.expect + "\ngrab-screen " + png(std::string("start-") + c.name) + "\n");
    if (HasFatalFailure()) return;
  }
}

// Quit maximised: maximised again. Made normal, moved and sized, quit: that place again.
TEST_F(WindowStateProgram, RestartsKeepMaximisedAndTheNormalPlace) {
  run("wait-geometry 2 15000 * * * * maximized\n");
  ASSERT_NE(test::readBytes(prefsPath()).find("IsWindowMaximized = 1"), std::string::npos) << test::readBytes(prefsPath());
  run("wait-geometry 2 15000 * * * * maximized\n"
      "window-state 2 normal\nwait-geometry 2 15000 * * * * normal\n"
      "move-window 2 210 140\nsize-window 2 900 600\nwait-geometry 2 15000 210 140 900 600 normal\n");
  const std::string prefs = test::readBytes(prefsPath());
  EXPECT_NE(prefs.find("IsWindowMaximized = 0"), std::string::npos) << prefs;
  run("wait-geometry 2 15000 210 140 900 600 normal\ngrab-screen " + png("restart-normal") + "\n");
}

// Minimised while maximised, then a second start hands it a file: maximised, the file shown.
TEST_F(WindowStateProgram, AHandOverRestoresTheMaximisedWindow) {
  const std::string file = home / "a.tw", minimised = home / "minimised";
  ASSERT_TRUE(os::writeFileAtomic(file, "Debug \"a\"\n"));
  const std::string geometry = std::string(TW_BINARY_DIR) + "/ide/frame/handover-geometry.txt";
  auto first = std::async(std::launch::async, [this, minimised, geometry] {
    return os::runProcess(options("wait-geometry 2 15000 * * * * maximized\n"
                                  "window-state 2 minimized\nwait-geometry 2 15000 * * * * minimized\n"
                                  "write-file " + minimised + " yes\n"
                                  "wait-text 2 60000 - a.tw\"\n"
                                  "wait-geometry 2 15000 * * * * maximized\n"
                                  "dump-geometry 2 " + geometry + "\n"
                                  "grab-screen " + png("handover") + "\n"
                                  "close\n"));
  });
  bool ready = false;
  for (int i = 0; i < 900 && !ready; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ready = os::fileSize(minimised).has_value();
  }
  ASSERT_TRUE(ready) << first.get().output;
  test::IdeLaunch second = launch;
  second.windowManager = false;
  second.steps.clear();
  second.arguments = {"/NOEXT", file};
  os::ProcessOptions o = test::IdeProcessOptions(second);
  o.timeoutMs = 60000;
  const os::ProcessResult handed = os::runProcess(o);
  EXPECT_TRUE(handed.ok()) << handed.output;
  const os::ProcessResult r = first.get();
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(test::readBytes(geometry).find("maximized"), std::string::npos) << test::readBytes(geometry);
}

}  // namespace
}  // namespace tw::ide
