/*
 * Checks the logic behind the procedure browser, variable viewer, issue list and character table
 * by comparing results with expected rows and texts. Source text goes through Source, which scans
 * and indexes it; the ParserData is then turned into entries, names or issues, and rowsOf flattens
 * browser entries into one string so that order and content are compared together. The preference
 * tests load a parsed text into process-wide settings, save them again and reset them at the end,
 * so that later tests start from the defaults. The dump test runs DumpTool on fixture files and
 * compares the output with stored goldens.
 */
#include "asciitable.h"
#include "issuestool.h"
#include "preferencefile.h"
#include "procedurebrowser.h"
#include "testsupport/temp_folder.h"
#include "tooldumps.h"
#include "variableviewer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace tw::ide;

namespace {

// Owns the scan result of one text. Tests pass the address of data on to the viewer, so a Source
// must outlive the calls that read it.
struct Source {
  explicit Source(const std::string& text) {
    // The scan fills data and the index is built from it, so the two calls must stay in this
    // order.
    ScanBytesForItems(text, data);
    BuildItemIndex(data, nullptr, true);
  }
  ParserData data;
};

// Joins the row texts with "|", for example "+ M|A" for a macro and a procedure. The separator
// depends on out being non-empty, so the first row gets none.
std::string rowsOf(const std::vector<ProcedureEntry>& entries, bool prototype = false) {
  std::string out;
  for (const ProcedureEntry& e : entries) out += (out.empty() ? "" : "|") + ProcedureRowText(e, prototype).toStdString();
  return out;
}

// Scans the text and returns its entries with no name filter. The scan result is gone on return,
// so callers work on the entries alone. Tests that need a filter, or several calls on one scan,
// build a Source themselves.
std::vector<ProcedureEntry> entriesOf(const std::string& text, ProcedureBrowserSettings s = {},
                                      const std::vector<IssueDefinition>& issues = issueDefinitions()) {
  Source src(text);
  return ProcedureBrowserEntries(src.data, s, issues, QString());
}

// A file that can't be opened gives "<missing>", so that a failed comparison tells it apart from
// an empty file.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

// Draw occurs three times: declared, defined in the module, and defined outside it. The
// declaration gives no row, so two Draw rows are expected, with the macro Big between them.
const char* kModules =
    "DeclareModule Gfx\n"
    "  Declare Draw(x)\n"
    "EndDeclareModule\n"
    "Module Gfx\n"
    "  Procedure Draw(x)\n"
    "  EndProcedure\n"
    "  Macro Big(a)\n"
    "  EndMacro\n"
    "EndModule\n"
    "Procedure Draw(y)\n"
    "EndProcedure\n";

}  // namespace

// Goldens beside the fixtures; TW_UPDATE_GOLDENS=1 rewrites them.
TEST(ToolDumps, FixturesPrintTheirReviewedDumps) {
  const QString dir = qEnvironmentVariable("TW_TOOL_FIXTURES");
  const QString saved = QDir::currentPath();
  // The fixtures and goldens are named without a folder, so the current folder has to be theirs
  // before the first dump.
  ASSERT_TRUE(QDir::setCurrent(dir));
  // The first argument picks the tool and the rest are its own arguments. Several cases share
  // gfx.tw and differ in the golden they are held against.
  struct Case {
    QStringList args;
    const char* golden;
  } cases[] = {
      {{"procedures", "gfx.tw", "0"}, "gfx.sort0"},
      {{"procedures", "gfx.tw", "1"}, "gfx.sort1"},
      {{"procedures", "gfx.tw", "2"}, "gfx.sort2"},
      {{"procedures", "gfx.tw", "3"}, "gfx.sort3"},
      {{"procedures", "gfx.tw", "0", "draw"}, "gfx.filter"},
      {{"highlight", "gfx.tw", "1", "2", "4", "15", "16", "19", "22", "26", "28", "31", "33", "38", "40", "41", "42"},
       "gfx.highlight"},
      {{"issues", "gfx.tw", "other.tw"}, "gfx.issues"},
      {{"issues", "gfx.tw", "other.tw", "--csv"}, "gfx.csv"},
      {{"variables", "Variable", "gfx.tw", "other.tw"}, "gfx.variables"},
      {{"variables", "constant", "gfx.tw"}, "gfx.constants"},
      {{"ascii"}, "ascii.golden"},
  };
  for (const Case& c : cases) {
    const std::string got = DumpTool(c.args);
    QFile g(c.golden);
    // An unset or non-numeric variable counts as 0 and leaves the comparison on. While rewriting,
    // the loop moves on without comparing, so a rewriting run proves nothing about the output.
    if (qEnvironmentVariableIntValue("TW_UPDATE_GOLDENS")) {
      ASSERT_TRUE(g.open(QIODevice::WriteOnly));
      g.write(got.c_str());
      continue;
    }
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << c.golden;
    EXPECT_EQ(got, g.readAll().toStdString()) << c.golden;
  }
  QDir::setCurrent(saved);
}

TEST(ProcedureBrowser, ModulePrefixFollowsTheModeAndTheOption) {
  // With Multicolor on, HideModuleName turns "Gfx::Draw" into "Draw", which then reads the same as
  // the procedure outside the module; the rows differ by position alone.
  struct Case {
    int multicolor, hide;
    const char* rows;
  } cases[] = {
      {1, 0, "Gfx::Draw|+ Gfx::Big|Draw"},
      {1, 1, "Draw|+ Big|Draw"},
      // The plain list always shows the module.
      {0, 1, "Gfx::Draw|+ Gfx::Big|Draw"},
  };
  for (const Case& c : cases) {
    ProcedureBrowserSettings s;
    s.Multicolor = c.multicolor;
    s.HideModuleName = c.hide;
    EXPECT_EQ(rowsOf(entriesOf(kModules, s)), c.rows) << c.multicolor << c.hide;
  }
}

TEST(ProcedureBrowser, MacroBodiesHideProceduresButNotMarkersAndEndsAreKept) {
  const std::string text =
      "Macro M(x)\n"             // 1
      "  ;- in macro\n"          // 2
      "  Procedure Hidden()\n"   // 3
      "  EndProcedure\n"         // 4
      "EndMacro\n"               // 5
      "Procedure A(a)\n"         // 6
      "EndProcedure\n"           // 7
      "Procedure B()\n";         // 8, never ended
  const std::vector<ProcedureEntry> e = entriesOf(text);
  ASSERT_EQ(rowsOf(e), "+ M|> in macro|A|B");
  EXPECT_EQ(e[0].endLine, 5);
  EXPECT_EQ(e[2].endLine, 7);
  EXPECT_EQ(e[3].endLine, 0);
  // The prototype form adds the parameters to procedures and macros, keeps empty parentheses as in
  // "B()", and leaves markers as they are.
  EXPECT_EQ(rowsOf(e, true), "+ M(x)|> in macro|A(a)|B()");
}

TEST(ProcedureBrowser, SortsAreStableInEveryMode) {
  std::vector<IssueDefinition> defs = issueDefinitions();
  for (IssueDefinition& d : defs) d.InBrowser = 1;
  const std::string text =
      "; TODO first\n"        // 1
      "Procedure beta()\n"    // 2
      "EndProcedure\n"        // 3
      "Macro Alpha()\n"       // 4
      "EndMacro\n"            // 5
      ";- Zeta\n"             // 6
      "Procedure Beta()\n"    // 7
      "EndProcedure\n"        // 8
      "Procedure alpha()\n"   // 9
      "EndProcedure\n";       // 10
  // Mode 0 is line order. Mode 1 groups procedures, macros, markers and issues, each group in line
  // order. Mode 2 sorts by name without regard to case or kind, so the "+ " and "> " prefixes
  // don't count. Mode 3 groups as mode 1 does and sorts by name within each group: alpha moves
  // ahead of beta.
  struct Case {
    int sort;
    const char* rows;
  } cases[] = {
      {0, "TODO first|beta|+ Alpha|> Zeta|Beta|alpha"},
      {1, "beta|Beta|alpha|+ Alpha|> Zeta|TODO first"},
      // Names equal but for case keep their line order.
      {2, "+ Alpha|alpha|beta|Beta|TODO first|> Zeta"},
      {3, "alpha|beta|Beta|+ Alpha|> Zeta|TODO first"},
  };
  for (const Case& c : cases) {
    ProcedureBrowserSettings s;
    s.Sort = c.sort;
    EXPECT_EQ(rowsOf(entriesOf(text, s, defs)), c.rows) << c.sort;
  }
  // Issues of definitions not shown in the browser are not listed.
  EXPECT_EQ(rowsOf(entriesOf(text)), "beta|+ Alpha|> Zeta|Beta|alpha");
}

TEST(ProcedureBrowser, FilterKeepsContainingNamesInTheMulticolouredModeOnly) {
  const std::string text = "Procedure DrawLine()\nEndProcedure\nProcedure Redraw()\nEndProcedure\nProcedure Open()\nEndProcedure\n";
  Source src(text);
  ProcedureBrowserSettings s;
  // The filter ignores case and matches anywhere in the name: "draw" finds DrawLine at its start
  // and Redraw at its end.
  EXPECT_EQ(rowsOf(ProcedureBrowserEntries(src.data, s, issueDefinitions(), "draw")), "DrawLine|Redraw");
  s.Multicolor = 0;
  EXPECT_EQ(rowsOf(ProcedureBrowserEntries(src.data, s, issueDefinitions(), "draw")), "DrawLine|Redraw|Open");
}

TEST(ProcedureBrowser, CaretLineFindsItsEntry) {
  const std::string text =
      ";- Top\n"               // 1
      "Procedure A()\n"        // 2
      "  x = 1\n"              // 3
      "  ;- In A\n"            // 4
      "  y = 2\n"              // 5
      "EndProcedure\n"         // 6
      "\n"                     // 7
      "Procedure B()\n"        // 8
      "EndProcedure\n"         // 9
      "z = 3\n"                // 10
      ";- Middle\n"            // 11
      "w = 4\n"                // 12
      "Macro M()\n"            // 13
      "  ;- In M\n"            // 14
      "  m\n"                  // 15
      "EndMacro\n"             // 16
      "v = 5\n"                // 17
      "Procedure Open()\n"     // 18
      "  open\n";              // 19
  const std::vector<ProcedureEntry> e = entriesOf(text);
  ASSERT_EQ(rowsOf(e), "> Top|A|> In A|B|> Middle|+ M|> In M|Open");
  struct Case {
    int line;
    const char* row;
  } cases[] = {
      {1, "> Top"},
      {2, "A"},
      {3, "A"},
      // Inside a block the nearest entry above counts, markers too.
      {5, "> In A"},
      {7, "A"},
      {10, "B"},
      {12, "> Middle"},
      {15, "> In M"},
      {17, "+ M"},
      // A procedure without an end never contains the caret, nor do markers above it count
      // as inside it.
      {19, "Open"},
  };
  for (const Case& c : cases) {
    // The last argument is the sort mode, which has to be the one the entries were built with;
    // these use the default line order.
    const int k = FindCaretEntry(e, c.line, 0);
    // Must stop the test, since -1 cast to size_t would index far outside the vector.
    ASSERT_GE(k, 0) << c.line;
    EXPECT_EQ(ProcedureRowText(e[std::size_t(k)], false).toStdString(), c.row) << c.line;
  }
  // The caret is above the first entry, so there is nothing to find and the result is -1.
  EXPECT_EQ(FindCaretEntry(entriesOf("x = 1\nProcedure A()\nEndProcedure\n"), 1, 0), -1);
  // Sorted by name the walk does not stop early.
  ProcedureBrowserSettings byName;
  byName.Sort = 2;
  const std::vector<ProcedureEntry> sorted = entriesOf(text, byName);
  const int k = FindCaretEntry(sorted, 10, 2);
  ASSERT_GE(k, 0);
  EXPECT_EQ(sorted[std::size_t(k)].name, "B");
}

TEST(ProcedureBrowser, HighlightMarksOnceAndFollowsTheOptions) {
  const std::vector<ProcedureEntry> e = entriesOf("Procedure A()\n\nEndProcedure\nProcedure B()\n\nEndProcedure\n;- Mark\n");
  ProcedureBrowserSettings s;
  ProcedureHighlight h;
  HighlightChange c = h.Update(e, s, 2);
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(c.mark, 0);
  EXPECT_EQ(c.unmark, -1);
  EXPECT_TRUE(c.scroll);
  EXPECT_TRUE(c.colourButtons);
  // The same caret line again: nothing, until forced.
  EXPECT_FALSE(h.Update(e, s, 2).changed);
  // Force makes the next Update look again at an unchanged caret line, but the result is still A,
  // so no change is reported.
  h.Force();
  EXPECT_FALSE(h.Update(e, s, 2).changed) << "same entry as marked";
  c = h.Update(e, s, 5);
  EXPECT_EQ(c.mark, 1);
  EXPECT_EQ(c.unmark, 0);
  EXPECT_EQ(h.Marked(), 1);
  // Highlight off: the mark stays where it was, the buttons follow the caret.
  s.HighlightProcedure = 0;
  s.ScrollProcedure = 0;
  // The caret is now on the marker, row 2. The change is reported for the buttons although mark is
  // -1 and the marked row remains 1.
  c = h.Update(e, s, 7);
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(c.mark, -1);
  EXPECT_EQ(h.Marked(), 1);
  // A pick marks whatever the option.
  h.Force();
  c = h.Update(e, s, 7, 0, EntryProcedure, 1);
  EXPECT_EQ(c.mark, 0);
  EXPECT_FALSE(c.scroll);
  // No entry for the caret: unmarked, buttons off.
  const std::vector<ProcedureEntry> late = entriesOf("x = 1\nProcedure A()\nEndProcedure\n");
  ProcedureHighlight h2;
  // Marks row 0 first, so that the next call has something to unmark.
  h2.Update(late, ProcedureBrowserSettings{}, 2);
  c = h2.Update(late, ProcedureBrowserSettings{}, 1);
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(c.unmark, 0);
  EXPECT_FALSE(c.colourButtons);
  EXPECT_EQ(h2.Marked(), -1);
  // Issues never enable the colour buttons.
  std::vector<IssueDefinition> defs = issueDefinitions();
  for (IssueDefinition& d : defs) d.InBrowser = 1;
  // The issue is the sole entry and is marked as row 0, which shows that the colour buttons depend
  // on the kind of entry and not on whether one was found.
  const std::vector<ProcedureEntry> issue = entriesOf("; TODO x\n", ProcedureBrowserSettings{}, defs);
  ProcedureHighlight h3;
  c = h3.Update(issue, ProcedureBrowserSettings{}, 1);
  EXPECT_EQ(c.mark, 0);
  EXPECT_FALSE(c.colourButtons);
}

TEST(ProcedureBrowser, ColoursMatchByPrefixAfterTheModule) {
  const std::vector<ProcedureEntry> e = entriesOf(
      "Module Gfx\nProcedure Draw()\nEndProcedure\nProcedure DrawLine()\nEndProcedure\nEndModule\n;- Dry\nProcedure Open()\nEndProcedure\n");
  ASSERT_EQ(rowsOf(e), "Gfx::Draw|Gfx::DrawLine|> Dry|Open");
  ProcedurePalette p;
  // The values all differ, so each expected number tells which palette field it came from.
  p.front = 1, p.back = 2, p.marker = 3, p.selectionFront = 4, p.selectionBack = 5;
  // Later colours override earlier ones; -1 falls back to the defaults (the marker colour for markers).
  const std::vector<ProcedureColor> colours = {{"Dr", 20, -1}, {"Draw", 10, 11}, {"DrawL", -1, 12}};
  // The colours are listed as name, back, front, the results as front, back. Gfx::Draw matches
  // "Dr" and then "Draw", giving front 11 and back 10. The last argument is the marked row, 3.
  const std::vector<ProcedureRowColors> got = ProcedureRowColours(e, colours, p, true, 3);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (ProcedureRowColors{11, 10}));
  // DrawLine matches all three colours. The last one's back of -1 replaces the 10 set by "Draw"
  // and so yields the default 2, not the earlier colour.
  EXPECT_EQ(got[1], (ProcedureRowColors{12, 2}));
  // Dry matches "Dr" alone: its back is 20, and its unset front becomes the marker colour 3.
  EXPECT_EQ(got[2], (ProcedureRowColors{3, 20}));
  EXPECT_EQ(got[3], (ProcedureRowColors{4, 5})) << "the marked row";
  // Without module names shown, the whole name must start with the colour's name.
  EXPECT_EQ(ProcedureRowColours(e, colours, p, false, -1)[0], (ProcedureRowColors{1, 2}));
  EXPECT_EQ(ProcedureColorName("Gfx::Draw", true), "Draw");
  EXPECT_EQ(ProcedureColorName("Gfx::Draw", false), "Gfx::Draw");
}

TEST(ProcedureBrowser, CopiedNamesFollowTheModifiers) {
  const std::vector<ProcedureEntry> e = entriesOf("Procedure A(x)\nEndProcedure\nMacro M(y)\nEndMacro\n;- Mark\n");
  // The first flag adds macros and markers to the procedures, the second adds parameters. Each
  // name, the last included, ends in CR LF.
  EXPECT_EQ(ProcedureNamesText(e, false, false), "A\r\n");
  EXPECT_EQ(ProcedureNamesText(e, false, true), "A(x)\r\n");
  // Names are copied without the "+ " and "> " of the rows.
  EXPECT_EQ(ProcedureNamesText(e, true, false), "A\r\nM\r\nMark\r\n");
  EXPECT_EQ(ProcedureNamesText(e, true, true), "A(x)\r\nM(y)\r\nMark\r\n");
  EXPECT_EQ(ProcedureNamesText({}, true, true), "");
}

TEST(ProcedureBrowser, PreferencesKeepSettingsAndWellFormedColours) {
  PreferenceFile in;
  // Colour 2 has no name field and colour 3 an empty one, so both are dropped. In colour 4 the
  // first two commas separate the numbers and the rest is the name, comma included.
  in.parse("[ProcedureBrowser]\nSort = 3\nHighlightTimer = 250\n"
           "[ProcedureBrowser_ItemColor]\n1 = 255,-1,Draw\n2 = 1,2\n3 = 1,2,\n4 = -1,65280,Open,Now\n");
  LoadProcedureBrowserPreferences(in);
  EXPECT_EQ(procedureBrowserSettings().Sort, 3);
  EXPECT_EQ(procedureBrowserSettings().HighlightTimer, 250);
  // Sort and HighlightTimer come from the text; a key that is absent keeps its default, here 1.
  EXPECT_EQ(procedureBrowserSettings().Multicolor, 1);
  ASSERT_EQ(ProcedureColors().size(), 2u);
  EXPECT_EQ(ProcedureColors()[0].name, "Draw");
  EXPECT_EQ(ProcedureColors()[0].frontColor, 255);
  EXPECT_EQ(ProcedureColors()[0].backColor, -1);
  EXPECT_EQ(ProcedureColors()[1].name, "Open,Now");
  PreferenceFile out;
  SaveProcedureBrowserPreferences(out);
  const QString text = QString::fromUtf8(out.serialize());
  EXPECT_TRUE(text.contains("1 = 255,-1,Draw")) << text.toStdString();
  // Saving numbers the kept colours afresh, so the one read as 4 is written as 2.
  EXPECT_TRUE(text.contains("2 = -1,65280,Open,Now")) << text.toStdString();
  // Both are globals that outlive this test, so the loaded values are put back to the defaults.
  procedureBrowserSettings() = {};
  ProcedureColors().clear();
}

TEST(VariableViewer, ModulesQualifyAndBodiesAreSkipped) {
  Source src(
      "Global top\n"
      "DeclareModule Gfx\n  Global Name\n  #Depth = 1\nEndDeclareModule\n"
      "Module Gfx\n  Global inBody\nEndModule\n");
  // The names come out sorted, not in source order, and inBody from the module's body is absent.
  EXPECT_EQ(VariableViewerNames(src.data, nullptr, {}, ItemVariable, QString()), QStringList({"Gfx::Name", "top"}));
  EXPECT_EQ(VariableViewerNames(src.data, nullptr, {}, ItemConstant, QString()), QStringList({"Gfx::#Depth"}));
}

TEST(VariableViewer, SourcesMergeWithTheFirstOfEqualNamesShown) {
  Source active("Global Counter, shared\n");
  Source other("Global COUNTER, shared, zeta\n");
  Source third("Global Shared\n");
  // Each element holds a pointer to a Source's data, so the three sources above have to stay alive
  // while the list is used.
  const std::vector<ScanSource> others = {{&other.data, nullptr, true}, {&third.data, nullptr, true}};
  // Names are equal without regard to case. The active source is taken first, so its Counter and
  // shared stand for COUNTER and Shared, and zeta is the one addition.
  EXPECT_EQ(VariableViewerNames(active.data, nullptr, others, ItemVariable, QString()),
            QStringList({"Counter", "shared", "zeta"}));
  EXPECT_EQ(VariableViewerNames(other.data, nullptr, {{&active.data, nullptr, true}}, ItemVariable, QString()),
            QStringList({"COUNTER", "shared", "zeta"}));
  EXPECT_EQ(VariableViewerNames(active.data, nullptr, others, ItemVariable, "AR"), QStringList({"shared"}));
  // A source that is the active one is not taken twice; nor is a non-code source read.
  EXPECT_EQ(VariableViewerNames(active.data, nullptr, {{&active.data, nullptr, true}, {&other.data, nullptr, false}},
                                ItemVariable, QString()),
            QStringList({"Counter", "shared"}));
  // One character does not refresh the list, two do, and an emptied filter does too, so that the
  // full list can return.
  EXPECT_FALSE(FilterChangeUpdates("a"));
  EXPECT_TRUE(FilterChangeUpdates("ab"));
  EXPECT_TRUE(FilterChangeUpdates(""));
}

TEST(VariableViewer, RowsAreUpdatedInPlace) {
  // Stands in for a list on screen and logs each change, so that a test sees which rows were
  // touched and not just the final content.
  struct Rows : ListRows {
    QStringList rows;
    QStringList log;
    int Count() const override { return int(rows.size()); }
    QString Text(int row) const override { return rows[row]; }
    void SetText(int row, const QString& t) override { rows[row] = t, log << "set" + QString::number(row); }
    void Add(const QString& t) override { rows << t, log << "add"; }
    void Remove(int row) override { rows.removeAt(row), log << "remove" + QString::number(row); }
  };
  // In the first case row 0 is equal and left alone, row 1 is overwritten and row 2 removed.
  // Surplus rows go from the last upwards, so the remaining indexes stay valid, and an unchanged
  // list logs nothing.
  struct Case {
    QStringList before, names, log;
  } cases[] = {
      {{"a", "b", "c"}, {"a", "x"}, {"set1", "remove2"}},
      {{"a"}, {"a", "b", "c"}, {"add", "add"}},
      {{"a", "b", "c", "d"}, {}, {"remove3", "remove2", "remove1", "remove0"}},
      {{"a", "b"}, {"a", "b"}, {}},
  };
  for (const Case& c : cases) {
    Rows r;
    r.rows = c.before;
    UpdateRowsInPlace(r, c.names);
    EXPECT_EQ(r.rows, c.names);
    EXPECT_EQ(r.log, c.log) << c.before.join(",").toStdString();
  }
}

TEST(VariableViewer, KindsAndPreferences) {
  EXPECT_EQ(VariableViewerKindIndex("structure"), 6);
  EXPECT_EQ(VariableViewerKindIndex("Interface"), 7);
  // An unknown kind falls back to 0, while known ones are matched without regard to case.
  EXPECT_EQ(VariableViewerKindIndex("Nothing"), 0);
  PreferenceFile in;
  in.parse("[VariableViewer]\nShowAllFiles = 1\nCurrent = map\n");
  LoadVariableViewerPreferences(in);
  EXPECT_EQ(variableViewerSettings().ShowAllFiles, 1);
  EXPECT_EQ(variableViewerSettings().ShowProject, 1);
  // The kind is stored by name and kept as an index: "map" is read as 3 and written back in its
  // own spelling, "Map".
  EXPECT_EQ(variableViewerSettings().Current, 3);
  PreferenceFile out;
  SaveVariableViewerPreferences(out);
  EXPECT_TRUE(QString::fromUtf8(out.serialize()).contains("Current = Map"));
  variableViewerSettings() = {};
}

TEST(IssuesTool, FilterEntriesAndTheirValidity) {
  const std::vector<IssueDefinition>& defs = issueDefinitions();  // Todo (4), Fixme (1)
  const std::vector<IssueFilterEntry> entries = IssueFilterEntries(defs);
  // One row for all, a blank one, five priorities from row 2 on, row 7 between the groups, then
  // the two definitions. A priority's row is its number plus 2, so priority 1 is row 3.
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries[0].text, "All issues");
  EXPECT_EQ(entries[1].text, "");
  EXPECT_EQ(entries[3].text, "Priority: High");
  EXPECT_EQ(entries[3].priority, 1);
  EXPECT_EQ(entries[6].text, "Priority: Info");
  EXPECT_EQ(entries[9].text, "Fixme");
  EXPECT_EQ(entries[9].priority, 1);
  // Rows 1 and 7 can't be used as filters, and -1 and 10 are out of range; all of them fall back
  // to 0, which shows all issues.
  struct Case {
    int selected, valid;
  } cases[] = {{0, 0}, {1, 0}, {7, 0}, {-1, 0}, {3, 3}, {8, 8}, {9, 9}, {10, 0}};
  for (const Case& c : cases) EXPECT_EQ(ValidIssueFilter(c.selected, defs), c.valid) << c.selected;
}

TEST(IssuesTool, CollectFiltersByPriorityDefinitionAndTool) {
  std::vector<IssueDefinition> defs = issueDefinitions();
  Source src("; TODO one\nx = 1 ; FIXME two\n; TODO three\n");
  struct Case {
    int filter;
    const char* texts;
  } cases[] = {
      {0, "TODO one|FIXME two|TODO three"},
      {1, "TODO one|FIXME two|TODO three"},
      {7, "TODO one|FIXME two|TODO three"},
      {3, "FIXME two"},  // priority 1
      {6, "TODO one|TODO three"},
      {2, ""},
      {8, "TODO one|TODO three"},
      {9, "FIXME two"},
  };
  for (const Case& c : cases) {
    std::vector<DisplayIssue> got;
    CollectIssues("a.tw", src.data, c.filter, defs, got);
    QStringList texts;
    for (const DisplayIssue& i : got) texts << i.text;
    EXPECT_EQ(texts.join("|").toStdString(), c.texts) << c.filter;
  }
  std::vector<DisplayIssue> got;
  CollectIssues("/p/a.tw", src.data, 0, defs, got);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], (DisplayIssue{"Fixme", "FIXME two", "/p/a.tw", 2, 1}));
  defs[0].InTool = 0;
  got.clear();
  CollectIssues("a.tw", src.data, 0, defs, got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "Fixme");
}

TEST(IssuesTool, OrderIsPriorityFileLineWithTiesKept) {
  std::vector<DisplayIssue> issues = {
      {"a", "1", "/b.tw", 5, 2}, {"b", "2", "/a.tw", 9, 2}, {"c", "3", "/a.tw", 2, 2},
      {"d", "4", "/b.tw", 1, 0}, {"e", "5", "/a.tw", 2, 2}, {"f", "6", "", 3, 4},
  };
  auto names = [](const std::vector<DisplayIssue>& v) {
    std::string out;
    for (const DisplayIssue& i : v) out += i.name.toStdString();
    return out;
  };
  std::vector<DisplayIssue> multi = issues;
  SortIssues(multi, true);
  EXPECT_EQ(names(multi), "dcebaf");
  std::vector<DisplayIssue> single = issues;
  SortIssues(single, false);
  EXPECT_EQ(names(single), "dceabf");
  EXPECT_EQ(IssueFileColumn(issues[5], QString()), "<New>");
  EXPECT_EQ(IssueFileColumn(issues[0], QString()), "b.tw");
  // A path below the given folder is shown relative to it; without a folder, the file name alone
  // is shown.
  EXPECT_EQ(IssueFileColumn({"", "", "/p/src/x.tw", 1, 0}, "/p/"), "src/x.tw");
  EXPECT_EQ(IssueFileColumn({"", "", "", 1, 0}, "/p/"), "<New>");
}

TEST(IssuesTool, CsvFieldsAreQuotedWhereTheyMustBe) {
  // A comma, a quote, a line feed or a carriage return brings quotes around the field, and quotes
  // inside it are doubled. Spaces and empty fields need none.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteCsvField(c.in).toStdString(), c.out) << c.in;
  const QByteArray csv = IssueListCsv({{"Todo", "x, \"y\"", "/p/b\nc.tw", 3, 4}, {"Fixme", "z", "/p/a.tw", 7, 1}});
  EXPECT_EQ(csv.toStdString(),
            "File,Line,Issue name,Issue text,Priority\r\n"
            "/p/a.tw,7,Fixme,z,High\r\n"
            "\"/p/b\nc.tw\",3,Todo,\"x, \"\"y\"\"\",Info\r\n");
}

TEST(IssuesTool, ExportNamesAndFailuresKeepTheOldFile) {
  // With 0, ".csv" is added to a name that has no extension; with 1 the name is left as it is.
  EXPECT_EQ(ExportFileName("/t/out", 0), "/t/out.csv");
  EXPECT_EQ(ExportFileName("/t/out", 1), "/t/out");
  EXPECT_EQ(ExportFileName("/t/out.txt", 0), "/t/out.txt");
  tw::test::TempFolder dir;
  const QString path = QString::fromStdString(dir / "out.csv");
  {
    // The inner block closes the file before the export replaces it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  const std::vector<DisplayIssue> issues = {{"Todo", "t", "/a.tw", 1, 4}};
  ASSERT_TRUE(WriteIssueList(path, issues));
  EXPECT_EQ(readAll(path), "File,Line,Issue name,Issue text,Priority\r\n/a.tw,1,Todo,t,Info\r\n");
  // A folder in the way of the temporary's rename: the write fails, the folder stays.
  const QString blocked = QString::fromStdString(dir / "blocked.csv");
  // The inner folder keeps blocked.csv from being empty, so a rename can't put a file in its
  // place.
  ASSERT_TRUE(QDir().mkpath(blocked + "/inner"));
  QString error;
  EXPECT_FALSE(WriteIssueList(blocked, issues, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QDir(blocked + "/inner").exists());
  // Here the parent folder does not exist; the error argument is optional and left out.
  EXPECT_FALSE(WriteIssueList(QString::fromStdString(dir / "missing/out.csv"), issues));
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList({"out.csv"})) << "no temporary left";
}

TEST(AsciiTable, RowsShowNamesCodesAndEntities) {
  // Codes below 32 show a control name and have no HTML form. From 128 to 159 the characters
  // follow Windows-1252, so 128 is the euro sign, while the codes it leaves unassigned, such as
  // 129, keep their own number as the character. Hex is not padded: 9 is "$9".
  struct Case {
    int code;
    const char* chr;
    const char* hex;
    const char* html;
  } cases[] = {
      {0, "NUL", "$0", ""},
      {9, "TAB", "$9", ""},
      {31, "US", "$1F", ""},
      {32, "Space", "$20", "&#32;"},
      {34, "\"", "$22", "&quot;"},
      {38, "&", "$26", "&amp;"},
      {60, "<", "$3C", "&lt;"},
      {62, ">", "$3E", "&gt;"},
      {127, "\x7f", "$7F", "&#127;"},
      {128, "\u20ac", "$80", "&#128;"},
      {129, "\u0081", "$81", "&#129;"},
      {141, "\u008d", "$8D", "&#141;"},
      {143, "\u008f", "$8F", "&#143;"},
      {144, "\u0090", "$90", "&#144;"},
      {157, "\u009d", "$9D", "&#157;"},
      {159, "\u0178", "$9F", "&#159;"},
      {160, "\u00a0", "$A0", "&nbsp;"},
      {233, "\u00e9", "$E9", "&eacute;"},
      {255, "\u00ff", "$FF", "&yuml;"},
  };
  for (const Case& c : cases) {
    const AsciiRow r = AsciiTableRow(c.code);
    EXPECT_EQ(r.columns[0].toStdString(), c.chr) << c.code;
    EXPECT_EQ(r.columns[1].toInt(), c.code);
    EXPECT_EQ(r.columns[2].toStdString(), c.hex) << c.code;
    EXPECT_EQ(r.columns[3].toStdString(), c.html) << c.code;
  }
  // For a control code the character mode inserts the name shown in the table, not the control
  // character itself.
  EXPECT_EQ(AsciiInsertText(9, AsciiInsertChar), "TAB");
  EXPECT_EQ(AsciiInsertText(9, AsciiInsertHex), "$9");
  EXPECT_EQ(AsciiInsertText(233, AsciiInsertAscii), "233");
  EXPECT_EQ(AsciiInsertText(233, AsciiInsertHtml), "&eacute;");
  // "Hex" pressed twice stays pressed.
  EXPECT_EQ(PressAsciiToggle(PressAsciiToggle(0, AsciiInsertHex), AsciiInsertHex), AsciiInsertHex);
}

TEST(AsciiTable, ModeIsKept) {
  PreferenceFile in;
  in.parse("[AsciiTable]\nMode = 2\n");
  LoadAsciiTablePreferences(in);
  // The mode has to survive both directions, so it is checked after loading and again in the saved
  // text.
  EXPECT_EQ(asciiTableSettings().Mode, 2);
  PreferenceFile out;
  SaveAsciiTablePreferences(out);
  EXPECT_TRUE(QString::fromUtf8(out.serialize()).contains("Mode = 2"));
  asciiTableSettings() = {};
}
