// The staged Tarnwick program with a source of blocks: typed unindented into the start-up
// source under a real X server (the PNG is for a person to look at), and loaded unindented and
// formatted from the menu.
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
  const QString dump = dir.filePath("dump.txt"), png = TW_BINARY_DIR "/ide-blocks.png";
  QFile::remove(png);
  std::string steps = "wait-window 2\nwait-text 2 20000 statusbar 0\nactivate 2\npause 200\n";
  for (const char* l : kLines) steps += std::string("text ") + l + "\nkey Return\n";
  steps += "key F12\nkey Up Up Up Up Up Up Up Up Up Up\nkey Ctrl+M\ndump-editor " + dump.toStdString() + "\ngrab 2 " +
           png.toStdString() + "\nanswer 7\nclose\n";
  ASSERT_EQ(run(steps, {}, tw::test::HaveXvfb()), "");
  const std::string d = readText(dump);
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_NE(d.find(kIndented), std::string::npos) << d;
  EXPECT_NE(d.find(kSelectedAndFolded), std::string::npos) << d;
}

TEST(BlocksProgram, LoadedSourceIsFormattedFoldedAndItsBlockSelected) {
  QTemporaryDir dir;
  const QString source = dir.filePath("count.tw"), dump = dir.filePath("dump.txt");
  std::string text;
  for (const char* l : kLines) text += std::string(l) + "\r\n";
  ASSERT_TRUE(tw::os::writeFileAtomic(source.toStdString(), text));
  // Select all, format indentation, rescan, and block selection as menu and keyboard events.
  const std::string steps = "wait-window 2\ncommand 27\ncommand 26\ncommand 122\nkey Ctrl+Home\nkey Down Down Down Down\n"
                            "command 106\ndump-editor " + dump.toStdString() + "\nanswer 7\nclose\n";
  ASSERT_EQ(run(steps, {source.toStdString()}, false), "");
  const std::string d = readText(dump);
  EXPECT_NE(d.find(kIndented), std::string::npos) << d;
  EXPECT_NE(d.find(kSelectedAndFolded), std::string::npos) << d;
  EXPECT_EQ(readText(source), text) << "not saved";
}

// The fold lines of an editor dump: "folds ..." and, when any fold is closed, "closed ...".
std::string foldLines(const std::string& dump) {
  std::string out;
  for (const char* key : {"\nfolds", "\nclosed"}) {
    const std::size_t at = dump.find(key);
    if (at != std::string::npos) out += dump.substr(at + 1, dump.find('\n', at + 1) - at);
  }
  return out;
}

// A source opened from the command line shows its folds at once (no F12); F4 and Ctrl+F4
// close and open them, and the closed ones come back closed on the next open (the caret is
// saved outside them: the stored caret line is shown, which opens a fold around it).
TEST(BlocksProgram, AnOpenedSourceFoldsAndItsTogglesAreKept) {
  QTemporaryDir config, data, dir;
  const std::string source = dir.filePath("three.tw").toStdString();
  ASSERT_TRUE(tw::os::writeFileAtomic(source,
                                      "Procedure One()\n  Debug 1\nEndProcedure\n"
                                      "If 1\n  Debug 0\nEndIf\n"
                                      "Procedure Two()\n  Debug 2\nEndProcedure\n"
                                      "Procedure Three()\n  Debug 3\nEndProcedure\n"));
  const std::string d = dir.path().toStdString() + "/";
  const std::string png = TW_BINARY_DIR "/ide-folds.png", closedPng = TW_BINARY_DIR "/ide-folds-closed.png";
  auto run = [&](const std::string& steps) {
    const std::string file = d + "steps";
    EXPECT_TRUE(tw::os::writeFileAtomic(file, "wait-window 2\nwait-text 2 20000 statusbar 0\nactivate 2\n" + steps + "close\n"));
    tw::os::ProcessOptions o = tw::test::IdeProcessOptions(
        {config.path().toStdString(), data.path().toStdString(), file, {"/NOEXT", source}, tw::test::HaveXvfb(), {}});
    o.timeoutMs = 90000;
    return tw::os::runProcess(o);
  };
  tw::os::ProcessResult r = run("dump-editor " + d + "open.txt\ngrab 2 " + png + "\n"
                                "key F4\ndump-editor " + d + "f4.txt\n"
                                "key F4\ndump-editor " + d + "f4again.txt\n"
                                "key Ctrl+F4\ndump-editor " + d + "all.txt\ngrab 2 " + closedPng + "\n"
                                "key Ctrl+F4\ndump-editor " + d + "allagain.txt\n"
                                "key Ctrl+End Up\nkey F4\nkey Ctrl+Home\nkey Ctrl+S\ndump-editor " + d + "saved.txt\n");
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string open = "folds 1:0h 2:1 3:1 7:0h 8:1 9:1 10:0h 11:1 12:1\n";
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "open.txt"))), open);
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "f4.txt"))), open + "closed 1\n");
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "f4again.txt"))), open);
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "all.txt"))), open + "closed 1 7 10\n");
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "allagain.txt"))), open);
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "saved.txt"))), open + "closed 10\n");
  std::string saved;
  tw::os::readFile(source, saved);
  EXPECT_NE(saved.find("; Folding = "), std::string::npos) << saved;
  r = run("dump-editor " + d + "reopened.txt\n");
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(foldLines(readText(QString::fromStdString(d + "reopened.txt"))), open + "closed 10\n");
}

}  // namespace
