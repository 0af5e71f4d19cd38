// The staged Tarnwick with the example project, driven by its step file as a person would:
// the project menu's keys, the requester's answer, the recent projects and the next start.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <regex>
#include <sstream>

#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

struct ProjectRun {
  QTemporaryDir config, data, work;
  std::string dir() const { return work.path().toStdString(); }
  os::ProcessResult start(const std::vector<std::string>& arguments, const std::string& steps) {
    writeBytes(dir() + "/steps.txt", steps);
    test::IdeLaunch launch{config.path().toStdString(), data.path().toStdString(), dir() + "/steps.txt", arguments, true};
    launch.windowManager = test::HaveOpenbox();
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 120000;
    return os::runProcess(o);
  }
};

// The tab lines of a main window dump, in order.
std::vector<std::string> tabLines(const std::string& dump) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("tab ", 0) == 0) out.push_back(line);
  return out;
}

std::string tabTexts(const std::string& dump) {
  std::string out;
  static const std::regex text("^tab [0-9]+ \"([^\"]*)\"");
  for (const std::string& line : tabLines(dump)) {
    std::smatch m;
    if (std::regex_search(line, m, text)) out += (out.empty() ? "" : ", ") + m[1].str();
  }
  return out;
}

// Ctrl+Shift+O opens the example project through the requester; a.tw from the command line
// joins it with Ctrl+Shift+A and Ctrl+Shift+W closes it, writing its tabs; the recent projects'
// item and the next start bring it back, files in the order they had.
TEST(ProgramProjects, OpenAddCloseAndReopenTheExample) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  ProjectRun run;
  const std::string demo = run.dir() + "/demo", prefs = run.dir() + "/p.prefs", a = run.dir() + "/a.tw";
  std::filesystem::copy(TW_EXAMPLES_DIR "/project", demo, std::filesystem::copy_options::recursive);
  writeBytes(a, "Debug \"a\"\n");
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\n");
  const std::string d = run.dir();
  const os::ProcessResult first = run.start(
      {"/P", prefs, a},
      "wait-window 2\nanswer-file " + demo + "/demo.twp\nkey Ctrl+Shift+O\nwait-text 2 20000 \"Project [Demo]\"\n"
      "dump 2 " + d + "/opened.txt\ngrab 2 " TW_BINARY_DIR "/ide-project-opened.png\n"
      "key Ctrl+Shift+Tab\nkey Ctrl+Shift+A\ndump 2 " + d + "/added.txt\ngrab 2 " TW_BINARY_DIR "/ide-project-added.png\n"
      "key Ctrl+Shift+W\ndump 2 " + d + "/closed.txt\ncommand 264\nwait-text 2 20000 \"Project [Demo]\"\n"
      "dump 2 " + d + "/reopened.txt\nkey Ctrl+Tab\ngrab 2 " TW_BINARY_DIR "/ide-project-info-page.png\nclose\n");
  ASSERT_TRUE(first.ok()) << first.output;
  const std::string opened = readBytes(d + "/opened.txt");
  EXPECT_EQ(tabTexts(opened), "Project [Demo], a.tw, main.tw") << opened;
  // The information tab and the project's file in its colour, a.tw not yet.
  const std::vector<std::string> before = tabLines(opened), after = tabLines(readBytes(d + "/added.txt"));
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), 3u);
  auto colours = [](const std::string& line) {
    const size_t at = line.find("front");
    return line.substr(at, line.find(" image") - at);
  };
  EXPECT_NE(colours(before[1]), colours(before[2])) << before[1] << "\n" << before[2];
  EXPECT_EQ(colours(after[1]), colours(after[2])) << after[1] << "\n" << after[2];
  EXPECT_EQ(colours(after[0]), colours(after[2])) << after[0] << "\n" << after[2];
  EXPECT_EQ(after[0].find(" image 0"), std::string::npos) << after[0];  // the project's image
  EXPECT_EQ(tabTexts(readBytes(d + "/closed.txt")), "<New>");
  // The recent projects' item names the project by the name its file holds.
  EXPECT_NE(readBytes(d + "/closed.txt").find("264  1)  demo.twp  (Demo)\n"), std::string::npos)
      << readBytes(d + "/closed.txt");
  EXPECT_EQ(tabTexts(readBytes(d + "/reopened.txt")), "Project [Demo], a.tw, main.tw");
  const std::string twp = readBytes(demo + "/demo.twp");
  EXPECT_NE(twp.find("<file name=\"../a.tw\">\n      <config load=\"0\" scan=\"1\" panel=\"1\" warn=\"1\" lastopen=\"1\" sortindex=\"1\""),
            std::string::npos)
      << twp;
  EXPECT_NE(twp.find("<file name=\"main.tw\">\n      <config load=\"1\" scan=\"1\" panel=\"1\" warn=\"0\" lastopen=\"1\" sortindex=\"2\""),
            std::string::npos)
      << twp;
  EXPECT_NE(readBytes(prefs).find("OpenedProject = " + demo + "/demo.twp\r\n"), std::string::npos) << readBytes(prefs);

  const os::ProcessResult second =
      run.start({"/P", prefs}, "wait-text 2 20000 \"Project [Demo]\"\ndump 2 " + d + "/next.txt\ngrab 2 " TW_BINARY_DIR
                               "/ide-project-next-start.png\nclose\n");
  ASSERT_TRUE(second.ok()) << second.output;
  EXPECT_EQ(tabTexts(readBytes(d + "/next.txt")), "Project [Demo], a.tw, main.tw");
}

// A project named on the command line opens as the project, never as a source; a default
// project that cannot be loaded is said once and forgotten.
TEST(ProgramProjects, CommandLineProjectAndAFailedDefaultProject) {
  ProjectRun run;
  const std::string demo = run.dir() + "/demo", prefs = run.dir() + "/p.prefs", d = run.dir();
  std::filesystem::copy(TW_EXAMPLES_DIR "/project", demo, std::filesystem::copy_options::recursive);
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\n[Projects]\r\nDefaultProject = " + d + "/gone.twp\r\n");
  const os::ProcessResult first =
      run.start({"/P", prefs}, "answer 1 " + d + "/answered.txt\nwait-text 2 20000 \"<New>\"\ndump 2 " + d + "/default.txt\nclose\n");
  ASSERT_TRUE(first.ok()) << first.output;
  EXPECT_EQ(readBytes(d + "/answered.txt"), "Project\tThe project file cannot be loaded.\\n" + d + "/gone.twp\n");
  EXPECT_EQ(tabTexts(readBytes(d + "/default.txt")), "<New>");
  EXPECT_NE(readBytes(prefs).find("DefaultProject = \r\n"), std::string::npos) << readBytes(prefs);

  const os::ProcessResult second =
      run.start({"/P", prefs, demo + "/demo.twp"}, "wait-text 2 20000 \"main.tw\"\ndump 2 " + d + "/command.txt\nclose\n");
  ASSERT_TRUE(second.ok()) << second.output;
  EXPECT_EQ(tabTexts(readBytes(d + "/command.txt")), "Project [Demo], main.tw");
}

}  // namespace
}  // namespace tw::ide
