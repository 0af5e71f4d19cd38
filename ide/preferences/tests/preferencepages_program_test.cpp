// The staged Tarnwick under openbox, driven as a person: on the Shortcuts page Ctrl+N is typed
// for File -> Open and reassigned, the Classic toolbar is chosen, Apply; the main window's menu,
// keys and toolbar show it at once; the Adwaita theme chosen on the Themes page gives the
// toolbar its icons.
#include "os/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tw::ide {
namespace {

// A failed read is not reported here. Callers notice it by the text they then fail to find.
std::string readAll(const std::string& path) {
  std::string bytes;
  os::readFile(path, bytes);
  return bytes;
}

// Screenshots go into the build folder and not the temporary one, so they are still there to look
// at after the test.
std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/preferences/" + name + ".png"; }

// One script drives the program to its end, and only then are its dumps, its questions and the
// preference file examined. A second start then shows that the theme was really stored.
TEST(PreferencePagesProgram, APersonReassignsCtrlNAndChoosesTheClassicToolbar) {
  // A machine without the virtual display or the window manager skips the test instead of failing
  // it.
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  test::TempFolder home;
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1280x900x24"));
  // Passed with /P below, so the run uses its own preference file. The second start reads the same
  // one.
  const std::string prefs = home / "p.prefs", source = home / "a.tw";
  std::ofstream(source, std::ios::binary) << "a = 1\n";
  const std::string questions = home / "questions.txt", page = home / "page.txt", main = home / "main.txt",
                    themes = home / "themes.txt";
  // Window 2 is the main window and 4 the preferences. The answer is set before the click on 263
  // that raises the question. The focus moves to 83 before the next Page Down, because keys typed
  // into 262 are taken as the shortcut. Window 2 is dumped only after Apply (86) and Escape, so it
  // shows the applied state.
  const std::string steps = "wait-window 2\nactivate\ncommand 15\nwait-window 4\npause 300\n"
                            "key-to 4 PageDown PageDown\npause 200\n"
                            "click 4 261 row 1\nfocus 4 262\nkey-to 4 Ctrl+N\npause 100\n"
                            "answer 6 " + questions + "\nclick 4 263\npause 300\n"
                            "dump 4 " + page + "\ngrab 4 " + png("prefs-shortcuts") + "\n"
                            "focus 4 83\nkey-to 4 PageDown\npause 300\nclick 4 459 row 1\npause 200\n"
                            "dump 4 " + themes + "\ngrab 4 " + png("prefs-themes") + "\n"
                            "key-to 4 PageDown\npause 300\nclick 4 275\npause 200\n"
                            "click 4 277 row 3\npause 200\ngrab 4 " + png("prefs-toolbar") + "\n"
                            "click 4 86\npause 800\nkey-to 4 Escape\npause 300\n"
                            "dump 2 " + main + "\ngrab 2 " + png("prefs-toolbar-applied") + "\n"
                            "answer 7\nclose\n";
  const std::string file = home / "steps.txt";
  std::ofstream(file, std::ios::binary) << steps;
  launch.steps = file;
  launch.arguments = {"/NOEXT", "/P", prefs, source};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  // The pauses in the script add up to 3.2 seconds. Two minutes leave room for a slow machine.
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;

  // The record keeps each question on one line, with a tab after the title and each line break
  // written as a backslash and an n, hence the doubled backslashes.
  const std::string q = readAll(questions);
  EXPECT_NE(q.find("Tarnwick\tThe shortcut you specified is already used by\\n\"File -> New\"\\n\\nShould the shortcut be "
                   "reassigned?"),
            std::string::npos)
      << q;
  // Dumped before Apply: New has already lost the key in the list and Open has it.
  const std::string p = readAll(page);
  EXPECT_NE(p.find("gadget 261 item 1 0 \"File -> Open...\" \"Ctrl+N\""), std::string::npos) << p.substr(0, 2000);
  EXPECT_NE(p.find("gadget 261 item 0 0 \"File -> New\" \"\""), std::string::npos);
  const std::string m = readAll(main);
  EXPECT_NE(m.find("menu   1 &Open...\tCtrl+N {"), std::string::npos) << m.substr(0, 2000);
  EXPECT_NE(m.find("menu   0 &New {"), std::string::npos);
  int buttons = 0;
  // Each search starts one character after the last hit, so every toolbar line counts once. The
  // total must equal the ItemCount checked in the file below.
  for (std::size_t at = m.find("\ntoolbar "); at != std::string::npos; at = m.find("\ntoolbar ", at + 1)) ++buttons;
  EXPECT_EQ(buttons, 11) << m;
  const std::string saved = readAll(prefs);
  // The built-in theme and the staged Adwaita, each with its preview.
  const std::string t = readAll(themes);
  EXPECT_NE(t.find("\"Adwaita\\nThe symbolic icons of adwaita-icon-theme"), std::string::npos) << t.substr(t.find("scrollarea 459"), 1500);
  // 131150 is 0x2004E, Ctrl+N as a number. The breaks around the lines keep parts of longer keys
  // or values from matching.
  for (const char* line : {"\r\nNew = 0\r\n", "\r\nOpen = 131150\r\n", "[ToolbarNew]\r\nItemCount = 11\r\n",
                           "\r\nCurrentTheme = Adwaita.zip\r\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  // Only the presence of the pictures is checked, not what they show.
  for (const char* name : {"prefs-shortcuts", "prefs-themes", "prefs-toolbar", "prefs-toolbar-applied"})
    EXPECT_TRUE(os::isRegularFile(png(name))) << name;

  // Started again: the theme stays.
  std::ofstream(file, std::ios::binary) << "wait-window 2\npause 300\ngrab 2 " + png("prefs-theme-restarted") + "\nanswer 7\nclose\n";
  // The options are used again unchanged. The script was rewritten under the same name, and the
  // preference file is the one the first run saved.
  const os::ProcessResult again = os::runProcess(o);
  ASSERT_TRUE(again.ok()) << again.output;
  EXPECT_NE(readAll(prefs).find("\r\nCurrentTheme = Adwaita.zip\r\n"), std::string::npos);
}

// The Import/Export page reached with Page Down: settings saved to a file typed into the field,
// that file opened again offers every part.
TEST(PreferencePagesProgram, APersonExportsAndOpensTheFileAgain) {
  // The same tools are needed here, and without them the test is skipped.
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  test::TempFolder home;
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1280x900x24"));
  const std::string prefs = home / "p.prefs", source = home / "a.tw", exported = home / "mine.prefs";
  const std::string answers = home / "answers.txt", page = home / "page.txt";
  std::ofstream(source, std::ios::binary) << "a = 1\n";
  std::string steps = "wait-window 2\nactivate\ncommand 15\nwait-window 4\npause 300\n";
  // Nineteen steps lead from the page shown at opening to Import/Export. A page added or removed
  // before it changes this number.
  for (int i = 0; i < 19; ++i) steps += "key-to 4 PageDown\n";
  // The answer is set before the click on 102, which exports and then shows a message that has to
  // be closed. The same path goes into field 107, and 109 opens it. The page is dumped after that,
  // when the file's parts are on offer.
  steps += "pause 200\nfocus 4 100\ntext-to 4 " + exported + "\nanswer 1 " + answers + "\nclick 4 102\npause 300\n"
           "focus 4 107\ntext-to 4 " + exported + "\nclick 4 109\npause 300\n"
           "dump 4 " + page + "\ngrab 4 " + png("prefs-import-export") + "\nkey-to 4 Escape\npause 200\nanswer 7\nclose\n";
  const std::string file = home / "steps.txt";
  std::ofstream(file, std::ios::binary) << steps;
  launch.steps = file;
  launch.arguments = {"/NOEXT", "/P", prefs, source};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(readAll(answers).find("Tarnwick\tExporting Preferences complete."), std::string::npos) << readAll(answers);
  const std::string bytes = readAll(exported);
  // Nothing was left out of the export: the list of sections and all four parts must be in the
  // file.
  for (const char* group : {"[Sections]", "[Shortcuts]", "[Toolbar]", "[Colors]", "[Folding]"})
    EXPECT_NE(bytes.find(group), std::string::npos) << group;
  const std::string p = readAll(page);
  // The button must be in the dump first, since the next check looks for an absence and would also
  // pass on an empty page.
  EXPECT_NE(p.find("button 110 "), std::string::npos) << p;
  // An Import button that is not disabled means that the exported file was recognized when it was
  // opened.
  EXPECT_EQ(p.find("\"Import\" 0 disabled"), std::string::npos) << p.substr(p.find("button 110 "), 200);
  EXPECT_TRUE(os::isRegularFile(png("prefs-import-export")));
}

}  // namespace
}  // namespace tw::ide
