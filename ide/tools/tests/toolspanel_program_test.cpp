// The tools panel of the staged Tarnwick on a real display with a window manager, driven as a
// person would: tabs clicked, a tool window opened by its key, keys typed in it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/tools/" + name + ".png"; }

TEST(ToolsPanelProgram, TabsClickedAndAToolWindowOpenedByItsKey) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  test::TempFolder home;
  test::IdeLaunch launch;
  launch.configHome = home / "config";
  launch.dataHome = home / "data";
  launch.runtimeDir = home / "runtime";
  launch.xvfb = true;
  launch.windowManager = true;
  launch.screen = "1400x900x24";
  ASSERT_TRUE(os::createFolderChain(home / "config/tarnwick"));
  ASSERT_TRUE(os::createFolderChain(launch.runtimeDir));
  ::chmod(launch.runtimeDir.c_str(), 0700);
  const std::string prefs = home / "config/tarnwick/Tarnwick.prefs";
  test::writeBytes(prefs, "[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n");
  // The character table is no panel tool: Alt+A opens it in a window, the first the window
  // layer numbers (100000); Alt+X there is the explorer's key, whose tab comes forward.
  const std::string steps =
      "wait-window 2\n"
      "wait-geometry 2 15000 * * 1000 700 normal\n"
      "click 2 2 row 1\n"
      "dump 2 " + home / "project.txt" + "\n"
      "grab-screen " + png("panel-project") + "\n"
      "click 2 2 row 0\n"
      "key Alt+A\n"
      "wait-window 100000 10000\n"
      "pause 300\n"
      "grab-screen " + png("ascii-window") + "\n"
      "dump 100000 " + home / "window.txt" + "\n"
      "key-to 100000 Alt+X\n"
      "pause 300\n"
      "dump 2 " + home / "explorer.txt" + "\n"
      "move-window 100000 300 200\n"
      "pause 300\n"
      "close 100000\n"
      "pause 300\n"
      "close\n";
  ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
  launch.steps = home / "steps";
  launch.arguments = {"/NOEXT"};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(test::readBytes(home / "project.txt").find("gadget 2 item 1 0 \"Project\" image 0 selected\n"), std::string::npos)
      << test::readBytes(home / "project.txt");
  const std::string window = test::readBytes(home / "window.txt");
  EXPECT_EQ(window.rfind("window 100000 \"Character Table\" 250x460", 0), 0u) << window;
  EXPECT_NE(test::readBytes(home / "explorer.txt").find("gadget 2 item 2 0 \"Explorer\" image 0 selected\n"),
            std::string::npos)
      << test::readBytes(home / "explorer.txt");
  // Closed, the window left its place for the next start.
  const std::string text = test::readBytes(prefs);
  EXPECT_NE(text.find("AsciiTable_Width = 250\r\nAsciiTable_Height = 460\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("AsciiTable_X = 0\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace tw::ide
