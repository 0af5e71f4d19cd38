// The structure viewer's rules over a small set of compiler lists: where the caret's word
// opens it, what a dropped text finds, the incremental search, the field types a double click
// follows, and the texts of Insert and Insert copy.
#include <gtest/gtest.h>

#include "structureviewer.h"

namespace tw::ide {
namespace {

// Tests the viewer's rules without a window. Compiler answers are imitated as a count, the items
// and a closing line, and the fixture reads three of them into a model for structures, interfaces
// and constants. The tests on the lists ask that model for rows, letters and positions, and those
// on fields and inserted text work on plain rows and need no model.
QStringList answer(const QStringList& items) {
  return QStringList{QString::number(items.size())} + items + QStringList{"OUTPUT\tCOMPLETE"};
}

// The test framework builds a new fixture for each test, so no test sees changes another made to
// the model.
struct Lists : testing::Test {
  void SetUp() override {
    // The names are given out of order on purpose of the checks below, which expect them sorted
    // with "_Hidden" last.
    m.ReadStructureList(answer({"Point", "Node", "Area", "_Hidden", "Pair"}));
    m.ReadInterfaceList(answer({"IShape", "IUnknown"}));
    // The fields are separated by tabs, with the name second and the value third. The names come
    // without "#", which the viewer's rows then show in front.
    m.ReadConstantList(answer({"1\tPI\t3.14", "1\tPoint_Max\t10", "1\tAnswer\t42", "2\tName$\t\"x\""}));
  }
  CompilerListsModel m;
};

TEST_F(Lists, TheCaretsWordOpensItsList) {
  // Upper and lower case do not matter. A word that already has its "#" finds nothing, and an
  // empty or unknown word gives the default spot.
  struct Case {
    const char* word;
    ViewerSpot spot;
  } cases[] = {
      {"point", {ViewerStructures, ViewerFind(m, ViewerStructures, "Point")}},
      {"ishape", {ViewerInterfaces, 0}},
      {"answer", {ViewerConstants, ViewerFind(m, ViewerConstants, "#Answer")}},  // a constant without its "#"
      {"#answer", {}},
      {"nothing", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewerSpotForWord(m, c.word), c.spot) << c.word;
  // Letter 0 stands for the whole list, 1 to 26 for A to Z, and 27 for names such as "_Hidden"
  // that start with none of these.
  EXPECT_EQ(ViewerRows(m, ViewerStructures, 0), QStringList({"Area", "Node", "Pair", "Point", "_Hidden"}));
  EXPECT_EQ(ViewerRows(m, ViewerStructures, 'P' - 'A' + 1), QStringList({"Pair", "Point"}));
  EXPECT_EQ(ViewerRows(m, ViewerStructures, 27), QStringList({"_Hidden"}));
  EXPECT_TRUE(ViewerRows(m, ViewerStructures, 'Z' - 'A' + 1).isEmpty());
  EXPECT_EQ(ViewerLetters(m, ViewerStructures)['Z' - 'A' + 1].second, -1) << "its button is disabled";
  // A constant is filed under the letter behind its "#", so #Answer belongs to letter 1; its row
  // also shows the value.
  EXPECT_EQ(ViewerRows(m, ViewerConstants, 1), QStringList({"#Answer = 42"}));
}

TEST_F(Lists, SearchFindsTheRowAtOrBeforeTheTypedText) {
  // The rows are Area 0, Node 1, Pair 2, Point 3 and _Hidden 4. "pz" sorts behind Point and stays
  // on 3. Under letter 16 the rows are Pair 0 and Point 1, so the same "po" gives 1 there. For
  // constants the "#" may be typed or left out.
  struct Case {
    int tab, letter;
    const char* typed;
    int row;
  } cases[] = {
      {ViewerStructures, 0, "a", 0},    {ViewerStructures, 0, "no", 1},  {ViewerStructures, 0, "pa", 2},
      {ViewerStructures, 0, "po", 3},   {ViewerStructures, 0, "pz", 3},  // between names: the one before
      {ViewerStructures, 0, "zz", 3},   // after the last letter names: the one before "_"
      {ViewerStructures, 0, "0", -1},   // before every name
      {ViewerStructures, 16, "po", 1},  // relative to the letter's first row
      {ViewerConstants, 0, "pi", ViewerFind(m, ViewerConstants, "#PI")},
      {ViewerConstants, 0, "#pi", ViewerFind(m, ViewerConstants, "#PI")},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewerSearchRow(m, c.tab, c.letter, c.typed), c.row) << c.typed << " " << c.letter;
}

TEST_F(Lists, DropsLookInTheirLetterOnly) {
  // The blanks around the text are cut off. No constant begins with C, so the index is -1, yet the
  // text and letter 3 are still filled in.
  const ViewerDrop constant = FindViewerDrop(m, " #C ");
  EXPECT_EQ(constant.text, "#C");
  EXPECT_EQ(constant.constant, -1);
  EXPECT_EQ(constant.letter, 3);
  // A tab inside the dropped text is removed, which joins "Po" and "int" to the name that is
  // found.
  const ViewerDrop point = FindViewerDrop(m, "Po\tint");
  EXPECT_EQ(point.text, "Point");
  EXPECT_EQ(point.structure, ViewerFind(m, ViewerStructures, "Point"));
  EXPECT_EQ(point.constant, -1);
  EXPECT_EQ(point.letter, 16);
  // The "#" limits the search to constants, so the structure stays -1.
  const ViewerDrop pi = FindViewerDrop(m, "#pi");
  EXPECT_EQ(pi.constant, ViewerFind(m, ViewerConstants, "#PI"));
  EXPECT_EQ(pi.structure, -1);
  const ViewerDrop bare = FindViewerDrop(m, "answer");
  EXPECT_EQ(bare.constant, ViewerFind(m, ViewerConstants, "#Answer")) << "a name is also tried as a constant";
  // With nothing left besides blanks and "#" the drop counts as empty.
  for (const char* nothing : {"#", " ", "", " # "}) EXPECT_TRUE(FindViewerDrop(m, nothing).text.isEmpty()) << nothing;
}

TEST(StructureFields, OnlyStructureTypesAreFollowed) {
  // The type is what follows the dot, without an array size: "pts.Point[4]" gives Point. A leading
  // star makes no difference, basic types are recognised in either case, and a row without a dot
  // has no type to follow.
  struct Case {
    const char* row;
    const char* type;
  } cases[] = {
      {"x.l", ""},          {"name.s", ""},          {"f.F", ""},           {"next.Node", "Node"},
      {"*next.Node", "Node"}, {"pts.Point[4]", "Point"}, {"b.b[10]", ""},     {"noType", ""},
      {"w.w", ""},          {"d.d", "d"},  // "d" is not one of b w l f s
  };
  for (const Case& c : cases) EXPECT_EQ(FieldStructure(c.row), c.type) << c.row;
}

TEST(StructureInserts, IndentationFollowsTheCaretsColumn) {
  // Columns count from 1, so column 5 has four characters before it. A tab in the line is kept and
  // counts as one of them, which leaves three blanks. With real tabs and a width of 4, column 7
  // has six before it: one tab and two blanks.
  struct Case {
    const char* line;
    int column;
    bool realTab;
    const char* indent;
  } cases[] = {
      {"    p", 5, false, "    "},   {"p", 5, false, "    "},     {"\tx", 5, false, "\t   "},
      {"p", 5, true, "\t"},         {"p", 7, true, "\t  "},       {"", 1, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertIndentation(c.line, c.column, c.realTab, 4), c.indent) << c.line << c.column;
}

TEST(StructureInserts, InsertAndCopyAsGoldens) {
  const QStringList rows = {"Structure Node", "  x.l", "  *next.Node", "  pts.Point[4]", "  big.b[100]", "EndStructure"};
  // The first line gets no indentation because it continues the line of the caret. An array is
  // given with its first index, padded to the width of its size: big.b[100] becomes big[  0]. That
  // is the longest name, and the others are filled up to it.
  EXPECT_EQ(InsertStructureText("p", "Node", rows, "    "),
            "p.Node\r\n"
            "    p\\x        = \r\n"
            "    p\\next     = \r\n"
            "    p\\pts[0]   = \r\n"
            "    p\\big[  0] = \r\n");
  // The first row again starts at the caret, and the last gets the indentation alone. A field's
  // own two blanks are replaced by one step of four, so it stands six in.
  EXPECT_EQ(InsertCopyText(rows, "  ", false, 4),
            "Structure Node\r\n      x.l\r\n      *next.Node\r\n      pts.Point[4]\r\n      big.b[100]\r\n  EndStructure\r\n");
  // Section 1 is the second line, the first field; with real tabs its step is a single tab.
  EXPECT_EQ(InsertCopyText(rows, "", true, 4).section("\r\n", 1, 1), "\tx.l");
  // A structure without fields leaves just the declaration.
  EXPECT_EQ(InsertStructureText("v", "Empty", {"Structure Empty", "EndStructure"}, ""), "v.Empty\r\n");
}

}  // namespace
}  // namespace tw::ide
