// The staged Tarnwick's preferences window, driven by its step file: opened from command 15,
// every page shown by Page Down, edits that Cancel, Escape and the close box drop, and a
// person's road under openbox that changes settings on three pages, applies them and sees them
// in the editor and the file at once.
#include "os/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace tw::ide {
namespace {

std::string readAll(const std::string& path) {
  std::string bytes;
  os::readFile(path, bytes);
  return bytes;
}

std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/preferences/" + name + ".png"; }

struct IdeRun {
  test::TempFolder home;
  test::IdeLaunch launch;
  std::string prefs, source;
  explicit IdeRun(bool person) {
    launch.configHome = home / "config";
    launch.dataHome = home / "data";
    launch.runtimeDir = home / "runtime";
    os::createFolderChain(launch.configHome);
    os::createFolderChain(launch.runtimeDir);
    ::chmod(launch.runtimeDir.c_str(), 0700);
    if (person) {
      launch.xvfb = launch.windowManager = true;
      launch.screen = "1280x900x24";
    }
    prefs = home / "p.prefs";
    source = home / "a.tw";
    std::ofstream(source, std::ios::binary) << "Procedure A()\n  x = 1\nEndProcedure\n";
  }
  os::ProcessResult start(const std::string& steps) {
    const std::string file = home / "steps.txt";
    std::ofstream(file, std::ios::binary) << steps;
    launch.steps = file;
    launch.arguments = {"/NOEXT", "/P", prefs, source};
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 120000;
    return os::runProcess(o);
  }
};

// Every way of closing without Ok drops the edits: the record, the file and the editor keep
// the old tab length. A second command 15 only raises the window and keeps what was typed.
TEST(PreferencesWindowProgram, CancelEscapeAndTheCloseBoxDropTheEdits) {
  struct Case {
    const char* name;
    const char* closer;
  };
  for (const Case c : {Case{"Cancel", "click 85 10 8"}, Case{"Escape", "key-to 4 Escape"}, Case{"close box", "close 4"}}) {
    IdeRun run(false);
    const std::string dump = run.home / "dump.txt", again = run.home / "again.txt", editor = run.home / "editor.txt";
    const std::string steps = "wait-window 2\ncommand 15\nwait-window 4\n"
                              "key-to 4 PageDown PageDown PageDown PageDown PageDown\n"
                              "focus 4 183\nkey-to 4 Ctrl+A\ntext-to 4 8\n"
                              "dump 4 " + dump + "\n"
                              "command 15\npause 100\ndump 4 " + again + "\n" +
                              c.closer + "\npause 300\n"
                              "activate\npause 200\nkey Home Tab\ndump-editor " + editor + "\n"
                              "answer 7\nclose\n";
    const os::ProcessResult r = run.start(steps);
    ASSERT_TRUE(r.ok()) << c.name << "\n" << r.output;
    const std::string d = readAll(dump);
    // 20 pages, containers 431 to 454, the General page alone shown at opening.
    EXPECT_NE(d.find("tree 83 "), std::string::npos) << d;
    EXPECT_NE(d.find("items=20"), std::string::npos) << d;
    for (int container = 431; container <= 454; ++container)
      EXPECT_NE(d.find("container " + std::to_string(container) + " "), std::string::npos) << container;
    EXPECT_NE(d.find("string 183 "), std::string::npos);
    EXPECT_NE(d.find("\"8\""), std::string::npos) << d;
    EXPECT_NE(d.find("button 86 "), std::string::npos);
    EXPECT_EQ(d.find("\"Apply\" 0 disabled"), std::string::npos) << "Apply follows the edit\n" << d;
    const std::string a = readAll(again);
    EXPECT_NE(a.find("string 183 "), std::string::npos) << c.name;
    EXPECT_NE(a.find("\"8\""), std::string::npos) << c.name << " the second opening keeps the edit\n" << a;
    const std::string saved = readAll(run.prefs);
    EXPECT_NE(saved.find("TabLength = 2\r\n"), std::string::npos) << c.name;
    EXPECT_EQ(saved.find("TabLength = 8"), std::string::npos) << c.name;
    // The editor still indents by two blanks.
    EXPECT_NE(readAll(editor).find("text \"  Procedure A()"), std::string::npos) << c.name << "\n" << readAll(editor);
  }
}

// Auto-save taken off in the window acts on the next F5 without a restart; left on, F5 saves.
TEST(PreferencesWindowProgram, AutoSaveOffAppliedKeepsTheModifiedFileOnCompile) {
  for (bool untick : {true, false}) {
    IdeRun run(false);
    std::ofstream(run.source, std::ios::binary) << "a = 1\n";
    std::string steps = "wait-window 2\n";
    if (untick)
      steps += "command 15\nwait-window 4\nkey-to 4 PageDown PageDown PageDown PageDown PageDown\n"
               "click 181 6 8\nclick 86 10 8\npause 300\nkey-to 4 Escape\n";
    steps += "activate\nkey Ctrl+End\ntext b = 2\nkey F5\npause 4000\nanswer 7\nclose\n";
    const os::ProcessResult r = run.start(steps);
    ASSERT_TRUE(r.ok()) << r.output;
    const std::string bytes = readAll(run.source);
    if (untick) {
      EXPECT_EQ(bytes, "a = 1\n");
      EXPECT_NE(readAll(run.prefs).find("AutoSave = 0\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(bytes.rfind("a = 1\nb = 2\n", 0), 0u) << bytes;
    }
  }
}

// As a person: every page grabbed, Real Tab ticked and the tab length typed on the Editor page,
// the Accessibility scheme chosen, Memorize Window unticked and the full path ticked, Apply. Without a restart the
// editor's Tab inserts a TAB and shows the scheme; Return closes; the file holds the values.
TEST(PreferencesWindowProgram, APersonChangesThreePagesAppliesAndSeesItAtOnce) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  IdeRun run(true);
  const std::string before = run.home / "before.txt", after = run.home / "after.txt", editor = run.home / "editor.txt";
  const std::string windows = run.home / "windows.txt";
  std::string steps = "wait-window 2\nactivate\ncommand 15\nwait-window 4\npause 300\ngrab 4 " + png("prefs-page-00") + "\n";
  for (int i = 1; i < 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "prefs-page-%02d", i);
    steps += "key-to 4 PageDown\npause 150\ngrab 4 " + png(name) + "\n";
  }
  for (int i = 0; i < 14; ++i) steps += "key-to 4 PageUp\n";  // back to the Editor page
  steps += "pause 200\nclick 184 6 8\nfocus 4 183\nkey-to 4 Ctrl+A\ntext-to 4 8\n"
           "key-to 4 PageDown PageDown\nfocus 4 94\nkey-to 4 End\npause 200\n"
           "grab 4 " + png("prefs-accessibility") + "\n";
  for (int i = 0; i < 7; ++i) steps += "key-to 4 PageUp\n";  // General
  steps += "pause 200\nclick 175 6 8\nclick 113 6 8\npause 100\ndump 4 " + before + "\n"
           "click 86 10 8\npause 500\ndump 4 " + after + "\n"
           "activate\npause 500\nkey Home Tab\ndump-editor " + editor + "\npause 300\n"
           "grab 2 " + png("prefs-applied-editor") + "\n"
           "key-to 4 Return\npause 500\ndump 2 " + windows + "\nanswer 7\nclose\n";
  const os::ProcessResult r = run.start(steps);
  ASSERT_TRUE(r.ok()) << r.output;

  const std::string b = readAll(before), a = readAll(after);
  EXPECT_NE(b.find("checkbox 184 "), std::string::npos) << b;
  EXPECT_EQ(b.find("\"Apply\" 0 disabled"), std::string::npos) << "the edits enable Apply\n" << b;
  EXPECT_NE(a.find("\"Apply\" 0 disabled"), std::string::npos) << "nothing differs after Apply\n" << a;
  const std::string e = readAll(editor);
  EXPECT_NE(e.find("text \"\\x09Procedure A()"), std::string::npos) << e;
  for (int i = 0; i < 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "prefs-page-%02d", i);
    EXPECT_TRUE(os::isRegularFile(png(name))) << name;
  }
  // The title names the source's full path at once.
  const std::string main = readAll(windows);
  EXPECT_NE(main.substr(0, main.find('\n')).find(run.source), std::string::npos) << main.substr(0, 200);
  const std::string saved = readAll(run.prefs);
  for (const char* line : {"RealTab = 1\r\n", "TabLength = 8\r\n", "MemorizeWindow = 0\r\n", "DisplayFullPath = 1\r\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  // The accessibility scheme: white line numbers on black, red comments.
  for (const char* line : {"LineNumberColor = 16777215\r\n", "LineNumberBackColor = 0\r\n", "CommentColor = 255\r\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
}

// As a person on the ToolsPanel page: a tool picked in the available list shows its
// configuration page; the first used tool moved down and applied reorders the panel and the file.
TEST(PreferencesWindowProgram, APersonConfiguresAToolAndReordersThePanel) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  IdeRun run(true);
  const std::string shown = run.home / "shown.txt", applied = run.home / "applied.txt";
  std::string steps = "wait-window 2\nactivate\ncommand 15\nwait-window 4\npause 300\n";
  for (int i = 0; i < 17; ++i) steps += "key-to 4 PageDown\n";
  steps += "pause 200\nclick 4 215 row 5\npause 300\ndump 4 " + shown + "\ngrab 4 " + png("prefs-tools-config") + "\n"
           "click 4 216 row 0\npause 200\nclick 220 6 8\npause 200\nclick 86 10 8\npause 800\ndump 4 " + applied + "\n"
           "grab 4 " + png("prefs-tools-applied") + "\nkey-to 4 Return\npause 500\n"
           "grab 2 " + png("prefs-tools-panel") + "\nanswer 7\nclose\n";
  const os::ProcessResult r = run.start(steps);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string s = readAll(shown), a = readAll(applied);
  EXPECT_NE(s.find("\"Configuration - Variable Viewer\""), std::string::npos) << s;
  EXPECT_NE(s.find("the current project (if any)"), std::string::npos) << s;
  EXPECT_NE(a.find("\"Configuration - Procedure Browser\""), std::string::npos) << a;
  EXPECT_NE(a.find("\"Apply\" 0 disabled"), std::string::npos) << a;
  const std::string saved = readAll(run.prefs);
  const std::size_t project = saved.find("Tool_1 = ProjectPanel\r\n"), browser = saved.find("Tool_2 = ProcedureBrowser\r\n");
  EXPECT_NE(project, std::string::npos) << saved;
  EXPECT_NE(browser, std::string::npos) << saved;
}

}  // namespace
}  // namespace tw::ide
