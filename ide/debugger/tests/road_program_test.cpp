// The whole main road in the staged Tarnwick, with its compiler, twmongoose and the web view:
// F5 compiles and runs a source, its Debug lines show in the debug output window, and its
// runtime error marks the line, writes the log and the status bar. Under xvfb-run when the
// machine has it (the PNGs are for a person), else offscreen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <thread>
#include <vector>


#include "os/files.h"
#include "os/process.h"
#include "os/system.h"
#include "testsupport/files.h"
#include "testsupport/http_server.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// The first window the program numbers itself: the debug output window of the first run.
constexpr const char* kOutputWindow = "100000";
constexpr const char* kNextOutputWindow = "100001";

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

// Where the main window's dump draws a tab: "tab <index> "<text>" <x> <y> <width> <height>".
struct TabPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
TabPlace tabOf(const std::string& dump, const std::string& text) {
  TabPlace t;
  const std::size_t at = dump.find("\"" + text + "\" ");
  if (at != std::string::npos)
    std::sscanf(dump.c_str() + at + text.size() + 3, "%d %d %d %d", &t.x, &t.y, &t.width, &t.height);
  return t;
}

// Two sources under openbox, driven by the mouse and the keys: b's tab dragged before a's,
// each tab showing its own text, Ctrl+Tab in the new order, F5 compiling the one shown,
// Ctrl+W closing the one shown; the debug output window reopening where it was left, also
// after a restart.
TEST(Road, TabsFollowTheMouseAndTheDebugWindowKeepsItsPlace) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  test::TempFolder home, tmp, src;
  const std::string a = src / "a.tw", b = src / "b.tw";
  test::writeBytes(a, "Debug \"from a\"\n");
  test::writeBytes(b, "Debug \"from b\"\nDebug \"second b\"\n");
  const std::string out = std::string(TW_BINARY_DIR) + "/ide/debugger/tabroad";
  os::createFolderChain(out);
  os::createFolderChain(home / "config/tarnwick");
  os::createFolderChain(home / "first/tarnwick");
  const std::string prefs = "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n";
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs", prefs);
  auto run = [&](const std::string& config, const std::string& steps, std::vector<std::string> files) {
    const std::string file = home / "steps";
    test::writeBytes(file, "wait-text 2 60000 Tarnwick 4.00 (\n" + steps + "close\n");
    test::IdeLaunch launch{home / config, home / "data", file, {"/NOEXT"}, true, "1600x1000x24", true};
    launch.arguments.insert(launch.arguments.end(), files.begin(), files.end());
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 240000;
    o.setEnvironment.push_back({"TMPDIR", tmp.path()});
    return os::runProcess(o);
  };
  // Where the tabs are drawn, from a start of its own.
  os::ProcessResult r = run("first", "dump 2 " + out + "/tabs.txt\n", {a, b});
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string tabs = read(out + "/tabs.txt");
  const TabPlace ta = tabOf(tabs, "a.tw"), tb = tabOf(tabs, "b.tw");
  ASSERT_GT(ta.width, 0) << tabs;
  ASSERT_GT(tb.x, ta.x) << tabs;
  const int y = ta.y + ta.height / 2;
  // After the drag b starts where a started, a follows it.
  const int bAfter = ta.x + tb.width / 2, aAfter = ta.x + tb.width + ta.width / 2;
  auto at = [y](int x) { return std::to_string(x) + " " + std::to_string(y); };
  r = run("config",
          "drag 1 " + at(tb.x + tb.width / 2) + " " + at(ta.x + 3) + "\n"
          "dump 2 " + out + "/dragged.txt\n"
          "grab 2 " + out + "/dragged.png\n"
          "click 1 " + at(aAfter) + "\n"
          "wait-text 2 5000 \"Tarnwick 4.00 (x64) - a.tw\"\n"
          "dump-editor " + out + "/a.txt\n"
          "click 1 " + at(bAfter) + "\n"
          "dump-editor " + out + "/b.txt\n"
          "key Ctrl+Tab\n"
          "dump-editor " + out + "/next.txt\n"
          "key F5\n"
          "wait-text 100000 60000 from a\n"
          "dump 100000 " + out + "/output.txt\n"
          "grab-screen " + out + "/debug-first.png\n"
          "move-window 100000 700 100\n"
          "size-window 100000 500 400\n"
          "wait-geometry 100000 10000 700 100 500 400 normal\n"
          "close 100000\n"
          "wait-text 100000 10000 visible 0\n"
          "key F5\n"
          "wait-text 100001 60000 from a\n"
          "wait-geometry 100001 10000 700 100 500 400 normal\n"
          "grab-screen " + out + "/debug-again.png\n"
          "click 1 " + at(bAfter) + "\n"
          "key Ctrl+W\n"
          "dump 2 " + out + "/closed.txt\n"
          "dump-editor " + out + "/left.txt\n",
          {a, b});
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string dragged = read(out + "/dragged.txt");
  EXPECT_LT(dragged.find("tab 0 \"b.tw\""), dragged.find("tab 1 \"a.tw\"")) << dragged;
  EXPECT_NE(dragged.find("tab 1 \"a.tw\""), std::string::npos) << dragged;
  EXPECT_NE(read(out + "/a.txt").find("tab 2 of 2 \"a.tw\""), std::string::npos) << read(out + "/a.txt");
  EXPECT_NE(read(out + "/a.txt").find("from a"), std::string::npos) << read(out + "/a.txt");
  EXPECT_NE(read(out + "/b.txt").find("tab 1 of 2 \"b.tw\""), std::string::npos) << read(out + "/b.txt");
  EXPECT_NE(read(out + "/b.txt").find("second b"), std::string::npos) << read(out + "/b.txt");
  EXPECT_NE(read(out + "/next.txt").find("tab 2 of 2 \"a.tw\""), std::string::npos) << read(out + "/next.txt");
  EXPECT_NE(read(out + "/output.txt").find("Debug Output - a.tw"), std::string::npos) << read(out + "/output.txt");
  const std::string closed = read(out + "/closed.txt");
  EXPECT_EQ(closed.find("\"b.tw\""), std::string::npos) << closed;
  EXPECT_NE(closed.find("tab 0 \"a.tw\""), std::string::npos) << closed;
  EXPECT_NE(read(out + "/left.txt").find("from a"), std::string::npos) << read(out + "/left.txt");
  const std::string kept = read(home / "config/tarnwick/Tarnwick.prefs");
  for (const char* line : {"DebugWindowX = 700", "DebugWindowY = 100", "DebugWindowWidth = 500", "DebugWindowHeight = 400"})
    EXPECT_NE(kept.find(line), std::string::npos) << line;
  // A restart reopens a.tw; its first run's window opens where the last one was closed.
  r = run("config",
          "key F5\n"
          "wait-text 100000 60000 from a\n"
          "wait-geometry 100000 10000 700 100 500 400 normal\n"
          "grab-screen " + out + "/debug-restart.png\n",
          {});
  ASSERT_TRUE(r.ok()) << r.output;
}

// Whether the "marks" line of an editor dump (" <line>:<m>,<m>...") holds the marker.
bool hasMarker(const std::string& marks, int line, int marker) {
  const std::string head = " " + std::to_string(line) + ":";
  const std::size_t at = marks.find(head);
  if (at == std::string::npos) return false;
  const std::string list = "," + marks.substr(at + head.size(), marks.find(' ', at + 1) - at - head.size()) + ",";
  return list.find("," + std::to_string(marker) + ",") != std::string::npos;
}

// A person's road under openbox: F9 marks a line, F5 runs the program to its end, the
// run-control keys change nothing for a page in the web view, Kill in the debug output window
// ends the instance, the next F5 makes a new one, and Kill in the main window empties the web
// view. A grab at each step.
TEST(Road, BreakpointsAndRunControlForAPageInTheWebView) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  test::TempFolder home, tmp, src;
  const std::string road = src / "road.tw";
  test::writeBytes(road, "Procedure Twice(n)\n  ProcedureReturn n * 2\nEndProcedure\nDebug \"start\"\n"
                         "For i = 1 To 3\n  x = Twice(i)\n  Debug x\nNext\nDebug \"end\"\n");
  const std::string out = std::string(TW_BINARY_DIR) + "/ide/debugger/runcontrol";
  os::createFolderChain(out);
  const std::string steps = home / "steps";
  test::writeBytes(
      steps,
      "wait-text 2 60000 Tarnwick 4.00 (\n"
      "key Down Down Down Down Down\n"
      "key F9\n"
      "dump-editor " + out + "/set.txt\n"
      "grab 2 " + out + "/1-set.png\n"
      "key F9\n"
      "dump-editor " + out + "/removed.txt\n"
      "grab 2 " + out + "/2-removed.png\n"
      "key F9\n"
      "dump-editor " + out + "/again.txt\n"
      "key F5\n"
      "wait-text " + kOutputWindow + " 90000 \\nend\"\n"
      "pause 1000\n"
      "dump " + kOutputWindow + " " + out + "/output.txt\n"
      "dump 2 " + out + "/before.txt\n"
      "dump-editor " + out + "/before-editor.txt\n"
      "grab-screen " + out + "/3-ran.png\n"
      "key F6 F7 F8 F10 F11\n"
      "pause 1000\n"
      "dump " + kOutputWindow + " " + out + "/output-after.txt\n"
      "dump 2 " + out + "/after.txt\n"
      "dump-editor " + out + "/after-editor.txt\n"
      "grab-screen " + out + "/4-keys.png\n"
      // An error mark as a runtime error leaves it, which the kill keeps.
      "marker 2 18\n"
      "key-to " + kOutputWindow + " Shift+F6\n"
      "wait-text 2 10000 The Program was killed.\n"
      "dump 2 " + out + "/killed.txt\n"
      "dump-editor " + out + "/killed-editor.txt\n"
      "grab-screen " + out + "/5-killed.png\n"
      "key F5\n"
      "wait-text " + kNextOutputWindow + " 90000 \\nend\"\n"
      "dump " + kNextOutputWindow + " " + out + "/fresh.txt\n"
      "grab-screen " + out + "/6-fresh.png\n"
      // Full paths ticked in the preferences: the debugger window's title follows on Ok.
      "command 15\n"
      "wait-window 4\n"
      "pause 300\n"
      "click 113 6 8\n"
      "grab 4 " + out + "/7-prefs.png\n"
      "key-to 4 Return\n"
      "pause 500\n"
      "dump " + kNextOutputWindow + " " + out + "/full-title.txt\n"
      "grab-screen " + out + "/8-full-title.png\n"
      "activate\n"
      "key Shift+F6\n"
      "pause 1000\n"
      "dump 2 " + out + "/emptied.txt\n"
      "grab-screen " + out + "/9-emptied.png\n"
      // The window's Kill key came back after the preferences.
      "key-to " + kNextOutputWindow + " Shift+F6\n"
      "pause 1000\n"
      "dump 2 " + out + "/killed-again.txt\n"
      "grab-screen " + out + "/10-killed-again.png\n"
      "close\n");
  os::createFolderChain(home / "config/tarnwick");
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                   "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) +
                       "\n[Shortcuts]\nKill = " + std::to_string(0x10000 | 0x75) + "\n");
  test::IdeLaunch launch{home / "config", home / "data", steps, {"/NOEXT", road}, true, "1600x1000x24", true};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 300000;
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;

  auto marks = [&](const std::string& file) {
    const std::string dump = read(out + "/" + file);
    const std::size_t at = dump.find("marks");
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
  };
  // Line 6 carries breakpoint markers 15 and 21, then none, then again.
  EXPECT_NE(marks("set.txt").find(" 6:15,21"), std::string::npos) << marks("set.txt");
  EXPECT_EQ(marks("removed.txt").find(" 6:"), std::string::npos) << marks("removed.txt");
  EXPECT_NE(marks("again.txt").find(" 6:15,21"), std::string::npos) << marks("again.txt");
  // The program ran through; the marker stayed.
  // The output's lines, as the dump shows them with "\n" between them.
  const std::string output = read(out + "/output.txt");
  EXPECT_NE(output.find("\"start\\n2\\n4\\n6\\nend\""), std::string::npos) << output;
  EXPECT_NE(marks("before-editor.txt").find(" 6:15,21"), std::string::npos);
  // The run-control keys changed nothing.
  EXPECT_EQ(read(out + "/before.txt"), read(out + "/after.txt"));
  EXPECT_EQ(read(out + "/before-editor.txt"), read(out + "/after-editor.txt"));
  EXPECT_EQ(output, read(out + "/output-after.txt"));
  // Kill in the debug output window: the log line with its time, the status bar, the window
  // gone, the breakpoint and the error mark kept.
  const std::string killed = read(out + "/killed.txt");
  const std::size_t log = killed.find("] The Program was killed.\"");
  ASSERT_NE(log, std::string::npos) << killed;
  EXPECT_EQ(killed.substr(log - 9, 1), "[") << killed.substr(log - 12, 40);
  EXPECT_NE(killed.find("statusbar 1 \"The Program was killed.\""), std::string::npos) << killed;
  EXPECT_TRUE(hasMarker(marks("killed-editor.txt"), 2, 18)) << marks("killed-editor.txt");
  EXPECT_NE(marks("killed-editor.txt").find(" 6:15,21"), std::string::npos) << marks("killed-editor.txt");
  // The next run has a window of its own.
  EXPECT_NE(read(out + "/fresh.txt").find("\"start\\n2\\n4\\n6\\nend\""), std::string::npos) << read(out + "/fresh.txt");
  // The preference change retitled the open debugger window.
  const std::string title = read(out + "/full-title.txt");
  EXPECT_NE(title.find("\"Debug Output - " + road + "\""), std::string::npos) << title.substr(0, 200);
  // Kill in the main window empties the web view's address.
  const std::string emptied = read(out + "/emptied.txt");
  EXPECT_EQ(emptied.find("\"http://127.0.0.1:"), std::string::npos) << emptied;
  EXPECT_NE(read(out + "/before.txt").find("\"http://127.0.0.1:"), std::string::npos);
  // It kills nothing: the log holds the one line of the first kill.
  const std::string logItem = "] The Program was killed.\" image";
  EXPECT_EQ(count(emptied, logItem), 1) << emptied.substr(0, 2000);
  // The debug output window's Kill after the preferences: a second log line.
  const std::string again = read(out + "/killed-again.txt");
  EXPECT_EQ(count(again, logItem), 2) << again.substr(0, 2000);
}

bool waitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 100) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// Another program listens on the configured port and serves a page that calls `tarnDebug`:
// F5 shows the program from a server of the IDE's own on the next port, and the foreign page,
// loaded into the web view after it, reaches nothing. Then, with a thousand connections held
// half-sent on that server, the next F5 still shows its program.
TEST(Road, ATakenPortAndHeldConnectionsStillShowTheProgram) {
  test::TempFolder home, tmp, src;
  test::TestHttpServer foreign;
  const std::string port = std::to_string(foreign.port());
  foreign.set("/foreign.html", {200, "Content-Type: text/html\r\n",
                                "<html><body><script>window.tarnDebug({command: 5, text: \"FOREIGN\"});"
                                "document.title = \"Foreign\";</script></body></html>"});
  const std::string first = src / "first.tw", second = src / "second.tw";
  test::writeBytes(first, "Debug \"hello from the program\"\n"
                          "! setTimeout(function () { location.href = \"http://127.0.0.1:" + port +
                              "/foreign.html\"; }, 300);\n");
  test::writeBytes(second, "Debug \"the second run\"\n");
  const std::string out = std::string(TW_BINARY_DIR) + "/ide/debugger/port";
  os::createFolderChain(out);
  for (const char* name : {"/sawforeign", "/held", "/ran.txt"}) os::deleteFile(out + name);
  const std::string steps = home / "steps";
  test::writeBytes(steps,
                   "wait-text 2 60000 Tarnwick 4.00 (\n"
                   "command 103\n"  // second.tw, opened last, is active: back to first.tw
                   "key F5\n"
                   "wait-text " + std::string(kOutputWindow) + " 90000 hello from the program\n"
                   "wait-file 60000 " + out + "/sawforeign\n"
                   "pause 3000\n"
                   "dump " + kOutputWindow + " " + out + "/foreign.txt\n"
                   "grab " + kOutputWindow + " " + out + "/foreign.png\n"
                   "dump 2 " + out + "/ran.txt\n"
                   "wait-file 60000 " + out + "/held\n"
                   "command 102\n"
                   "key F5\n"
                   // The next program's debug output is the next window.
                   "wait-text " + kNextOutputWindow + " 90000 the second run\n"
                   "dump " + kNextOutputWindow + " " + out + "/held.txt\n"
                   "grab " + kNextOutputWindow + " " + out + "/held-output.png\n"
                   "grab 2 " + out + "/held.png\n"
                   "close\n");
  os::createFolderChain(home / "config/tarnwick");
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs", "[CompilerDefaults]\nWebServerPort = " + port + "\n");
  os::ProcessOptions o = test::IdeProcessOptions(
      {home / "config", home / "data", steps, {"/NOEXT", first, second}, test::HaveXvfb(), "1280x900x24"});
  o.timeoutMs = 300000;
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  auto ide = std::async(std::launch::async, [o] { return os::runProcess(o); });
  auto requested = [&](const std::string& path) {
    for (const std::string& p : foreign.requestedPaths())
      if (p.rfind(path, 0) == 0) return true;
    return false;
  };
  // The page's move to the foreign one.
  const bool sawForeign = waitFor([&] { return requested("/foreign.html"); }, 150000);
  test::writeBytes(out + "/sawforeign", "");
  // The IDE's own server, from the page's address in the URL field.
  int served = 0;
  if (waitFor([&] { return os::pathExists(out + "/ran.txt"); }, 60000)) {
    const std::string main = read(out + "/ran.txt");
    const std::size_t at = main.find("\"http://127.0.0.1:");
    if (at != std::string::npos) served = std::atoi(main.c_str() + at + 18);
  }
  std::unique_ptr<test::HeldConnections> held;
  if (served > 0)
    held = std::make_unique<test::HeldConnections>(
        served, 1000, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served) + "\r\n");
  test::writeBytes(out + "/held", "");
  const os::ProcessResult r = ide.get();
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(sawForeign);
  EXPECT_GT(served, foreign.port());
  EXPECT_LT(served, foreign.port() + 100);
  ASSERT_TRUE(held);
  EXPECT_GE(held->opened(), 1000);
  // The program's page never came from the foreign listener.
  for (const std::string& p : foreign.requestedPaths()) EXPECT_EQ(p.find("Tarnwick_Compilation"), std::string::npos) << p;
  const std::string output = read(out + "/foreign.txt");
  EXPECT_NE(output.find("hello from the program"), std::string::npos) << output;
  EXPECT_EQ(output.find("FOREIGN"), std::string::npos) << output;
  EXPECT_NE(read(out + "/held.txt").find("the second run"), std::string::npos) << read(out + "/held.txt");
  EXPECT_EQ(read(out + "/held.txt").find("FOREIGN"), std::string::npos);
}

// One gadget of a window dump: "kind number x,y wxh "text" ...".
struct DumpedGadget {
  std::string kind;
  int number = 0;
  std::string text, rest;
};
std::vector<DumpedGadget> gadgetsOf(const std::string& dump) {
  std::vector<DumpedGadget> out;
  const std::regex line(R"re(^\s*(\w+) (\d+) -?\d+,-?\d+ \d+\S+\d+ "([^"]*)"(.*)$)re");
  std::size_t at = 0;
  while (at < dump.size()) {
    const std::size_t end = std::min(dump.find('\n', at), dump.size());
    std::smatch m;
    const std::string text = dump.substr(at, end - at);
    if (std::regex_match(text, m, line)) out.push_back({m[1], std::stoi(m[2]), m[3], m[4]});
    at = end + 1;
  }
  return out;
}
// The n-th gadget (from 0) of the kind whose line holds `with`; 0 when there is none.
int gadgetNumber(const std::string& dump, const std::string& kind, int n = 0, const std::string& with = "") {
  for (const DumpedGadget& g : gadgetsOf(dump))
    if (g.kind == kind && (with.empty() || (g.text + g.rest).find(with) != std::string::npos) && n-- == 0) return g.number;
  return 0;
}

// A person's road to every debugger window: F5 runs a program with an include file in the web
// view, then each window's key from the preferences opens it (one from inside another debugger
// window), and each is used as a person would: a header click, a slider and Apply, the
// profiler's fit and crosshair. Its instance stays after the program ends; the places a person
// moved come back in the preferences file after quitting.
TEST(Road, EachDebuggerWindowFromItsKey) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  test::TempFolder home, tmp, src;
  const std::string road = src / "road.tw";
  test::writeBytes(road, "XIncludeFile \"inc.twi\"\nDebug \"from road\"\n");
  test::writeBytes(src / "inc.twi", "Debug \"from inc\"\n");
  const std::string out = std::string(TW_BINARY_DIR) + "/ide/debugger/windowsroad";
  os::createFolderChain(out);
  os::createFolderChain(home / "config/tarnwick");
  // Shift with F7, F8, F9, F11, F12, F2 and F4.
  const std::pair<const char*, int> keys[] = {{"VariableList", 0x76}, {"Memory", 0x77}, {"History", 0x78},
                                              {"DebugAsm", 0x7A},     {"Purifier", 0x7B}, {"Profiler", 0x71},
                                              {"LibraryViewer", 0x73}};
  std::string prefs = "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n[Shortcuts]\n";
  for (const auto& [key, code] : keys) prefs += std::string(key) + " = " + std::to_string(0x10000 | code) + "\n";
  const std::string prefsFile = home / "config/tarnwick/Tarnwick.prefs";
  test::writeBytes(prefsFile, prefs);
  auto run = [&](const std::string& steps) {
    const std::string file = home / "steps";
    test::writeBytes(file, steps + "close\n");
    test::IdeLaunch launch{home / "config", home / "data", file, {"/NOEXT", road}, true, "1600x1000x24", true};
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 300000;
    o.setEnvironment.push_back({"TMPDIR", tmp.path()});
    return os::runProcess(o);
  };
  // Each window by its key, in this order: 100001 and up.
  const std::string open =
      "wait-text 2 60000 Tarnwick 4.00 (\n"
      "key F5\n"
      "wait-text 100000 90000 from road\n"
      "activate 2\nkey Shift+F7\nwait-window 100001 10000\n"
      "key-to 100001 Shift+F8\nwait-window 100002 10000\n"
      "activate 2\nkey Shift+F9\nwait-window 100003 10000\n"
      "activate 2\nkey Shift+F11\nwait-window 100004 10000\n"
      "activate 2\nkey Shift+F12\nwait-window 100005 10000\n"
      "activate 2\nkey Shift+F2\nwait-window 100006 10000\n"
      "activate 2\nkey Shift+F4\nwait-window 100007 10000\n"
      "pause 500\n";
  const char* names[] = {"variables", "memory", "history", "asm", "purifier", "profiler", "library"};
  std::string dumps;
  for (int i = 0; i < 7; ++i) dumps += "dump " + std::to_string(100001 + i) + " " + out + "/" + names[i] + "-first.txt\n";
  // The first start finds the gadget numbers, which the same road gives again.
  os::ProcessResult r = run(open + dumps);
  ASSERT_TRUE(r.ok()) << r.output;
  std::map<std::string, std::string> first;
  for (const char* name : names) first[name] = read(out + "/" + name + "-first.txt");
  const std::string& variables = first["variables"];
  const int panel = gadgetNumber(variables, "panel"), lists = gadgetNumber(variables, "listicon", 0, "columns=4");
  const int slider = gadgetNumber(first["purifier"], "trackbar"), apply = gadgetNumber(first["purifier"], "button", 0, "Apply");
  const int canvas = gadgetNumber(first["profiler"], "canvas");
  const int fit = gadgetNumber(first["profiler"], "buttonimage", 2), crosshair = gadgetNumber(first["profiler"], "buttonimage", 5);
  ASSERT_TRUE(panel && lists && slider && apply && canvas && fit && crosshair) << variables << first["purifier"] << first["profiler"];
  EXPECT_NE(first["profiler"].find("\"road.tw\""), std::string::npos) << first["profiler"];
  EXPECT_NE(first["profiler"].find("\"inc.twi\""), std::string::npos) << first["profiler"];
  const auto n = [](int v) { return std::to_string(v); };
  r = run(open +
          // The lists page, then its upper list's Name header.
          "click 100001 " + n(panel) + " row 2\n"
          "pause 300\n"
          "click " + n(lists) + " 110 8\n"
          "pause 300\n"
          "dump 100001 " + out + "/variables.txt\n"
          "grab 100001 " + out + "/variables.png\n"
          // The global slider one step from "Never", then Apply.
          "focus 100005 " + n(slider) + "\n"
          "key-to 100005 Left\n"
          "pause 300\n"
          "click 100005 " + n(apply) + "\n"
          "pause 300\n"
          "dump 100005 " + out + "/purifier.txt\n"
          "grab 100005 " + out + "/purifier.png\n"
          "close 100005\n"
          "activate 2\nkey Shift+F12\nwait-window 100008 10000\n"
          "dump 100008 " + out + "/purifier-again.txt\n"
          // Zoom to fit, a click on the graph, the crosshair where the pointer stays.
          "click 100006 " + n(fit) + "\n"
          "click " + n(canvas) + " 200 150\n"
          "click 100006 " + n(crosshair) + "\n"
          "gadget 100006 " + n(canvas) + " 12\n"
          "pause 300\n"
          "dump 100006 " + out + "/profiler.txt\n"
          "grab 100006 " + out + "/profiler.png\n"
          "grab 100002 " + out + "/memory.png\n"
          "grab 100003 " + out + "/history.png\n"
          "grab 100004 " + out + "/asm.png\n"
          "grab 100007 " + out + "/library.png\n"
          "dump 100004 " + out + "/asm.txt\n"
          "dump 100007 " + out + "/library.txt\n"
          // A person moves two windows.
          "move-window 100002 300 200\n"
          "size-window 100002 640 360\n"
          "wait-geometry 100002 10000 300 200 640 360 normal\n"
          "move-window 100003 420 160\n"
          "wait-geometry 100003 10000 420 160 * * normal\n"
          "grab-screen " + out + "/screen.png\n");
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(read(out + "/variables.txt").find("columns=4 items=0 sort=1-"), std::string::npos) << read(out + "/variables.txt");
  const std::string purifier = read(out + "/purifier.txt");
  EXPECT_NE(purifier.find("\"Every 8192 lines\""), std::string::npos) << purifier;
  EXPECT_NE(purifier.find("\"Apply\" 0 disabled"), std::string::npos) << purifier;
  EXPECT_NE(read(out + "/purifier-again.txt").find(" 13"), std::string::npos) << read(out + "/purifier-again.txt");
  EXPECT_NE(read(out + "/purifier-again.txt").find("\"Every 8192 lines\""), std::string::npos);
  EXPECT_NE(read(out + "/asm.txt").find("This Data is currently not available."), std::string::npos) << read(out + "/asm.txt");
  EXPECT_NE(read(out + "/library.txt").find("\"No Information\""), std::string::npos) << read(out + "/library.txt");
  const std::string kept = read(prefsFile);
  for (const char* line : {"MemoryViewerX = 300", "MemoryViewerY = 200", "MemoryViewerWidth = 640", "MemoryViewerHeight = 360",
                           "HistoryWindowX = 420", "HistoryWindowY = 160"})
    EXPECT_NE(kept.find(line), std::string::npos) << line << "\n" << kept;
}

}  // namespace
}  // namespace tw::ide
