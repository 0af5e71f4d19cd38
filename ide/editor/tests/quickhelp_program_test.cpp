// The staged Tarnwick program showing the quick help of a call that a person types.
#include "editor_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// Under a real X server: a procedure and a call of it typed up to its second argument; the
// status bar holds the prototype with that argument marked, and the PNG shows it in bold.
TEST(QuickHelpProgram, TheSecondArgumentOfATypedCallIsMarked) {
  QTemporaryDir dir;
  const QString dump = dir.filePath("dump.txt");
  const QString png = TW_BINARY_DIR "/ide-editor-quickhelp.png";
  const std::string s =
      "wait-window 2\nwait-text 2 20000 statusbar 0\nactivate 2\npause 200\n"
      "text Procedure Area(width, height, depth)\nkey Return\ntext EndProcedure\nkey Return\nkey Return\n"
      "text x = Area(1, 2\npause 500\ndump 2 " + dump.toStdString() + "\ngrab 2 " + png.toStdString() +
      "\nanswer 7\nclose\n";
  QFile::remove(png);
  const tw::os::ProcessResult r = tw::test::RunEditorProgram(dir, s);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string d = tw::test::readText(dump);
  // The marked part between asterisks.
  EXPECT_NE(d.find("statusbar 1 \"Area(width,  \" *\"height\"* \",  depth)\""), std::string::npos) << d;
  EXPECT_EQ(tw::test::readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
}
