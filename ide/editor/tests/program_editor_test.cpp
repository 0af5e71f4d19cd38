// The staged Tarnwick program with its editor, driven by a step file as a person uses it.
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

TEST(EditorProgram, AFreshStartHasOneNewSourceWithTheFocusAndCommandZeroAddsOne) {
  QTemporaryDir config, data, dir;
  const QString steps = dir.filePath("steps");
  const QString first = dir.filePath("first.txt"), second = dir.filePath("second.txt"), typed = dir.filePath("typed.txt");
  {
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("wait-window 2\n"
             "wait-text 2 20000 statusbar 0\n"
             "dump-editor " + first + "\n"
             "command 0\n"
             "dump-editor " + second + "\n"
             "text ab\n"
             "key Return\n"
             "text c\n"
             "dump-editor " + typed + "\n"
             "answer 7\n"  // the typed source is not saved
             "close\n")
                .toUtf8());
  }
  tw::os::ProcessOptions options = tw::test::IdeProcessOptions(
      {config.path().toStdString(), data.path().toStdString(), steps.toStdString(), {"/NOEXT"}});
  options.timeoutMs = 60000;
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string a = readText(first), b = readText(second), c = readText(typed);
  EXPECT_EQ(a.rfind("tab 1 of 1 \"<New>\"\nfocus 1 shown 1\ncaret 1:1\ntext \"\"\n", 0), 0u) << a;
  EXPECT_EQ(b.rfind("tab 2 of 2 \"<New>\"\nfocus 1 shown 1\n", 0), 0u) << b;
  // Return goes through the window's command and leaves a CR LF.
  EXPECT_EQ(c.rfind("tab 2 of 2 \"<New>*\"\nfocus 1 shown 1\ncaret 2:2\ntext \"ab\\x0D\\x0Ac\"\n", 0), 0u) << c;
  EXPECT_NE(a.find("\ncodepage 65001\neolmode 0 pasteconvert 1\n"), std::string::npos) << a;
}

// The editor's symbol margin under a real X server: the user's marker (22), a breakpoint
// (15 and 21), a warning (17 and 19) and fold boxes from levels set by hand; the byte 0x91
// of the file is drawn as its Windows-1252 character. The PNG is for a person to look at.
TEST(EditorProgram, MarkersFoldBoxesAndAWindows1252ByteAreDrawn) {
  QTemporaryDir config, data, dir;
  const QString source = dir.filePath("m.tw"), prefs = dir.filePath("p.prefs"), steps = dir.filePath("steps");
  const QString dump = dir.filePath("dump.txt"), png = TW_BINARY_DIR "/ide-editor-markers.png";
  const std::string bytes =
      "Procedure Demo(a)\r\n  Debug \"\x91quoted\x92 \xC3\xA9\"\r\n  If a\r\n    b = 1\r\n  EndIf\r\n"
      "EndProcedure\r\nDemo(1)\r\n";
  ASSERT_TRUE(tw::os::writeFileAtomic(source.toStdString(), bytes));
  ASSERT_TRUE(tw::os::writeFileAtomic(prefs.toStdString(), "[Global]\r\nNoSplashScreen = 1\r\nSaveSettingsMode = 3\r\n"));
  const std::string stepText = "wait-window 2\n"
                               "marker 2 15\nmarker 2 21\nmarker 4 17\nmarker 4 19\nmarker 7 22\n"
                               "fold-level 1 0 header\nfold-level 2 1\nfold-level 3 1 header\nfold-level 4 2\n"
                               "fold-level 5 2\nfold-level 6 1\nfold-level 7 0\n"
                               "dump-editor " + dump.toStdString() + "\n"
                               "grab 2 " + png.toStdString() + "\n"
                               "close\n";
  ASSERT_TRUE(tw::os::writeFileAtomic(steps.toStdString(), stepText));
  QFile::remove(png);
  tw::os::ProcessOptions options =
      tw::test::IdeProcessOptions({config.path().toStdString(), data.path().toStdString(), steps.toStdString(),
                                   {"/P", prefs.toStdString(), source.toStdString()}, tw::test::HaveXvfb()});
  options.timeoutMs = 90000;
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string d = readText(dump);
  // The file folded when it opened: the guide markers of Demo's fold (0 inside, 1 at its end)
  // stand beside the set ones.
  EXPECT_NE(d.find("\nmarks 2:0,15,21 3:0 4:0,17,19 5:0 6:1 7:22\nfolds 1:0h 2:1 3:1h 4:2 5:2 6:1\n"), std::string::npos) << d;
  EXPECT_NE(d.find("Debug \"\\x91quoted\\x92 \\xC3\\xA9\""), std::string::npos) << d;
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(readText(source), bytes);
}

}  // namespace
