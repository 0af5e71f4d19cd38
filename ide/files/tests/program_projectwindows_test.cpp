// The project panel, the information page and the project options window in the staged
// Tarnwick under xvfb-run with openbox, driven by the step file as a person would.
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

// The lines of a dump that start with the prefix, in order, the prefix cut.
std::vector<std::string> linesOf(const std::string& dump, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

// "level text" of each tree item of gadget 52.
std::vector<std::string> treeOf(const std::string& dump) {
  std::vector<std::string> out;
  static const std::regex item("^[0-9]+ ([0-9]+) \"([^\"]*)\"");
  for (const std::string& line : linesOf(dump, "gadget 52 item ")) {
    std::smatch m;
    if (std::regex_search(line, m, item)) out.push_back(m[1].str() + " " + m[2].str());
  }
  return out;
}

std::string tabsOf(const std::string& dump) {
  std::string out;
  static const std::regex text("^[0-9]+ \"([^\"]*)\"");
  for (const std::string& line : linesOf(dump, "tab ")) {
    std::smatch m;
    if (std::regex_search(line, m, text)) out += (out.empty() ? "" : ", ") + m[1].str() + (line.find(" selected") != std::string::npos ? "*" : "");
  }
  return out;
}

// The Project tab of the tools panel shows the example's tree; a double click on a file row
// opens it; a right click and 787 removes a file; Ctrl+Shift+N with a typed name and file and
// an explorer file added makes a new project on Return, with its tab and its tree.
TEST(ProgramProjectWindows, PanelPageAndANewProjectAsAPersonUsesThem) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir config, data, work;
  const std::string dir = work.path().toStdString(), demo = dir + "/demo", fresh = dir + "/fresh";
  std::filesystem::copy(TW_EXAMPLES_DIR "/project", demo, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(fresh);
  writeBytes(fresh + "/extra.tw", "Debug \"extra\"\n");
  writeBytes(dir + "/p.prefs", "[Global]\r\nVersion = 640\r\nNoSplashScreen = 1\r\nSourceDirectory = " + fresh + "/\r\n");
  const std::string png = TW_BINARY_DIR "/ide-projectwindows-";
  writeBytes(dir + "/steps.txt",
             "wait-text 2 20000 \"Project [Demo]\"\n"
             "click 2 2 row 0\nclick 2 2 row 1\npause 200\n"
             "dump 2 " + dir + "/panel.txt\ngrab 2 " + png + "panel.png\n"
             "click 2 52 row 3 double\nwait-text 2 5000 \"greeting.tw\"\ndump 2 " + dir + "/opened.txt\n"
             "answer-menu 787\ngadget 2 52 3 2\npause 200\ndump 2 " + dir + "/removed.txt\nanswer-menu 0\n"
             "key Ctrl+Tab\npause 200\ngrab 2 " + png + "info.png\n"
             "key Ctrl+Shift+N\nwait-window 20 5000\n"
             "focus 20 804\ntext-to 20 " + fresh + "/fresh\nfocus 20 807\nkey-to 20 Ctrl+A\ntext-to 20 Fresh\n"
             "grab 20 " + png + "options.png\n"
             "click 20 803 row 1\npause 200\nclick 20 821 row 1\nclick 20 816\npause 200\n"
             "dump 20 " + dir + "/options.txt\ngrab 20 " + png + "files.png\n"
             "key-to 20 Return\nwait-text 2 5000 \"Project [Fresh]\"\npause 200\n"
             "dump 2 " + dir + "/created.txt\ngrab 2 " + png + "created.png\nclose\n");
  test::IdeLaunch launch{config.path().toStdString(), data.path().toStdString(), dir + "/steps.txt",
                         {"/P", dir + "/p.prefs", demo + "/demo.twp"}, true};
  launch.screen = "1280x900x24";
  launch.windowManager = test::HaveOpenbox();
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult run = os::runProcess(o);
  ASSERT_TRUE(run.ok()) << run.output;

  EXPECT_EQ(treeOf(readBytes(dir + "/panel.txt")),
            (std::vector<std::string>{"0 Project Folder", "1 include", "2 shapes.twi", "1 greeting.tw", "1 main.tw"}));
  EXPECT_EQ(tabsOf(readBytes(dir + "/opened.txt")), "Project [Demo], main.tw, greeting.tw*");
  // shapes.twi goes with its folder; the root stays.
  EXPECT_EQ(treeOf(readBytes(dir + "/removed.txt")), (std::vector<std::string>{"0 Project Folder", "1 greeting.tw", "1 main.tw"}));
  const std::string options = readBytes(dir + "/options.txt");
  EXPECT_NE(options.find("string 804 "), std::string::npos);
  EXPECT_NE(options.find("\"" + fresh + "/fresh.twp\""), std::string::npos) << options;
  EXPECT_EQ(linesOf(options, "gadget 824 item 0 0 "), std::vector<std::string>{"\"extra.tw\" image 0 selected"}) << options;
  const std::string created = readBytes(dir + "/created.txt");
  // The demo closed with its files first (its "close all files"), so the IDE made a new source.
  EXPECT_EQ(tabsOf(created), "Project [Fresh]*, <New>") << created;
  EXPECT_EQ(treeOf(created), (std::vector<std::string>{"0 Project Folder", "1 extra.tw"}));
  const std::string twp = readBytes(fresh + "/fresh.twp");
  EXPECT_NE(twp.find("<file name=\"extra.tw\">"), std::string::npos) << twp;
  EXPECT_NE(twp.find("name=\"Fresh\""), std::string::npos) << twp;
  os::ProcessOptions lint;
  lint.program = "xmllint";
  lint.arguments = {"--noout", fresh + "/fresh.twp"};
  EXPECT_TRUE(os::runProcess(lint).ok());
  // The demo keeps its file list without the removed one.
  EXPECT_EQ(readBytes(demo + "/demo.twp").find("shapes.twi"), std::string::npos);
}

}  // namespace
}  // namespace tw::ide
