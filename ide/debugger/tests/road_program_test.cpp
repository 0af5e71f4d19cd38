// The whole main road in the staged Tarnwick, with its compiler, twmongoose and the web view:
// F5 compiles and runs a source, its Debug lines show in the debug output window, and its
// runtime error marks the line, writes the log and the status bar. Under xvfb-run when the
// machine has it (the PNGs are for a person), else offscreen.
#include <gtest/gtest.h>

#include <string>


#include "os/files.h"
#include "os/process.h"
#include "os/system.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// The first window the program numbers itself: the debug output window of the first run.
constexpr const char* kOutputWindow = "100000";

std::string read(const std::string& path) {
  std::string text;
  os::readFile(path, text);
  return text;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Road, RunsASourceAndShowsWhatItReports) {
  test::TempFolder home, tmp, src;
  const std::string road = src / "road.tw", bad = src / "bad.tw";
  test::writeBytes(road,
                   "NewList l.l()\nDebug \"hello\"\n! document.body.textContent = \"Hello from Tarnwick\"\n"
                   "Debug l()\nDebug \"end\"\n");
  test::writeBytes(bad, "Debug 1\nDebug 2\nDebug (\nDebug 4\n");
  const std::string out = std::string(TW_BINARY_DIR) + "/ide/debugger/road";
  os::createFolderChain(out);
  const std::string steps = home / "steps";
  const std::string error = "Line: 4 - The list does not have a current element.";
  test::writeBytes(steps,
                   "wait-text 2 60000 Tarnwick 4.00 (\n"
                   // bad.tw, opened last, is active: back to road.tw.
                   "command 103\n"
                   "key F5\n"
                   "wait-text 2 90000 " + error + "\n"
                   "wait-text " + kOutputWindow + " 20000 visible 1\n"
                   "wait-text 2 20000 title=\"TarnApp\"\n"
                   "dump 2 " + out + "/main.txt\n"
                   "dump-editor " + out + "/editor.txt\n"
                   "dump " + kOutputWindow + " " + out + "/output.txt\n"
                   "grab 2 " + out + "/main.png\n"
                   "grab " + kOutputWindow + " " + out + "/output.png\n"
                   // Closed by the user, shown again by Debugger > Debug Output.
                   "close " + kOutputWindow + "\n"
                   "wait-text " + kOutputWindow + " 10000 visible 0\n"
                   "command 76\n"
                   "wait-text " + kOutputWindow + " 10000 visible 1\n"
                   // Away and back: the log is the source's own.
                   "command 102\n"
                   "dump 2 " + out + "/other.txt\n"
                   "command 102\n"
                   "dump 2 " + out + "/back.txt\n"
                   // A syntax error selects its line.
                   "command 102\n"
                   "answer 1\n"  // the compile error's message box
                   "key F5\n"
                   "wait-text 2 60000 [COMPILER] Line 3\n"
                   "dump-editor " + out + "/bad.txt\n"
                   "grab 2 " + out + "/bad.png\n"
                   "close\n");
  // A port of its own: tests that run at the same time each start a web server.
  os::createFolderChain(home / "config/tarnwick");
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                   "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n");
  os::ProcessOptions o = test::IdeProcessOptions(
      {home / "config", home / "data", steps, {"/NOEXT", road, bad}, test::HaveXvfb(), "1280x900x24"});
  o.timeoutMs = 240000;
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;

  const std::string main = read(out + "/main.txt"), editor = read(out + "/editor.txt");
  const std::string output = read(out + "/output.txt"), back = read(out + "/back.txt");
  EXPECT_NE(main.find("statusbar 1 \"" + error + "\""), std::string::npos) << main;
  EXPECT_NE(output.find("\"Debug Output - road.tw\""), std::string::npos) << output;
  EXPECT_NE(output.find("\"hello\""), std::string::npos) << output;
  // The log holds each line once, also after the tab was left and shown again.
  for (const std::string* dump : {&main, &back}) {
    EXPECT_EQ(count(*dump, "] [ERROR] road.tw (Line: 4)\"\n"), 1) << *dump;
    EXPECT_EQ(count(*dump, "] [ERROR] The list does not have a current element.\"\n"), 1) << *dump;
  }
  // The other tab shows its own log, without road.tw's lines.
  EXPECT_EQ(read(out + "/other.txt").find("[ERROR]"), std::string::npos) << read(out + "/other.txt");
  // Markers 18 and 20 on line 4 (the dump counts from 1), the caret on line 5.
  EXPECT_NE(editor.find(" 4:18,20"), std::string::npos) << editor;
  EXPECT_NE(editor.find("caret 5:"), std::string::npos) << editor;
  EXPECT_NE(read(out + "/bad.txt").find("selection 3:"), std::string::npos) << read(out + "/bad.txt");
}

}  // namespace
}  // namespace tw::ide
