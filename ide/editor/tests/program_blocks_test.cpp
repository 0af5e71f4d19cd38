// The staged Tarnwick program under a real X server: a fixture typed without indentation into
// the start-up source, F12, then Ctrl+M in the If body. The PNG is for a person to look at.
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

TEST(BlocksProgram, TypedSourceIsIndentedFoldedAndItsBlockSelected) {
  QTemporaryDir config, data, dir;
  const QString prefs = dir.filePath("p.prefs"), steps = dir.filePath("steps"), dump = dir.filePath("dump.txt");
  const QString png = TW_BINARY_DIR "/ide-blocks.png";
  ASSERT_TRUE(tw::os::writeFileAtomic(prefs.toStdString(), "[Global]\r\nNoSplashScreen = 1\r\nSaveSettingsMode = 3\r\n"));
  const char* lines[] = {"Procedure Count(n)", "Protected i, total", "For i = 1 To n", "If i % 2",
                         "total + i", "Else", "total - 1", "EndIf", "Next", "ProcedureReturn total",
                         "EndProcedure", ";{ Calls", "Debug Count(10)", ";}"};
  std::string stepText = "wait-window 2\nwait-text 2 20000 statusbar 0\n";
  for (const char* l : lines) stepText += std::string("text ") + l + "\nkey Return\n";
  stepText += "command 122\n"
              "key Up Up Up Up Up Up Up Up Up Up\n"  // into "total + i"
              "key Ctrl+M\n"
              "dump-editor " + dump.toStdString() + "\n"
              "grab 2 " + png.toStdString() + "\n"
              "answer 7\n"
              "close\n";
  ASSERT_TRUE(tw::os::writeFileAtomic(steps.toStdString(), stepText));
  QFile::remove(png);
  tw::os::ProcessOptions options = tw::test::IdeProcessOptions(
      {config.path().toStdString(), data.path().toStdString(), steps.toStdString(), {"/P", prefs.toStdString()},
       tw::test::HaveXvfb()});
  options.timeoutMs = 90000;
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string d = readText(dump);
  EXPECT_NE(d.find("Procedure Count(n)\\x0D\\x0A  Protected i, total\\x0D\\x0A  For i = 1 To n\\x0D\\x0A    If i % 2"
                   "\\x0D\\x0A      total + i\\x0D\\x0A    Else\\x0D\\x0A      total - 1\\x0D\\x0A    EndIf\\x0D\\x0A"
                   "  Next\\x0D\\x0A  ProcedureReturn total\\x0D\\x0AEndProcedure\\x0D\\x0A;{ Calls\\x0D\\x0A"
                   "Debug Count(10)\\x0D\\x0A;}\\x0D\\x0A"),
            std::string::npos)
      << d;
  // The If body is selected: from the start of line 5 to the start of line 6.
  EXPECT_NE(d.find("\nselection 5:1-6:1\nmarks 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0 10:0 11:1 13:0 14:1\n"
                   "folds 1:0h 2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1 12:0h 13:1 14:1\n"),
            std::string::npos)
      << d;
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
}

}  // namespace
