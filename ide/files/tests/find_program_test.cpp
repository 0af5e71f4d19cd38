// The staged Tarnwick under openbox, driven by keys as a person would: find in files over a
// small tree, a double click on the hit in a folder whose name holds ": ", Go To Line, then
// Replace All in the opened file and a save.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::ide {
namespace {

std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/files/" + name + ".png"; }

// Counts overlapping occurrences too, because each search resumes one byte after the last hit:
// "aa" in "aaa" gives 2. An empty word would match at every position and give the text's length
// plus one.
int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(FindProgram, FindInFilesOpensTheHitThenReplaceAllAndSave) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (!test::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
  test::TempFolder home;
  // The folder name holds ": ", which also separates path, line number and text in a result row,
  // so cutting the row at the first ": " would yield the wrong path.
  const std::string tree = home / "tree", file = tree + "/a: b/c.tw";
  os::createFolderChain(tree + "/a: b");
  test::writeBytes(file, "x1 = 1\nfoo = x1\nDebug x1\n");
  test::writeBytes(tree + "/b.tw", "Debug 2\n; foo\n");
  // Holds the word as well, but the steps leave the file pattern as the window offers it, and that
  // must pass over .txt files.
  test::writeBytes(tree + "/c.txt", "foo\n");
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1280x900x24"));
  const std::string results = home / "results.txt", editor = home / "editor.txt", gotoLine = home / "goto.txt";
  const std::string log = home / "answers.txt";
  // The order matters: each window is waited for before it gets input, the results are dumped only
  // once "Search finished" shows, and the answer to the message box is set up before the button
  // that raises it.
  const std::string steps =
      "wait-window 2\n"
      "activate\n"
      "key Ctrl+Shift+F\n"
      "wait-window 12\n"
      "text-to 12 foo\n"
      "focus 12 587\n"
      "text-to 12 " + tree + "\n"
      "click 592 6 6\n"  // Include subdirectories
      "pause 300\ngrab 12 " + png("find-in-files") + "\n"
      "key-to 12 Return\n"
      "wait-text 13 10000 Search finished\n"
      "dump 13 " + results + "\n"
      "pause 300\ngrab-screen " + png("find-in-files-results") + "\n"
      "gadget 13 599 2 1\n"
      "dump-editor " + editor + "\n"
      "pause 300\ngrab-screen " + png("find-in-files-opened") + "\n"
      "activate\n"
      "key Ctrl+G\n"
      "wait-window 6\n"
      "text-to 6 3\n"
      "pause 300\ngrab 6 " + png("goto-line") + "\n"
      "key-to 6 Return\n"
      "dump-editor " + gotoLine + "\n"
      "key Ctrl+H\n"
      "wait-window 7\n"
      "text-to 7 x1\n"
      "focus 7 535\n"
      "text-to 7 y22\n"
      "pause 300\ngrab-screen " + png("replace") + "\n"
      "answer 1 " + log + "\n"
      "gadget 7 546 0\n"
      "key-to 7 Escape\n"
      "activate\n"
      "key Ctrl+S\n"
      "close\n";
  const std::string stepFile = home / "steps.txt";
  test::writeBytes(stepFile, steps);
  launch.steps = stepFile;
  launch.arguments = {"/NOEXT"};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;

  const std::string dump = test::readBytes(results);
  EXPECT_NE(dump.find("\"; Search started. 'foo'...\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"" + file + ": 2 - foo = x1\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"" + tree + "/b.tw: 2 - ; foo\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"; Search finished. 2 Line(s) found.\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("c.txt"), std::string::npos) << dump;
  const std::string opened = test::readBytes(editor);
  EXPECT_NE(opened.find("\"c.tw\""), std::string::npos) << opened;
  // Sub-folders are searched before the files beside them, so the hit in c.tw is row 1, right
  // after the "Search started" row, and its line is 2.
  EXPECT_NE(opened.find("caret 2:1"), std::string::npos) << opened;
  EXPECT_NE(test::readBytes(gotoLine).find("caret 3:1"), std::string::npos) << test::readBytes(gotoLine);
  const std::string answered = test::readBytes(log);
  EXPECT_NE(answered.find("Search/Replace complete."), std::string::npos) << answered;
  EXPECT_NE(answered.find("3 matches found."), std::string::npos) << answered;
  // Read from disk after the program has ended, so the counts also prove that Ctrl+S wrote the
  // replaced text.
  const std::string saved = test::readBytes(file);
  EXPECT_EQ(count(saved, "y22"), 3) << saved;
  EXPECT_EQ(count(saved, "x1"), 0) << saved;
}

}  // namespace
}  // namespace tw::ide
