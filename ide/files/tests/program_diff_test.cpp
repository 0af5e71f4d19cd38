// The staged Tarnwick under Xvfb and openbox, driven as a person would: the compare dialog from
// its menu item, two files typed in, Compare clicked, the next difference from the toolbar; then
// two folders on the Directories tab. The screen grabs are for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/files.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

// One run of the program does both compares, and the results are judged afterwards from what it
// left on disk. The test builds small inputs with known differences, writes a step script, waits
// for the process to end, then searches two window dumps and the preferences file. Both dumps come
// from the same window, so the first has to be taken before the folder compare starts.
TEST(ProgramCompare, FilesAndFoldersFromTheDialog) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  test::TempFolder home;
  const std::string work = home / "work", one = work + "/one", two = work + "/two";
  std::filesystem::create_directories(one + "/sub");
  std::filesystem::create_directories(two + "/sub");
  writeBytes(work + "/a.tw", "Debug 1\nDebug 2\nDebug 3\nDebug 4\n");
  writeBytes(work + "/b.tw", "Debug 1\nDebug two\nDebug 3\nDebug 4\nDebug 5\n");
  writeBytes(one + "/same.tw", "x\n");
  writeBytes(two + "/same.tw", "x\n");
  // Both versions are two bytes long, so their sizes cannot be what yields the Modified row.
  writeBytes(one + "/changed.tw", "a\n");
  writeBytes(two + "/changed.tw", "b\n");
  writeBytes(one + "/sub/only1.tw", "1\n");
  writeBytes(two + "/only2.tw", "2\n");
  // The expected row sub/only1.tw lies one level down, so the folder compare has to descend;
  // Recurse is set before the start.
  writeBytes(work + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n[DiffWindow]\r\nRecurse = 1\r\n");

  test::IdeLaunch launch;
  launch.configHome = home / "config";
  launch.dataHome = home / "data";
  launch.xvfb = true;
  launch.windowManager = true;
  launch.screen = "1280x1024x24";
  launch.steps = work + "/steps.txt";
  launch.arguments = {"/P", work + "/p.prefs", "/NOEXT"};
  os::createFolderChain(launch.configHome);
  const std::string out = TW_BINARY_DIR;
  // Window 23 is still there from the first compare, so waiting for it again would prove nothing
  // about the folders. The script waits up to 20 seconds for only2.tw instead, a name that occurs
  // in neither source file, and dumps after that.
  writeBytes(launch.steps,
             "wait-window 2\n"
             "command 96\n"
             "wait-window 25\n"
             "text-to 25 " + work + "/a.tw\n"
             "key-to 25 Tab Tab\n"
             "text-to 25 " + work + "/b.tw\n"
             "gadget 25 859 0\n"
             "wait-window 23\n"
             "command 10 23\n"
             "dump 23 " + work + "/files.txt\n"
             "grab-screen " + out + "/ide-compare-files.png\n"
             "command 96\n"
             "wait-window 25\n"
             "key-to 25 Ctrl+Tab\n"
             "focus 25 849\n"
             "text-to 25 " + one + "\n"
             "focus 25 850\n"
             "text-to 25 " + two + "\n"
             "gadget 25 860 0\n"
             "wait-text 23 20000 only2.tw\n"
             "dump 23 " + work + "/folders.txt\n"
             "grab-screen " + out + "/ide-compare-folders.png\n"
             "close\n");
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  // A run that failed may have left no dumps, so the test stops here and prints the program's
  // output.
  ASSERT_TRUE(r.ok()) << r.output;

  const std::string files = readBytes(work + "/files.txt");
  EXPECT_NE(files.find("\"" + work + "/a.tw\""), std::string::npos) << files;
  EXPECT_NE(files.find("\"" + work + "/b.tw\""), std::string::npos) << files;
  EXPECT_NE(files.find("toolbar 10 "), std::string::npos) << files;
  const std::string folders = readBytes(work + "/folders.txt");
  for (const std::string row : {"\"sub/only1.tw\" \"Only in (1)\"", "\"changed.tw\" \"Modified\"", "\"only2.tw\" \"Only in (2)\"",
                                "\"same.tw\" \"Unchanged\""})
    EXPECT_NE(folders.find(row), std::string::npos) << row << "\n" << folders;
  // The first changed row is chosen.
  EXPECT_NE(folders.find("\"sub/only1.tw\" \"Only in (1)\""), std::string::npos);
  // rfind searches back from the first selected mark, so the row's name has to stand before that
  // mark in the dump.
  const std::size_t selected = folders.find(" selected");
  ASSERT_NE(selected, std::string::npos) << folders;
  EXPECT_NE(folders.rfind("sub/only1.tw", selected), std::string::npos);
  // The histories and the options were stored on close.
  const std::string prefs = readBytes(work + "/p.prefs");
  // The CR LF pins the end of the value: a longer path with the same beginning would not match.
  EXPECT_NE(prefs.find("History_0_1 = " + work + "/a.tw\r\n"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("History_2_1 = " + one + "\r\n"), std::string::npos) << prefs;
}

}  // namespace
}  // namespace tw::ide
