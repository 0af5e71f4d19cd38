// The tools panel of the staged Tarnwick on a real display with a window manager, driven as a
// person would: tabs clicked, a tool window opened by its key, keys typed in it.
#include <gtest/gtest.h>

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
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1400x900x24"));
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

// Auto-hidden, the panel starts as its strip of two vertical tabs; the issues' menu item
// expands it.
TEST(ToolsPanelProgram, AnAutoHiddenPanelStartsAsItsStrip) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  test::TempFolder home;
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1400x900x24"));
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                   "[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n"
                   "[ToolsPanel]\nActiveTools = 3\nTool_1 = issues\nTool_2 = Issues\nTool_3 = AsciiTable\nAutoHide = 1\n");
  const std::string steps = "wait-window 2\nwait-geometry 2 15000 * * 1000 700 normal\npause 300\n"
                            "dump 2 " + home / "collapsed.txt" + "\ngrab-screen " + png("strip") + "\n"
                            "command 93\npause 300\ndump 2 " + home / "expanded.txt" + "\n"
                            "grab-screen " + png("strip-expanded") + "\nclose\n";
  ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
  launch.steps = home / "steps";
  launch.arguments = {"/NOEXT"};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string collapsed = test::readBytes(home / "collapsed.txt"), expanded = test::readBytes(home / "expanded.txt");
  EXPECT_NE(collapsed.find("\n  container 3 976,"), std::string::npos) << collapsed;
  EXPECT_NE(collapsed.find(" 22x"), std::string::npos) << collapsed;
  EXPECT_NE(collapsed.find("tabs=2 side=1"), std::string::npos) << collapsed;
  EXPECT_NE(expanded.find("gadget 2 item 0 0 \"Issues\" image 0 selected\ngadget 2 item 1 0 \"Character Table\" image 0\n"),
            std::string::npos)
      << expanded;
  EXPECT_NE(expanded.find("\n  container 3 "), std::string::npos);
  EXPECT_NE(expanded.substr(expanded.find("\n  container 3 ")).find(" hidden\n"), std::string::npos) << expanded;
}

// The tools on a fixture as a person uses them: the browser's row, the character table's
// "Hex" and row 9, the issue browser by a key of its own and its TODO row.
TEST(ToolsPanelProgram, TheToolsOnAFixtureByClicksAndKeys) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  test::TempFolder home, src;
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1400x900x24"));
  std::string fixture;
  ASSERT_TRUE(os::readFile(TW_SOURCE_DIR "/ide/tools/tests/dumps/gfx.tw", fixture));
  test::writeBytes(src / "fixture.tw", fixture);
  // Alt+I for the issue browser (0x40049).
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                   "[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1100\nHeight = 750\n[Shortcuts]\nIssues = 262217\n");
  // The character table's window is the first the window layer numbers, the issue browser's
  // the second.
  const std::string steps =
      "wait-window 2\n"
      "wait-geometry 2 15000 * * 1100 750 normal\n"
      "click 2 2 row 1\n"
      "click 2 2 row 0\n"
      "pause 300\n"
      "click 2 41 row 1 double\n"
      "pause 300\n"
      "dump-editor " + home / "browser.txt" + "\n"
      "grab-screen " + png("tools-browser") + "\n"
      "key Alt+A\n"
      "wait-window 100000 10000\n"
      "pause 300\n"
      "click 100000 64\n"
      "click 100000 61 row 9 double\n"
      "pause 300\n"
      "dump-editor " + home / "table.txt" + "\n"
      "grab-screen " + png("tools-table") + "\n"
      "key Alt+I\n"
      "wait-window 100001 10000\n"
      "pause 500\n"
      "dump 100001 " + home / "issues.txt" + "\n"
      "grab-screen " + png("tools-issues") + "\n"
      "click 100001 878 row 1 double\n"
      "pause 300\n"
      "dump-editor " + home / "issue.txt" + "\n"
      "answer 7\n"
      "close\n";
  ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
  launch.steps = home / "steps";
  launch.arguments = {"/NOEXT", src / "fixture.tw"};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(test::readBytes(home / "browser.txt").find("\ncaret 15:"), std::string::npos) << test::readBytes(home / "browser.txt");
  const std::string table = test::readBytes(home / "table.txt");
  EXPECT_NE(table.find("$9"), std::string::npos) << table;
  const std::string issues = test::readBytes(home / "issues.txt");
  EXPECT_EQ(issues.rfind("window 100001 \"Issues\"", 0), 0u) << issues;
  EXPECT_NE(issues.find("TODO draw the frame"), std::string::npos) << issues;
  EXPECT_NE(test::readBytes(home / "issue.txt").find("\ncaret 16:"), std::string::npos) << test::readBytes(home / "issue.txt");
}

}  // namespace
}  // namespace tw::ide
