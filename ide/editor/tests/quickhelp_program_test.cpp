// The staged Tarnwick program showing the quick help of a call that a person types.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/ide_process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

std::string readText(const QString& path) {
  std::string text;
  tw::os::readFile(path.toStdString(), text);
  return text;
}

}  // namespace

// Under a real X server: a procedure and a call of it typed up to its second argument; the
// status bar holds the prototype with that argument marked, and the PNG shows it in bold.
TEST(QuickHelpProgram, TheSecondArgumentOfATypedCallIsMarked) {
  QTemporaryDir config, data, dir;
  const QString steps = dir.filePath("steps"), dump = dir.filePath("dump.txt");
  const QString prefs = dir.filePath("p.prefs"), png = TW_BINARY_DIR "/ide-editor-quickhelp.png";
  ASSERT_TRUE(tw::os::writeFileAtomic(prefs.toStdString(), "[Global]\r\nNoSplashScreen = 1\r\nSaveSettingsMode = 3\r\n"
                                                    "[Editor]\r\nX = 0\r\nY = 0\r\nWidth = 760\r\nHeight = 500\r\n"
                                                    "[ToolsPanel]\r\nWidth = 120\r\n[Debugger]\r\nErrorLogHeight = 60\r\n"));
  const std::string s =
      "wait-window 2\nwait-text 2 20000 statusbar 0\nactivate 2\npause 200\n"
      "text Procedure Area(width, height, depth)\nkey Return\ntext EndProcedure\nkey Return\nkey Return\n"
      "text x = Area(1, 2\npause 500\ndump 2 " + dump.toStdString() + "\ngrab 2 " + png.toStdString() +
      "\nanswer 7\nclose\n";
  ASSERT_TRUE(tw::os::writeFileAtomic(steps.toStdString(), s));
  QFile::remove(png);
  tw::os::ProcessOptions options =
      tw::test::IdeProcessOptions({config.path().toStdString(), data.path().toStdString(), steps.toStdString(),
                                   {"/P", prefs.toStdString()}, tw::test::HaveXvfb(), "1024x768x24"});
  options.timeoutMs = 120000;
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string d = readText(dump);
  // The marked part between asterisks.
  EXPECT_NE(d.find("statusbar 1 \"Area(width,  \" *\"height\"* \",  depth)\""), std::string::npos) << d;
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
}
