// The staged Tarnwick program with the auto-complete list open while a person types.
#include "editor_program.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// Under a real X server: "wri" typed below two variables and a procedure opens the list with
// them (the compiler's own functions among them); typing goes on into the editor and narrows
// the list; Down and Tab in the list insert the chosen word. PNGs of the list and the window.
TEST(AutoCompleteProgram, TheListFollowsTheTypingAndInsertsTheChosenWord) {
  QTemporaryDir dir;
  const QString open = dir.filePath("open.txt"), narrow = dir.filePath("narrow.txt");
  const QString editor = dir.filePath("editor.txt");
  const QString listPng = TW_BINARY_DIR "/ide-editor-autocomplete-list.png", mainPng = TW_BINARY_DIR "/ide-editor-autocomplete.png";
  const std::string s =
      "wait-window 2\nwait-text 2 20000 statusbar 0\nactivate 2\npause 200\n"
      "text Global writer = 1\nkey Return\ntext wrist = 2\nkey Return\n"
      "text Procedure WriteLog(text$)\nkey Return\ntext EndProcedure\nkey Return\nkey Return\n"
      "activate 2\npause 200\ntext wri\nwait-text 16 5000 shown 1\npause 300\n"
      "dump 16 " + open.toStdString() + "\ngrab 16 " + listPng.toStdString() + "\n"
      "text te\nwait-text 16 5000 item writer\npause 300\ndump 16 " + narrow.toStdString() + "\n"
      "key-to 16 Down Tab\nwait-text 16 5000 shown 0\npause 200\ndump-editor " + editor.toStdString() +
      "\ngrab 2 " + mainPng.toStdString() + "\nanswer 7\nclose\n";
  QFile::remove(listPng);
  const tw::os::ProcessResult r = tw::test::RunEditorProgram(dir, s);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string o = tw::test::readText(open), n = tw::test::readText(narrow), e = tw::test::readText(editor);
  EXPECT_NE(o.find("visible 1\nopen 1\nshown 1\nselected 0\nitem wrist\n"), std::string::npos) << o;
  EXPECT_NE(o.find("item WriteLog\n"), std::string::npos) << o;
  EXPECT_NE(o.find("item writer\n"), std::string::npos) << o;
  // "write": the variable "wrist" is gone, the procedure and the variable stay in order.
  EXPECT_EQ(n.find("item wrist"), std::string::npos) << n;
  EXPECT_LT(n.find("item WriteLog\n"), n.find("item writer\n")) << n;
  // The second item of the narrowed list replaced the typed "write"; the caret stands after it.
  EXPECT_NE(e.find("caret 6:7\n"), std::string::npos) << e;
  EXPECT_NE(e.find("\\x0D\\x0A\\x0D\\x0Awriter\"\n"), std::string::npos) << e;
  EXPECT_EQ(tw::test::readText(listPng).substr(0, 8), "\x89PNG\r\n\x1A\n");
}
