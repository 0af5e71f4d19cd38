// The explorer and the templates tool in the staged Tarnwick, driven by a step file: offscreen
// for the dumps, and on a real display with a window manager as a person would, with grabs.
#include <gtest/gtest.h>

#include <QString>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Runs the whole IDE in a temporary home and judges it by the files it leaves behind. A test first
// lays out its fixture, which also makes the folder the preferences go into, then start writes
// preferences and steps there, runs the program to its end and returns. The steps themselves write
// dumps into the home, and the tests read these back, picking out list items or one gadget's line.
// Grabs go to the build folder instead, since the home is a temporary folder.
std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/tools/" + name + ".png"; }

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty: it would match at each position and the loop
// would not end.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
}

// The IDE on a fixture folder ("fx": a.tw, b.txt, sub/) with the preferences and steps given;
// {home} in both is the test's folder. The same home runs again for a restart.
struct IdeRun {
  test::TempFolder home;
  // Members are initialised in the order of their declaration, so home has to stay above this
  // line.
  std::string fx = home / "fx";

  std::string read(const std::string& name) const { return test::readBytes(home / name); }

  // An ASSERT that fails returns from this function alone, and the calling test goes on. The same
  // holds for start.
  void fixture() {
    ASSERT_TRUE(os::createFolderChain(fx + "/sub"));
    // The comment line "; a" is what a test later looks for in the editor to know that this file
    // was opened.
    ASSERT_TRUE(os::writeFileAtomic(fx + "/a.tw", "; a\nx = 1\n"));
    ASSERT_TRUE(os::writeFileAtomic(fx + "/b.txt", "plain text\n"));
    // The line ends in "x = " behind four spaces, eight characters in all; the template test
    // relies on that width for its indentation.
    ASSERT_TRUE(os::writeFileAtomic(home / "main.tw", "    x = \n"));
    ASSERT_TRUE(os::createFolderChain(home / "config/tarnwick"));
  }
  // Takes both texts by value because the {home} marks are replaced in place. With writePrefs
  // false the prefs text is ignored and the file saved by the run before stays, which is what
  // makes a second call a restart.
  void start(std::string prefs, std::string steps, bool person, bool writePrefs = true) {
    replaceAll(prefs, "{home}", home.path());
    replaceAll(steps, "{home}", home.path());
    if (writePrefs) ASSERT_TRUE(os::writeFileAtomic(home / "config/tarnwick/Tarnwick.prefs", prefs));
    ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
    test::IdeLaunch launch;
    // A screen size asks for a real display; the empty text stands for the offscreen run.
    ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), person ? "1400x900x24" : ""));
    // Set after PrepareLaunch, so nothing it puts into the launch can replace the steps and
    // arguments of this test.
    launch.steps = home / "steps";
    launch.arguments = {"/NOEXT", home / "main.tw"};
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 120000;
    const os::ProcessResult r = os::runProcess(o);
    // The program's own output is the message, as a failed step would otherwise leave nothing to
    // go by.
    ASSERT_TRUE(r.ok()) << r.output;
  }
};

// The texts of a gadget's items in a window dump, one a line.
std::string items(const std::string& dump, int gadget) {
  std::string out;
  // The blank after the number and the word "item" keep gadget 5 from matching the lines of gadget
  // 55.
  const std::string prefix = "gadget " + std::to_string(gadget) + " item ";
  for (std::size_t at = dump.find(prefix); at != std::string::npos; at = dump.find(prefix, at + 1)) {
    // The text is what stands between the first two quotes after the match, so an item that itself
    // holds a quote would be cut there.
    const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
    out += dump.substr(open + 1, close - open - 1) + "\n";
  }
  return out;
}

// The dump line of a gadget of a kind ("listicon 57 0,487 212x130 ...").
std::string gadgetLine(const std::string& dump, const std::string& kind, int gadget) {
  // Blanks on both sides make kind and number match whole: "listicon 5" does not find "listicon
  // 57". The result starts one past the leading blank, and a missing gadget gives an empty text.
  const std::size_t at = dump.find(" " + kind + " " + std::to_string(gadget) + " ");
  return at == std::string::npos ? "" : dump.substr(at + 1, dump.find('\n', at) - at - 1);
}

// The height of 130 is checked twice, in the saved preferences and in the size of the favorites
// list after the restart.
const char* kExplorerPrefs = "[Explorer]\nPath = {home}/fx/\nPattern = 1\nSplitter = 130\n";

TEST(ExplorerProgram, OpensFilesKeepsFavoritesOnceAndTheirHeightOverARestart) {
  IdeRun run;
  run.fixture();
  // Rows count from 0 in the list "..", "sub/", "a.tw": the double click on row 2 opens a.tw, and
  // row 1 selects sub/ before gadget 58 is clicked twice to add it.
  run.start(kExplorerPrefs,
            "wait-window 2\n"
            "command 91\n"
            "pause 300\n"
            "dump 2 {home}/explorer.txt\n"
            "click 2 55 row 2 double\n"
            "pause 300\n"
            "dump-editor {home}/opened.txt\n"
            "click 2 55 row 1\n"
            "click 2 58\n"
            "click 2 58\n"
            "pause 200\n"
            "dump 2 {home}/favorites.txt\n"
            "answer 7\n"
            "close\n",
            false);
  const std::string explorer = run.read("explorer.txt");
  EXPECT_EQ(items(explorer, 55), "..\nsub/\na.tw\n") << explorer;
  EXPECT_NE(run.read("opened.txt").find("; a"), std::string::npos) << run.read("opened.txt");
  EXPECT_EQ(items(run.read("favorites.txt"), 57), "sub\n") << "added twice, listed once";
  const std::string prefs = run.read("config/tarnwick/Tarnwick.prefs");
  // The file keeps the full path with its closing slash, while the list shows the bare folder name
  // "sub".
  EXPECT_NE(prefs.find("Fav1 = " + run.fx + "/sub/"), std::string::npos) << prefs;
  EXPECT_EQ(prefs.find("Fav2"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("Splitter = 130"), std::string::npos) << prefs;
  // The next run shows the favorite and the favorites part as high as before.
  run.start("", "wait-window 2\ncommand 91\npause 300\ndump 2 {home}/again.txt\nclose\n", false, false);
  const std::string again = run.read("again.txt");
  EXPECT_EQ(items(again, 57), "sub\n") << again;
  // The blank behind the height is part of the pattern, so that x1300 would not pass for x130.
  EXPECT_NE(gadgetLine(again, "listicon", 57).find("x130 "), std::string::npos) << gadgetLine(again, "listicon", 57);
}

// Follows a template from its making to its use: a name, two lines of code and a comment are
// typed, the tree is dumped, and a double click on its row puts the code into the editor. The key
// End at the start matters, because the insertion goes to the caret and takes its indentation from
// there.
TEST(TemplatesProgram, AddedTemplateIsSavedAndInsertedIndented) {
  IdeRun run;
  run.fixture();
  // Ctrl+Alt+T opens the templates tool in its own window.
  run.start("[Shortcuts]\nTemplates = 393300\n",
            "wait-window 2\n"
            "key End\n"
            "key Ctrl+Alt+T\n"
            "wait-window 100000 10000\n"
            "answer-input Loop\n"
            "click 100000 748\n"
            "wait-window 17 10000\n"
            "focus 17 759\n"
            "text-to 17 a = 1\n"
            "key-to 17 Return\n"
            "text-to 17 b = 2\n"
            "focus 17 760\n"
            "text-to 17 two lines\n"
            "click 17 761\n"
            "pause 300\n"
            "dump 100000 {home}/tree.txt\n"
            "click 100000 755 row 0 double\n"
            "pause 300\n"
            "dump-editor {home}/inserted.txt\n"
            "answer 7\n"
            "close\n",
            false);
  EXPECT_EQ(items(run.read("tree.txt"), 755), "Loop\n") << run.read("tree.txt");
  // The file is compared whole, with its CRLF line ends and the order of its fields. The line
  // break typed inside the code is stored as a backslash and an n, which keeps the code on one
  // line of the file.
  EXPECT_EQ(run.read("config/tarnwick/Templates.prefs"),
            "TEMPLATES:1.0\r\n\r\nTemplate: Loop\r\n  Comment: two lines\r\n  Code: a = 1\\nb = 2\r\n");
  // The caret was at the end of "    x = ": the second line is indented eight.
  EXPECT_NE(run.read("inserted.txt").find("    x = a = 1\\x0D\\x0A        b = 2"), std::string::npos)
      << run.read("inserted.txt");
}

TEST(ToolsProgram, APersonUsesTheExplorerAndTheTemplates) {
  // The missing display tools skip the test instead of failing it, so machines without them can
  // still run the rest.
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  IdeRun run;
  run.fixture();
  // Pattern 8 makes b.txt appear as well, one row below a.tw, so row 3 is the file opened here;
  // with pattern 1 the list ends at row 2.
  run.start(std::string("[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n"
                        "[Shortcuts]\nTemplates = 393300\n[Explorer]\nPath = {home}/fx/\nPattern = 8\n"),
            "wait-window 2\n"
            "wait-geometry 2 15000 * * 1000 700 normal\n"
            "key Alt+X\n"
            "pause 500\n"
            "grab-screen " + png("explorer") + "\n"
            "click 2 55 row 3 double\n"
            "pause 800\n"
            "grab-screen " + png("explorer-opened") + "\n"
            "dump-editor {home}/opened.txt\n"
            "key Ctrl+Alt+T\n"
            "wait-window 100000 10000\n"
            "answer-input Greeting\n"
            "click 100000 748\n"
            "wait-window 17 10000\n"
            "focus 17 759\n"
            "text-to 17 Debug \"hello\"\n"
            "pause 300\n"
            "grab-screen " + png("template-window") + "\n"
            "click 17 761\n"
            "pause 300\n"
            "grab-screen " + png("templates") + "\n"
            "click 100000 755 row 0 double\n"
            "pause 300\n"
            "grab-screen " + png("template-used") + "\n"
            "dump-editor {home}/used.txt\n"
            "answer 7\n"
            "close\n",
            true);
  // The comment field was left empty, and then the entry has no Comment line at all.
  EXPECT_EQ(run.read("config/tarnwick/Templates.prefs"), "TEMPLATES:1.0\r\n\r\nTemplate: Greeting\r\n  Code: Debug \"hello\"\r\n");
  // The template lands in front of the text of b.txt, as the caret is still at the start of the
  // file just opened. The quotes around hello appear in the dump as they are.
  EXPECT_NE(run.read("used.txt").find("text \"Debug \"hello\"plain text"), std::string::npos) << run.read("used.txt");
}

}  // namespace
}  // namespace tw::ide
