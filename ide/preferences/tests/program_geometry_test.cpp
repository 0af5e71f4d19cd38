// Remembered dialog places in the staged Tarnwick program under a real window manager, which
// adds frames, answers moves later and keeps the size to restore a maximised window to.
#include "os/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace tw::ide {
namespace {

std::string readAll(const std::string& path) {
  std::string bytes;
  os::readFile(path, bytes);
  return bytes;
}

// The keys of one group of a preference file.
std::map<std::string, std::string> groupKeys(const std::string& file, const std::string& group) {
  std::map<std::string, std::string> keys;
  bool in = false;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(at, end - at);
    at = end + 2;
    if (!line.empty() && line[0] == '[') {
      in = line == "[" + group + "]";
      continue;
    }
    const std::size_t eq = line.find(" = ");
    if (in && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return keys;
}

class GeometryProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
    launch.configHome = home / "config";
    launch.dataHome = home / "data";
    launch.xvfb = true;
    launch.windowManager = true;
    launch.screen = "1280x1024x24";
    os::createFolderChain(launch.configHome);
  }

  // Runs the program on the preference file with the steps; the main window closes last.
  void run(const std::string& steps) {
    ASSERT_TRUE(os::writeFileAtomic(stepFile, "wait-window 2\n" + steps + "close\n"));
    launch.steps = stepFile;
    launch.arguments = {"/P", prefs, "/NOEXT"};
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 120000;
    const os::ProcessResult r = os::runProcess(o);
    ASSERT_TRUE(r.ok()) << r.output;
  }

  // The first of two groups of one name counts: Global's extra keys come as their own text.
  void writePrefs(const std::string& more, const std::string& global = "") {
    ASSERT_TRUE(os::writeFileAtomic(
        prefs, "[Global]\r\nNoSplashScreen = 1\r\n" + global + "[Editor]\r\nIsWindowMaximized = 0\r\n" + more));
  }

  // The session history window, the first resizable and maximisable dialog, from its menu item.
  static std::string openHistory() { return "command 16\nwait-window 27\n"; }
  static std::string at(int window, const std::string& place) {
    return "wait-geometry " + std::to_string(window) + " 10000 " + place + "\n";
  }

  test::TempFolder home;
  test::IdeLaunch launch;
  const std::string prefs = home / "p.prefs", stepFile = home / "steps";
};

// Placed from its record, moved and resized, then closed and opened five times: the outer
// position and the inner size stay exactly, and the file keeps them.
TEST_F(GeometryProgram, AMovedAndResizedDialogReopensAtTheSamePlaceFiveTimes) {
  writePrefs("[EditHistory]\r\nWindowX = 200\r\nWindowY = 150\r\nWindowWidth = 500\r\nWindowHeight = 300\r\n");
  const std::string png = TW_BINARY_DIR "/ide-geometry-openbox.png";
  os::deleteFile(png);
  std::string steps = openHistory() + at(27, "200 150 500 300 normal") + "grab-screen " + png + "\n";
  steps += "move-window 27 260 190\n" + at(27, "260 190 500 300 normal");
  steps += "size-window 27 520 330\n" + at(27, "260 190 520 330 normal") + "close 27\n";
  for (int i = 0; i < 5; ++i) steps += openHistory() + at(27, "260 190 520 330 normal") + "close 27\n";
  run(steps);
  const auto keys = groupKeys(readAll(prefs), "EditHistory");
  EXPECT_EQ(keys.at("WindowX"), "260");
  EXPECT_EQ(keys.at("WindowY"), "190");
  EXPECT_EQ(keys.at("WindowWidth"), "520");
  EXPECT_EQ(keys.at("WindowHeight"), "330");
  EXPECT_EQ(keys.at("WindowIsMaximized"), "0");
  EXPECT_TRUE(os::isRegularFile(png));
}

// Closed maximised, the dialog keeps the place it had before and opens maximised again, in
// the same run and after a restart; restored, it is back at that place and size.
TEST_F(GeometryProgram, AMaximisedDialogReopensMaximisedAndRestoresToItsEarlierPlace) {
  writePrefs("[EditHistory]\r\nWindowX = 240\r\nWindowY = 170\r\nWindowWidth = 450\r\nWindowHeight = 280\r\n");
  const std::string png = TW_BINARY_DIR "/ide-geometry-maximised.png";
  os::deleteFile(png);
  std::string steps = openHistory() + at(27, "240 170 450 280 normal");
  steps += "window-state 27 maximized\n" + at(27, "* * * * maximized") + "close 27\n";
  steps += openHistory() + at(27, "* * * * maximized") + "grab-screen " + png + "\n";
  steps += "window-state 27 normal\n" + at(27, "240 170 450 280 normal");
  steps += "window-state 27 maximized\n" + at(27, "* * * * maximized") + "close 27\n";
  run(steps);
  auto keys = groupKeys(readAll(prefs), "EditHistory");
  EXPECT_EQ(keys.at("WindowX"), "240");
  EXPECT_EQ(keys.at("WindowY"), "170");
  EXPECT_EQ(keys.at("WindowWidth"), "450");
  EXPECT_EQ(keys.at("WindowHeight"), "280");
  EXPECT_EQ(keys.at("WindowIsMaximized"), "16777216");

  run(openHistory() + at(27, "* * * * maximized") + "window-state 27 normal\n" +
      at(27, "240 170 450 280 normal") + "close 27\n");
  keys = groupKeys(readAll(prefs), "EditHistory");
  EXPECT_EQ(keys.at("WindowIsMaximized"), "0");
  EXPECT_EQ(keys.at("WindowWidth"), "450");
  EXPECT_TRUE(os::isRegularFile(png));
}

// A dialog closed minimised leaves its record as it was, in the run and in the file.
TEST_F(GeometryProgram, AMinimisedDialogKeepsItsRecord) {
  writePrefs("[EditHistory]\r\nWindowX = 220\r\nWindowY = 160\r\nWindowWidth = 480\r\nWindowHeight = 290\r\n");
  std::string steps = openHistory() + at(27, "220 160 480 290 normal");
  steps += "move-window 27 300 250\n" + at(27, "300 250 480 290 normal");
  steps += "window-state 27 minimized\n" + at(27, "* * * * minimized") + "close 27\n";
  steps += openHistory() + at(27, "220 160 480 290 normal") + "close 27\n";
  run(steps);
  const auto keys = groupKeys(readAll(prefs), "EditHistory");
  EXPECT_EQ(keys.at("WindowX"), "220");
  EXPECT_EQ(keys.at("WindowY"), "160");
  EXPECT_EQ(keys.at("WindowWidth"), "480");
  EXPECT_EQ(keys.at("WindowIsMaximized"), "0");
}

// With MemorizeWindow off, neither a moved dialog nor the real Find and About windows change
// their records.
TEST_F(GeometryProgram, WithMemorizeWindowOffNothingChanges) {
  writePrefs("[EditHistory]\r\nWindowX = 210\r\nWindowY = 140\r\nWindowWidth = 460\r\nWindowHeight = 270\r\n"
             "[MiscWindows]\r\nAboutX = 90\r\nAboutY = 80\r\n[FindWindow]\r\nX = 70\r\nY = 60\r\n",
             "MemorizeWindow = 0\r\n");
  std::string steps = openHistory() + at(27, "210 140 460 270 normal");
  steps += "move-window 27 330 260\nsize-window 27 500 350\n" + at(27, "330 260 500 350 normal") + "close 27\n";
  steps += openHistory() + at(27, "210 140 460 270 normal") + "close 27\n";
  steps += "command 36\n" + at(7, "70 60 * * normal") + "move-window 7 400 300\n" + at(7, "400 300 * * normal");
  steps += "close 7\ncommand 36\n" + at(7, "70 60 * * normal") + "close 7\n";
  steps += "command 101\n" + at(3, "90 80 * * normal") + "move-window 3 410 310\n" + at(3, "410 310 * * normal");
  steps += "close 3\n";
  run(steps);
  const std::string file = readAll(prefs);
  const auto history = groupKeys(file, "EditHistory"), misc = groupKeys(file, "MiscWindows"),
             find = groupKeys(file, "FindWindow");
  EXPECT_EQ(history.at("WindowX"), "210");
  EXPECT_EQ(history.at("WindowWidth"), "460");
  EXPECT_EQ(misc.at("AboutX"), "90");
  EXPECT_EQ(misc.at("AboutY"), "80");
  EXPECT_EQ(find.at("X"), "70");
  EXPECT_EQ(find.at("Y"), "60");
}

// The real Find and About windows: moved, closed and opened five times they keep their outer
// position and inner size, and the file keeps the position.
TEST_F(GeometryProgram, TheFindAndAboutWindowsKeepTheirPlaceAcrossCloses) {
  writePrefs("");
  const std::string findSize = home / "find-size", aboutSize = home / "about-size";
  const std::string png = TW_BINARY_DIR "/ide-geometry-find.png";
  os::deleteFile(png);
  std::string steps = "command 36\nwait-window 7\nmove-window 7 150 120\n" + at(7, "150 120 * * normal");
  steps += "dump-geometry 7 " + findSize + "\ngrab-screen " + png + "\nclose 7\n";
  steps += "command 101\nwait-window 3\nmove-window 3 500 140\n" + at(3, "500 140 * * normal");
  steps += "dump-geometry 3 " + aboutSize + "\nclose 3\n";
  run(steps);
  const std::string find = readAll(findSize), about = readAll(aboutSize);
  ASSERT_EQ(find.rfind("150 120 ", 0), 0u) << find;
  ASSERT_EQ(about.rfind("500 140 ", 0), 0u) << about;
  std::string again;
  for (int i = 0; i < 5; ++i) {
    again += "activate 2\ncommand 36\n" + at(7, find.substr(0, find.size() - 1)) + "close 7\n";
    again += "command 101\n" + at(3, about.substr(0, about.size() - 1)) + "close 3\n";
  }
  run(again);
  const std::string file = readAll(prefs);
  EXPECT_EQ(groupKeys(file, "FindWindow").at("X"), "150");
  EXPECT_EQ(groupKeys(file, "FindWindow").at("Y"), "120");
  EXPECT_EQ(groupKeys(file, "MiscWindows").at("AboutX"), "500");
  EXPECT_EQ(groupKeys(file, "MiscWindows").at("AboutY"), "140");
  EXPECT_TRUE(os::isRegularFile(png));
}

// The external tools window (resizable, a record of its own) through its menu item: moved and
// resized once, it reopens there five times, and the file keeps the place.
TEST_F(GeometryProgram, TheToolsWindowReopensWhereItWasFiveTimes) {
  writePrefs("");
  std::string steps = "command 98\nwait-window 14\nmove-window 14 300 200\n" + at(14, "300 200 * * normal");
  steps += "size-window 14 480 320\n" + at(14, "300 200 480 320 normal") + "close 14\n";
  for (int i = 0; i < 5; ++i) steps += "activate 2\ncommand 98\n" + at(14, "300 200 480 320 normal") + "close 14\n";
  run(steps);
  const auto keys = groupKeys(readAll(prefs), "AddTools");
  EXPECT_EQ(keys.at("X"), "300");
  EXPECT_EQ(keys.at("Y"), "200");
  EXPECT_EQ(keys.at("Width"), "480");
  EXPECT_EQ(keys.at("Height"), "320");
}

// A record of level 0 stores only its position: the About window keeps the place it was
// moved to, and after a restart it has the size it asks for again.
TEST_F(GeometryProgram, ALevelZeroRecordGetsItsDefaultSizeAfterARestart) {
  writePrefs("[MiscWindows]\r\nAboutX = 180\r\nAboutY = 130\r\n");
  const std::string requested = home / "requested";
  run("command 101\n" + at(3, "180 130 * * normal") + "dump-geometry 3 " + requested + "\nmove-window 3 200 150\n" +
      at(3, "200 150 * * normal") + "close 3\n");
  const std::string first = readAll(requested);
  ASSERT_EQ(first.rfind("180 130 ", 0), 0u) << first;
  const auto keys = groupKeys(readAll(prefs), "MiscWindows");
  EXPECT_EQ(keys.at("AboutX"), "200");
  EXPECT_EQ(keys.count("AboutWidth"), 0u);
  EXPECT_EQ(keys.count("AboutHeight"), 0u);
  run("command 101\n" + at(3, "200 150" + first.substr(7, first.size() - 8)) + "close 3\n");
}

// The project options window (resizable, group "Projects"): a remembered size below what it
// asks for opens at the request; moved and resized, it reopens there three times.
TEST_F(GeometryProgram, TheProjectOptionsWindowOpensAtLeastAtItsRequestAndKeepsItsPlace) {
  writePrefs("");
  const std::string requested = home / "requested", small = home / "small";
  run("command 41\nwait-window 20\nmove-window 20 150 120\n" + at(20, "150 120 * * normal") + "dump-geometry 20 " +
      requested + "\nclose 20\n");
  const std::string request = readAll(requested);
  ASSERT_EQ(request.rfind("150 120 ", 0), 0u) << request;
  writePrefs("[Projects]\r\nProjectOptionsX = 170\r\nProjectOptionsY = 140\r\nProjectOptionsWidth = 300\r\n"
             "ProjectOptionsHeight = 200\r\n");
  run("command 41\n" + at(20, "170 140" + request.substr(7, request.size() - 8)) + "dump-geometry 20 " + small + "\n" +
      "move-window 20 210 160\n" + at(20, "210 160 * * normal") + "size-window 20 900 600\n" +
      at(20, "210 160 900 600 normal") + "close 20\n" +
      [] {
        std::string rounds;
        for (int i = 0; i < 3; ++i) rounds += "activate 2\ncommand 41\n" + at(20, "210 160 900 600 normal") + "close 20\n";
        return rounds;
      }());
  const auto keys = groupKeys(readAll(prefs), "Projects");
  EXPECT_EQ(keys.at("ProjectOptionsX"), "210");
  EXPECT_EQ(keys.at("ProjectOptionsY"), "160");
  EXPECT_EQ(keys.at("ProjectOptionsWidth"), "900");
  EXPECT_EQ(keys.at("ProjectOptionsHeight"), "600");
}

}  // namespace
}  // namespace tw::ide
