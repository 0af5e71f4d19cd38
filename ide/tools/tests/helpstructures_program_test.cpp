// F1 help and the structure viewer in a copy of the staged installation (a fixture help folder,
// a fixture resident, the real compiler), driven by a step file: offscreen for the dumps, and
// on a real display with a window manager as a person would, with grabs.
#include <gtest/gtest.h>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Drives the help, the structure viewer and the file viewer in a complete IDE run. A test installs
// first: this copies the installation, adds stub help pages, compiles a resident from source and
// sets up a script in place of the browser. Each start then writes preferences and steps and waits
// for the IDE to end, and it may be called again on the same home. The results come back as files,
// either window dumps that the helpers take apart or the address the browser script wrote.
std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/tools/" + name + ".png"; }

// Continues behind the inserted text, so a path that itself contained the mark would not be
// expanded twice; the pattern must not be empty.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
}

// Node has one field of each sort the viewer tells apart: a pointer to a structure, an array of a
// structure and a plain number. The types Node and Point are both defined here, so a double click
// on such a field has somewhere to go.
const char* kResident =
    "Structure Point\n  x.l\n  y.l\nEndStructure\n"
    "Structure Node\n  *next.Node\n  pts.Point[4]\n  count.l\nEndStructure\n"
    "Interface IShape\n  Area()\nEndInterface\n"
    "#Limit = 7\n";

// Works on a copy of the installation, so that pages and residents can be added without touching
// the staged one.
struct IdeRun {
  test::TempFolder home;
  // Built from home, which must therefore be declared first.
  std::string inst = home / "inst";

  std::string read(const std::string& name) const { return test::readBytes(home / name); }

  void install(const std::string& source) {
    ASSERT_TRUE(test::copyInstallation(inst));
    ASSERT_TRUE(os::createFolderChain(inst + "/help/Math"));
    // Each stub page has its own path as its body; the tests go by the address of the page, not by
    // its content.
    for (const char* page : {"help/Reference/reference.html", "help/Reference/for_next.html", "help/Math/Abs.html"})
      ASSERT_TRUE(os::writeFileAtomic(inst + "/" + page, std::string("<html><body>") + page + "</body></html>"));
    ASSERT_TRUE(os::writeFileAtomic(home / "shapes.tw", kResident));
    // The resident is built by the copy's own compiler and put into the copy's residents folder
    // before the IDE first runs, so that the structures are there to be listed.
    os::ProcessOptions make;
    make.program = inst + "/compilers/twcompiler";
    make.arguments = {"/QUIET", "/RESIDENT", inst + "/residents/shapes.res", home / "shapes.tw"};
    const os::ProcessResult made = os::runProcess(make);
    ASSERT_TRUE(made.ok()) << made.output;
    ASSERT_TRUE(os::writeFileAtomic(home / "main.tw", source));
    ASSERT_TRUE(os::createFolderChain(home / "config/tarnwick"));
    // The browser stand-in writes the address it was given.
    ASSERT_TRUE(os::writeFileAtomic(home / "browser", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.url\"\n"));
    // The script has just been written as an ordinary file and needs the execute bit before it can
    // be started as a program. It writes to its own path plus ".url", hence browser.url in the
    // home.
    ASSERT_EQ(os::runProcess({.program = "chmod", .arguments = {"+x", home / "browser"}}).exitCode, 0);
  }
  // The preferences are written anew at each call, so a second run does not see what the first one
  // saved there.
  void start(std::string prefs, std::string steps, bool person) {
    replaceAll(prefs, "{home}", home.path());
    replaceAll(steps, "{home}", home.path());
    ASSERT_TRUE(os::writeFileAtomic(home / "config/tarnwick/Tarnwick.prefs", prefs));
    ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
    test::IdeLaunch launch;
    ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), person ? "1400x900x24" : ""));
    // PrepareLaunch comes first, so that the program of the copy is the one that is started in the
    // end.
    launch.program = inst + "/Tarnwick";
    launch.steps = home / "steps";
    launch.arguments = {"/NOEXT", home / "main.tw"};
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 120000;
    const os::ProcessResult r = os::runProcess(o);
    ASSERT_TRUE(r.ok()) << r.output;
  }
};

// The text of a gadget's dump line after its kind and number, up to the state.
std::string gadgetText(const std::string& dump, const std::string& kind, int gadget) {
  // The blanks around kind and number prevent a match inside a longer number. A gadget that is not
  // in the dump gives an empty text, just like one whose text is empty.
  const std::size_t at = dump.find(" " + kind + " " + std::to_string(gadget) + " ");
  if (at == std::string::npos) return "";
  const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
  return dump.substr(open + 1, close - open - 1);
}

std::string items(const std::string& dump, int gadget) {
  std::string out;
  // The number is closed by a blank, so the items of gadget 54 and gadget 549 stay apart.
  const std::string prefix = "gadget " + std::to_string(gadget) + " item ";
  for (std::size_t at = dump.find(prefix); at != std::string::npos; at = dump.find(prefix, at + 1)) {
    const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
    out += dump.substr(open + 1, close - open - 1) + "\n";
  }
  return out;
}

// Compares whole lines and counts from 0: in "Area", "Node" the row of "Node" is 1. A line counts
// only if it ends in a line break, as the lines from items do; a text that is not found gives -1.
int rowOf(const std::string& rows, const std::string& text) {
  int row = 0;
  for (std::size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1, ++row)
    if (rows.substr(at, end - at) == text) return row;
  return -1;
}

// Puts the help tool into the panel and lets F1 use it. The browser is set to the script as well,
// so a real one is not started.
const char* kHelpInPanel = "[Global]\nUseHelpToolF1 = 1\n[ToolsPanel]\nActiveTools = 2\nTool_1 = HelpTool\nTool_2 = ProcedureBrowser\n"
                           "[CompilerDefaults]\nWebBrowser = {home}/browser\n";

// The caret starts on "next", which the keyword table answers; one line down is Abs, which is not
// in the table and needs the compiler. The click on gadget 69 between the two leads to the start
// page, so the last dump cannot pass with a page left over from the first.
TEST(HelpProgram, F1ShowsKeywordAndLibraryPagesInTheHelpTool) {
  IdeRun run;
  run.install("next\nAbs(1)\n");
  // The folder is an absolute path, so two slashes here make the three of a file address.
  const std::string help = "file://" + run.inst + "/help/";
  run.start(kHelpInPanel,
            "wait-window 2\n"
            "pause 2500\n"
            "key F1\n"
            "pause 1500\n"
            "dump 2 {home}/next.txt\n"
            "click 2 69\n"
            "pause 800\n"
            "dump 2 {home}/home.txt\n"
            "key Down F1\n"
            "pause 1500\n"
            "dump 2 {home}/abs.txt\n"
            "close\n",
            false);
  EXPECT_EQ(gadgetText(run.read("next.txt"), "webview", 66), help + "Reference/for_next.html") << run.read("next.txt");
  EXPECT_EQ(gadgetText(run.read("home.txt"), "webview", 66), help + "Reference/reference.html");
  EXPECT_EQ(gadgetText(run.read("abs.txt"), "webview", 66), help + "Math/Abs.html") << run.read("abs.txt");
}

// A help page is a local page with its own pictures, but its script reads no other local file:
// the page writes what it saw into its address (the image loaded, the file not read).
TEST(HelpProgram, APagesImageLoadsItsScriptReadsNoOtherLocalFile) {
  IdeRun run;
  run.install("next\n");
  const std::string ref = run.inst + "/help/Reference/";
  // A real picture is needed, because the page counts the image as loaded only when it can be
  // decoded.
  ASSERT_TRUE(os::writeFileAtomic(ref + "pic.png", test::readBytes(std::string(TW_SOURCE_DIR) + "/ide/frame/images/logo.png")));
  ASSERT_TRUE(os::writeFileAtomic(ref + "secret.txt", "secret"));
  // Both results start at -1 for unknown, and the address is changed only once both are in,
  // whichever comes first. A request that throws, fails or returns another text counts as not
  // read.
  ASSERT_TRUE(os::writeFileAtomic(
      ref + "for_next.html",
      "<html><head><script>var img = -1, read = -1;\n"
      "function check() { if (img >= 0 && read >= 0) location.hash = 'img=' + img + ',read=' + read; }\n"
      "function probe() { var x = new XMLHttpRequest();\n"
      "  try { x.open('GET', '" + ref + "secret.txt'.replace(/^/, 'file://'));\n"
      "    x.onload = function () { read = x.responseText == 'secret' ? 1 : 0; check(); };\n"
      "    x.onerror = function () { read = 0; check(); }; x.send(); } catch (e) { read = 0; check(); } }\n"
      "</script></head><body onload='probe()'><img src='pic.png' onload='img = 1; check()' onerror='img = 0; check()'>"
      "</body></html>"));
  run.start(kHelpInPanel, "wait-window 2\npause 2500\nkey F1\npause 3000\ndump 2 {home}/next.txt\nclose\n", false);
  // The full address is compared: without the part behind "#" the script would not have finished,
  // and that must not pass for a refused read.
  EXPECT_EQ(gadgetText(run.read("next.txt"), "webview", 66), "file://" + ref + "for_next.html#img=1,read=0") << run.read("next.txt");
}

// The preferences name no panel tools, so F1 has no help tool to show the page in.
TEST(HelpProgram, WithTheToolClosedTheBrowserGetsThePage) {
  IdeRun run;
  run.install("Next\n");
  // The browser is a process of its own, so the steps wait up to ten seconds for its file instead
  // of reading it at once.
  run.start("[CompilerDefaults]\nWebBrowser = {home}/browser\n", "wait-window 2\nkey F1\nwait-file 10000 {home}/browser.url\nclose\n", false);
  EXPECT_EQ(run.read("browser.url"), "file://" + run.inst + "/help/Reference/for_next.html");
}

// Needs two runs: the first finds out in which row Node stands, and the second clicks that row.
// Its position is looked up, so the test does not depend on which other structures are listed.
TEST(StructureViewerProgram, OpensOnTheCaretsStructureFollowsFieldsAndInserts) {
  IdeRun run;
  run.install("node\n    \n");
  run.start("",
            "wait-window 2\n"
            "pause 2500\n"
            "key Alt+S\n"
            "wait-window 8 10000\n"
            "dump 8 {home}/names.txt\n"
            "close\n",
            false);
  const std::string names = run.read("names.txt");
  const std::string rows = items(names, 549);
  // Has to stop the test here, as a row of -1 would otherwise go into the steps of the next run.
  ASSERT_GE(rowOf(rows, "Node"), 0) << names;
  EXPECT_NE(names.find("listview 549"), std::string::npos);
  // The caret's word selected Node.
  EXPECT_EQ(gadgetText(names, "string", 551), "Node") << names;
  const int node = rowOf(rows, "Node");
  // Down and End put the caret behind the four blanks of the second line. In the content of Node,
  // row 0 is the heading and row 1 the pointer, so row 2 is pts and opens Point. Gadget 550 goes
  // back one level at a time. The name p is supplied before the click on 556 that needs it.
  run.start("",
            "wait-window 2\n"
            "pause 2500\n"
            "key Down End\n"
            "key Alt+S\n"
            "wait-window 8 10000\n"
            "click 8 549 row " + std::to_string(node) + " double\n"
            "pause 300\n"
            "dump 8 {home}/node.txt\n"
            "click 8 549 row 2 double\n"
            "pause 300\n"
            "dump 8 {home}/point.txt\n"
            "click 8 550\n"
            "pause 300\n"
            "dump 8 {home}/back.txt\n"
            "answer-input p\n"
            "click 8 556\n"
            "pause 300\n"
            "dump-editor {home}/inserted.txt\n"
            "click 8 550\n"
            "pause 300\n"
            "dump 8 {home}/list.txt\n"
            "answer 7\n"
            "close\n",
            false);
  // The plain number is listed without its type, "count" and not "count.l", while structure types
  // stay visible.
  EXPECT_EQ(items(run.read("node.txt"), 549), "Structure Node\n  *next.Node\n  pts.Point[4]\n  count\nEndStructure\n")
      << run.read("node.txt");
  EXPECT_EQ(items(run.read("point.txt"), 549), "Structure Point\n  x\n  y\nEndStructure\n");
  EXPECT_EQ(items(run.read("back.txt"), 549), items(run.read("node.txt"), 549)) << "Back returns to Node";
  // The dump writes a line end as \x0D\x0A and a backslash as \x5C. The new lines repeat the four
  // blanks before the caret, and the names are filled up to the width of pts[0], so the equals
  // signs stand in one column.
  EXPECT_NE(run.read("inserted.txt").find("node\\x0D\\x0A    p.Node\\x0D\\x0A    p\\x5Cnext   = \\x0D\\x0A    p\\x5Cpts[0] = \\x0D\\x0A"
                                          "    p\\x5Ccount  = \\x0D\\x0A"),
            std::string::npos)
      << run.read("inserted.txt");
  // The names are compared with those of the first run, so both runs must list the same ones in
  // the same order.
  EXPECT_EQ(items(run.read("list.txt"), 549), rows) << "Back from the first content shows the names";
}

// Two steps down from the For line reach "node", the word the viewer is opened on. The steps then
// open whatever structure is in row 0, so the check asks for no more than the closing line of a
// structure; the look of the windows is left to the grabs.
TEST(HelpStructuresProgram, APersonUsesHelpAndTheStructureViewer) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  IdeRun run;
  run.install("For i = 1 To 2\nNext\nnode\n");
  run.start(std::string("[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n") + kHelpInPanel,
            "wait-window 2\n"
            "wait-geometry 2 15000 * * 1000 700 normal\n"
            "pause 2500\n"
            "key F1\n"
            "pause 2000\n"
            "grab-screen " + png("help-for") + "\n"
            "key Down Down\n"
            "key Alt+S\n"
            "wait-window 8 10000\n"
            "pause 500\n"
            "grab-screen " + png("structure-names") + "\n"
            "click 8 549 row 0 double\n"
            "pause 500\n"
            "grab-screen " + png("structure-content") + "\n"
            "dump 8 {home}/content.txt\n"
            "close 8\n"
            "answer 7\n"
            "close\n",
            true);
  EXPECT_NE(run.read("content.txt").find("EndStructure"), std::string::npos) << run.read("content.txt");
}

// The file viewer (9.125) from its menu item: a text file, a binary file as the dump and an
// image, each opened with the viewer's Open button; Previous goes back to the dump.
TEST(FileViewerProgram, APersonOpensTextBinaryAndAnImage) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  IdeRun run;
  run.install("Debug 1\n");
  ASSERT_TRUE(os::writeFileAtomic(run.home / "notes.txt", "first line\nsecond line\n"));
  std::string bin;
  // The values wrap at 256, which mixes zero bytes and bytes above 127 into the file, so it cannot
  // be taken for text. The first four are 0, 7, 14 and 21, the 00 07 0E 15 expected in the dump.
  for (int i = 0; i < 200; ++i) bin += char(i * 7);
  ASSERT_TRUE(os::writeFileAtomic(run.home / "data.bin", bin));
  ASSERT_TRUE(os::writeFileAtomic(run.home / "pic.png", test::readBytes(std::string(TW_SOURCE_DIR) + "/ide/frame/images/logo.png")));
  // Each file name is supplied before the command that opens the file dialog. The image is opened
  // last, so one step back from it arrives at data.bin.
  run.start("[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n"
            "[FileViewer]\nX = 80\nY = 60\nWidth = 800\nHeight = 560\n",
            "wait-window 2\n"
            "pause 1500\n"
            "command 87\n"
            "wait-window 5 10000\n"
            "answer-file {home}/notes.txt\n"
            "command 149 5\n"
            "pause 500\n"
            "answer-file {home}/data.bin\n"
            "command 149 5\n"
            "pause 500\n"
            "answer-file {home}/pic.png\n"
            "command 149 5\n"
            "pause 800\n"
            "grab-screen " + png("viewer-image") + "\n"
            "dump 5 {home}/image.txt\n"
            "command 152 5\n"
            "pause 500\n"
            "grab-screen " + png("viewer-dump") + "\n"
            "dump 5 {home}/dump.txt\n"
            "close 5\n"
            "close\n",
            true);
  const std::string image = run.read("image.txt"), dump = run.read("dump.txt");
  // The dump taken after the third file must still show all three tabs: opening a file adds a tab
  // and does not replace the one before.
  for (const char* tab : {"\"notes.txt\"", "\"data.bin\"", "\"pic.png\""}) EXPECT_NE(image.find(tab), std::string::npos) << tab << "\n" << image;
  EXPECT_NE(image.find("scrollarea"), std::string::npos) << image;
  // A row of the dump begins with the offset in eight digits, followed by the bytes in
  // hexadecimal.
  EXPECT_NE(dump.find("00000000  00 07 0E 15"), std::string::npos) << dump;
}

}  // namespace
}  // namespace tw::ide
