/*
 * Tests parseDescriptor and DescriptorConstants by comparing readable text. Two tables drive most
 * of it: one feeds command lines after a valid header and compares the records that dump prints,
 * the other feeds whole descriptors and compares the messages that errorsOf joins. Separate tests
 * cover the header fields, inputs exactly at the limits and the handling of constants. A new
 * parsing rule usually needs no more than a new row in a table.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "libmaker/descriptor.h"

namespace tw::lib {
namespace {

// Five header lines, so the first command line is line 6.
const std::string kHeader = "C\n0\nOBJ\n0\nHelp\n";

// One line per record: name, type bytes, flags, help.
std::string dump(const LibraryDescription& lib) {
  std::string out;
  for (const auto& f : lib.functions) {
    out += f.name + " [";
    // The separator goes before each byte except the first, giving "[4 64]", and "[]" for a
    // command without parameters.
    for (int i = 0; i < f.nbParamBytes; ++i) out += (i ? " " : "") + std::to_string(f.paramBytes[i]);
    char flags[16];
    // Hexadecimal without padding, so single flag bits stay visible: 0x2008 is 0x2000 and 0x8
    // together.
    std::snprintf(flags, sizeof flags, "0x%X", f.flags);
    // The space before the help is written even when the help is empty, which is why expected
    // lines of hidden variants end in "0x2000 " with a trailing space.
    out += std::string("] ") + flags + " " + f.help + "\n";
  }
  return out;
}

// No errors give an empty string, so comparing with "" prints the unexpected messages when a test
// fails.
std::string errorsOf(const DescriptorResult& r) {
  std::string out;
  for (const auto& e : r.errors) out += descriptorErrorText(e) + "\n";
  return out;
}

// One row of the records table. The name also becomes part of the test's name, so it must be
// unique in its table and made of letters and digits.
struct ParseCase {
  const char* name;
  std::string text;  // after kHeader
  // Empty means that no constant is defined, so the CompilerIf conditions of that case are false.
  std::string constant;
  std::string records;
  // GoogleTest uses this to print the parameter, so its output shows the case name instead of the
  // raw bytes of the struct.
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class DescriptorCommands : public testing::TestWithParam<ParseCase> {};

TEST_P(DescriptorCommands, Records) {
  const ParseCase& c = GetParam();
  DescriptorConstants constants;
  if (!c.constant.empty()) constants.add(c.constant);
  const DescriptorResult r = parseDescriptor(kHeader + c.text, "T", constants);
  // Checked before the records, so a failure shows the parser's own message as well as the missing
  // records.
  EXPECT_EQ(errorsOf(r), "");
  EXPECT_EQ(dump(r.library), c.records);
}

// Expected values can be read off the simple rows: Long is type 4, String is 64, and Structure
// gives the two bytes 70 79. As results, Long sets 0x8, String 0x10 and Debugger 0x100, so "String
// | Debugger" is 0x110. Each optional group adds a variant numbered from 2 that takes one
// parameter more and carries 0x2000: with [Long] and [String], F has no parameters, F2 has 4, and
// F3 has 4 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorCommands,
    testing::Values(
        ParseCase{"PlainCommand", "Foo, Long, String, (Value, Text) - Does foo\nNone\n", "",
                  "Foo [4 64] 0x0 (Value, Text) - Does foo\n"},
        // An optional group adds a hidden variant (no help of its own) right after its base.
        ParseCase{"OptionalGroup", "Foo, Long, [Long], (A [, B])\nLong\n", "",
                  "Foo [4] 0x8 (A [, B])\nFoo2 [4 4] 0x2008 \n"},
        ParseCase{"TwoOptionalGroups", "F, [Long], [String], (x)\nString\n", "",
                  "F [] 0x10 (x)\nF2 [4] 0x2010 \nF3 [4 64] 0x2010 \n"},
        ParseCase{"StructureTakesTwoBytes", "Bar, Structure,\nNone\n", "", "Bar [70 79] 0x0 \n"},
        ParseCase{"RuntimeCompanions", "R, RuntimeArray, RuntimeMap, RuntimeList, RuntimeStructure, LinkedList\nNone\n",
                  "", "R [71 75 72 76 73 77 74 78 8] 0x0 \n"},
        ParseCase{"FlagsAreOred", "S, (x)\nString | Debugger\n", "", "S [] 0x110 (x)\n"},
        ParseCase{"TabsAndCase", "\tq ,\tlong\t,\tSTRING\t\nstring|none\n", "", "q [4 64] 0x10 \n"},
        // Lower-case folding: '_' sorts before the letters; variants stay with their base.
        ParseCase{"SortedByLowerCasedName", "b_c, (1)\nNone\nBA, [Long], (2)\nNone\nab, (3)\nNone\n", "",
                  "ab [] 0x0 (3)\nb_c [] 0x0 (1)\nBA [] 0x0 (2)\nBA2 [4] 0x2000 \n"},
        // The order does not depend on the order of the lines.
        ParseCase{"DescendingLines", "c, (1)\nNone\nb, [Long], (2)\nNone\na, (3)\nNone\n", "",
                  "a [] 0x0 (3)\nb [] 0x0 (2)\nb2 [4] 0x2000 \nc [] 0x0 (1)\n"},
        // A name that sorts between a command and its variant goes between them.
        ParseCase{"BetweenBaseAndVariant", "F, [Long], (x)\nNone\nF1, (y)\nNone\nE, (z)\nNone\nG\nNone\n", "",
                  "E [] 0x0 (z)\nF [] 0x0 (x)\nF1 [] 0x0 (y)\nF2 [4] 0x2000 \nG [] 0x0 \n"},
        ParseCase{"HelpKeepsEverythingFromTheParen", "H, Long (a, (b)), c\nNone\n", "", "H [4] 0x0 (a, (b)), c\n"},
        ParseCase{"ConditionFalse", "CompilerIf X\nA, (a)\nNone\nCompilerElse\nB, (b)\nNone\nCompilerEndIf\n", "",
                  "B [] 0x0 (b)\n"},
        ParseCase{"ConditionTrueAnyCase", "CompilerIf X\nA, (a)\nNone\nCompilerElse\nB, (b)\nNone\nCompilerEndIf\n",
                  "x", "A [] 0x0 (a)\n"},
        // An else inside a skipped block must not switch lines on.
        ParseCase{"NestedInsideSkipped",
                  "COMPILERIF NO\nCOMPILERIF X\nA, (a)\nNone\nCOMPILERELSE\nB, (b)\nNone\nCOMPILERENDIF\n"
                  "COMPILERENDIF\nC, (c)\nNone\n",
                  "", "C [] 0x0 (c)\n"},
        ParseCase{"EndsInsideHoldingCondition", "COMPILERIF X\nA, (a)\nNone\n", "X", "A [] 0x0 (a)\n"},
        ParseCase{"CommentsAndBlankLines", "; c\n\n   ; indented\nA, (a)\n;between\nNone\n\n", "",
                  "A [] 0x0 (a)\n"},
        ParseCase{"CrLf", "A, Long, (a)\r\nNone\r\n", "", "A [4] 0x0 (a)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DescriptorHeader, AllFields) {
  DescriptorConstants constants;
  // The text starts with a UTF-8 byte order mark, which must not become part of the library type.
  // The literal is split after it because the "a" of "asm" would otherwise be read as another hex
  // digit of the escape.
  const DescriptorResult r = parseDescriptor(
      "\xEF\xBB\xBF" "asm\n2\ncordova plugin add a\ncordova  plugin add b \nLib\n1\nArray\nHelp Name\n", "N", constants);
  EXPECT_EQ(errorsOf(r), "");
  EXPECT_EQ(r.library.libraryName, "N");
  // "asm" in lower case is accepted and gives type 2; "Lib" likewise gives object type 2.
  EXPECT_EQ(r.library.libraryType, 2);
  EXPECT_EQ(r.library.objectType, 2);
  // ASSERT stops the test here if the count is wrong, so the index below stays within the list.
  ASSERT_EQ(r.library.cordovaLines.size(), 2u);
  // The double space inside the line is kept, while the space at its end is dropped.
  EXPECT_EQ(r.library.cordovaLines[1], "cordova  plugin add b");
  ASSERT_EQ(r.library.neededLibraries.size(), 1u);
  EXPECT_EQ(r.library.helpName, "Help Name");
  // A descriptor that ends after its header is valid and yields no commands.
  EXPECT_TRUE(r.library.functions.empty());
}

// Unlike ParseCase, the text includes the header, because header lines can be the ones at fault.
// Rows about commands put kHeader in front themselves.
struct ErrorCase {
  const char* name;
  std::string text;  // whole descriptor
  std::string errors;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class DescriptorErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DescriptorErrors, Message) {
  DescriptorConstants constants;
  // The whole joined text is compared, so an additional error fails a case just as a missing one
  // does.
  EXPECT_EQ(errorsOf(parseDescriptor(GetParam().text, "T", constants)), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DescriptorErrors,
    testing::Values(
        ErrorCase{"LibraryType", "Pascal\n0\nOBJ\n0\nH\nA\nNone\n", "Error at line 1: Library type must be 'C', 'ASM' or 'QV'\n"},
        // Both header errors are reported; no command is read after them.
        ErrorCase{"ObjectTypeToo", "X\n0\nDLL\n0\nH\nA, Bad\nBad\n",
                  "Error at line 1: Library type must be 'C', 'ASM' or 'QV'\nError at line 3: Object type must be 'OBJ' or 'LIB'\n"},
        ErrorCase{"CountNotANumber", "C\nx\nOBJ\n0\nH\n", "Error at line 2: 'x' is not a valid number of entries (0 to 101)\n"},
        ErrorCase{"CountTooLarge", "C\n0\nOBJ\n102\nH\n", "Error at line 4: '102' is not a valid number of entries (0 to 101)\n"},
        ErrorCase{"ArgumentType", kHeader + "Foo, Long, Pointer, (x)\nNone\n", "Error at line 6: 'Pointer' is not a valid argument type\n"},
        // The last parameter has no comma after it, so its brackets stay.
        ErrorCase{"LastParameterKeepsBrackets", kHeader + "Bar, Long, [Long]\nNone\n",
                  "Error at line 6: '[Long]' is not a valid argument type\n"},
        ErrorCase{"EmptyParameter", kHeader + "Bar, , Long\nNone\n", "Error at line 6: '' is not a valid argument type\n"},
        ErrorCase{"Result", kHeader + "Foo, (x)\nLong | Pointer\n", "Error at line 7: 'POINTER' is not a valid result\n"},
        ErrorCase{"MissingFlagsLine", kHeader + "Foo, (x)\n", "Error at line 6: '' is not a valid result\n"},
        ErrorCase{"Duplicate", kHeader + "AddElement, (x)\nNone\n; comment\naddelement, (y)\nNone\n",
                  "Error at line 9: Duplicate function name detected: AddElement\n"},
        ErrorCase{"DuplicateOfVariant", kHeader + "F, [Long], (x)\nNone\nF2, (y)\nNone\n",
                  "Error at line 8: Duplicate function name detected: F2\n"},
        ErrorCase{"DuplicateAmongMany", kHeader + "m\nNone\nz\nNone\na\nNone\nq\nNone\nM\nNone\n",
                  "Error at line 14: Duplicate function name detected: m\n"},
        // Bytes of a binary file are quoted escaped: C0 controls, DEL and C1 controls.
        ErrorCase{"ControlBytesInCount", "C\n\x1B[2J\x7F\nOBJ\n0\nH\n",
                  "Error at line 2: '\\x1B[2J\\x7F' is not a valid number of entries (0 to 101)\n"},
        ErrorCase{"ControlBytesInArgument", kHeader + "Foo, Lo\x07ng\x01, (x)\nNone\n",
                  "Error at line 6: 'Lo\\x07ng\\x01' is not a valid argument type\n"},
        ErrorCase{"C1ControlInResult", kHeader + "Foo, (x)\n\xC2\x9B" "31m\n",
                  "Error at line 7: '\\u009B31M' is not a valid result\n"},
        ErrorCase{"ControlBytesInDuplicate", kHeader + "A\x08\x08, (x)\nNone\na\x08\x08\nNone\n",
                  "Error at line 8: Duplicate function name detected: A\\x08\\x08\n"},
        ErrorCase{"SpaceInName", kHeader + "My Func, Long,\nNone\n", "Error at line 6: Syntax error\n"},
        ErrorCase{"EmptyName", kHeader + "(only help)\nNone\n", "Error at line 6: Syntax error\n"},
        // The parse stops after the first failing command.
        ErrorCase{"StopsAfterFailingCommand", kHeader + "A, Bad\nNone\nB, Worse\nNone\n",
                  "Error at line 6: 'Bad' is not a valid argument type\n"},
        ErrorCase{"MissingEndIf", kHeader + "; x\nCompilerIf NOPE\nA, (a)\nNone\n",
                  "Error at line 9: End of file reached, missing 'CompilerEndIf'.\n"},
        ErrorCase{"ElseWithoutIf", kHeader + "CompilerElse\nA, (a)\nNone\n", "Error at line 6: 'CompilerElse' without 'CompilerIf'\n"},
        ErrorCase{"EndIfWithoutIf", "C\n0\nCompilerEndIf\nOBJ\n0\nH\n", "Error at line 3: 'CompilerEndIf' without 'CompilerIf'\n"},
        ErrorCase{"ZeroByte", kHeader + std::string("A, (a\0b)\nNone\n", 14), "Error at line 6: Invalid zero byte in the line\n"},
        ErrorCase{"TooManyParameterBytes", kHeader + "P" + [] {
                    std::string s;
                    // A Structure takes two type bytes, so 64 of them make 128, one more than the
                    // limit.
                    for (int i = 0; i < 64; ++i) s += ", Structure";
                    return s;
                  }() + "\nNone\n",
                  "Error at line 6: Too many parameters (at most 127 type bytes)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the rows that are refused: 101 entries and 127 type bytes must pass, where
// 102 and 128 fail.
TEST(DescriptorLimits, ExactlyAtTheLimits) {
  std::string text = "C\n101\n";
  for (int i = 0; i < 101; ++i) text += "cordova x\n";
  text += "OBJ\n0\nH\nP";
  // Long takes one type byte, so 127 parameters fill the limit exactly. They are appended to the
  // command "P" begun on the line above.
  for (int i = 0; i < 127; ++i) text += ", Long";
  text += "\nNone\n";
  DescriptorConstants constants;
  const DescriptorResult r = parseDescriptor(text, "T", constants);
  EXPECT_EQ(errorsOf(r), "");
  EXPECT_EQ(r.library.cordovaLines.size(), 101u);
  // The command must exist before its byte count is read through index 0.
  ASSERT_EQ(r.library.functions.size(), 1u);
  EXPECT_EQ(r.library.functions[0].nbParamBytes, 127);
}

TEST(DescriptorConstantsTest, UpperCasedWithoutDuplicates) {
  DescriptorConstants c;
  c.add("web");
  c.add("WEB");
  c.add("Other");
  // The second spelling of "web" adds nothing, and the names keep the order in which they were
  // first added.
  EXPECT_EQ(c.names(), (std::vector<std::string>{"WEB", "OTHER"}));
  EXPECT_TRUE(c.contains("oTHER"));
  // Names match as a whole: "WE" is just the start of "WEB" and isn't found.
  EXPECT_FALSE(c.contains("WE"));
}

}  // namespace
}  // namespace tw::lib
