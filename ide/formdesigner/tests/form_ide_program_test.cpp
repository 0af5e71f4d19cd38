// The staged IDE with form files, driven through the step file as a person would: the example
// form runs with F5 and prints its GUI calls into the debug output; an old form file opened
// with File > Open asks the version question, opens nothing after No and a source after Yes.
#include <gtest/gtest.h>

#include <string>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

namespace tw {
namespace {

std::string read(const std::string& path) {
  std::string text;
  os::readFile(path, text);
  return text;
}

class FormIde : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::string(TW_BINARY_DIR) + "/ide/formdesigner/ide";
    os::createFolderChain(out_);
    os::createFolderChain(home_ / "config/tarnwick");
    test::writeBytes(home_ / "config/tarnwick/Tarnwick.prefs",
                     "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n");
    const std::string examples = std::string(TW_SOURCE_DIR) + "/examples/forms/";
    test::writeBytes(src_ / "demo.twf", test::readBytes(examples + "demo.twf"));
    test::writeBytes(src_ / "main.tw", test::readBytes(examples + "main.tw"));
    test::writeBytes(src_ / "old610.twf", "; Form Designer for Quorvel - 6.10\r\n\r\nOpenWindow(0, 0, 0, 100, 100, \"Old\")\r\n");
  }
  os::ProcessResult run(const std::string& steps, std::vector<std::string> files, bool xvfb) {
    const std::string file = home_ / "steps";
    test::writeBytes(file, "wait-text 2 60000 Tarnwick 4.00 (\n" + steps + "close\n");
    test::IdeLaunch launch{home_ / "config", home_ / "data", file, {"/NOEXT"}, xvfb, "1600x1000x24", xvfb};
    launch.arguments.insert(launch.arguments.end(), files.begin(), files.end());
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 240000;
    o.setEnvironment.push_back({"TMPDIR", tmp_.path()});
    return os::runProcess(o);
  }
  test::TempFolder home_, tmp_, src_;
  std::string out_;
};

TEST_F(FormIde, TheExampleFormRunsAndAnOldFormAsksFirst) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  os::ProcessResult r = run("key F5\n"
                            "wait-text 100000 90000 OpenWindow(\n"
                            "wait-text 100000 20000 Quit chosen\n"
                            "dump 100000 " + out_ + "/output.txt\n"
                            "grab 100000 " + out_ + "/form-output.png\n"
                            "grab 2 " + out_ + "/form-main.png\n",
                            {src_ / "main.tw"}, true);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string output = read(out_ + "/output.txt");
  EXPECT_NE(output.find("OpenWindow(0, 0, 0, 850, 599, \\\"All kinds\\\", 15)"), std::string::npos) << output;
  EXPECT_NE(output.find("Button pressed"), std::string::npos) << output;

  r = run("answer 7 " + out_ + "/declined.log\n"
          "answer-file " + src_ / "old610.twf" + "\n"
          "command 1\n"
          "dump 2 " + out_ + "/declined.txt\n"
          "answer 6 " + out_ + "/accepted.log\n"
          "answer-file " + src_ / "old610.twf" + "\n"
          "command 1\n"
          "wait-text 2 20000 old610.twf\n"
          "dump 2 " + out_ + "/accepted.txt\n"
          "grab 2 " + out_ + "/form-old-opened.png\n",
          {}, true);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string declined = read(out_ + "/declined.txt"), accepted = read(out_ + "/accepted.txt");
  EXPECT_EQ(declined.find("old610.twf"), std::string::npos) << declined;
  EXPECT_NE(accepted.find("\"old610.twf\""), std::string::npos) << accepted;
  EXPECT_NE(read(out_ + "/declined.log").find("(6.10)"), std::string::npos);
}

// Offscreen: the question's own text, as the message box shows it.
TEST_F(FormIde, TheVersionQuestionNamesTheVersion) {
  const os::ProcessResult r = run("answer 7 " + out_ + "/question.log\n"
                                  "answer-file " + src_ / "old610.twf" + "\n"
                                  "command 1\n"
                                  "dump 2 " + out_ + "/offscreen.txt\n",
                                  {}, false);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string log = read(out_ + "/question.log");
  EXPECT_NE(log.find("Tarnwick\tThis file was created with an older version of the designer (6.10).\\nBackward "
                     "compatibility may be affected if upgraded.\\nDo you want to continue?"),
            std::string::npos)
      << log;
  EXPECT_EQ(read(out_ + "/offscreen.txt").find("old610.twf"), std::string::npos);
}

}  // namespace
}  // namespace tw
