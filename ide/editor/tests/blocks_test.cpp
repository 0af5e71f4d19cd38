// Folding, block walks, braces, indentation and the line commands' text over in-memory sources.
#include "blockdump.h"
#include "blockwalks.h"
#include "editorsettings.h"
#include "folding.h"
#include "indentation.h"
#include "keywords.h"
#include "linecommands.h"
#include "memorydocument.h"
#include "scanner.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <random>

using namespace tw::ide;

namespace {

// Puts the breaks only between the entries, so a list of n entries makes n lines. A last entry of
// "" gives an empty last line and not a second line break.
QByteArray crlf(const QStringList& lines) { return lines.join("\r\n").toUtf8(); }

// A file that can't be opened reads as empty text, the same as an empty file. A missing golden
// therefore shows up as a difference from the dump, not as an error of its own.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fixtures() { return qEnvironmentVariable("TW_BLOCK_FIXTURES"); }

// A source scanned and folded once as a whole. The member order matters: view is sized from
// doc.LineCount(), so doc must be declared, and so constructed, before it. The constructor's steps
// depend on each other too: the keyword tables come before the scan, and the scan fills data,
// which the folding then reads. A last line of -1 folds to the end of the text.
struct Folded {
  MemoryDocument doc;
  ParserData data;
  MemoryFoldView view;
  explicit Folded(const QByteArray& text, FoldOptions options = {}) : doc(text), view(doc.LineCount()) {
    InitKeywordTables();
    BuildFoldingKeywordTables(editorSettings());
    ScanWholeSource({data, doc, true});
    UpdateLineFolding(data, view, 0, -1, options);
  }
  // "level[H]:markers" of one line (1-based).
  std::string line(int l) {
    // Skips l - 1 line breaks of the dump, then cuts the row after its first blank to drop the
    // leading field. l counts from 1 here, while edit() and UpdateLineFolding count from 0, so the
    // line changed by edit(2, ...) is read back with line(3).
    const std::string all = DumpFolding(view);
    std::size_t at = 0;
    for (int i = 1; i < l; ++i) at = all.find('\n', at) + 1;
    const std::string row = all.substr(at, all.find('\n', at) - at);
    return row.substr(row.find(' ') + 1);
  }
  // Replaces the text between the line's start and its line end, so the break stays and the line
  // count holds. The new text must contain no break itself, because neither the view nor the line
  // array is resized here. Only the scan is brought up to date; the caller refolds with
  // UpdateLineFolding.
  void edit(int line, const QByteArray& text) {
    doc.ReplaceRange(doc.PositionFromLine(line), doc.LineEndPosition(line), text);
    RescanLine({data, doc, true}, line);
  }
};

// Settings, folding tables and issue definitions are global and outlive a test. This fixture takes
// a copy of the settings first, so tests may change them freely, and puts all three back
// afterwards.
class Blocks : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = editorSettings();
    InitKeywordTables();
    BuildFoldingKeywordTables(editorSettings());
  }
  // The settings must be restored before the tables are rebuilt, since the tables are derived from
  // them. The issue definitions go back to the built-in set, not to a saved copy, and need
  // PrepareIssueDefinitions after the assignment.
  void TearDown() override {
    editorSettings() = saved_;
    BuildFoldingKeywordTables(editorSettings());
    issueDefinitions() = BuiltInIssueDefinitions();
    PrepareIssueDefinitions(issueDefinitions());
  }
  EditorSettings saved_;
};

// ---- goldens -----------------------------------------------------------------------------

TEST_F(Blocks, DumpsMatchTheReviewedGoldens) {
  // The fixture directory comes from the environment. Without this stop, an unset variable would
  // make the paths below start at the file system's root.
  ASSERT_FALSE(fixtures().isEmpty());
  // Counts the fixtures compared. Listing a missing or empty directory just yields no names, so
  // the loops alone would pass without checking anything; the minimum at the end of the test
  // prevents that.
  int compared = 0;
  const QDir fold(fixtures() + "/fold");
  for (const QString& name : fold.entryList({"*.tw"})) {
    EXPECT_EQ(DumpBlockStructure("fold", readFile(fold.filePath(name))), readFile(fold.filePath(name + ".golden")).toStdString()) << name.toStdString();
    ++compared;
  }
  const QDir indent(fixtures() + "/indent");
  for (const QString& name : indent.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray out = readFile(indent.filePath(name + "/out.tw"));
    EXPECT_EQ(DumpBlockStructure("indent", readFile(indent.filePath(name + "/in.tw"))), out.toStdString()) << name.toStdString();
    // Formatted text stays as it is.
    EXPECT_EQ(DumpBlockStructure("indent", out), out.toStdString()) << name.toStdString();
    ++compared;
  }
  const QDir blocks(fixtures() + "/blocks");
  for (const QString& cases : blocks.entryList({"*.cases"})) {
    // The part of the file name before the first dot serves twice: as the kind of dump to ask for
    // and as the base name of the golden file.
    const QString kind = cases.section('.', 0, 0);
    const QByteArray source = readFile(blocks.filePath("blocks.tw"));
    std::string out;
    for (const QByteArray& row : readFile(blocks.filePath(cases)).split('\n')) {
      // A row is a line and a column separated by one blank. Trimming removes the \r of a CRLF
      // file, and rows without exactly two fields, such as the empty one after the last line
      // break, are skipped.
      const QList<QByteArray> f = row.trimmed().split(' ');
      if (f.size() != 2) continue;
      out += "== " + f[0].toStdString() + " " + f[1].toStdString() + "\n" +
             DumpBlockStructure(kind.toStdString(), source, f[0].toInt(), f[1].toInt());
    }
    EXPECT_EQ(out, readFile(blocks.filePath(kind + ".golden")).toStdString()) << kind.toStdString();
    ++compared;
  }
  EXPECT_GE(compared, 6);
}

// ---- folding -----------------------------------------------------------------------------

TEST_F(Blocks, FoldingEdgeCases) {
  struct Case {
    const char* what;
    QStringList source;
    int line;
    std::string expected;
  };
  // 1024 is the level outside all folds, and a line that opens a fold keeps the outer level and
  // gets the H. In the last case ";{" is at 1024, CompilerIf at 1025 and CompilerEndIf at 1026.
  // Marker 0 stands on lines inside a fold, 1 on the end of an outermost fold and 2 on the end of
  // a nested one. The macro cases show that fold words in a macro body add no depth: EndMacro is
  // at 1025, not 1027.
  const Case cases[] = {
      {"stray end word", {"x = 1", ";}", "y = 2"}, 2, "1024 m-"},
      {"one-line procedure at the top", {"Procedure A() : EndProcedure"}, 1, "1024 H m-"},
      {"one-line procedure inside a fold", {";{", "Procedure A() : EndProcedure", ";}"}, 2, "1025 H m0"},
      {"fold words in a macro body", {"Macro M()", "  CompilerIf 1", "  ;{", "EndMacro", "x"}, 4, "1025 m1"},
      {"the line after the macro", {"Macro M()", "  CompilerIf 1", "  ;{", "EndMacro", "x"}, 5, "1024 m-"},
      {"\";{\" at a comment start with a blank", {";{ region", "x", ";}"}, 1, "1024 H m-"},
      {"\";{\" before a letter", {";{region", "x", ";}"}, 1, "1024 m-"},
      {"\";{\" not at the comment start", {"x = 1 ; text ;{", "y"}, 1, "1024 m-"},
      {"EnableJS line", {"EnableJS", "  !x", "DisableJS"}, 1, "1024 H m-"},
      {"line inside EnableJS", {"EnableJS", "  !x", "DisableJS"}, 2, "1025 m0,11"},
      {"DisableJS line", {"EnableJS", "  !x", "DisableJS"}, 3, "1025 m1"},
      {"inner fold end", {";{", "CompilerIf 1", "CompilerEndIf", ";}"}, 3, "1026 m2"},
  };
  for (const Case& c : cases) {
    Folded f(crlf(c.source));
    EXPECT_EQ(f.line(c.line), c.expected) << c.what;
  }
}

TEST_F(Blocks, EndMacroClosesTheMacroFoldOnlyAsAnEndWord) {
  // Changing the list has no effect on folding until the tables are rebuilt from it. With the word
  // gone the fold never closes, so "y" after the macro is still at 1025.
  editorSettings().EndWords.removeAll("EndMacro");
  BuildFoldingKeywordTables(editorSettings());
  Folded f(crlf({"Macro M()", "  x", "EndMacro", "y"}));
  EXPECT_EQ(f.line(3), "1025 m0");
  EXPECT_EQ(f.line(4), "1025 m0");
}

TEST_F(Blocks, ProcedureBackgroundMarksTheProcedureLinesOnlyWhenActive) {
  const QByteArray text = crlf({"x", "Procedure A()", "  y", "EndProcedure", "z"});
  // The first option says that the source is code, the second that procedure backgrounds are on.
  // The second adds marker 4 from the Procedure line through EndProcedure, next to the fold
  // markers, and causes one repaint; levels are the same either way.
  Folded on(text, {true, true});
  EXPECT_EQ(on.line(1), "1024 m-");
  EXPECT_EQ(on.line(2), "1024 H m4");
  EXPECT_EQ(on.line(3), "1025 m0,4");
  EXPECT_EQ(on.line(4), "1025 m1,4");
  EXPECT_EQ(on.line(5), "1024 m-");
  EXPECT_EQ(on.view.repaints, 1);
  Folded off(text, {true, false});
  EXPECT_EQ(off.line(3), "1025 m0");
  EXPECT_EQ(off.view.repaints, 0);
}

TEST_F(Blocks, IssueMarkerGoesToTheFirstOfEqualPriorityAndALowerNumberWins) {
  std::vector<IssueDefinition> defs = BuiltInIssueDefinitions();
  for (IssueDefinition& d : defs) d.Mode = 2;  // markers 5 (Todo, priority 4) and 6 (Fixme, 1)
  IssueDefinition late = defs[0];
  late.Name = "Late";
  late.Expression = "\\bLATE\\b.*";
  defs.push_back(late);  // marker 7, priority 4 like Todo
  issueDefinitions() = defs;
  PrepareIssueDefinitions(issueDefinitions());
  Folded f(crlf({"; TODO a LATE b", "; LATE a TODO b", "; TODO a FIXME b", "x"}));
  // The scanner orders a line's issues by priority, then by definition: Todo comes first.
  EXPECT_EQ(f.line(1), "1024 m5");
  EXPECT_EQ(f.line(2), "1024 m5");
  EXPECT_EQ(f.line(3), "1024 m6");
  // The marker goes when the issue does.
  f.edit(2, "x = 1");
  UpdateLineFolding(f.data, f.view, 2, 2, {});
  EXPECT_EQ(f.line(3), "1024 m-");
}

TEST_F(Blocks, RemovedFoldStartFarAboveChangesLevelsPastTheRange) {
  QStringList lines{";{"};
  for (int i = 0; i < 30; ++i) lines << "  x = " + QString::number(i);
  lines << ";}" << "y";
  Folded f(crlf(lines));
  EXPECT_EQ(f.line(20), "1025 m0");
  f.edit(0, "; gone");
  UpdateLineFolding(f.data, f.view, 0, 0, {});
  EXPECT_EQ(f.line(20), "1024 m-");
  EXPECT_EQ(f.line(32), "1024 m-");
  MemoryFoldView fresh(f.doc.LineCount());
  UpdateLineFolding(f.data, fresh, 0, -1, {});
  EXPECT_EQ(DumpFolding(f.view), DumpFolding(fresh));
}

TEST_F(Blocks, HiddenLineIsShownWhenItsFoldGoes) {
  Folded f(crlf({"x", ";{", "  a", "  b", ";}"}));
  // Collapses the fold by hand: its start at index 1 is marked as not expanded and the two lines
  // inside are hidden. A refold must keep this state while the fold exists. Once the start is gone
  // no header is left to expand, so the refold itself has to show the lines.
  f.view.lines()[1].expanded = false;
  f.view.lines()[2].visible = f.view.lines()[3].visible = false;
  UpdateLineFolding(f.data, f.view, 0, -1, {});
  EXPECT_FALSE(f.view.LineVisible(2));  // still inside the collapsed fold
  f.edit(1, "; no fold");
  UpdateLineFolding(f.data, f.view, 1, 1, {});
  EXPECT_TRUE(f.view.LineVisible(2));
  EXPECT_TRUE(f.view.LineVisible(3));
}

TEST_F(Blocks, FoldingOffOrPlainTextTouchesNothing) {
  const QByteArray text = crlf({";{", "  a", ";}"});
  // Mode 0 switches folding off in the settings for a code source; mode 1 leaves it on but says
  // that the source is not code. Either one alone must be enough to stop the update.
  for (int mode = 0; mode < 2; ++mode) {
    MemoryDocument doc(text);
    ParserData data;
    ScanWholeSource({data, doc, true});
    MemoryFoldView view(doc.LineCount());
    // A marker placed beforehand, on a line outside any procedure, shows that the early exit
    // doesn't clear markers either.
    view.lines()[1].markers = 1u << 4;
    editorSettings().EnableFolding = mode == 0 ? 0 : 1;
    UpdateLineFolding(data, view, 0, -1, {mode == 0, true});
    EXPECT_EQ(view.markerChanges, 0);
    EXPECT_EQ(view.FoldLevel(0), 0x400);
    EXPECT_EQ(view.MarkersOnLine(1), 1u << 4);
  }
}

// Random edits, each rescanned and refolded over a random range around it, give what one
// refold of the whole text gives: levels and every marker.
TEST_F(Blocks, RefoldAroundEditsEqualsAWholeRefold) {
  // Starts and ends are drawn independently, so the texts are full of unmatched, crossed and stray
  // words as well as proper blocks.
  const char* pool[] = {"Procedure P()", "EndProcedure", "Macro M()", "EndMacro", ";{", ";}", "EnableJS",
                        "DisableJS", "HeaderSection", "EndHeaderSection", "CompilerIf #X", "CompilerEndIf",
                        "Module M", "EndModule", "x = 1", "; TODO later", "Procedure Q() : EndProcedure",
                        "Macro N() : EndMacro", "  y = 2 ; FIXME", "", "DeclareModule D", "EndDeclareModule"};
  std::vector<IssueDefinition> defs = BuiltInIssueDefinitions();
  for (IssueDefinition& d : defs) d.Mode = 2;
  issueDefinitions() = defs;
  PrepareIssueDefinitions(issueDefinitions());
  // The seed is fixed and the numbers are reduced with %, so each run makes the same edits and the
  // round and step printed on failure can be reached again. Adding a pool entry or another draw
  // changes the whole sequence.
  std::mt19937 rng(31);
  auto pick = [&] { return QByteArray(pool[rng() % std::size(pool)]); };
  for (int round = 0; round < 60; ++round) {
    QByteArray text;
    const int n = 20 + int(rng() % 40);
    for (int i = 0; i < n; ++i) text += (i ? "\r\n" : "") + pick();
    MemoryDocument doc(text);
    ParserData data;
    ScanWholeSource({data, doc, true});
    MemoryFoldView view(doc.LineCount());
    const FoldOptions options{true, true};
    UpdateLineFolding(data, view, 0, -1, options);
    for (int step = 0; step < 60; ++step) {
      const int lines = doc.LineCount();
      const int l = int(rng() % std::uint32_t(lines));
      const int kind = int(rng() % 3);
      int first = l, last = l;
      // Texts of fewer than three lines are only rewritten, whatever kind was drawn, so removals
      // never leave fewer than two lines.
      if (kind == 0 || lines < 3) {  // a line rewritten
        doc.ReplaceRange(doc.PositionFromLine(l), doc.LineEndPosition(l), pick());
        RescanLine({data, doc, true}, l);
      } else if (kind == 1) {  // a line inserted after l
        // The break goes in at the end of line l, so the new line is l + 1. The view and the line
        // array must both make room at that index before the rescan, which addresses lines by
        // their new numbers. Line l is rescanned along with the new one.
        const std::intptr_t at = doc.LineEndPosition(l);
        doc.ReplaceRange(at, at, "\r\n" + pick());
        view.InsertLines(l + 1, 1);
        AdjustLineArray({data, doc, true}, l + 1, 1);
        RescanLines({data, doc, true}, l, l + 1);
        last = l + 1;
      } else {  // line l removed
        // The last line has no following line whose start could end the removed range, so the line
        // before it is taken instead. With 10 lines and l = 9, k is 8.
        const int k = std::min(l, lines - 2);
        doc.ReplaceRange(doc.PositionFromLine(k), doc.PositionFromLine(k + 1), "");
        view.RemoveLines(k, 1);
        AdjustLineArray({data, doc, true}, k, -1);
        RescanLines({data, doc, true}, k, k + 1);
        first = last = k;
        --first;  // a removal refolds from the line before it
      }
      if (kind == 0) first -= int(rng() % 3);
      last += int(rng() % 4);
      UpdateLineFolding(data, view, first, last, options);
      MemoryFoldView whole(doc.LineCount());
      // The reference is scanned afresh too, not just folded afresh. Stale line data left by
      // RescanLine, RescanLines or AdjustLineArray therefore shows up as a difference as well.
      ParserData again;
      ScanWholeSource({again, doc, true});
      UpdateLineFolding(again, whole, 0, -1, options);
      ASSERT_EQ(DumpFolding(view), DumpFolding(whole)) << "round " << round << " step " << step << "\n"
                                                       << doc.text().toStdString();
    }
  }
}

// ---- walks -------------------------------------------------------------------------------

TEST_F(Blocks, WalkEdgeCases) {
  struct Case {
    const char* what;
    QStringList source;
    int line, column;
    std::string expected;  // the jump line of the dump
  };
  const Case cases[] = {
      {"first If of nested Ifs matches the Else", {"If a", "If b", "EndIf", "Else", "EndIf"}, 1, 1, "jump 4:1 Else"},
      {"that Else matches the last EndIf", {"If a", "If b", "EndIf", "Else", "EndIf"}, 4, 1, "jump 5:1 EndIf"},
      {"a stray EndIf stops the For", {"For i = 1 To 2", "EndIf", "Next"}, 1, 1, "jump none"},
      {"CompilerIf passes an ordinary If", {"CompilerIf 1", "If a", "CompilerElse", "EndIf", "CompilerEndIf"}, 1, 1,
       "jump 3:1 CompilerElse"},
      {"If passes a CompilerIf block", {"If a", "CompilerIf 1", "Else", "CompilerEndIf", "Else", "EndIf"}, 1, 1,
       "jump 5:1 Else"},
      {"inner Break is not the outer loop's", {"For i = 1 To 2", "While x", "Break", "Wend", "Next"}, 1, 1, "jump 5:1 Next"},
      {"ProcedureReturn in a loop is collected", {"Procedure P()", "For i = 1 To 2", "ProcedureReturn 1", "Next", "EndProcedure"}, 1, 1,
       "jump 3:1 ProcedureReturn"},
      {"no procedure around a macro", {"Procedure P()", "Macro M()", "ProcedureReturn", "EndMacro", "EndProcedure"}, 3, 1, "jump none"},
      {"Break outside a loop", {"x = 1", "Break"}, 2, 1, "jump none"},
      {"Repeat to ForEver", {"Repeat", "Break", "ForEver"}, 2, 1, "jump 3:1 ForEver"},
  };
  for (const Case& c : cases) {
    const std::string out = DumpBlockStructure("blocks", crlf(c.source), c.line, c.column);
    const std::size_t at = out.find("jump ");
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(out.substr(at, out.find('\n', at) - at), c.expected) << c.what;
  }
}

// ---- indentation -------------------------------------------------------------------------

TEST_F(Blocks, LineIndentChangePairs) {
  struct Case {
    const char* text;
    int before, after;
  };
  // A pair is the shift of the line itself and the further shift of the lines after it. Select is
  // 0, 2 and Case is -1, 1: after a Select at level 0 the level is 2, Case steps back to 1, its
  // body is at 2 again, and EndSelect with -2 returns to 0. Blocks closed on the same line cancel
  // out. Words in strings, comments and "!" lines don't count, nor do names such as #If, *If or
  // \Next.
  const Case cases[] = {
      {"If a : b : EndIf", 0, 0},  {"EndIf : If b", -1, 1},  {"Select x : Case 1", 0, 2}, {"Select x", 0, 2},
      {"  Case 2", -1, 1},         {"EndSelect", -2, 0},     {"!If (x) {", 0, 0},         {"x = \"If\" + 'E'", 0, 0},
      {"x = ~\"\\\"If\" ; If", 0, 0}, {"x = #If + *If\\Next", 0, 0}, {"x = *  If", 0, 0},    {"ElseIf y", -1, 1},
      {"Endif", -1, 0},            {"IfX = 1", 0, 0},        {"Procedure.l P()", 0, 1},   {"Repeat : Until x", 0, 0},
  };
  for (const Case& c : cases) {
    // 9 is no valid result of these cases, so an output that the function leaves unset is noticed.
    int before = 9, after = 9;
    LineIndentChange(QString::fromUtf8(c.text), before, after);
    EXPECT_EQ(before, c.before) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
  }
  EXPECT_EQ(DefaultIndentKeywords().size(), 53u);
}

TEST_F(Blocks, ContinuationIndentAlignsUnderTheStatement) {
  EditorSettings s;
  struct Case {
    const char* statement;
    const char* expected;
  };
  // The indent is the column of the text the next line should stand under. In the first case that
  // is "first": two blanks plus the nine characters of "x = Call(" make 11. Brackets and commas
  // inside a string are passed over. In the last case the statement already spans two lines, and
  // the "a" in column 4 of the second one decides.
  const Case cases[] = {
      {"  x = Call(first,", "           "},
      {"  x = a +", "      "},
      {"  Debug \"a\" +", "        "},
      {"  x = Call(a, \"(,\",", "           "},
      {"  If a Or", "     "},
      {"x = M::F(a,", "         "},
      {"x = (", ""},  // the bracket itself is stepped over
      {"plain,", ""},
      {"  x = Call(\r\n    a,", "    "},
  };
  for (const Case& c : cases) EXPECT_EQ(ContinuationIndent(QString::fromUtf8(c.statement), s), QString(c.expected)) << c.statement;
  // With real tabs the statement's own leading tab is kept and only the nine columns of "x =
  // Call(" are filled with blanks. UseTabIndentForSplittedLines replaces that alignment by one
  // more tab.
  s.RealTab = 1;
  s.TabLength = 4;
  EXPECT_EQ(ContinuationIndent("\tx = Call(a,", s), QString("\t         "));
  s.UseTabIndentForSplittedLines = 1;
  EXPECT_EQ(ContinuationIndent("\tx = Call(a,", s), QString("\t\t"));
}

TEST_F(Blocks, IndentLinesCases) {
  struct Case {
    const char* what;
    QStringList in, out;
    int first, last;
  };
  // first and last count from 0 and are both included. Lines above the range are read but not
  // changed: they supply the level, the comment column or the start of a statement. After a
  // continued statement the level is the statement's again, so "y" gets 2 blanks although the line
  // before it has 8.
  const Case cases[] = {
      {"Enter after EndIf moves it left", {"If a", "  x", "  EndIf", "  "}, {"If a", "  x", "EndIf", ""}, 2, 3},
      {"a comment-only line under a trailing comment", {"  x = 1   ; a", "; b"}, {"  x = 1   ; a", "          ; b"}, 1, 1},
      {"a blank line does not realign the next comment", {"x = 1   ; a", "", "y ; b"}, {"x = 1   ; a", "", "y ; b"}, 1, 2},
      {"a blank reference line is passed over", {"If a", "", "; c", "x"}, {"If a", "", "; c", "  x"}, 3, 3},
      {"Select levels", {"Select a", "Case 1", "x", "EndSelect"}, {"Select a", "  Case 1", "    x", "EndSelect"}, 1, 3},
      {"continuation in the middle of the range", {"If a", "x = F(1,", "2)", "y"}, {"If a", "  x = F(1,", "        2)", "  y"}, 1, 3},
      {"a range that starts in a statement", {"x = F(1,", "2)"}, {"x = F(1,", "      2)"}, 1, 1},
  };
  EditorSettings s;
  for (const Case& c : cases) {
    MemoryDocument doc(crlf(c.in));
    IndentLines(doc, c.first, c.last, s);
    EXPECT_EQ(doc.text().toStdString(), crlf(c.out).toStdString()) << c.what;
  }
  // RealTab: levels are tabs; a continued line keeps the tabs before the alignment column.
  s.RealTab = 1;
  s.TabLength = 4;
  MemoryDocument doc(crlf({"If a", "x = F(1,", "2)"}));
  IndentLines(doc, 0, 2, s);
  EXPECT_EQ(doc.text().toStdString(), crlf({"If a", "\tx = F(1,", "\t      2)"}).toStdString());
  // The result is the number of lines changed, so a second run over indented text must return 0.
  EXPECT_EQ(IndentLines(doc, 0, 2, s), 0);
}

TEST_F(Blocks, CommentHelpers) {
  // Positions count from 0, and -1 means no comment. In a ~"..." string a backslash keeps the
  // following quote from ending the string, so the ";" at 8 is still text and the comment starts
  // at 11.
  EXPECT_EQ(FindCommentStart("x = \";\" ; c"), 8);
  EXPECT_EQ(FindCommentStart("x = ';' ; c"), 8);
  EXPECT_EQ(FindCommentStart("x = ~\"\\\";\" ; c"), 11);
  EXPECT_EQ(FindCommentStart("  ! a; b"), -1);
  EXPECT_EQ(FindCommentStart("x = 1"), -1);
  EXPECT_TRUE(IsBlankOrCommentLine("  \t; x"));
  EXPECT_TRUE(IsBlankOrCommentLine(""));
  EXPECT_FALSE(IsBlankOrCommentLine(" x ; y"));
  EditorSettings s;
  // The semicolon moves to the column it has in the other line, here 9. Code that already reaches
  // past that column is left as it is.
  EXPECT_EQ(AlignTrailingComment("ab ; c", "x = 1    ; d", s), QString("ab       ; c"));
  EXPECT_EQ(AlignTrailingComment("abcdefghijk ; c", "x ; d", s), QString("abcdefghijk ; c"));
  s.RealTab = 1;
  s.TabLength = 4;
  // The target column is 10: from "ab" the two tabs lead to 4 and 8, and two blanks fill the rest.
  EXPECT_EQ(AlignTrailingComment("ab ; c", "x = 1     ; d", s), QString("ab\t\t  ; c"));
}

// ---- line commands -----------------------------------------------------------------------

TEST_F(Blocks, LineCommandTexts) {
  EditorSettings s;
  {
    MemoryDocument doc(crlf({"a", "b", "c", "d"}));
    EXPECT_EQ(CommentLines(doc, 0, 2), 3);
    EXPECT_EQ(doc.text(), crlf({"; a", "; b", "; c", "d"}));
  }
  {
    MemoryDocument doc(crlf({"; a", ";b", ";  c", "  ; d", "x ; e", "y"}));
    // One blank after the semicolon goes with it and further ones stay, so ";  c" becomes " c". A
    // trailing comment, as in "x ; e", is not touched or counted.
    EXPECT_EQ(UncommentLines(doc, 0, 5), 4);
    EXPECT_EQ(doc.text(), crlf({"a", "b", " c", "  d", "x ; e", "y"}));
    EXPECT_EQ(UncommentLines(doc, 4, 5), 0);
  }
  {
    MemoryDocument doc(crlf({"a", "\tb", " c"}));
    EXPECT_EQ(IndentLineRange(doc, 0, 2, s), 3);
    EXPECT_EQ(doc.text(), crlf({"  a", "  \tb", "   c"}));
    // One step takes away a single tab or up to two blanks. A line with only one blank loses that
    // one, and "d" has nothing to remove and isn't counted.
    MemoryDocument back(crlf({"\t  a", "   b", " c", "d"}));
    EXPECT_EQ(UnindentLineRange(back, 0, 3, s), 3);
    EXPECT_EQ(back.text(), crlf({"  a", " b", "c", "d"}));
  }
  EXPECT_EQ(CommentedClipboardText("one\r\ntwo"), QString("; one\n; two"));
  // Any kind of line break comes out as \n, and a break at the end starts one more commented line.
  // Empty text stays empty and gets no "; ".
  EXPECT_EQ(CommentedClipboardText("one\rtwo\n"), QString("; one\n; two\n; "));
  EXPECT_EQ(CommentedClipboardText(""), QString());
  // "ß" stays, as its upper case would be two letters, and the emoji's surrogate pair must come
  // through intact.
  EXPECT_EQ(InvertCase(QString::fromUtf8("aBc Äß1 😀")), QString::fromUtf8("AbC äß1 😀"));
}

TEST_F(Blocks, ShiftComments) {
  EditorSettings s;
  s.TabLength = 4;
  {  // comments at columns 3 and 9: the target is 4, only the first moves
    MemoryDocument doc(crlf({"ab ; x", "abcdefgh ; y"}));
    EXPECT_EQ(ShiftCommentLines(doc, 0, 1, 1, s), 1);
    EXPECT_EQ(doc.text(), crlf({"ab  ; x", "abcdefgh ; y"}));
  }
  {  // left never removes code
    // Both comments start in column 8, so the target to the left is 4. The code of the first line
    // fills all columns up to 8, so only the second comment moves.
    MemoryDocument doc(crlf({"abcdefgh; x", "ab      ; y"}));
    EXPECT_EQ(ShiftCommentLines(doc, 0, 1, -1, s), 1);
    EXPECT_EQ(doc.text(), crlf({"abcdefgh; x", "ab  ; y"}));
  }
  {  // no comment, or a single line: nothing
    MemoryDocument doc(crlf({"a", "b"}));
    EXPECT_EQ(ShiftCommentLines(doc, 0, 1, 1, s), 0);
    MemoryDocument one(crlf({"a ; b"}));
    EXPECT_EQ(ShiftCommentLines(one, 0, 0, 1, s), 0);
  }
}

}  // namespace
