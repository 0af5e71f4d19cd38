// The macro-error window's re-indenter: levels, the blank after ":", the empty lines around
// declarations, strings skipped, and where the error line lands.
#include "macroindent.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

struct Case {
  const char* name;
  QStringList lines;
  int macroLine;
  QStringList expected;  // the text's lines, "" for an inserted empty line
  int errorLine;
};

class Reindent : public testing::TestWithParam<Case> {};

TEST_P(Reindent, Lines) {
  const Case& c = GetParam();
  const MacroErrorText out = ReindentMacroLines(c.lines, c.macroLine, false, 2);
  QStringList got = out.text.split("\r\n");
  ASSERT_EQ(got.takeLast(), "") << "every line ends with CR LF";
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(out.errorLine, c.errorLine);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, Reindent,
    testing::Values(
        // A block opened and closed on one line leaves the level as it was.
        Case{"ColonsGetABlank", {"If a : b : EndIf", "c"}, 1, {"If a :  b :  EndIf", "c"}, 1},
        Case{"ColonsWithoutBlanks", {"If a:b:EndIf", "If x", "y:z", "EndIf"}, 3, {"If a: b: EndIf", "If x", "  y: z", "EndIf"}, 3},
        Case{"ProcedureGetsEmptyLines",
             {"a", "Procedure x", "y", "EndProcedure", "z"}, 5,
             {"a", "", "Procedure x", "  y", "EndProcedure", "", "z"}, 7},
        Case{"LevelNeverBelowZero", {"EndIf", "EndIf", "a"}, 1, {"EndIf", "EndIf", "a"}, 1},
        Case{"KeywordsInStringsIgnored", {"a = \"If\" + 'x' + ~\"\\\"EndIf\"", "b"}, 2, {"a = \"If\" + 'x' + ~\"\\\"EndIf\"", "b"}, 2},
        Case{"AnOpenStringRunsToTheEnd", {"a = \"If", "b"}, 1, {"a = \"If", "b"}, 1},
        Case{"SelectCaseLevels", {"Select a", "Case 1", "b", "EndSelect"}, 3, {"Select a", "  Case 1", "    b", "EndSelect"}, 3},
        Case{"ErrorLineAfterAnInsertedLine", {"a", "Procedure x", "y"}, 3, {"a", "", "Procedure x", "  y"}, 4},
        Case{"ErrorLineBeforeTheInsertedLine", {"a", "Procedure x", "y"}, 1, {"a", "", "Procedure x", "  y"}, 1},
        // The first line's counter is not used: no empty line opens the text.
        Case{"NoEmptyLineFirst", {"Structure P", "x.i", "EndStructure", "Macro m", "EndMacro"}, 4,
             {"Structure P", "  x.i", "EndStructure", "", "Macro m", "EndMacro"}, 5},
        // Two keywords left on a line: no empty lines, both changes count.
        Case{"TwoOpenKeywords", {"If a : While b", "c", "Wend : EndIf", "d"}, 2, {"If a :  While b", "    c", "Wend :  EndIf", "d"}, 2},
        Case{"KeywordsCompareWithCase", {"if a", "b", "endif"}, 1, {"if a", "b", "endif"}, 1},
        Case{"OldIndentationReplaced", {"   If a", "\t\tb", "   EndIf  "}, 2, {"If a", "  b", "EndIf"}, 2},
        Case{"EmptyLinesStay", {"If a", "", "b", "EndIf"}, 3, {"If a", "", "  b", "EndIf"}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReindentTabs, RealTabAndLength) {
  EXPECT_EQ(ReindentMacroLines({"If a", "b", "EndIf"}, 2, true, 4).text, "If a\r\n\tb\r\nEndIf\r\n");
  EXPECT_EQ(ReindentMacroLines({"If a", "b", "EndIf"}, 2, false, 4).text, "If a\r\n    b\r\nEndIf\r\n");
}

}  // namespace
}  // namespace tw::ide
