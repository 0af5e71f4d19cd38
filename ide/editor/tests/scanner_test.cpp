#include "memorydocument.h"
#include "scanner.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace tw::ide;

namespace {

struct Scanned {
  MemoryDocument doc;
  ParserData data;
  explicit Scanned(const QByteArray& text) : doc(text) {
    ScanWholeSource({data, doc, true});
    BuildItemIndex(data, &doc);
  }
  ScanTarget target() { return {data, doc, true}; }
  std::string scan() const { return DumpScan(data); }
  // The items of one line as "Kind:name" words.
  std::string line(int l) const {
    std::string out;
    for (const SourceItem* it = data.SourceItemArray[std::size_t(l)].First; it; it = it->Next) {
      if (!out.empty()) out += ' ';
      out += std::string(ItemKindNames[it->Type]) + ":" + it->Name.str();
      if (it->Type == ItemVariable || it->Type == ItemArray || it->Type == ItemList || it->Type == ItemMap ||
          it->Type == ItemCall)
        out += "/" + it->StringData.str() + "/" + std::to_string(it->NumericData);
    }
    return out;
  }
  const SourceItem* first(int kind, const std::string& name = {}) const {
    for (int l = 0; l < data.SourceItemCount; ++l)
      for (const SourceItem* it = data.SourceItemArray[std::size_t(l)].First; it; it = it->Next)
        if (it->Type == kind && (name.empty() || it->Name.str() == name)) return it;
    return nullptr;
  }
};

// Goldens beside the fixtures; TW_UPDATE_GOLDENS=1 rewrites them.
TEST(ScannerGoldens, FixturesPrintTheirReviewedScanAndIndex) {
  const QDir dir(qEnvironmentVariable("TW_SCAN_FIXTURES"));
  const QStringList files = dir.entryList({"*.tw"}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 6);
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Scanned s(f.readAll());
    EXPECT_EQ(ValidateParserData(s.data), "") << name.toStdString();
    const std::string got = "== scan\n" + DumpScan(s.data) + "== index\n" + DumpIndex(s.data);
    QFile g(dir.filePath(name + ".golden"));
    if (qEnvironmentVariableIntValue("TW_UPDATE_GOLDENS")) {
      ASSERT_TRUE(g.open(QIODevice::WriteOnly));
      g.write(got.c_str());
      continue;
    }
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(got, g.readAll().toStdString()) << name.toStdString();
  }
}

TEST(ScannerReaders, DeclarationListsAndIdentifiers) {
  struct Case {
    const char* text;
    int line;
    const char* items;
  } cases[] = {
      {"Global a, b.s, *p", 0, "Keyword: Variable:a//1 Variable:b/s/1 Variable:*p//1"},
      {"Global.l a, b.s", 0, "Keyword: Variable:a/l/1 Variable:b/s/1"},
      {"Global NewList items.Point()", 0, "Keyword: Keyword: List:items/point/1"},
      {"Protected x = Foo(1, 2), y", 0, "Keyword: Variable:x//3 Call:Foo//-1 Variable:y//3"},
      {"Procedure P(a, List l(), Array r.l(1))", 0,
       "Keyword: FoldStart: Procedure:P Variable:a//3 Keyword: List:l//3 Keyword: Array:r/l/3"},
      {"Shared g, arr()", 0, "Keyword: Variable:g//5 Call:arr//5"},
      {"Global a,\n    b", 1, "Variable:b//1"},
      {"Global a = ~\"x\\\"y\", b", 0, "Keyword: Variable:a//1 Variable:b//1"},
      {"lbl:", 0, "Label:lbl"},
      {"x = 1 : lbl:", 0, "Variable:x//-1 Variable:lbl//-1"},
      {"SizeOf(Point) : MyProc(1)", 0, "Call:MyProc//-1"},
      {"Dim plain(10)", 0, "Keyword: Array:plain//-1"},
      {"Dim v\\f = 1", 0, "Keyword: Variable:v//-1"},
      {"Dim v(1)\\f = 1", 0, "Keyword: Call:v//-1"},
      {"x = 1e5 + 12 + e1", 0, "Variable:x//-1 Variable:e1//-1"},
      {"Define.l", 0, "Keyword: DefaultType:"},
      {"Define.w m, n", 0, "Keyword: Variable:m/w/-1 Variable:n/w/-1"},
      {"EndIf$ : EndIfx = 1", 0, "Keyword: Variable:EndIfx//-1"},
      {"x = a!b", 0, "Variable:x//-1 Variable:a//-1 Variable:b//-1"},
      {"  !js code x ; a comment", 0, ""},
      {"#C = 1 : y = #C + #", 0, "Constant:#C Variable:y//-1 Constant:#C"},
      {"Structure S Extends M::Base", 0, "Keyword: Structure:S Keyword: Variable:Base//-1"},
      {";- Title  ", 0, "Marker:Title"},
      {";-", 0, "Marker:"},
      {"If a And b Or c : Next", 0, "Keyword: Variable:a//-1 Keyword: Variable:b//-1 Keyword: Variable:c//-1 Keyword:"},
  };
  for (const Case& c : cases) {
    Scanned s(c.text);
    EXPECT_EQ(s.line(c.line), c.items) << c.text;
  }
  Scanned c("#C = 1 : y = #C");
  EXPECT_EQ(c.first(ItemConstant)->NumericData, 1);
  EXPECT_EQ(c.data.SourceItemArray[0].Last->NumericData, 0);
  Scanned st("Structure S Extends M::Base");
  const SourceItem* head = st.first(ItemStructure);
  EXPECT_EQ(head->StringData.str(), "M::Base");
  EXPECT_EQ(head->FullLength, int(std::string("S Extends M::Base").size()));
  Scanned call("MyProc(1, 2)");
  EXPECT_EQ(call.first(ItemCall)->FullLength, 12);
  Scanned dollar("EndIf$");
  EXPECT_EQ(dollar.data.SourceItemArray[0].First->Length, 6);
  Scanned two("Procedure P(a,\n  b)");
  EXPECT_EQ(two.line(0), "Keyword: FoldStart: Procedure:P Variable:a//3");
  EXPECT_EQ(two.line(1), "Variable:b//3");
  Scanned params("Procedure P(a.l, b.s)\nProcedure Q( a , b )");
  EXPECT_EQ(params.first(ItemProcedure, "P")->StringData.str(), "(a.l,  b.s)");
  EXPECT_EQ(params.first(ItemProcedure, "Q")->StringData.str(), "(a , b )");
}

TEST(ScannerReaders, SkipParentheses) {
  struct Case {
    const char* text;
    int closed;
    const char* rest;
  } cases[] = {
      {"(a, (b), \")\", ')') x", 1, " x"}, {"(a, ~\"\\\")\") y", 1, " y"}, {"x(a)", 1, "x(a)"},
      {"(a, \"open", 0, ""},              {"(a,\n b)", 0, "\n b)"},       {"(a ; c)", 0, "; c)"},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(SkipParentheses(p), c.closed) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

TEST(ScannerReaders, LineContinuationRule) {
  Scanned s("x = a And\n  b\ny = c -\n  d\nz = e, ; note\n f");
  EXPECT_TRUE(s.data.SourceItemArray[0].Continued);
  EXPECT_FALSE(s.data.SourceItemArray[2].Continued);
  EXPECT_TRUE(s.data.SourceItemArray[4].Continued);
  Scanned bang("  !x,\ny");
  EXPECT_FALSE(bang.data.SourceItemArray[0].Continued);
}

TEST(ScannerCompare, ChangedOnlyWhenAnItemFieldThatCountsChanged) {
  struct Case {
    const char* before;
    const char* after;
    int changed;
  } cases[] = {
      {"x = 1", "x = 2", 0},         {"x = 1", "y = 1", 1},          {"x = 1", " x = 1", 1},
      {"x.l = 1", "x.w = 1", 1},     {"#A = 1", "#A + 1", 1},        {"M::x = 1", "N::x = 1", 1},
      {"x = 1 ; c", "x = 1 ; d", 0}, {"; TODO a", "; TODO b", 1},    {"P(1)", "P(1, 2)", 0},
  };
  for (const Case& c : cases) {
    MemoryDocument doc(c.before);
    ParserData d;
    ScanWholeSource({d, doc, true});
    doc.ReplaceRange(0, doc.text().size(), c.after);
    EXPECT_EQ(RescanLine({d, doc, true}, 0), c.changed) << c.before << " -> " << c.after;
  }
  MemoryDocument doc("a\nb");
  ParserData d;
  ScanWholeSource({d, doc, true});
  const std::string before = DumpScan(d);
  const QByteArray t = doc.text();
  EXPECT_EQ(ScanSourceLines(d, t.constData(), std::size_t(t.size()), 1, 5, 0), 0);
  EXPECT_EQ(ScanSourceLines(d, t.constData(), std::size_t(t.size()), -1, 0, 0), 0);
  EXPECT_EQ(ScanSourceLines(d, t.constData(), std::size_t(t.size()), 1, 0, 0), 0);
  EXPECT_EQ(DumpScan(d), before);
}

TEST(ScannerModel, LongLinesAndFreedResults) {
  QByteArray line(40000, ' ');
  line += "far = 1";
  Scanned s(line);
  const SourceItem* it = FindItemAtColumn(s.data, 0, 40001);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->Name.str(), "far");
  FreeParserData(s.data);
  EXPECT_EQ(FindItemAtColumn(s.data, 0, 40001), nullptr);
  BuildItemIndex(s.data, &s.doc);
  EXPECT_EQ(s.data.SortedValid, 0);
  EXPECT_EQ(FindModuleItem(s.data, "far", ItemVariable, ""), nullptr);
  EXPECT_EQ(ValidateParserData(s.data), "");
}

TEST(ScannerIndex, KindRulesAndLookups) {
  Scanned s(
      "Procedure P(param)\n"
      "  Global g\n"
      "  Protected loc\n"
      "EndProcedure\n"
      "Global G2\n"
      "Global g2\n"
      "x = #Undefined\n"
      "Enumeration\n"
      "  #E1\n"
      "EndEnumeration\n"
      "Import \"l\"\n"
      "  Fn(a.l, b.s)\n"
      "EndImport\n"
      "Module M\n"
      "  a = 1\n"
      "EndModule\n"
      "Module M\n"
      "  b = 1\n"
      "EndModule\n");
  EXPECT_NE(FindModuleItem(s.data, "g", ItemVariable, ""), nullptr);
  EXPECT_EQ(FindModuleItem(s.data, "loc", ItemVariable, ""), nullptr);
  EXPECT_EQ(FindModuleItem(s.data, "param", ItemVariable, ""), nullptr);
  EXPECT_EQ(FindModuleItem(s.data, "G2", ItemVariable, "")->SortedLine, 4);
  EXPECT_EQ(FindModuleItem(s.data, "#Undefined", ItemConstant, ""), nullptr);
  EXPECT_NE(FindModuleItem(s.data, "#E1", ItemConstant, ""), nullptr);
  const SourceItem* fn = FindModuleItem(s.data, "fn", 6, "");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->StringData.str(), "\n(a.l,  b.s)");
  EXPECT_EQ(FindModuleItem(s.data, "a", ItemVariable, ""), nullptr);
  EXPECT_EQ(FindModuleItem(s.data, "a", ItemVariable, "IMPL::M"), nullptr);
  EXPECT_NE(FindModuleItem(s.data, "b", ItemVariable, "impl::m"), nullptr);
  SourceItem *first, *last;
  EXPECT_EQ(FindPrefixRange(s.data.MainModule->Indexed[0], "G", first, last), 1);
  EXPECT_EQ(first->Name.str(), "g");
  EXPECT_EQ(last->Name.str(), "G2");
  EXPECT_EQ(ValidateParserData(s.data), "");
}

TEST(ScannerIndex, EnclosingModuleAndUsedModules) {
  struct Case {
    const char* text;
    const char* used;
    int inModule;
  } cases[] = {
      {"UseModule A\nUnuseModule A\nx", "", 0},
      {"UnuseModule A\nUseModule A\nx", "A", 0},
      {"UseModule A\nUseModule B\nx", "B A", 0},
      {"Macro M()\n  x", "", 0},
      {"DeclareModule D\n  UseModule A\n  x", "A", 1},
      {"UseModule Z\nModule D\nEndModule\nx", "Z", 0},
  };
  for (const Case& c : cases) {
    Scanned s(c.text);
    int line = s.data.SourceItemCount - 1;
    SourceItem* item = s.data.SourceItemArray[std::size_t(line)].Last;
    std::vector<std::string> used;
    const int r = FindEnclosingModule(s.data, line, item, used);
    std::string joined;
    for (const std::string& u : used) joined += (joined.empty() ? "" : " ") + u;
    EXPECT_EQ(joined, c.used) << c.text;
    EXPECT_EQ(r, c.inModule) << c.text;
  }
}

TEST(ScannerIndex, UnterminatedBlocksEndWithTheirHeadLine) {
  Scanned s("Structure Open\n  a.l\nProcedure After()\nEndProcedure\nMacro NoEnd()\nMacro Two()\nEndMacro\nGlobal z\n");
  EXPECT_NE(FindModuleItem(s.data, "After", ItemProcedure, ""), nullptr);
  EXPECT_NE(FindModuleItem(s.data, "NoEnd", ItemMacro, ""), nullptr);
  EXPECT_NE(FindModuleItem(s.data, "Two", ItemMacro, ""), nullptr);
  EXPECT_NE(FindModuleItem(s.data, "z", ItemVariable, ""), nullptr);
  // A closed structure's fields stay out.
  Scanned c("Structure S\n  f.l\nEndStructure\n");
  EXPECT_EQ(FindModuleItem(c.data, "f", ItemVariable, ""), nullptr);
}

TEST(ScannerIssues, PatternsGroupsAndLimits) {
  std::vector<IssueDefinition> saved = issueDefinitions();
  auto use = [](std::vector<IssueDefinition> defs) {
    FreeIssueExpressions(issueDefinitions());
    issueDefinitions() = std::move(defs);
    PrepareIssueDefinitions(issueDefinitions());
  };
  auto def = [](const char* expr, int priority, int mode) {
    IssueDefinition d;
    d.Expression = expr;
    d.Priority = priority;
    d.Mode = mode;
    return d;
  };
  use({def("x(?<display>[a-z]+)\\d", 1, 1), def("[(", 0, 1), def("(?<mark>mark)er", 2, 1)});
  EXPECT_EQ(issueDefinitions()[1].Regex, nullptr);
  std::vector<IssueMatch> m;
  FindIssueMatches(" xabc1 marker", m, 0);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].Text, "abc");
  EXPECT_EQ(m[0].Position, 2);
  EXPECT_EQ(m[1].Text, "marker");
  EXPECT_EQ(m[1].Position, 8);
  EXPECT_EQ(m[1].Length, 4);
  // Overlap removal only when colouring.
  use({def("abc", 2, 1), def("bcd", 1, 1)});
  FindIssueMatches("abcd", m, 0);
  EXPECT_EQ(m.size(), 2u);
  FindIssueMatches("abcd", m, 1);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Issue, 1);
  // Positions count UTF-16 units after a non-BMP character and a Windows-1252 byte.
  use({def("TODO", 0, 1)});
  Scanned s("; \xF0\x9F\x98\x80 \x93TODO");
  ASSERT_NE(s.first(ItemIssue), nullptr);
  FindIssueMatches(QString::fromUtf8("\xF0\x9F\x98\x80 TODO"), m, 0);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Position, 4);
  // A runaway pattern ends at its limit.
  use({def("(a+)+$", 0, 1)});
  FindIssueMatches(QString(30, 'a') + "b", m, 0);
  EXPECT_TRUE(m.empty());
  // Markers 5 to 10 for the first six mode-2 definitions.
  std::vector<IssueDefinition> many;
  for (int i = 0; i < 7; ++i) many.push_back(def("x", 0, 2));
  many.push_back(def("y", 0, 1));
  use(many);
  EXPECT_EQ(issueDefinitions()[5].Marker, 10);
  EXPECT_EQ(issueDefinitions()[6].Marker, -1);
  EXPECT_EQ(issueDefinitions()[7].Style, 40);
  FreeIssueExpressions(issueDefinitions());
  issueDefinitions() = BuiltInIssueDefinitions();
  PrepareIssueDefinitions(issueDefinitions());
  (void)saved;
}

// The definitions own their compiled patterns: a copy shares them, and they go with the last
// list that holds them, however that list is replaced or compiled again.
TEST(ScannerIssues, PatternsGoWithTheLastDefinitionThatHoldsThem) {
  auto pattern = [](const char* expression) {
    IssueDefinition d;
    d.Expression = expression;
    d.Mode = 1;
    std::vector<IssueDefinition> list{d};
    PrepareIssueDefinitions(list);
    return list;
  };
  std::vector<IssueDefinition> list = pattern("TODO");
  std::weak_ptr<IssuePattern> first = list[0].Regex;
  ASSERT_FALSE(first.expired());
  PrepareIssueDefinitions(list);  // compiled again: the old pattern goes
  EXPECT_TRUE(first.expired());
  std::weak_ptr<IssuePattern> second = list[0].Regex;
  {
    std::vector<IssueDefinition> copy = list;
    list = pattern("FIXME");  // replaced by assignment: the copy still holds the old one
    EXPECT_FALSE(second.expired());
    issueDefinitions() = copy;
  }
  EXPECT_FALSE(second.expired());
  std::vector<IssueMatch> m;
  FindIssueMatches(" a TODO", m, 0);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Position, 4);
  issueDefinitions() = BuiltInIssueDefinitions();
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(issueDefinitions()[0].Regex, nullptr);  // built, not compiled
  PrepareIssueDefinitions(issueDefinitions());
  std::weak_ptr<IssuePattern> builtIn = issueDefinitions()[0].Regex;
  list.clear();
  FreeIssueExpressions(issueDefinitions());
  EXPECT_TRUE(builtIn.expired());
  PrepareIssueDefinitions(issueDefinitions());
}

TEST(ScannerIssues, BlankCommentsHaveNone) {
  // A pattern that matches anywhere, over blank comments of ASCII and of other characters.
  FreeIssueExpressions(issueDefinitions());
  IssueDefinition anywhere;
  anywhere.Expression = "^";
  anywhere.Mode = 1;
  issueDefinitions() = {anywhere};
  PrepareIssueDefinitions(issueDefinitions());
  Scanned s(";  \t\n;\xC2\xA0\n; x\n;\xC3\xA9\n");
  EXPECT_EQ(s.line(0), "");
  EXPECT_EQ(s.line(1), "");
  EXPECT_EQ(s.line(2), "Issue:");
  EXPECT_EQ(s.line(3), "Issue:");
  FreeIssueExpressions(issueDefinitions());
  issueDefinitions() = BuiltInIssueDefinitions();
  PrepareIssueDefinitions(issueDefinitions());
}

TEST(ScannerIncremental, EdgeCases) {
  {  // typing inside a line scans nothing until the caret leaves it
    Scanned s("a = 1\nb = 2\nc = 3");
    TypingState st;
    ScannedLineCount = 0;
    s.doc.ReplaceRange(1, 1, "x");
    EXPECT_EQ(ScanAfterModification(s.target(), st, 0, 0, false), 0);
    EXPECT_EQ(ScannedLineCount, 0);
    EXPECT_EQ(ScanAfterCaretMove(s.target(), st, 1), 1);
    EXPECT_EQ(ScannedLineCount, 1);
  }
  {  // joining lines shifts the later chains up
    Scanned s("a\nb\nc\nd");
    TypingState st;
    s.doc.ReplaceRange(1, 2, "");
    ScanAfterModification(s.target(), st, 0, -1, false);
    EXPECT_EQ(s.data.SourceItemCount, 3);
    EXPECT_EQ(s.line(0), "Variable:ab//-1");
    EXPECT_EQ(s.line(2), "Variable:d//-1");
  }
  {  // pasting 100 lines into 10 grows the array to 130 and scans the pasted lines
    QByteArray ten;
    for (int i = 0; i < 10; ++i) ten += "x" + QByteArray::number(i) + (i < 9 ? "\n" : "");
    Scanned s(ten);
    QByteArray paste;
    for (int i = 0; i < 100; ++i) paste += "p\n";
    TypingState st;
    ScannedLineCount = 0;
    s.doc.ReplaceRange(0, 0, paste);
    ScanAfterModification(s.target(), st, 0, 100, false);
    EXPECT_EQ(s.data.SourceItemSize, 130);
    EXPECT_EQ(ScannedLineCount, 101);
  }
  {  // a statement continued over three lines is rescanned whole
    Scanned s("Global a,\n  b,\n  c\nx");
    ScannedLineCount = 0;
    RescanLine(s.target(), 1);
    EXPECT_EQ(ScannedLineCount, 3);
  }
  {  // the trailing comma removed and restored
    Scanned s("Global a,\nb");
    EXPECT_EQ(s.line(1), "Variable:b//1");
    s.doc.ReplaceRange(8, 9, "");
    RescanLine(s.target(), 0);
    EXPECT_EQ(s.line(1), "Variable:b//-1");
    s.doc.ReplaceRange(8, 8, ",");
    RescanLine(s.target(), 0);
    EXPECT_EQ(s.line(1), "Variable:b//1");
  }
  {  // the break before the last line deleted
    Scanned s("a\nb");
    TypingState st;
    s.doc.ReplaceRange(1, 2, "");
    ScanAfterModification(s.target(), st, 0, -1, false);
    EXPECT_EQ(s.line(0), "Variable:ab//-1");
    EXPECT_EQ(ValidateParserData(s.data), "");
  }
}

// ---- incremental equals fresh --------------------------------------------------------------

const char* const kSnippets[] = {
    "Global a,", "  b", "Structure S", "  f.l", "EndStructure", "Macro M(x)", "  x", "EndMacro", "Import \"l\"",
    "  F(a.l,", "    b.s)", "EndImport", "Procedure P(a, b)", "EndProcedure", "x = P(1) ; TODO", "Module Q",
    "EndModule", "#K = 1", "Define.l v", "  Protected p", "DeclareModule D", "EndDeclareModule", "y = \"s;\"",
    "Dim d(3)", ",", ":", "(", ")", "\"", "Or", "\n", "\n\n", "UseModule Q", "UnuseModule Q", "Q::",
};

// The module walk against a fresh scan of the same text, at the three last lines with items
// before the first line whose items differ from the fresh scan's (a line typed on waits for
// its rescan): what the walk remembers of earlier answers must not outlive an edit. The same
// lines are asked step after step, so remembered answers are met again; each fresh scan
// stays alive (no later one takes its addresses) and its own change is not counted.
void expectSameEnclosingModules(ParserData& data, MemoryDocument& doc, std::vector<std::unique_ptr<ParserData>>& freshScans,
                                unsigned seed, int edit) {
  const long long changes = ScanItemChanges;
  MemoryDocument freshDoc(doc.text());
  freshScans.push_back(std::make_unique<ParserData>());
  ParserData& fresh = *freshScans.back();
  ScanWholeSource({fresh, freshDoc, true});
  ScanItemChanges = changes;
  auto sameLine = [&](int l) {
    const SourceItem* a = data.SourceItemArray[std::size_t(l)].First;
    const SourceItem* b = fresh.SourceItemArray[std::size_t(l)].First;
    for (; a && b; a = a->Next, b = b->Next)
      if (a->Type != b->Type || !(a->Name == b->Name)) return false;
    return !a && !b;
  };
  int same = 0;
  while (same < std::min(data.SourceItemCount, fresh.SourceItemCount) && sameLine(same)) ++same;
  std::vector<int> lines;
  for (int l = same - 1; l >= 0 && lines.size() < 3; --l)
    if (data.SourceItemArray[std::size_t(l)].Last) lines.push_back(l);
  auto walk = [](ParserData& d, int line) {
    int l = line;
    SourceItem* m = d.SourceItemArray[std::size_t(line)].Last;
    std::vector<std::string> used;
    std::string out = std::to_string(FindEnclosingModule(d, l, m, used)) + " " + std::to_string(l);
    if (m) out += " " + m->Name.str();
    for (const std::string& u : used) out += " " + u;
    return out;
  };
  std::vector<std::string> got;
  for (int l : lines) got.push_back(walk(data, l));
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(got[i], walk(fresh, lines[i])) << "seed " << seed << " edit " << edit << " line " << lines[i];
}

// The scan dump without the texts of calls: an index build adds the parameter text to a call
// inside an Import block, and that text stays on a line no rescan reads again.
std::string withoutCallTexts(const std::string& dump) {
  std::string out;
  std::size_t from = 0;
  while (from < dump.size()) {
    std::size_t end = dump.find('\n', from);
    if (end == std::string::npos) end = dump.size();
    std::string line = dump.substr(from, end - from);
    const std::size_t text = line.find(" text="), value = line.rfind(" value=");
    if (line.find(" Call ") != std::string::npos && text != std::string::npos && value != std::string::npos && value > text)
      line.erase(text, value - text);
    out += line + "\n";
    from = end + 1;
  }
  return out;
}

void runEdits(unsigned seed, int edits, bool indexed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  QByteArray start;
  for (int i = 0; i < 12; ++i) start += QByteArray(kSnippets[pick(24)]) + "\n";
  MemoryDocument doc(start);
  ParserData data;
  ScanWholeSource({data, doc, true});
  TypingState st;
  std::vector<std::unique_ptr<ParserData>> freshScans;
  std::intptr_t caret = 0;
  auto lineOf = [&](std::intptr_t pos) { return doc.LineFromPosition(pos); };
  for (int e = 0; e < edits; ++e) {
    const int kind = pick(10);
    const std::intptr_t len = doc.text().size();
    caret = std::min(caret, len);
    int line = lineOf(caret);
    if (kind <= 3) {  // type or paste at the caret
      QByteArray text = kSnippets[pick(int(std::size(kSnippets)))];
      if (kind == 3) text = QByteArray(kSnippets[pick(24)]) + "\n" + kSnippets[pick(24)] + "\n";
      doc.ReplaceRange(caret, caret, text);
      ScanAfterModification({data, doc, true}, st, line, int(text.count('\n')), false);
      caret += text.size();
    } else if (kind <= 6 && len > 0) {  // delete before or after the caret
      std::intptr_t from = caret, to = caret;
      const int n = 1 + pick(kind == 6 ? 40 : 3);
      if (kind == 4) from = std::max<std::intptr_t>(0, caret - n);
      else to = std::min(len, caret + n);
      const int removed = int(doc.text().mid(from, to - from).count('\n'));
      line = lineOf(from);
      doc.ReplaceRange(from, to, "");
      ScanAfterModification({data, doc, true}, st, line, -removed, false);
      caret = from;
    } else {  // move the caret
      caret = len ? std::intptr_t(rng() % unsigned(len + 1)) : 0;
    }
    ScanAfterCaretMove({data, doc, true}, st, lineOf(caret));
    ASSERT_EQ(data.SourceItemCount, doc.LineCount()) << "seed " << seed << " edit " << e;
    // Every other step with an index: a rescan that finds its lines as they were keeps it.
    if (indexed && e % 2) {
      BuildItemIndex(data, &doc);
      ASSERT_EQ(ValidateParserData(data), "") << "seed " << seed << " edit " << e;
      // An index kept over rescans reads as one built again over the same items.
      const std::string kept = DumpIndex(data);
      data.SortedValid = 0;
      BuildItemIndex(data, &doc);
      ASSERT_EQ(kept, DumpIndex(data)) << "seed " << seed << " edit " << e << "\n" << doc.text().toStdString();
    }
    expectSameEnclosingModules(data, doc, freshScans, seed, e);
    if (::testing::Test::HasFatalFailure()) return;
  }
  ScanAfterCaretMove({data, doc, true}, st, st.CurrentLine == 0 ? 1 : 0);
  ScanAfterCaretMove({data, doc, true}, st, st.CurrentLine == 0 ? 1 : 0);
  BuildItemIndex(data, &doc);
  ASSERT_EQ(ValidateParserData(data), "") << "seed " << seed;
  MemoryDocument fresh(doc.text());
  ParserData f;
  ScanWholeSource({f, fresh, true});
  BuildItemIndex(f, &fresh);
  if (indexed)
    ASSERT_EQ(withoutCallTexts(DumpScan(data)), withoutCallTexts(DumpScan(f))) << "seed " << seed << "\n" << doc.text().toStdString();
  else
    ASSERT_EQ(DumpScan(data), DumpScan(f)) << "seed " << seed << "\n" << doc.text().toStdString();
  ASSERT_EQ(DumpIndex(data), DumpIndex(f)) << "seed " << seed;
}

// A word typed letter by letter and rescanned after each: where the line's items are none
// that the index holds or reads, the index is kept (no rebuild of the whole); elsewhere it is
// dropped. Either way it reads as one built over a fresh scan.
struct TypedWordCase {
  const char* where;
  const char* before;  // the text before the typed line
  const char* after;   // the text after it
  bool kept;
};

class ScannerTypedWord : public testing::TestWithParam<TypedWordCase> {};

TEST_P(ScannerTypedWord, KeepsTheIndexOnlyWhereNothingIndexedChanges) {
  const TypedWordCase& c = GetParam();
  const QByteArray start = QByteArray(c.before) + "\n\n" + c.after;
  const int line = int(QByteArray(c.before).count('\n')) + 1;
  MemoryDocument doc(start);
  ParserData data;
  ScanWholeSource({data, doc, true});
  BuildItemIndex(data, &doc);
  const QByteArray typed = "  total + counter";
  int itemChanges = 0;
  for (qsizetype i = 1; i <= typed.size(); ++i) {
    doc.ReplaceRange(doc.PositionFromLine(line), doc.LineEndPosition(line), typed.left(i));
    const long long before = ScanItemChanges;
    RescanLine({data, doc, true}, line);
    // A rescan that finds the items as they were keeps the index wherever it is.
    const bool changed = ScanItemChanges != before;
    itemChanges += changed;
    EXPECT_EQ(data.SortedValid != 0, changed ? c.kept : true) << c.where << " after " << typed.left(i).constData();
    BuildItemIndex(data, &doc);
    ASSERT_EQ(ValidateParserData(data), "") << c.where;
    MemoryDocument freshDoc(doc.text());
    ParserData fresh;
    ScanWholeSource({fresh, freshDoc, true});
    BuildItemIndex(fresh, &freshDoc);
    ASSERT_EQ(DumpIndex(data), DumpIndex(fresh)) << c.where;
  }
  EXPECT_GE(itemChanges, 5) << c.where;
}

INSTANTIATE_TEST_SUITE_P(
    Places, ScannerTypedWord,
    testing::Values(
        TypedWordCase{"procedure body", "Procedure P(a)\n  Protected x", "EndProcedure", true},
        TypedWordCase{"procedure in a module", "Module M\nProcedure P(a)", "EndProcedure\nEndModule", true},
        TypedWordCase{"after an Import block", "Import \"l\"\n  F(a)\nEndImport\nProcedure P()", "EndProcedure", true},
        TypedWordCase{"main code", "Global g\nx = 1", "", false},
        TypedWordCase{"after a procedure", "Procedure P()\nEndProcedure", "", false},
        TypedWordCase{"inside an Import block", "Import \"l\"\n  F(a)", "EndImport", false},
        TypedWordCase{"inside an unclosed Import block", "Procedure P()\nImport \"l\"", "", false},
        TypedWordCase{"structure body", "Structure S\n  a.l", "EndStructure", false},
        TypedWordCase{"macro body", "Macro M()\n  x", "EndMacro", false},
        TypedWordCase{"after a macro head that hides a procedure", "Macro M() : Procedure P()", "EndProcedure", false},
        TypedWordCase{"after an enumeration", "Procedure P()\nEnumeration\n  #A\nEndEnumeration", "EndProcedure",
                      true}));

TEST(ScannerIncremental, SeededEditRunsEqualAFreshScan) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    runEdits(seed, 200, false);
    if (::testing::Test::HasFatalFailure()) return;
    runEdits(seed, 200, true);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ScannerClosedFiles, MarksLineCountsAndMembers) {
  ParserData d;
  ScanBytesForItems("\xEF\xBB\xBFStructure S\r\n  a.l : b.s ; c\r\n  Array.l\r\n  Array x.l (10)\r\nEndStructure", d);
  EXPECT_EQ(d.Encoding, 1);
  EXPECT_EQ(d.SourceItemCount, 5);
  SourceItem* s = FindModuleItem(d, "S", ItemStructure, "");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StringData.str(), "\na.l\nb.s\nArray.l\nArray x.l(10)");
  EXPECT_EQ(s->Position, 10);
  const QString utf16 = "Interface I\n  Get(a.l,\n      b.s)\n  CompilerIf #X\n  Put()\n  CompilerEndIf\nEndInterface\n";
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
  ScanBytesForItems(bytes.toStdString(), d);
  EXPECT_EQ(d.Encoding, 1);
  SourceItem* i = FindModuleItem(d, "I", ItemInterface, "");
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->StringData.str(), "\nGet(a.l,  b.s)\nPut()");
  // An Align clause continued after a comma contributes no field.
  for (const char* head : {"Structure P Align 4 +\n  0\n", "Structure P Align 4, ; why\n  8\n", "Structure P Align 2\n"}) {
    ScanBytesForItems(std::string(head) + "  f.w\nEndStructure\n", d);
    EXPECT_EQ(FindModuleItem(d, "P", ItemStructure, "")->StringData.str(), "\nf.w") << head;
  }
}

TEST(ScannerFields, CollectorExamples) {
  const char* body =
      "\n  Array a.l (10)\n  List names.s()\n  buf.b [16]\n  *next.Node\n  pos.Geom::Point\n  text.s{20}\n"
      "  CompilerIf #A = 'x'\n  u.l\n  CompilerElse\n  v.l\n  CompilerEndIf\n  StructureUnion\n  w.w\n"
      "  EndStructureUnion\n";
  std::vector<std::string> f;
  CollectStructureFields(body, std::strlen(body), f);
  const std::vector<std::string> want = {"Array a.l(10)", "List names.s()", "buf.b[16]", "*next.Node", "pos.Geom::Point",
                                         "text.s{20}", "u.l", "v.l", "w.w"};
  EXPECT_EQ(f, want);
}

TEST(ScannerTypes, DeclaredTypes) {
  Scanned s(
      "Global g.Point\n"
      "Procedure P()\n"
      "  Protected g\n"
      "  g = 1\n"
      "  h.l = 2\n"
      "EndProcedure\n"
      "DeclareModule M\n"
      "  Structure Point\n"
      "  EndStructure\n"
      "EndDeclareModule\n"
      "Module M\n"
      "  Structure Inner\n"
      "  EndStructure\n"
      "  Global k.Inner\n"
      "  k = 1\n"
      "EndModule\n"
      "UseModule M\n"
      "m.Point = 1\n");
  int kind = 0;
  EXPECT_EQ(ResolveItemType(s.data, &s.doc, FindItemAtColumn(s.data, 3, 2), 3, kind), "");
  EXPECT_EQ(ResolveItemType(s.data, &s.doc, FindItemAtColumn(s.data, 4, 2), 4, kind), "l");
  EXPECT_EQ(ResolveItemType(s.data, &s.doc, FindItemAtColumn(s.data, 14, 2), 14, kind), "m::inner");
  SourceItem* use = FindItemAtColumn(s.data, 17, 0);
  EXPECT_EQ(ResolveTypeSuffix(s.data, &s.doc, use, 17, "x.Point[4]"), "x.m::Point[4]");
  EXPECT_EQ(ResolveTypeSuffix(s.data, &s.doc, use, 17, "x.l"), "x.l");
}

}  // namespace
