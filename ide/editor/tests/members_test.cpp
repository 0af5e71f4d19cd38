#include "members.h"
#include "memorydocument.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>

using namespace tw::ide;

namespace {

struct Source {
  MemoryDocument doc;
  ParserData data;
  explicit Source(const QByteArray& text) : doc(text) {
    ScanWholeSource({data, doc, true});
    BuildItemIndex(data, &doc);
  }
  std::vector<std::string> members(const char* type, int kind = ItemStructure) {
    std::vector<std::string> out;
    GetStructureMembers(data, &doc, type, kind, out);
    return out;
  }
};

TEST(MemberLines, NameContainerAndType) {
  struct Case {
    const char* line;
    const char* name;
    const char* container;
    const char* type;
  };
  const Case cases[] = {
      {"  x.l", "x", "", "l"},
      {"\tArray names.s(10)", "names", "Array", "s"},
      {"list Items.Point()", "Items", "List", "Point"},
      {"MAP  m.m::Point()", "m", "Map", "m::Point"},
      {"*next.Node", "next", "", "Node"},
      {"cells.Point [4]", "cells", "", "Point"},
      {"text$ {20}", "text$", "", ""},
      {"    StructureUnion", "StructureUnion", "", ""},
      {"Arrayed.l", "Arrayed", "", "l"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemberName(c.line), c.name) << c.line;
    EXPECT_EQ(MemberContainer(c.line), c.container) << c.line;
    EXPECT_EQ(MemberType(c.line), c.type) << c.line;
  }
}

TEST(StructureMembers, BasesFirstAndEachTypeOnce) {
  Source s(
      "Structure A\n  a.l\nEndStructure\n"
      "Structure B Extends A\n  b.l\nEndStructure\n"
      "Structure C Extends B\n  c.Point\nEndStructure\n"
      "Structure Self Extends Self\n  me.l\nEndStructure\n"
      "Structure Loop1 Extends Loop2\n  one.l\nEndStructure\n"
      "Structure Loop2 Extends Loop1\n  two.l\nEndStructure\n"
      "Interface I\n  Run(x)\nEndInterface\n");
  EXPECT_EQ(s.members("C"), (std::vector<std::string>{"a.l", "b.l", "c.Point"}));
  EXPECT_EQ(s.members("Self"), (std::vector<std::string>{"me.l"}));
  EXPECT_EQ(s.members("Loop1"), (std::vector<std::string>{"two.l", "one.l"}));
  EXPECT_EQ(s.members("I", ItemInterface), (std::vector<std::string>{"Run(x)"}));
  EXPECT_TRUE(s.members("Missing").empty());
}

TEST(StructureMembers, FiftyBasesAndNoMore) {
  QByteArray text = "Structure S0\n  f0.l\nEndStructure\n";
  for (int i = 1; i <= 52; ++i)
    text += "Structure S" + QByteArray::number(i) + " Extends S" + QByteArray::number(i - 1) + "\n  f" +
            QByteArray::number(i) + ".l\nEndStructure\n";
  Source s(text);
  EXPECT_EQ(s.members("S50").size(), 51u);
  const std::vector<std::string> deep = s.members("S52");
  ASSERT_EQ(deep.size(), 51u);
  EXPECT_EQ(deep.front(), "f2.l");
}

TEST(StructureMembers, CompilerTypesComeFromTheCompiler) {
  struct Fake : MemberCompiler {
    bool Knows(std::string_view name, int kind) override { return name == "Point" && kind == ItemStructure; }
    bool Members(std::string_view, int, std::vector<std::string>& lines) override {
      lines = {"x.l", "y.l"};
      return true;
    }
  } fake;
  SetMemberCompiler(&fake);
  Source s("Structure P3 Extends Point\n  z.l\nEndStructure\n");
  EXPECT_EQ(s.members("P3"), (std::vector<std::string>{"x.l", "y.l", "z.l"}));
  SetMemberCompiler(nullptr);
}

TEST(FieldChain, BackslashesAndWith) {
  Source s(
      "a\\b\\\n"
      "x$ = \"a\\b\\\"\n"
      "With x\\y\n"
      "  \\c\\\n"
      "EndWith\n"
      "p.Point\\q\\\n");
  auto chain = [&](int line) {
    const QByteArray text = s.doc.LineBytes(line);
    SourceItem* base = nullptr;
    std::vector<std::string> fields;
    int l = line;
    if (!ParseFieldChain(s.data, &s.doc, text.toStdString(), int(text.size()), l, base, fields)) return std::string("none");
    std::string out = base->Name.str() + "@" + std::to_string(l);
    for (const std::string& f : fields) out += " " + f;
    return out;
  };
  EXPECT_EQ(chain(0), "a@0 b");
  EXPECT_EQ(chain(1), "none");
  EXPECT_EQ(chain(3), "x@2 y c");
  EXPECT_EQ(chain(5), "p@5 q");
}

// Each fixture names its types on its first line ("; types: A m::B ..."); the golden holds
// their member lines. TW_UPDATE_GOLDENS=1 rewrites the goldens.
TEST(StructureMembers, FixturesPrintTheirReviewedMembers) {
  const QDir dir(qEnvironmentVariable("TW_MEMBER_FIXTURES"));
  const QStringList files = dir.entryList({"*.tw"}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 1);
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    Source s(text);
    const QByteArray head = text.left(text.indexOf('\r')).mid(int(std::strlen("; types: ")));
    std::string got;
    for (const QByteArray& type : head.split(' ')) {
      std::vector<std::string> lines;
      const int found = GetStructureMembers(s.data, &s.doc, type.toStdString(), ItemStructure, lines) ||
                        GetStructureMembers(s.data, &s.doc, type.toStdString(), ItemInterface, lines);
      got += "== " + type.toStdString() + (found ? "\n" : " (none)\n");
      for (const std::string& l : lines) got += l + "\n";
    }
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

}  // namespace
