// A person's road through the compiler options window and the build window: the staged
// Tarnwick under xvfb-run with openbox, the three-target fixture project, the step file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BuildWindowRoad, AddATargetThenBuildAllSaveTheLogAndClose) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir config, data, work;
  const std::string d = work.path().toStdString(), proj = d + "/proj";
  std::filesystem::copy(TW_TESTDATA_DIR "/build/commandline", proj, std::filesystem::copy_options::recursive);
  // A first target large enough that the build is still running when Close is asked for: the
  // window then stays for the dumps after it.
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "a" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  writeBytes(proj + "/ok.tw", big);
  writeBytes(d + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n");
  const std::string png = TW_BINARY_DIR "/ide-build-";
  writeBytes(d + "/steps.txt",
             "wait-window 2\nwait-text 2 20000 \"Project [Builds]\"\n"
             "key Ctrl+Tab\npause 300\ngrab 2 " + png + "info-tab.png\ngadget 2 20 0\nwait-window 10\ndump 10 " + d + "/options.txt\ngrab 10 " + png + "options.png\n"
             "answer-input web\ngadget 10 700 0\ndump 10 " + d + "/added.txt\ngrab 10 " + png + "options-added.png\n"
             "answer 6 " + d + "/boxes.txt\ngadget 10 646 0\npause 300\ndump 2 " + d + "/main.txt\nanswer 0\n"
             "command 60\nwait-window 21\nclose 21\npause 300\ndump 21 " + d + "/building.txt\n"
             "grab 21 " + png + "window-building.png\n"
             "wait-text 21 120000 targets compiled with errors.\ndump 21 " + d + "/built.txt\n"
             "grab 21 " + png + "window-built.png\n"
             "gadget 21 75 2 8\npause 300\ndump-editor " + d + "/editor.txt\n"
             "answer-file " + d + "/log\ngadget 21 81 0\nwait-file 5000 " + d + "/log.txt\n"
             "key-to 21 Escape\npause 300\ndump 2 " + d + "/after.txt\ngrab 2 " + png + "after.png\nclose\n");
  test::IdeLaunch launch;
  launch.configHome = config.path().toStdString();
  launch.dataHome = data.path().toStdString();
  launch.steps = d + "/steps.txt";
  launch.arguments = {"/P", d + "/p.prefs", proj + "/builds.twp"};
  launch.xvfb = true;
  launch.windowManager = test::HaveOpenbox();
  launch.screen = "1280x900x24";
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 240000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;

  // From the information tab, project mode: the target list and its buttons; no output row.
  const std::string options = readBytes(d + "/options.txt");
  EXPECT_TRUE(Has(options, "gadget 706 item 0 0 \"ok\"")) << options;
  EXPECT_TRUE(Has(options, " 611 ") && Has(options.substr(options.find(" 611 ")), "hidden")) << options;
  const std::string added = readBytes(d + "/added.txt");
  EXPECT_TRUE(Has(added, "gadget 706 item 3 0 \"web\" image 173 selected")) << added;
  // OK asked about the target without input file; the build menu then lists it.
  EXPECT_TRUE(Has(readBytes(d + "/boxes.txt"), "The target 'web' for this Project has no main sourcefile"));
  // The build menu's entry of the fourth target (668 + 3).
  EXPECT_TRUE(Has(readBytes(d + "/main.txt"), " 671 web\n")) << readBytes(d + "/main.txt");

  // Close was refused while building; afterwards the rows and the statistics.
  EXPECT_TRUE(Has(readBytes(d + "/building.txt"), "window 21"));
  const std::string built = readBytes(d + "/built.txt");
  for (const char* row : {"\"ok\" \"Ok\"", "\"warn\" \"Warnings: 2\"", "\"bad\" \"Error\"", "\"web\" \"Error\"",
                          "\"  2 targets compiled successfully.\"", "\"  2 targets compiled with errors.\""})
    EXPECT_TRUE(Has(built, row)) << row << "\n" << built;
  // The warning's row opened its file at its line.
  const std::string editor = readBytes(d + "/editor.txt");
  EXPECT_TRUE(Has(editor, "warn.tw")) << editor;
  // The log as saved: a ".txt" name, CR LF after each line.
  const std::string log = readBytes(d + "/log.txt");
  EXPECT_TRUE(Has(log, "  Building 'warn'...\r\n")) << log;
  EXPECT_TRUE(log.size() > 2 && log.substr(log.size() - 2) == "\r\n");
  // Escape closed the window.
  EXPECT_FALSE(Has(readBytes(d + "/after.txt"), "window 21"));
}


// Source mode from the Compiler menu: "Main source file" disables the options, Cancel keeps the
// source unchanged, a constant added and OK mark it changed, and saving writes it; F5 then
// compiles with the constant, and the compiled script prints it under node as well.
TEST(BuildWindowRoad, SourceOptionsAddAConstant) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir config, data, work;
  const std::string d = work.path().toStdString(), a = d + "/a.tw";
  writeBytes(a, "Debug #ANSWER\n");
  writeBytes(d + "/p.prefs", "[Global]\r\nNoSplashScreen = 1\r\n[CompilerDefaults]\r\nWebServerPort = " +
                                 std::to_string(test::freeLoopbackPort()) + "\r\n");
  const std::string png = TW_BINARY_DIR "/ide-build-";
  writeBytes(d + "/steps.txt",
             "wait-window 2\nwait-text 2 20000 a.tw\ncommand 58\nwait-window 10\nclick 608 5 8\npause 200\n"
             "dump 10 " + d + "/main-file.txt\ngadget 10 647 0\npause 200\ndump 2 " + d + "/cancelled.txt\n"
             "command 58\nwait-window 10\nfocus 10 640\ntext-to 10 #ANSWER = 42\ngadget 10 636 0\n"
             "grab 10 " + png + "source-options.png\ngadget 10 646 0\npause 300\ndump 2 " + d + "/ok.txt\n"
             "key Ctrl+S\nwait-file 5000 " + a + "\npause 500\n"
             // The run's script is deleted when the IDE ends: the test takes a copy meanwhile.
             "key F5\nwait-text 100000 90000 42\ndump 100000 " + d + "/debug.txt\ngrab 100000 " + png +
             "source-run.png\nwrite-file " + d + "/ran 1\nwait-file 60000 " + d + "/copied\nclose\n");
  test::IdeLaunch launch;
  launch.configHome = config.path().toStdString();
  launch.dataHome = data.path().toStdString();
  launch.steps = d + "/steps.txt";
  launch.arguments = {"/P", d + "/p.prefs", a};
  launch.xvfb = true;
  launch.windowManager = test::HaveOpenbox();
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 240000;
  os::ProcessResult r;
  std::atomic<bool> ended = false;
  std::thread ide([&] {
    r = os::runProcess(o);
    ended = true;
  });
  while (!ended && !std::filesystem::exists(d + "/ran")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string script;
  if (!ended)
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("Tarnwick_Compilation") && name.ends_with(".js")) script = e.path().string();
    }
  if (!script.empty()) std::filesystem::copy_file(script, d + "/run.js");
  writeBytes(d + "/copied", "1");
  ide.join();
  ASSERT_TRUE(r.ok()) << r.output;
  ASSERT_FALSE(script.empty()) << "no compiled script beside the source";

  const std::string mainFile = readBytes(d + "/main-file.txt");
  for (const char* g : {"620 ", "623 ", "629 ", "634 ", "635 ", "636 ", "640 "}) {
    const std::size_t at = mainFile.find(std::string(" ") + g);
    ASSERT_NE(at, std::string::npos) << g << mainFile;
    EXPECT_TRUE(Has(mainFile.substr(at, mainFile.find('\n', at) - at), "disabled")) << g << mainFile;
  }
  EXPECT_TRUE(Has(readBytes(d + "/cancelled.txt"), "\"a.tw\" ")) << readBytes(d + "/cancelled.txt");
  EXPECT_TRUE(Has(readBytes(d + "/ok.txt"), "\"a.tw*\" ")) << readBytes(d + "/ok.txt");
  EXPECT_TRUE(Has(readBytes(a), "; Constant = #ANSWER = 42")) << readBytes(a);
  EXPECT_TRUE(Has(readBytes(d + "/debug.txt"), "42")) << readBytes(d + "/debug.txt");
  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {TW_SOURCE_DIR "/runtime/run-node.js", d + "/run.js"};
  node.timeoutMs = 60000;
  const os::ProcessResult printed = os::runProcess(node);
  EXPECT_TRUE(printed.ok()) << printed.output;
  EXPECT_EQ(printed.output, "42\n");
}

}  // namespace
}  // namespace tw::ide
