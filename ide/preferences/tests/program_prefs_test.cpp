// The staged Tarnwick program writing its preference file.
#include "os/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

namespace tw::ide {
namespace {

// A failed read is not reported here, so a caller that depends on the file has to check the
// returned bytes.
std::string readAll(const std::string& path) {
  std::string bytes;
  os::readFile(path, bytes);
  return bytes;
}

// Both folders lie under home, so each IdeRun begins with its own preferences, while two start
// calls on one object share them.
struct IdeRun {
  test::TempFolder home;
  test::IdeLaunch launch;
  IdeRun() {
    launch.configHome = home / "config";
    launch.dataHome = home / "data";
    launch.xvfb = test::HaveXvfb();
    os::createFolderChain(launch.configHome);
  }
  // Replaces the arguments of an earlier call and keeps the folders, which lets a second run meet
  // the file the first one wrote.
  os::ProcessResult start(std::vector<std::string> arguments) {
    launch.arguments = std::move(arguments);
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    // Tests that drive the program with a steps file build their options without this variable and
    // end with a close step instead.
    o.setEnvironment.push_back({"TW_TEST_CLOSE", "1"});
    o.timeoutMs = 90000;
    return os::runProcess(o);
  }
};

TEST(PreferencesProgram, AFileNamedWithPIsMadeWithItsFoldersAndASecondRunLeavesItUnchanged) {
  IdeRun run;
  // None of these three folders exists yet; the constructor creates only the configuration folder.
  const std::string path = run.home / "made/on/save/p.prefs";
  const os::ProcessResult first = run.start({"/P", path, "/NOEXT"});
  ASSERT_TRUE(first.ok()) << first.output;
  const std::string once = readAll(path);
  ASSERT_FALSE(once.empty());
  // Searching backwards from position 0 can match only at the start, so this checks a prefix: the
  // UTF-8 byte order mark, then the heading with CRLF line ends.
  EXPECT_EQ(once.rfind("\xEF\xBB\xBF\r\n;  Quorvel IDE Preference File\r\n; \r\n; \r\n[Global]\r\nVersion = 640\r\n", 0), 0u);
  EXPECT_NE(once.find("[Debugger]\r\n"), std::string::npos);
  const os::ProcessResult second = run.start({"/P", path, "/NOEXT"});
  ASSERT_TRUE(second.ok()) << second.output;
  // Compares every byte, so a value that changes when it is loaded and saved again fails here.
  EXPECT_EQ(readAll(path), once);
}

TEST(PreferencesProgram, WithoutPTheFileIsMadeInTheConfigurationFolder) {
  IdeRun run;
  const os::ProcessResult r = run.start({"/NOEXT"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(os::isRegularFile(run.launch.configHome + "/tarnwick/Tarnwick.prefs"));
}

// The editor draws with the colours of the file: a black background here. The PNG is for a
// person to look at.
TEST(PreferencesProgram, TheEditorShowsTheColoursOfTheFile) {
  IdeRun run;
  if (!run.launch.xvfb) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string prefs = run.home / "p.prefs", source = run.home / "a.tw", steps = run.home / "steps";
  const std::string png = TW_BINARY_DIR "/ide-preferences-colours.png";
  // Black is 0 and white is 16777215 (0xFFFFFF), so text pixels drawn in plain white stay out of
  // the count below.
  ASSERT_TRUE(os::writeFileAtomic(prefs, "[Global]\r\nNoSplashScreen = 1\r\n[Editor]\r\nBackgroundColor = 0\r\n"
                                         "NormalTextColor = 16777215\r\nIsWindowMaximized = 0\r\n"));
  ASSERT_TRUE(os::writeFileAtomic(source, "a = 1\r\nDebug a\r\n"));
  ASSERT_TRUE(os::writeFileAtomic(steps, "wait-window 2\ngrab 2 " + png + "\nclose\n"));
  // The image lies in the build folder and outlives a run; an old one would still load if the grab
  // wrote nothing.
  os::deleteFile(png);
  run.launch.steps = steps;
  run.launch.arguments = {"/P", prefs, source};
  os::ProcessOptions o = test::IdeProcessOptions(run.launch);
  o.timeoutMs = 90000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png)));
  long black = 0;
  // The mask drops alpha: opaque black 0xFF000000 becomes 0 and counts as one. An image of 1000 by
  // 500 needs more than 100000 such pixels.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) black += (image.pixel(x, y) & 0xFFFFFF) == 0;
  // The editor takes most of the window; nothing else there is black.
  EXPECT_GT(black, long(image.width()) * image.height() / 5) << black;
}

// The Find window opens from its record and, closed and opened again three times, leaves the
// record where it was: the record holds the outer position the window opens at, so nothing drifts.
TEST(PreferencesProgram, TheFindWindowOpensFromItsRecordAndKeepsItAcrossCloses) {
  // Each setting gets a fresh IdeRun, so the second pass cannot read a file left by the first.
  for (const int memorize : {1, 0}) {
    IdeRun run;
    const std::string prefs = run.home / "p.prefs", steps = run.home / "steps", dump = run.home / "find.txt";
    ASSERT_TRUE(os::writeFileAtomic(prefs, "[Global]\r\nNoSplashScreen = 1\r\nMemorizeWindow = " +
                                               std::to_string(memorize) + "\r\n[FindWindow]\r\nX = 123\r\nY = 77\r\n"));
    std::string text = "wait-window 2\n";
    // Window 7 is opened and closed three times; the fourth opening is dumped and still up when
    // the close step comes.
    for (int i = 0; i < 3; ++i) text += "command 36\nwait-window 7\ncommand 547 7\n";
    text += "command 36\nwait-window 7\ndump 7 " + dump + "\nclose\n";
    ASSERT_TRUE(os::writeFileAtomic(steps, text));
    run.launch.steps = steps;
    // Overrides the constructor's choice: this test reads a text dump, not pixels, so it needs no
    // skip.
    run.launch.xvfb = false;
    run.launch.arguments = {"/P", prefs, "/NOEXT"};
    os::ProcessOptions o = test::IdeProcessOptions(run.launch);
    o.timeoutMs = 90000;
    const os::ProcessResult r = os::runProcess(o);
    ASSERT_TRUE(r.ok()) << r.output;
    const std::string d = readAll(dump);
    EXPECT_EQ(d.rfind("window 7 ", 0), 0u) << d;
    // The match needs X and Y directly below the group heading, in this order; the printed number
    // tells which setting failed.
    EXPECT_NE(readAll(prefs).find("[FindWindow]\r\nX = 123\r\nY = 77\r\n"), std::string::npos) << memorize;
  }
}

}  // namespace
}  // namespace tw::ide
