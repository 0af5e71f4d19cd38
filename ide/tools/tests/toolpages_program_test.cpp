// The procedure browser, the character table and the issues tool of the staged Tarnwick,
// driven by a step file: offscreen for the dumps, and on a real display with a window manager
// as a person would, with screen grabs.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"
#include "tooldumps.h"

namespace tw::ide {
namespace {

const std::string kDumps = std::string(TW_SOURCE_DIR) + "/ide/tools/tests/dumps/";

std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/tools/" + name + ".png"; }

// One run of the IDE on the fixture with the preferences and steps given; {home} in the
// steps is the test's folder.
struct IdeRun {
  // home has to stay declared before fixture: members are initialised in that order, and fixture's
  // path is built from home.
  test::TempFolder home;
  std::string fixture = home / "fixture.tw";

  std::string dir() const { return home.path(); }
  std::string read(const std::string& name) const { return test::readBytes(home / name); }

  // Lays out the folder (fixture, preferences, steps), then runs the IDE and waits for it to end,
  // so the dumps and the saved preferences can be read as soon as this returns. The steps are
  // taken by value because the placeholders are replaced in place. It returns void because the
  // ASSERT macros need that.
  void start(const std::string& prefs, std::string steps, bool person, const std::vector<std::string>& before = {}) {
    std::string text;
    ASSERT_TRUE(os::readFile(kDumps + "gfx.tw", text));
    ASSERT_TRUE(os::writeFileAtomic(fixture, text));
    ASSERT_TRUE(os::createFolderChain(home / "config/tarnwick"));
    ASSERT_TRUE(os::writeFileAtomic(home / "config/tarnwick/Tarnwick.prefs", prefs));
    // The search starts over after each replacement and ends when no placeholder is left; 6 is the
    // length of "{home}".
    for (std::size_t at; (at = steps.find("{home}")) != std::string::npos;) steps.replace(at, 6, home.path());
    ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
    test::IdeLaunch launch;
    ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), person ? "1400x900x24" : ""));
    launch.steps = home / "steps";
    launch.arguments = {"/NOEXT"};
    launch.arguments.insert(launch.arguments.end(), before.begin(), before.end());
    // The fixture goes last on the command line, after the files in before, because the file
    // opened last is the active one when the steps begin.
    launch.arguments.push_back(fixture);
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    // Two minutes for the whole run, well above the longest single wait in the steps, 15000 ms.
    o.timeoutMs = 120000;
    const os::ProcessResult r = os::runProcess(o);
    ASSERT_TRUE(r.ok()) << r.output;
  }
};

// The rows of gadget 41 in a window dump, one text a line.
std::string browserRows(const std::string& dump) {
  std::string out;
  const std::string prefix = "gadget 41 item ";
  for (std::size_t at = dump.find(prefix); at != std::string::npos; at = dump.find(prefix, at + 1)) {
    // The row's text is the first quoted part after the prefix. One text a line is also how
    // DumpTool prints procedures, so the two can be compared directly.
    const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
    out += dump.substr(open + 1, close - open - 1) + "\n";
  }
  return out;
}

// The dump line of the browser row with this text.
std::string rowLine(const std::string& dump, const std::string& text) {
  // The quotes belong to the search: without them "Gfx::Draw" would also match the row of
  // Gfx::DrawLine.
  const std::size_t at = dump.find("\"" + text + "\"");
  if (at == std::string::npos) return "";
  // On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the dump.
  const std::size_t start = dump.rfind('\n', at) + 1;
  return dump.substr(start, dump.find('\n', at) - start);
}

std::string caretOf(const std::string& editorDump) {
  // "caret " is 6 characters long; what follows up to the line's end is line and column, such as
  // "15:1".
  const std::size_t at = editorDump.find("caret ");
  return at == std::string::npos ? "" : editorDump.substr(at + 6, editorDump.find('\n', at) - at - 6);
}

TEST(ToolPagesProgram, TheBrowserListsTheFixtureJumpsAndFollowsTheCaret) {
  IdeRun run;
  // Caret from Gfx::Draw (line 15) down to line 33, Redraw's.
  std::string down;
  for (int i = 0; i < 18; ++i) down += " Down";
  // Gadget 41 is the list, 42 the filter, 43 the switch that hides module names. The wait for
  // Gfx::DrawLine comes first because the list must be filled before a row can be clicked. The
  // pauses give the list time to follow the caret or the filter before it is dumped, and the four
  // BackSpaces take "draw" out again.
  run.start("", "wait-window 2\n"
                "wait-text 2 15000 Gfx::DrawLine\n"
                "dump 2 {home}/before.txt\n"
                "click 2 41 row 1 double\n"
                "pause 300\n"
                "dump-editor {home}/jumped.txt\n"
                "dump 2 {home}/jumped-list.txt\n"
                "key" + down + "\n"
                "pause 1600\n"
                "dump-editor {home}/moved.txt\n"
                "dump 2 {home}/moved-list.txt\n"
                "focus 2 42\n"
                "text draw\n"
                "pause 200\n"
                "dump 2 {home}/filtered.txt\n"
                "key BackSpace BackSpace BackSpace BackSpace\n"
                "pause 200\n"
                "dump 2 {home}/unfiltered.txt\n"
                "click 2 43\n"
                "pause 200\n"
                "dump 2 {home}/bare.txt\n"
                "close\n",
            false);
  // DumpTool is given a bare file name, so the current directory has to be the dumps folder for
  // the two calls. It belongs to the whole process, so it is put back straight after.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(kDumps)));
  const std::string expected = DumpTool({"procedures", "gfx.tw", "0"});
  const std::string filtered = DumpTool({"procedures", "gfx.tw", "0", "draw"});
  QDir::setCurrent(saved);
  EXPECT_EQ(browserRows(run.read("filtered.txt")), filtered);
  EXPECT_EQ(browserRows(run.read("unfiltered.txt")), expected);
  std::string bare = expected;
  for (std::size_t at; (at = bare.find("Gfx::")) != std::string::npos;) bare.erase(at, 5);
  EXPECT_EQ(browserRows(run.read("bare.txt")), bare) << "module names hidden";
  // Filtering takes the highlight toggle away and gives it back as it was.
  auto toggle = [](const std::string& dump) {
    // Returns the toggle's dump line from its number on. The checks below look for the title's
    // closing quote followed by the state, 0 or 1.
    const std::size_t at = dump.find(" 44 ");
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
  };
  EXPECT_NE(toggle(run.read("filtered.txt")).find("\" 0"), std::string::npos) << toggle(run.read("filtered.txt"));
  EXPECT_NE(toggle(run.read("unfiltered.txt")).find("\" 1"), std::string::npos) << toggle(run.read("unfiltered.txt"));
  EXPECT_EQ(browserRows(run.read("before.txt")), expected);
  EXPECT_EQ(caretOf(run.read("jumped.txt")), "15:1") << run.read("jumped.txt");
  const std::string jumped = run.read("jumped-list.txt");
  const std::string plain = rowLine(jumped, "Redraw");
  const std::string marked = rowLine(jumped, "Gfx::Draw");
  EXPECT_NE(marked, "");
  // The rows are compared from " image" on, because the item number and the name before it differ
  // from row to row anyway. Redraw serves as the sample of an unmarked row.
  EXPECT_NE(marked.substr(marked.find(" image")), plain.substr(plain.find(" image"))) << "the picked row is marked:\n" << jumped;
  EXPECT_EQ(caretOf(run.read("moved.txt")), "33:1") << run.read("moved.txt");
  const std::string moved = run.read("moved-list.txt");
  // After the move the roles are swapped: Redraw looks as Gfx::Draw did when marked, and Gfx::Draw
  // as Redraw did when plain.
  EXPECT_EQ(rowLine(moved, "Redraw").substr(rowLine(moved, "Redraw").find(" image")), marked.substr(marked.find(" image")))
      << "one tick marks the caret's procedure:\n" << moved;
  EXPECT_EQ(rowLine(moved, "Gfx::Draw").substr(rowLine(moved, "Gfx::Draw").find(" image")), plain.substr(plain.find(" image")))
      << moved;
}

TEST(ToolPagesProgram, TheCharacterTableInsertsTheHexForm) {
  IdeRun run;
  // Command 90 opens the table as window 100000, and the wait must pass before its gadgets can be
  // clicked. Gadget 64 picks the hex form; the second click does not undo it. The runs that insert
  // text queue an answer ahead of close, those that leave the source alone do not.
  run.start("", "wait-window 2\n"
                "wait-text 2 15000 Gfx::DrawLine\n"
                "command 90\n"
                "wait-window 100000 10000\n"
                "click 100000 64\n"
                "click 100000 64\n"
                "click 100000 61 row 9 double\n"
                "pause 300\n"
                "dump 100000 {home}/table.txt\n"
                "dump-editor {home}/editor.txt\n"
                "answer 7\n"
                "close\n",
            false);
  const std::string table = run.read("table.txt");
  EXPECT_EQ(table.rfind("window 100000 \"Character Table\" 250x460", 0), 0u) << table;
  EXPECT_NE(table.find("gadget 61 item 9 0 \"TAB\" \"9\" \"$9\" \"\""), std::string::npos) << table;
  // The item number is the character's code: row 233 is $E9, since 14 * 16 + 9 = 233, and its text
  // is the two UTF-8 bytes of that character.
  EXPECT_NE(table.find("gadget 61 item 233 0 \"\xC3\xA9\" \"233\" \"$E9\" \"&eacute;\""), std::string::npos) << table;
  const std::string editor = run.read("editor.txt");
  EXPECT_NE(editor.find("text \"$9; The tools'"), std::string::npos) << editor;
  // The caret was at 1:1 and ends after the two characters of "$9".
  EXPECT_EQ(caretOf(editor), "1:3") << editor;
}

TEST(ToolPagesProgram, TheIssuesToolExportsAndGoesToTheLine) {
  IdeRun run;
  // The file name is queued before the click on 882, which needs it at once; ".csv" is added to
  // the name given. Gadget 879 filters by entry: 3 is High and 7 the empty one. Entry 3 is chosen
  // again at the end so that the saved preferences hold something other than the default.
  run.start("", "wait-window 2\n"
                "wait-text 2 15000 Gfx::DrawLine\n"
                "command 93\n"
                "wait-window 100000 10000\n"
                "dump 100000 {home}/issues.txt\n"
                "answer-file {home}/out\n"
                "click 100000 882\n"
                "pause 300\n"
                "click 100000 878 row 1 double\n"
                "pause 300\n"
                "dump-editor {home}/editor.txt\n"
                "gadget 100000 879 1 3\n"
                "pause 200\n"
                "dump 100000 {home}/high.txt\n"
                "gadget 100000 879 1 7\n"
                "pause 200\n"
                "dump 100000 {home}/reset.txt\n"
                "gadget 100000 879 1 3\n"
                "pause 200\n"
                "close\n",
            false);
  const std::string issues = run.read("issues.txt");
  // The dump writes a quote inside a text as a backslash and a quote, hence the doubled escapes.
  EXPECT_NE(issues.find("gadget 878 item 0 0 \"Fixme\" \"FIXME flickers, \\\"badly\\\"\" \"34\" \"fixture.tw\" \"High\""),
            std::string::npos)
      << issues;
  EXPECT_NE(issues.find("gadget 879 item 6 0 \"Priority: Info\""), std::string::npos) << issues;
  std::string golden;
  ASSERT_TRUE(os::readFile(kDumps + "export.csv", golden));
  // The export holds the full path of the source, which changes with each run's folder, so the
  // golden file has a placeholder for it.
  for (std::size_t at; (at = golden.find("{fixture}")) != std::string::npos;) golden.replace(at, 9, run.fixture);
  EXPECT_EQ(run.read("out.csv"), golden);
  EXPECT_EQ(caretOf(run.read("editor.txt")), "16:1") << run.read("editor.txt");
  // Priority 1 (High) keeps the FIXME; an empty entry goes back to all; the entry is kept.
  auto rows = [](const std::string& dump) {
    std::string out;
    for (std::size_t at = dump.find("gadget 878 item "); at != std::string::npos; at = dump.find("gadget 878 item ", at + 1))
      out += dump.substr(dump.find('"', at), dump.find('"', dump.find('"', at) + 1) - dump.find('"', at) + 1) + ";";
    return out;
  };
  EXPECT_EQ(rows(run.read("high.txt")), "\"Fixme\";") << run.read("high.txt");
  EXPECT_EQ(rows(run.read("reset.txt")), "\"Fixme\";\"Todo\";\"Todo\";") << run.read("reset.txt");
  EXPECT_NE(run.read("reset.txt").find("gadget 879 item 0 0 \"All issues\" image 0 selected"), std::string::npos)
      << run.read("reset.txt");
  const std::string prefs = run.read("config/tarnwick/Tarnwick.prefs");
  // The key is looked for from the group's header on, so that a "Selected" in an earlier group is
  // not taken for it.
  const std::size_t group = prefs.find("[Issues]");
  ASSERT_NE(group, std::string::npos) << prefs;
  EXPECT_NE(prefs.find("Selected = 3", group), std::string::npos) << prefs.substr(group, 200);
}

TEST(ToolPagesProgram, TheVariableViewerListsTheSourcesNames) {
  IdeRun run;
  run.start("", "wait-window 2\n"
                "wait-text 2 15000 Gfx::DrawLine\n"
                "command 88\n"
                "wait-window 100000 10000\n"
                "dump 100000 {home}/viewer.txt\n"
                "close\n",
            false);
  const std::string viewer = run.read("viewer.txt");
  EXPECT_EQ(viewer.rfind("window 100000 \"Variables\"", 0), 0u) << viewer;
  std::string names;
  for (const char* n : {"\"counter\"", "\"Gfx::Name\"", "\"Gfx::zoom\"", "\"Name$\""}) {
    const std::size_t at = viewer.find(n);
    EXPECT_NE(at, std::string::npos) << n << "\n" << viewer;
    // Cuts "item N" out of the row that holds the name: back to the last "item " before it, then
    // on to the blank after the number. A name that is absent adds nothing, and the comparison
    // below fails as well.
    names += at == std::string::npos ? "" : viewer.substr(viewer.rfind("item ", at), viewer.find(' ', viewer.rfind("item ", at) + 5) - viewer.rfind("item ", at)) + ";";
  }
  // The four names are the first rows, in this order, which ignores case: by character code the
  // capital G would come before the small c.
  EXPECT_EQ(names, "item 0;item 1;item 2;item 3;") << viewer;
  EXPECT_EQ(viewer.find("inBody"), std::string::npos) << "a module body's names stay out";
}

TEST(ToolPagesProgram, EachSourceKeepsItsBrowserScroll) {
  IdeRun run;
  std::string big;
  // 120 procedures, Work0 to Work119, are far more than the list can show, so reaching the last
  // one has to scroll it.
  for (int i = 0; i < 120; ++i) big += "Procedure Work" + std::to_string(i) + "()\nEndProcedure\n";
  ASSERT_TRUE(os::writeFileAtomic(run.home / "big.tw", big));
  // The files panel's first tab is big.tw, the second the fixture (opened last, so active). The
  // caret at big.tw's end: the highlight's tick scrolls the list to its last procedure; then
  // the scroll option goes off, so that only the kept scroll can bring it back.
  run.start("", "wait-window 2\n"
                "wait-text 2 15000 Gfx::DrawLine\n"
                "click 1 15 10\n"
                "wait-text 2 10000 Work119\n"
                "key Ctrl+End\n"
                "pause 1500\n"
                "dump 2 {home}/scrolled.txt\n"
                "dump-editor {home}/big.txt\n"
                "click 2 45\n"
                "click 1 110 10\n"
                "wait-text 2 10000 Gfx::DrawLine\n"
                "dump 2 {home}/other.txt\n"
                "click 1 15 10\n"
                "wait-text 2 10000 Work119\n"
                "dump 2 {home}/back.txt\n"
                "close\n",
            false, {run.home / "big.tw"});
  auto top = [](const std::string& dump) {
    const std::size_t at = dump.find("listicon 41 ");
    const std::string line = at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
    // A list line without " top=" counts as scrolled to the top, so "0" stands for both.
    const std::size_t t = line.find(" top=");
    return t == std::string::npos ? std::string("0") : line.substr(t + 5);
  };
  // Makes sure that the click at x = 15 did hit big.tw's tab; otherwise the scroll values below
  // would belong to the fixture.
  EXPECT_NE(run.read("big.txt").find("tab 1 of 2"), std::string::npos) << run.read("big.txt");
  const std::string scrolled = top(run.read("scrolled.txt"));
  EXPECT_NE(scrolled, "0") << run.read("scrolled.txt");
  EXPECT_EQ(top(run.read("other.txt")), "0") << "the fixture's list starts at its top";
  // The scroll option was switched off before leaving big.tw, so the tick cannot have moved the
  // list here.
  EXPECT_EQ(top(run.read("back.txt")), scrolled) << run.read("back.txt");
}

// The person's road on a real display: the tab, the browser, the table and the issues tool
// opened by its key, each grabbed for a look.
TEST(ToolPagesProgram, APersonUsesTheToolsOnARealDisplay) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  IdeRun run;
  // Ctrl+Alt+I opens the issue browser.
  run.start("[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n[Shortcuts]\nIssues = 393289\n",
            "wait-window 2\n"
            "wait-geometry 2 15000 * * 1000 700 normal\n"
            "click 2 2 row 1\n"
            "click 2 2 row 0\n"
            "wait-text 2 10000 Gfx::DrawLine\n"
            "click 2 41 row 1 double\n"
            "pause 500\n"
            "grab-screen " + png("browser") + "\n"
            "dump-editor {home}/jumped.txt\n"
            "key Alt+A\n"
            "wait-window 100000 10000\n"
            "pause 300\n"
            "click 100000 64\n"
            "click 100000 61 row 9 double\n"
            "pause 300\n"
            "grab-screen " + png("character-table") + "\n"
            "dump-editor {home}/inserted.txt\n"
            "key-to 100000 Ctrl+Alt+I\n"
            "wait-window 100001 10000\n"
            "pause 300\n"
            "grab-screen " + png("issues") + "\n"
            "click 100001 878 row 2 double\n"
            "pause 300\n"
            "dump-editor {home}/issue.txt\n"
            "answer 7\n"
            "close\n",
            true);
  EXPECT_EQ(caretOf(run.read("jumped.txt")), "15:1") << run.read("jumped.txt");
  // The dump shows a line break as \x0A, so "$9" stands right at the start of the procedure's
  // line, where the double click on the browser row had put the caret.
  EXPECT_NE(run.read("inserted.txt").find("\\x0A$9  Procedure Draw(x)"), std::string::npos) << run.read("inserted.txt");
  // The issues tool is window 100001 because the table is still open as 100000. The inserted "$9"
  // holds no line break, so the line numbers are those of the fixture.
  EXPECT_EQ(caretOf(run.read("issue.txt")), "40:1") << run.read("issue.txt");
}

}  // namespace
}  // namespace tw::ide
