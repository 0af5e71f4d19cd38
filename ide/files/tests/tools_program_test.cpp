// A person's road through the tools windows in the staged IDE, under xvfb-run with openbox:
// a tool is added with its shortcut, saved, and run by that shortcut into the open source.
#include <gtest/gtest.h>
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

std::string Png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/files/" + name + ".png"; }

TEST(ToolsProgram, AToolAddedInTheWindowsRunsByItsShortcutIntoTheSource) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  test::TempFolder home;
  const std::string source = home / "a.tw", tools = home / "tools.prefs", prefs = home / "p.prefs", out = home / "probe.json";
  writeBytes(source, "Debug 1\n");
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\nSaveSettingsMode = 1\r\n");
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1600x1000x24"));
  launch.arguments = {"/A", tools, "/P", prefs, source};
  launch.steps = home / "steps";
  // New, the command, %FILE, a name, Ctrl+Alt+T, wait and reload into the current source.
  writeBytes(launch.steps, "wait-window 2\n"
                           "command 98\n"
                           "wait-window 14\n"
                           "click 713 5 5\n"
                           "wait-window 15\n"
                           "focus 15 720\ntext-to 15 " TW_TOOLPROBE "\n"
                           "focus 15 722\ntext-to 15 %FILE\n"
                           "focus 15 726\ntext-to 15 Probe it\n"
                           "focus 15 731\nkey-to 15 Ctrl+Alt+T\n"
                           "click 736 5 5\nclick 733 5 5\nclick 735 5 5\n"
                           "grab 15 " + Png("ide-tools-editor") + "\n"
                           "dump 15 " + home / "editor.txt" + "\n"
                           "click 728 5 5\n"
                           "pause 200\n"
                           "dump 14 " + home / "list.txt" + "\n"
                           "grab 14 " + Png("ide-tools-list") + "\n"
                           "click 718 5 5\n"
                           "pause 200\n"
                           "activate 2\n"
                           "key Ctrl+Alt+T\n"
                           "wait-file 10000 " + out + "\n"
                           "pause 500\n"
                           "dump 2 " + home / "main.txt" + "\n"
                           "dump-editor " + home / "after.txt" + "\n"
                           "grab 2 " + Png("ide-tools-ran") + "\n"
                           "answer 7\n"  // the modified source is not saved at the close
                           "close\n");
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.setEnvironment.emplace_back("TOOLPROBE_OUT", out);
  o.setEnvironment.emplace_back("TOOLPROBE_APPEND", "Debug 2");
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;

  const std::string list = readBytes(home / "list.txt");
  EXPECT_NE(list.find("item 0 0 \"Probe it\" \"Ctrl+Alt+T\" \"" TW_TOOLPROBE "\" image 0 checked"), std::string::npos) << list;
  const std::string file = readBytes(tools);
  EXPECT_NE(file.find("MenuItemName = Probe it\r\nShortcut = " + std::to_string(0x20000 | 0x40000 | 'T') + "\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Flags = 1\r\nReloadSource = 2\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Deactivate = 0\r\n"), std::string::npos) << file;
  // The tool got the saved source as one argument; its change is in the editor, not reported.
  EXPECT_NE(readBytes(out).find("\"args\":[\"" + source + "\"]"), std::string::npos) << readBytes(out);
  EXPECT_EQ(readBytes(source), "Debug 1\nDebug 2\n");
  const std::string after = readBytes(home / "after.txt");
  EXPECT_NE(after.find("text \"Debug 1\\x0D\\x0ADebug 2\\x0D\\x0A\""), std::string::npos) << after;
  EXPECT_NE(after.find("a.tw*"), std::string::npos) << after;  // modified
}

}  // namespace
}  // namespace tw::ide
