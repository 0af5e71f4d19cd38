// /BUILD as a build server runs it: the staged Tarnwick without a display over the fixture
// project of three targets (built, two warnings, a syntax error).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "os/process.h"
#include "testsupport/files.h"

namespace tw::ide {
namespace {

// Each instance works on its own copy of the fixture, because a run may save the project and
// leaves pages beside it. The folder goes away with the object.
struct BuildRun {
  QTemporaryDir dir;
  std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }
  BuildRun() {
    std::filesystem::copy(TW_TESTDATA_DIR "/build/commandline", dir.path().toStdString(),
                          std::filesystem::copy_options::recursive);
  }
  os::ProcessResult run(std::vector<std::string> arguments) {
    os::ProcessOptions o;
    o.program = TW_HOME_DIR "/Tarnwick";
    o.arguments = {"/BUILD", path("builds.twp")};
    o.arguments.insert(o.arguments.end(), arguments.begin(), arguments.end());
    o.workingDirectory = dir.path().toStdString();
    // Settings and data go into the temporary folder, so the run neither depends on nor changes
    // those of the person running the test.
    o.setEnvironment = {{"XDG_CONFIG_HOME", path("config")}, {"XDG_DATA_HOME", path("data")}};
    // With these unset no display can be found and no Qt platform is preset, so the program has to
    // manage by itself.
    o.unsetEnvironment = {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "TW_TEST_FAULTS"};
    o.errorOutput = os::ErrorOutput::Discarded;
    o.timeoutMs = 120000;
    os::ProcessResult r = os::runProcess(o);
    // The fixture's folder as the golden texts name it.
    const std::string folder = dir.path().toStdString();
    // Each round searches again from the start. The loop ends because the inserted text does not
    // contain the folder's path.
    for (std::size_t at; (at = r.output.find(folder)) != std::string::npos;) r.output.replace(at, folder.size(), "<dir>");
    return r;
  }
};

TEST(BuildCommand, PrintsTheGoldenTextAndFailsForTheBrokenTarget) {
  BuildRun b;
  // Must be read before the run, which rewrites the same file.
  const std::string before = test::readBytes(b.path("builds.twp"));
  const os::ProcessResult r = b.run({});
  ASSERT_EQ(r.status, os::ProcessStatus::Exited) << r.output;
  // One failed target is enough for exit code 1, although the other two are built and their pages
  // exist.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, test::readBytes(TW_TESTDATA_DIR "/build/commandline/all.golden"));
  // Saved with the new counter; the pages are there.
  const std::string after = test::readBytes(b.path("builds.twp"));
  EXPECT_NE(after.find("<buildcount enable=\"1\" value=\"1\"/>"), std::string::npos) << after;
  EXPECT_NE(before, after);
  EXPECT_TRUE(std::filesystem::exists(b.path("ok.html")));
  EXPECT_TRUE(std::filesystem::exists(b.path("warn.html")));
  EXPECT_FALSE(std::filesystem::exists(b.path("bad.html")));
}

TEST(BuildCommand, SwitchesChooseTargetsOutputAndSaving) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;  // empty: not compared
    bool saved;
  };
  // Quiet mode prints only the failing target's lines, not the warnings. Target names are compared
  // with case, so OK does not find ok, and then nothing is built or saved.
  const Case cases[] = {
      {"quiet", {"/QUIET", "/READONLY"}, 1,
       "Error: <dir>/bad.tw\nLine 1: Syntax error.\n-- Error building 'bad'\n", false},
      {"one target", {"/TARGET", "ok"}, 0, "", true},
      {"wrong case", {"/TARGET", "OK"}, 1, "Build target not found: OK\nThere are no targets to compile.\n", false},
      {"read-only", {"/TARGET", "ok", "/READONLY"}, 0, "", false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case; otherwise the counter saved by one case would be the starting
    // state of the next.
    BuildRun b;
    const std::string before = test::readBytes(b.path("builds.twp"));
    const os::ProcessResult r = b.run(c.arguments);
    ASSERT_EQ(r.status, os::ProcessStatus::Exited) << c.name << r.output;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << r.output;
    if (!c.output.empty()) EXPECT_EQ(r.output, c.output) << c.name;
    // Byte for byte the same without saving.
    EXPECT_EQ(test::readBytes(b.path("builds.twp")) != before, c.saved) << c.name;
  }
}

}  // namespace
}  // namespace tw::ide
