/*
 * Checks code completion and quick help on small sources held in memory, without an editor. A
 * source is scanned into parser data and indexed, and the functions under test then get a line and
 * a column, as if the caret stood there. Some tests also install compiler lists or a workspace
 * through global pointers. These point at local objects, so each such test sets them back to null
 * before it ends.
 */
#include "completion.h"
#include "completiondump.h"
#include "editorsettings.h"
#include "filelists.h"
#include "keywords.h"
#include "memorydocument.h"
#include "quickhelp.h"
#include "texthelpers.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tw::ide;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One source, scanned and indexed, as the active source with no other files.
struct Source {
  // The order matters: the scan reads keywords through the tables and fills data, and the index is
  // built from what the scan found.
  explicit Source(const QByteArray& text) : doc(text) {
    InitKeywordTables();
    ScanWholeSource({data, doc, true});
    BuildItemIndex(data, &doc);
  }
  ParserData data;
  MemoryDocument doc;
};

}  // namespace

TEST(CompletionGolden, CasesOfTheProjectFolder) {
  const QDir dir(qEnvironmentVariable("TW_COMPLETE_FIXTURES"));
  FileLists lists(dir.filePath("lists"));
  // Every case below runs against these lists. The object is local, so the pointer is cleared at
  // the end of the test.
  SetCompilerLists(&lists);
  for (const char* kind : {"complete", "quickhelp"}) {
    std::string out;
    // Each row holds the arguments of one case, separated by blanks. The row is echoed as a "== "
    // heading, so a difference from the golden text shows which case it belongs to.
    for (const QByteArray& row : readFile(dir.filePath(QString(kind) + ".cases")).split('\n')) {
      if (row.trimmed().isEmpty()) continue;
      out += "== " + row.toStdString() + "\n";
      out += DumpCompletion(dir.path(), QString::fromUtf8(row).split(' ', Qt::SkipEmptyParts));
    }
    EXPECT_EQ(out, readFile(dir.filePath(QString(kind) + ".golden")).toStdString()) << kind;
  }
  SetCompilerLists(nullptr);
}

TEST(MemberLines, NameContainerAndType) {
  // The container word is matched in any case and returned in one spelling ("MAP" gives "Map"),
  // but only as a whole word: "Arrayed" is a plain name. A leading star and an array size are
  // dropped, while the $ stays part of the name.
  struct Case {
    const char* line;
    const char* name;
    const char* container;
    const char* type;
  } cases[] = {
      {"x.l", "x", "", "l"},
      {"\tArray cells.l(4)", "cells", "Array", "l"},
      {"list kids.Node()", "kids", "List", "Node"},
      {"MAP tags.s()", "tags", "Map", "s"},
      {"buf.b[8]", "buf", "", "b"},
      {"*next.Node", "next", "", "Node"},
      {"    top.l", "top", "", "l"},
      {"StructureUnion", "StructureUnion", "", ""},
      {"pos.m::Point [2]", "pos", "", "m::Point"},
      {"Arrayed.l", "Arrayed", "", "l"},
      {"name$", "name$", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemberName(c.line), c.name) << c.line;
    EXPECT_EQ(MemberContainer(c.line), c.container) << c.line;
    EXPECT_EQ(MemberType(c.line), c.type) << c.line;
  }
  EXPECT_EQ(InterfaceMethodName(" Get.l (a.l, b.s)"), "Get");
  EXPECT_EQ(InterfaceMethodName("Put()"), "Put");
}

TEST(LineContexts, ModulePrefixAndSizeQuery) {
  InitKeywordTables();
  // The index is where the word begins, and the text before it must end in "::", with blanks
  // allowed around it. In "  Geom :: x" the x is at 10 and the module is Geom. An index inside the
  // name or past the end of the line gives nothing.
  struct Prefix {
    const char* line;
    int index;
    const char* module;
  } prefixes[] = {
      {"M::", 3, "M"},     {"  Geom :: x", 10, "Geom"}, {"a = Geom\t::\t", 12, "Geom"}, {"::", 2, ""},
      {"x:", 2, ""},       {"Geom::", 1, ""},          {"Geom::", 7, ""},           {"(b)::", 5, ""},
  };
  for (const Prefix& p : prefixes) EXPECT_EQ(ModulePrefixBeforeWord(p.line, p.index), p.module) << p.line;
  // A name is found only between the opening parenthesis of one of the three queries and a
  // backslash before the index. Blanks inside it go, so "M :: Point" becomes "M::Point".
  // "MySizeOf" does not match, as the query has to be the whole word.
  struct Query {
    const char* line;
    int index;
    const char* name;
  } queries[] = {
      {"SizeOf(Node\\", 11, "Node"},
      {"x = sizeof ( Node \\ ", 19, "Node"},
      {"OffsetOf(M :: Point\\", 19, "M::Point"},
      {"TypeOf(a\\", 8, "a"},
      {"MySizeOf(Node\\", 13, ""},
      {"Len(Node\\", 8, ""},
      {"SizeOf(Node", 10, ""},
      {"Node\\", 4, ""},
  };
  for (const Query& q : queries) EXPECT_EQ(SizeQueryStructureName(q.line, q.index), q.name) << q.line;
}

TEST(FieldChains, BaseAndFieldsOrNone) {
  Source s("Structure P\n  x.l\nEndStructure\nDefine a.P, b.P\n"
           "a\\b\\\n"
           "x$ = \"q\\\" + \n"
           "b.P\\\n"
           "a (1)\\c\\\n");
  struct Case {
    int line;
    int column;
    const char* base;
    std::vector<std::string> fields;
  } cases[] = {
      {4, 3, "a", {"b"}},
      {5, 11, nullptr, {}},
      {6, 3, "b", {}},
      {7, 8, "a", {"c"}},
  };
  for (const Case& c : cases) {
    const std::string line = s.doc.LineBytes(c.line).toStdString();
    FieldChain chain;
    const bool found = ParseFieldChain(s.data, &s.doc, line, c.column, c.line, chain);
    // A null base in the table means that no chain is expected. The assert stops the test before
    // chain.base is read from a chain that was not found.
    ASSERT_EQ(found, c.base != nullptr) << line;
    if (!found) continue;
    EXPECT_EQ(chain.base->Name.str(), c.base) << line;
    EXPECT_EQ(chain.fields, c.fields) << line;
  }
}

TEST(FieldChains, InsideWith) {
  Source s("Structure P\n  x.l\nEndStructure\nDefine x.P, v.P\nDim arr.P(3)\n"
           "With x\\y\n"                 // 5
           "  \\c\\\n"                  // 6
           "  s$ = \"q\\\n"              // 7
           "  t$ = ~\"\\\"\\\n"        // 8
           "  u$ = \"a\" + v\\\n"       // 9
           "EndWith\n"
           "\\d\\\n"                    // 11
           "With arr(i + 1) \\ y\n"
           "  \\z\\\n");                // 13
  struct Case {
    int line;
    int column;
    const char* base;
    int baseLine;
    std::vector<std::string> fields;
  } cases[] = {
      {6, 4, "x", 5, {"y", "c"}},
      {7, 9, nullptr, 0, {}},   // the backslash is inside a string
      {8, 11, nullptr, 0, {}},  // and inside an escaped string, after its escaped quote
      {9, 14, "v", 9, {}},
      {11, 2, nullptr, 0, {}},  // after EndWith
      {13, 4, "arr", 12, {"y", "z"}},
  };
  for (const Case& c : cases) {
    const std::string line = s.doc.LineBytes(c.line).toStdString();
    FieldChain chain;
    const bool found = ParseFieldChain(s.data, &s.doc, line, c.column, c.line, chain);
    ASSERT_EQ(found, c.base != nullptr) << line;
    if (!found) continue;
    EXPECT_EQ(chain.base->Name.str(), c.base) << line;
    EXPECT_EQ(chain.line, c.baseLine) << line;
    EXPECT_EQ(chain.fields, c.fields) << line;
  }
}

TEST(StructureMembers, FiftyLevelsOfBasesAndNoMore) {
  // S0 holds f0; Si extends S(i-1) and holds fi.
  auto chainOf = [](int levels) {
    QByteArray text = "Structure S0\n  f0.l\nEndStructure\n";
    for (int i = 1; i <= levels; ++i)
      text += "Structure S" + QByteArray::number(i) + " Extends S" + QByteArray::number(i - 1) + "\n  f" +
              QByteArray::number(i) + ".l\nEndStructure\n";
    return text;
  };
  Source s(chainOf(60));
  std::vector<std::string> members;
  // Structure names match in any case. S50 has exactly 50 bases, so with its own field there are
  // 51 members, those of the outermost base first.
  ASSERT_TRUE(GetStructureFields(s.data, &s.doc, "s50", members));
  ASSERT_EQ(members.size(), 51u);
  EXPECT_EQ(members.front(), "f0.l");
  // The vector still holds the first result. Its size of 51 afterwards shows that it is refilled
  // and not appended to.
  ASSERT_TRUE(GetStructureFields(s.data, &s.doc, "s55", members));
  ASSERT_EQ(members.size(), 51u);  // 50 bases followed: s5 is the last
  EXPECT_EQ(members.front(), "f5.l");
  EXPECT_EQ(members.back(), "f55.l");
}

TEST(StructureMembers, CyclesListEachStructureOnce) {
  Source s("Structure A Extends B\n  a.l\nEndStructure\nStructure B Extends A\n  b.l\nEndStructure\n"
           "Structure C Extends C\n  c.l\nEndStructure\n");
  std::vector<std::string> members;
  // A leads to B, and B back to A, which is already listed, so the walk ends there. The field of
  // the base comes first: b.l, then a.l.
  ASSERT_TRUE(GetStructureFields(s.data, &s.doc, "a", members));
  EXPECT_EQ(members, (std::vector<std::string>{"b.l", "a.l"}));
  ASSERT_TRUE(GetStructureFields(s.data, &s.doc, "C", members));
  EXPECT_EQ(members, (std::vector<std::string>{"c.l"}));
}

TEST(CandidateSet, FirstSpellingAndOrder) {
  CandidateSet set;
  // Words that differ only in case count as one, and the first spelling wins: "writer" stays and
  // "Writer" is not listed. The order ignores case as well, so "WriteAll(" sorts before "writer".
  for (const char* w : {"writer", "Writer", "WriteAll(", "wr", "Alpha", "Wend"}) set.Add(w);
  EXPECT_EQ(set.WithPrefix("WR"), (QStringList{"wr", "WriteAll(", "writer"}));
  EXPECT_EQ(set.WithPrefix(""), (QStringList{"Alpha", "Wend", "wr", "WriteAll(", "writer"}));
  EXPECT_TRUE(set.WithPrefix("x").isEmpty());
  // All six calls are counted here, the repeated spelling included.
  EXPECT_EQ(set.Added().size(), 6);
}

TEST(QuickHelp, AnEditedDeclarationShowsAtTheNextVisit) {
  Source s("Procedure Area(w, h)\nEndProcedure\nArea(1, 2)\nx = 1\n");
  // Column 8 of "Area(1, 2)" is the 2, so the caret is in the second argument, whose parameter h
  // is the one marked below.
  EXPECT_EQ(ComputeQuickHelp(s.data, s.doc, 2, 8, false).text.remove(' '), "Area(w,h)");
  // The declaration changes while the caret stays (another view of the source).
  const std::intptr_t at = s.doc.PositionFromLine(0);
  s.doc.ReplaceRange(at, s.doc.LineEndPosition(0), "Procedure Area(w, h, d)");
  RescanLine({s.data, s.doc, true}, 0);
  const QuickHelp q = ComputeQuickHelp(s.data, s.doc, 2, 8, false);
  EXPECT_EQ(QString(q.text).remove(' '), "Area(w,h,d)");
  EXPECT_EQ(q.text.mid(q.markStart, q.markEnd - q.markStart), "h");
}

// A line up to the long-line bound still shows its help; one byte more shows none.
TEST(QuickHelp, NoneOnALineOverTheLongLineBound) {
  const std::string call = "Area(1, 2)";
  for (const std::intptr_t length : {kLongLineBytes, kLongLineBytes + 1}) {
    // Blanks pad the call to the exact length, so the caret's place and the call are the same in
    // both rounds and only the length decides.
    const std::string line = call + std::string(std::size_t(length) - call.size(), ' ');
    Source s(QByteArray::fromStdString("Procedure Area(w, h)\nEndProcedure\n" + line + "\nx = 1\n"));
    const QString help = ComputeQuickHelp(s.data, s.doc, 2, 8, false).text.remove(' ');
    EXPECT_EQ(help, length > kLongLineBytes ? "" : "Area(w,h)") << length;
  }
}

// Declarations that change where no rescan of the open sources sees it: a closed project
// file read again, the compiler's lists loaded again.
TEST(QuickHelp, AFileOrListReadAgainShowsItsNewPrototype) {
  // A workspace with a single other file that has parser data but no open document, as for a
  // project file that is closed.
  struct Project : ScanWorkspace {
    ParserData file;
    std::vector<ScanSource> OtherSources(const ParserData*, bool) override { return {{&file, nullptr, true}}; }
  } project;
  ScanBytesForItems("Procedure Work(a, b)\nEndProcedure\n", project.file);
  SetScanWorkspace(&project);
  Source s("Work(1, 2)\nSquare(2)\nBeep_()\n");
  EXPECT_EQ(ComputeQuickHelp(s.data, s.doc, 0, 1, false).text.remove(' '), "Work(a,b)");
  // The new scan goes into the same ParserData object, so its address does not reveal that the
  // contents changed.
  ScanBytesForItems("Procedure Work(a, b, c)\nEndProcedure\n", project.file);
  EXPECT_EQ(ComputeQuickHelp(s.data, s.doc, 0, 1, false).text.remove(' '), "Work(a,b,c)");
  SetScanWorkspace(nullptr);

  // Knows one compiler function, looked up by its name in upper case, and one API function, looked
  // up by the spelling in the source with its underscore.
  struct Lists : CompilerLists {
    QString prototype = "(x)";
    int CompilerFunctionIndex(const QString& name) override { return name == "SQUARE" ? 0 : -1; }
    QString CompilerFunctionName(int) override { return "Square"; }
    QString FunctionPrototype(const QString&) override { return prototype; }
    int FindApiFunction(const char* at, int length) override { return std::string_view(at, std::size_t(length)) == "Beep_" ? 0 : -1; }
    QString ApiFunctionName(int) override { return "Beep"; }
  } lists;
  SetCompilerLists(&lists);
  EXPECT_EQ(ComputeQuickHelp(s.data, s.doc, 1, 1, false).text, "Square(x)");
  lists.prototype = "(x, y)";
  // No source was edited and the caret stayed, so this call is what makes the new prototype
  // appear.
  CompilerListsReloaded();
  EXPECT_EQ(ComputeQuickHelp(s.data, s.doc, 1, 1, false).text, "Square(x, y)");
  // An API function whose entry has no prototype.
  EXPECT_EQ(ComputeQuickHelp(s.data, s.doc, 2, 1, false).text, "Beep_() - No QuickHelp available.");
  SetCompilerLists(nullptr);
}

TEST(QuickHelp, CallLevelsAndArguments) {
  InitKeywordTables();
  // Arguments count from 1, and the innermost call still open at the end of the text is the one
  // reported. Once G(2) is closed, the caret is back in the second argument of F. Commas inside
  // strings do not count, even after an escaped quote, and with no open call the result is an
  // empty name and 0.
  struct Case {
    const char* text;
    const char* name;
    int argument;
  } cases[] = {
      {"F(1, G(2", "G", 1},
      {"F(1, G(2)", "F", 2},
      {"F(\"a,b\", ", "F", 2},
      {"F(~\"\\\",\", ", "F", 2},
      {"F(1) + ", "", 0},
      {"x = F(a(1), ", "F", 2},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const CallAtPosition call = FindCallAtPosition(text, int(text.size()));
    EXPECT_EQ(call.name, c.name) << c.text;
    EXPECT_EQ(call.argument, c.argument) << c.text;
  }
  // Parentheses past 200 levels are not tracked; the call around them still is.
  QString deep = "F(1, ";
  // The comma of F comes before the 250 parentheses, so the argument stays 2 however many of them
  // are dropped.
  for (int i = 0; i < 250; ++i) deep += "(";
  EXPECT_EQ(FindCallAtPosition(deep, int(deep.size())).name, "F");
  EXPECT_EQ(FindCallAtPosition(deep, int(deep.size())).argument, 2);
  // A caret inside a comment, or on a line whose first character after the blanks is an
  // exclamation mark, is in no call, and the status text is to be cleared.
  EXPECT_TRUE(FindCallAtPosition("x ; F(", 6).clearStatus);
  EXPECT_TRUE(FindCallAtPosition("  !mov F(", 9).clearStatus);
}
