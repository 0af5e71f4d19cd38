// The staged Tarnwick driven by step files: the update check against a server on 127.0.0.1,
// the About window and the tab bar, with dumps to assert on and PNGs for a person.
#include "catalog.h"
#include "os/files.h"
#include "os/process.h"
#include "testsupport/http_server.h"
#include "testsupport/ide_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

// The older release stands first here, while the window is expected to show 7.00 before 6.50, so
// copying the list in its own order would fail the test.
const std::string kList =
    "<?xml version=\"1.0\"?><versions xmlns=\"https://www.tarnwick.invalid/xml/versions\">"
    "<version category=\"final\" name=\"Tarnwick 6.50\" number=\"6.50\"/>"
    "<version category=\"final\" name=\"Tarnwick 7.00\" number=\"7.00\" lts=\"1\"/>"
    "</versions>";

// Runs the program as a separate process with configuration, data, runtime and working directories
// of its own, so no settings pass from one test to another. A test writes the preferences, calls
// run, then looks at the files the program left behind.
class FrameProgram : public testing::Test {
 protected:
  // prefs writes into this directory before the program has run, so it has to exist already.
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(config.path() + "/tarnwick")); }
  QString configFile(const QString& name) const { return config.path() + "/tarnwick/" + name; }
  void prefs(const std::string& text) {
    ASSERT_TRUE(os::writeFileAtomic(configFile("Tarnwick.prefs").toStdString(), text, nullptr));
  }
  // A file that cannot be opened reads as an empty string, so a missing dump shows up as a failed
  // contains check in the test.
  QString read(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  os::ProcessResult run(const QString& steps, bool xvfb, std::vector<std::string> arguments = {}) {
    const QString file = work.filePath("steps.txt");
    EXPECT_TRUE(os::writeFileAtomic(file.toStdString(), steps.toStdString(), nullptr));
    test::IdeLaunch launch;
    launch.configHome = config.path().toStdString();
    launch.dataHome = data.path().toStdString();
    launch.steps = file.toStdString();
    launch.xvfb = xvfb;
    launch.screen = "1280x900x24";
    launch.runtimeDir = runtime.path().toStdString();
    launch.arguments = std::move(arguments);
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    // Relative names in the arguments resolve against this directory; the tab bar test relies on
    // it when it passes bare names such as main.tw.
    o.workingDirectory = work.path().toStdString();
    // Two minutes, so a script that never reaches its end cannot hold up the test run for ever.
    o.timeoutMs = 120000;
    return os::runProcess(o);
  }
  // Removed together with the fixture, which is why the pictures meant for a person go to
  // TW_BINARY_DIR instead.
  QTemporaryDir config, data, runtime, work;
};

// Follows one check from the command to its traces: the window's text, the stored answer, the time
// in the preferences and the request the server saw.
TEST_F(FrameProgram, Command100OpensTheUpdatesWindowWithTheNewReleases) {
  test::TestHttpServer server;
  server.set("/versions.xml", {200, "", kList});
  // The address comes from the running server, so the server is created before the preferences are
  // written.
  prefs("[Global]\nUpdateCheckInterval = 3\nUpdateCheckSite = " + server.url() + "\n");
  const QString dump = work.filePath("updates.txt");
  const os::ProcessResult r =
      run("command 100\nwait-window 29 30000\ndump 29 " + dump + "\nclose 2\n", false);
  ASSERT_TRUE(r.ok()) << r.output;
  const QString text = read(dump);
  // The dump writes CR and LF escaped.
  EXPECT_TRUE(text.contains(Language("Updates", "MessageMulti") + R"(:\r\n\r\nTarnwick 7.00\r\nTarnwick 6.50\r\n)"))
      << text.toStdString();
  EXPECT_EQ(read(configFile("UpdateCheck.xml")).toStdString(), kList);
  // The pattern wants two digits or more with no leading zero, so a value of 0 does not pass.
  EXPECT_TRUE(read(configFile("Tarnwick.prefs")).contains(QRegularExpression("LastUpdateCheck = [1-9]\\d+")));
  // Comparing the whole list also proves that the file was requested just once.
  EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/versions.xml"});
}

TEST_F(FrameProgram, TheStartUpCheckShowsItsWindowUnderX) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  test::TestHttpServer server;
  server.set("/versions.xml", {200, "", kList});
  // The interval is 0 here and the steps contain no command, so the window has to open by itself.
  prefs("[Global]\nUpdateCheckInterval = 0\nUpdateCheckSite = " + server.url() + "\n");
  const QString png = TW_BINARY_DIR "/frame-updates-window.png";
  // The picture outlives the test run; without this, one from an earlier run would satisfy the
  // exists check below.
  QFile::remove(png);
  const os::ProcessResult r = run("wait-window 29 30000\ngrab 29 " + png + "\nclose 2\n", true);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(QFile::exists(png));
}

TEST_F(FrameProgram, AboutWindowFromCommand101) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  prefs("[Global]\nUpdateCheckInterval = 3\n");
  const QString png = TW_BINARY_DIR "/frame-about-window.png";
  const QString dump = work.filePath("about.txt");
  QFile::remove(png);
  const os::ProcessResult r =
      run("command 101\nwait-window 3 20000\ngrab 3 " + png + "\ndump 3 " + dump + "\nclose 2\n", true);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(QFile::exists(png));
  const QString text = read(dump);
  EXPECT_TRUE(text.contains("Team Members :")) << text.toStdString();
  // Only the shape of the date and time is matched, since the values depend on the build.
  EXPECT_TRUE(text.contains(QRegularExpression("IDE build on \\d\\d/\\d\\d/\\d{4} \\[\\d\\d:\\d\\d\\]"))) << text.toStdString();
}

TEST_F(FrameProgram, TabBarWithTheNewItemUnderX) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  prefs("[Global]\nUpdateCheckInterval = 3\n[Editor]\nFilesPanelNewButton = 1\nFilesPanelCloseButtons = 1\n");
  std::vector<std::string> files;
  for (const char* name : {"main.tw", "window.twi", "network.tw", "notes.tw"}) {
    ASSERT_TRUE(os::writeFileAtomic(work.filePath(name).toStdString(), "Debug 1\n", nullptr));
    files.push_back(name);
  }
  const QString png = TW_BINARY_DIR "/frame-tab-bar.png";
  QFile::remove(png);
  // The check is only that a picture was made; how the tabs look is left to a person.
  const os::ProcessResult r = run("grab 2 " + png + "\nclose 2\n", true, files);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(QFile::exists(png));
}

}  // namespace
}  // namespace tw::ide
