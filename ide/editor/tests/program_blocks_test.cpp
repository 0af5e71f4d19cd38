// The staged Tarnwick program with a source of blocks: typed into the start-up source, and
// loaded unindented, formatted, refolded and a block selected under a real X server (the PNG
// is for a person to look at).
#include "os/files.h"
#include "os/process.h"
#include "testsupport/ide_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

std::string readText(const QString& path) {
  std::string text;
  tw::os::readFile(path.toStdString(), text);
  return text;
}

const char* const kLines[] = {"Procedure Count(n)", "Protected i, total", "For i = 1 To n", "If i % 2",
                              "total + i", "Else", "total - 1", "EndIf", "Next", "ProcedureReturn total",
                              "EndProcedure", ";{ Calls", "Debug Count(10)", ";}"};

// The text as the dump shows it, indented.
const char* const kIndented =
    "text \"Procedure Count(n)\\x0D\\x0A  Protected i, total\\x0D\\x0A  For i = 1 To n\\x0D\\x0A    If i % 2"
    "\\x0D\\x0A      total + i\\x0D\\x0A    Else\\x0D\\x0A      total - 1\\x0D\\x0A    EndIf\\x0D\\x0A"
    "  Next\\x0D\\x0A  ProcedureReturn total\\x0D\\x0AEndProcedure\\x0D\\x0A;{ Calls\\x0D\\x0A"
    "Debug Count(10)\\x0D\\x0A;}\\x0D\\x0A\"";

// What the editor dump shows after F12 with the caret in "total + i" and Ctrl+M: the If body
// selected, guides and fold levels.
const char* const kSelectedAndFolded =
    "\nselection 5:1-6:1\nmarks 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0 10:0 11:1 13:0 14:1\n"
    "folds 1:0h 2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1 12:0h 13:1 14:1\n";

std::string run(const std::string& stepText, std::vector<std::string> arguments, bool xvfb) {
  QTemporaryDir config, data, dir;
  const QString prefs = dir.filePath("p.prefs"), steps = dir.filePath("steps");
  if (!tw::os::writeFileAtomic(prefs.toStdString(), "[Global]\r\nNoSplashScreen = 1\r\nSaveSettingsMode = 3\r\n")) return "no prefs";
  if (!tw::os::writeFileAtomic(steps.toStdString(), stepText)) return "no steps";
  arguments.insert(arguments.begin(), {"/P", prefs.toStdString()});
  tw::os::ProcessOptions options = tw::test::IdeProcessOptions(
      {config.path().toStdString(), data.path().toStdString(), steps.toStdString(), arguments, xvfb, {}});
  options.timeoutMs = 90000;
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  return r.ok() ? "" : r.output;
}

// Enter indents each typed line in sensitive mode, the default.
TEST(BlocksProgram, TypedSourceIsIndentedByEnterRefoldsAndCtrlMSelectsTheIfBody) {
  QTemporaryDir dir;
  const QString dump = dir.filePath("dump.txt");
  std::string steps = "wait-window 2\nwait-text 2 20000 statusbar 0\n";
  for (const char* l : kLines) steps += std::string("text ") + l + "\nkey Return\n";
  steps += "key F12\nkey Up Up Up Up Up Up Up Up Up Up\nkey Ctrl+M\ndump-editor " + dump.toStdString() +
           "\nanswer 7\nclose\n";
  ASSERT_EQ(run(steps, {}, false), "");
  const std::string d = readText(dump);
  EXPECT_NE(d.find(kIndented), std::string::npos) << d;
  EXPECT_NE(d.find(kSelectedAndFolded), std::string::npos) << d;
}

TEST(BlocksProgram, LoadedSourceIsFormattedFoldedAndItsBlockSelected) {
  QTemporaryDir dir;
  const QString source = dir.filePath("count.tw"), dump = dir.filePath("dump.txt");
  const QString png = TW_BINARY_DIR "/ide-blocks.png";
  std::string text;
  for (const char* l : kLines) text += std::string(l) + "\r\n";
  ASSERT_TRUE(tw::os::writeFileAtomic(source.toStdString(), text));
  QFile::remove(png);
  // Menu commands rather than shortcuts: a display without a window manager activates no
  // window, and an inactive window's shortcuts do not fire.
  const std::string steps = "wait-window 2\ncommand 27\ncommand 26\ncommand 122\nkey Ctrl+Home\nkey Down Down Down Down\n"
                            "command 106\ndump-editor " + dump.toStdString() + "\ngrab 2 " + png.toStdString() +
                            "\nanswer 7\nclose\n";
  ASSERT_EQ(run(steps, {source.toStdString()}, tw::test::HaveXvfb()), "");
  const std::string d = readText(dump);
  EXPECT_NE(d.find(kIndented), std::string::npos) << d;
  EXPECT_NE(d.find(kSelectedAndFolded), std::string::npos) << d;
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(readText(source), text) << "not saved";
}

}  // namespace
