// A person's road through the create-app window: the staged Tarnwick under xvfb-run with
// openbox, a source whose settings block names its page and a post-processing command, the
// step file, and PNG grabs of the three pages.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <sys/stat.h>

#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The dump line of one gadget.
std::string GadgetLine(const std::string& dump, int gadget) {
  const std::string key = " " + std::to_string(gadget) + " ";
  for (std::size_t at = 0; (at = dump.find(key, at)) != std::string::npos; ++at) {
    const std::size_t start = dump.rfind('\n', at) + 1;
    const std::size_t end = dump.find('\n', at);
    const std::string line = dump.substr(start, end - start);
    // "kind number ..." after the indentation.
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t space = line.find(' ', first);
    if (space != std::string::npos && line.compare(space, key.size(), key) == 0) return line;
  }
  return {};
}

os::ProcessResult RunIde(const std::string& d, const std::string& steps, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  writeBytes(d + "/steps.txt", steps);
  static QTemporaryDir config, data;
  test::IdeLaunch launch;
  launch.configHome = config.path().toStdString() + d;
  launch.dataHome = data.path().toStdString() + d;
  launch.steps = d + "/steps.txt";
  launch.arguments = arguments;
  launch.xvfb = true;
  launch.windowManager = test::HaveOpenbox();
  launch.screen = "1280x900x24";
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  for (const auto& e : environment) o.setEnvironment.push_back(e);
  o.timeoutMs = 180000;
  return os::runProcess(o);
}

TEST(CreateAppRoad, PagesChecksAndAWebExportWithItsPostProcessing) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir work;
  const std::string d = work.path().toStdString(), a = d + "/a.tw";
  // The command comes with the file: it must be asked for before it runs.
  writeBytes(d + "/log-args.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " + d + "/args.txt\n");
  ::chmod((d + "/log-args.sh").c_str(), 0700);
  writeBytes(a, "Debug 1\n; IDE Options = Tarnwick 4.00\n; HtmlFilename = " + d +
                    "/out/page.html\n; JavaScriptFilename = page.js\n; ExportCommandLine = ./log-args.sh\n"
                    "; ExportArguments = \"a b\" c;rm\n");
  writeBytes(d + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n");
  const std::string png = TW_BINARY_DIR "/ide-createapp-";
  const std::string steps =
      "wait-window 2\nwait-text 2 20000 a.tw\ncommand 59\nwait-window 11\npause 300\n"
      "dump 11 " + d + "/web.txt\ngrab 11 " + png + "web.png\n"
      "click 11 955 row 1\npause 300\ngrab 11 " + png + "ios.png\n"
      "answer 6 " + d + "/boxes.txt\ngadget 11 954 0\npause 200\n"
      "answer 1 " + d + "/boxes.txt\ngadget 11 957 0\npause 200\n"
      "click 11 955 row 2\npause 300\ndump 11 " + d + "/android.txt\ngrab 11 " + png + "android.png\n"
      "gadget 11 957 0\npause 200\ndump 11 " + d + "/refused.txt\n"
      "click 11 955 row 0\npause 200\n"
      // No to the question: the page is made, the command is not started.
      "answer 7 " + d + "/boxes.txt\ngadget 11 957 0\nwait-text 2 60000 Export successful\npause 300\n"
      "write-file " + d + "/after-no.txt done\n"
      "command 59\nwait-window 11\nanswer 6 " + d + "/boxes.txt\ngadget 11 957 0\n"
      "wait-file 20000 " + d + "/args.txt\npause 300\n"
      // A command typed in the window starts without a question; a missing one says so.
      "command 59\nwait-window 11\nfocus 11 912\nkey-to 11 Ctrl+A\ntext-to 11 ./missing-tool\n"
      "focus 11 903\nkey-to 11 Ctrl+A\ntext-to 11 " + d + "/out/page2.html\n"
      "answer 1 " + d + "/boxes.txt\ngadget 11 957 0\nwait-text 2 60000 page2.html).\npause 500\n"
      "dump 2 " + d + "/main.txt\ngrab 2 " + png + "main.png\nanswer 7\nclose\n";
  const os::ProcessResult r = RunIde(d, steps, {"/P", d + "/p.prefs", a});
  ASSERT_TRUE(r.ok()) << r.output;

  // The web page first, its fields from the settings block.
  const std::string web = readBytes(d + "/web.txt");
  EXPECT_TRUE(Has(GadgetLine(web, 903), "/out/page.html")) << web;
  EXPECT_TRUE(Has(GadgetLine(web, 912), "./log-args.sh")) << web;
  EXPECT_TRUE(Has(GadgetLine(web, 908), "disabled")) << web;
  // Opening wrote the start-up colour and the code; the upload box follows the debugger's.
  const std::string android = readBytes(d + "/android.txt");
  EXPECT_TRUE(Has(GadgetLine(android, 928), "\"#FFFFFF\"")) << android;
  EXPECT_TRUE(Has(GadgetLine(android, 918), "\"1\"")) << android;
  EXPECT_TRUE(Has(GadgetLine(android, 923), "disabled")) << android;
  // The refused Android export left the window open.
  EXPECT_TRUE(Has(readBytes(d + "/refused.txt"), "window 11")) << readBytes(d + "/refused.txt");

  const std::string boxes = readBytes(d + "/boxes.txt");
  const char* inOrder[] = {"Do you want to launch the XCode and Cordova check ?", "iOS app can be only created on MacOS",
                           "iOS app can be only created on MacOS", "App output filename needs to be specified",
                           "Start the post processing tool ./log-args.sh", "Start the post processing tool ./log-args.sh",
                           "Post processing tool can't be launched (./missing-tool)."};
  std::size_t at = 0;
  for (const char* text : inOrder) {
    at = boxes.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << boxes;
    ++at;
  }
  // The question names each argument on its own line.
  EXPECT_TRUE(Has(boxes, "/log-args.sh\\na b\\nc;rm\n")) << boxes;
  // Each argument reached the program once, after Yes only; nothing went through a shell.
  EXPECT_EQ(readBytes(d + "/args.txt"), "a b\nc;rm\n");
  EXPECT_TRUE(std::filesystem::exists(d + "/out/page.html"));
  EXPECT_TRUE(std::filesystem::exists(d + "/out/page.js"));
  const std::string main = readBytes(d + "/main.txt");
  EXPECT_TRUE(Has(main, "Export successful (" + d + "/out/page.html).")) << main;
  EXPECT_TRUE(Has(main, "Post processing tool launched (./log-args.sh).")) << main;
}

// Android: the fake Cordova first on PATH, the JDK a folder with include/. The colour button
// shows the chosen start-up colour, a cancelled choice keeps it. With the debugger off the
// compiler also makes the app bundle, and both files get their success line.
TEST(CreateAppRoad, AndroidExportThroughTheCompilersAppBuild) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir work;
  const std::string d = work.path().toStdString(), a = d + "/a.tw";
  std::filesystem::create_directories(d + "/jdk/include");
  writeBytes(a, "Debug 1\n");
  std::filesystem::copy_file(TW_TESTDATA_DIR "/compiler/apps/icon.png", d + "/icon.png");
  writeBytes(d + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n[CompilerDefaults]\r\nJDK = " + d + "/jdk\r\n");
  const std::string png = TW_BINARY_DIR "/ide-createapp-";
  const std::string steps =
      "wait-window 2\nwait-text 2 20000 a.tw\ncommand 59\nwait-window 11\nclick 11 955 row 2\npause 300\n"
      "answer-color 3366CC\nclick 11 929\npause 300\ndump 11 " + d + "/colour.txt\ngrab 11 " + png + "android-colour.png\n"
      "answer-color cancel\nclick 11 929\npause 300\ndump 11 " + d + "/colour-kept.txt\n"
      "focus 11 924\ntext-to 11 game.apk\nfocus 11 919\ntext-to 11 com.example.game\nfocus 11 917\ntext-to 11 1.0\nfocus 11 915\ntext-to 11 icon.png\nfocus 11 926\ntext-to 11 icon.png\n"
      "grab 11 " + png + "android-filled.png\nanswer 1 " + d + "/boxes.txt\ngadget 11 957 0\n"
      "wait-text 2 60000 game.aab).\npause 300\ndump 2 " + d + "/main.txt\ngrab 2 " + png + "android-done.png\n"
      "answer 7\nclose\n";
  const std::string path = std::string(TW_TESTDATA_DIR "/compiler/apps/fakes:") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  const os::ProcessResult r =
      RunIde(d, steps, {"/P", d + "/p.prefs", a}, {{"PATH", path}, {"FAKE_LOG", d + "/calls.log"}});
  ASSERT_TRUE(r.ok()) << r.output << readBytes(d + "/boxes.txt");
  EXPECT_TRUE(Has(GadgetLine(readBytes(d + "/colour.txt"), 928), "\"#3366CC\"")) << readBytes(d + "/colour.txt");
  EXPECT_TRUE(Has(GadgetLine(readBytes(d + "/colour-kept.txt"), 928), "\"#3366CC\"")) << readBytes(d + "/colour-kept.txt");
  EXPECT_TRUE(std::filesystem::exists(d + "/game.apk"));
  EXPECT_TRUE(std::filesystem::exists(d + "/game.aab"));
  const std::string main = readBytes(d + "/main.txt");
  EXPECT_TRUE(Has(main, "Export successful (game.apk).")) << main;
  EXPECT_TRUE(Has(main, "Export successful (game.aab).")) << main;
  const std::string calls = readBytes(d + "/calls.log");
  EXPECT_TRUE(Has(calls, "cordova")) << calls;
  EXPECT_TRUE(Has(calls, "build\x1f" "android\x1f" "--prod\x1f" "--release")) << calls;
}

// A project: from its information tab the window edits the default target, and the export
// makes that target's own page beside the project file and counts the build.
TEST(CreateAppRoad, ProjectDefaultTargetExportsItsPage) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir work;
  const std::string d = work.path().toStdString(), proj = d + "/proj";
  std::filesystem::copy(TW_TESTDATA_DIR "/build/commandline", proj, std::filesystem::copy_options::recursive);
  writeBytes(d + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n");
  const std::string png = TW_BINARY_DIR "/ide-createapp-";
  const std::string steps =
      "wait-window 2\nwait-text 2 20000 \"Project [Builds]\"\nkey Ctrl+Tab\npause 300\ncommand 59\nwait-window 11\n"
      "pause 300\ndump 11 " + d + "/window.txt\ngrab 11 " + png + "project.png\nanswer 1 " + d + "/boxes.txt\n"
      "gadget 11 957 0\nwait-text 2 60000 Export successful (ok.html).\npause 300\n"
      "dump 2 " + d + "/main.txt\n"
      // Another tab made active closes the window: the last dump finds it no more.
      "command 59\nwait-window 11\nactivate 2\nkey Ctrl+Tab\npause 500\ngrab-screen " + png + "switched.png\ndump 11 " + d + "/gone.txt\nclose\n";
  const os::ProcessResult r = RunIde(d, steps, {"/P", d + "/p.prefs", proj + "/builds.twp"});
  ASSERT_TRUE(Has(r.output, "(dump): window 11 is not open")) << r.output;
  EXPECT_TRUE(Has(GadgetLine(readBytes(d + "/window.txt"), 903), "\"ok.html\"")) << readBytes(d + "/window.txt");
  EXPECT_TRUE(std::filesystem::exists(proj + "/ok.html"));
  EXPECT_TRUE(Has(readBytes(d + "/main.txt"), "Export successful (ok.html).")) << readBytes(d + "/main.txt");
  EXPECT_TRUE(Has(readBytes(proj + "/builds.twp"), "<buildcount enable=\"1\" value=\"1\"/>")) << readBytes(proj + "/builds.twp");
}

// A source that names a main file: the window edits the main file's own settings (the file is
// opened beside it, the source stays active) and the export makes the main file's page.
TEST(CreateAppRoad, ASourceWithAMainFileExportsTheMainFile) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir work;
  const std::string d = work.path().toStdString(), a = d + "/part.tw";
  writeBytes(a, "Debug 2\n; IDE Options = Tarnwick 4.00\n; UseMainFile = main.tw\n");
  writeBytes(d + "/main.tw", "Debug 1\n; IDE Options = Tarnwick 4.00\n; HtmlFilename = " + d + "/main.html\n");
  writeBytes(d + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n");
  const std::string steps =
      "wait-window 2\nwait-text 2 20000 part.tw\ncommand 59\nwait-window 11\npause 300\n"
      "dump 11 " + d + "/window.txt\ndump 2 " + d + "/opened.txt\nanswer 1 " + d + "/boxes.txt\n"
      "gadget 11 957 0\nwait-text 2 60000 main.html).\npause 300\ndump 2 " + d + "/main.txt\nclose\n";
  const os::ProcessResult r = RunIde(d, steps, {"/P", d + "/p.prefs", a});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(Has(GadgetLine(readBytes(d + "/window.txt"), 903), "/main.html")) << readBytes(d + "/window.txt");
  const std::string opened = readBytes(d + "/opened.txt");
  EXPECT_TRUE(Has(opened, "\"main.tw\"")) << opened;
  EXPECT_TRUE(Has(opened.substr(0, opened.find('\n')), "part.tw")) << "the source stays active\n" << opened;
  EXPECT_TRUE(std::filesystem::exists(d + "/main.html"));
}

}  // namespace
}  // namespace tw::ide
