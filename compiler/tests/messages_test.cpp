/*
 * Checks how the compiler records and prints errors and warnings, along with the message table and
 * the text helpers behind them. The reporting tests share the global gState: they set up a line,
 * macro or setting, record an error while the reading position still points into the text, and
 * then ask for the report. The fixture sends standard output to a temporary file, so the printed
 * text can be compared exactly. Recording and reporting are separate steps, and several tests
 * change the state in between. The table and helper tests work without the fixture.
 */
#include "messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "messagetable.h"
#include "os/files.h"
#include "texthelpers.h"

namespace tw::compiler {
namespace {

// Captures what the compiler writes on standard output.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the settings are saved and put back. Error, line and macro state are reset before and
    // after each test instead, because gState outlives it.
    saved_ = gState.settings;
    gState.settings = CompilerSettings{};
    gState.error = ErrorState{};
    gState.line = LinePosition{};
    gState.macro = MacroPosition{};
    gState.standbyLoopRunning = false;
    out_ = std::tmpfile();
    gState.streams.standard = out_;
    // Console messages are written only to a terminal, so the temporary file has to pass for one.
    gState.streams.consoleIsTerminal = 1;
    ASSERT_TRUE(os::makeTempFolder("tw-messages-", folder_));
    gState.paths.compilerFolder = folder_ + "/";
  }
  void TearDown() override {
    // The stream leaves gState before it is closed, so gState never holds a closed file.
    gState.streams.standard = nullptr;
    gState.streams.consoleIsTerminal = -1;
    std::fclose(out_);
    gState.settings = saved_;
    gState.error = ErrorState{};
    gState.line = LinePosition{};
    gState.macro = MacroPosition{};
    os::deleteFolder(folder_);
  }

  // Returns everything written since SetUp, not just what came after the last call. Reading right
  // to the end also matters for the next write: C lets a stream go from reading to writing without
  // a seek only at end of file.
  std::string Output() {
    std::fflush(out_);
    std::string text;
    std::rewind(out_);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out_)) > 0) text.append(buffer, n);
    return text;
  }

  std::FILE* out_ = nullptr;
  std::string folder_;
  CompilerSettings saved_;
};

// Catalogs and the IDE key on the numbers, so neither a number nor a built-in text may move.
static_assert(MsgNone == 0 && MsgSyntaxError == 1 && MsgFileNotFound == 91 && MsgEndMissing == 162);
static_assert(MsgProcedureNotDefined == 148 && MsgModuleOnlyDeclared == 300 && MsgUnused369 == 369);

// A 64-bit FNV-1a hash: each byte is XORed in, then the value is multiplied by the prime. An entry
// goes in as number, tab, text and newline, so text that slips from one message into the next
// changes the hash too.
std::uint64_t Fingerprint() {
  std::uint64_t h = 14695981039346656037ull;
  auto add = [&h](const std::string& bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  };
  // Messages are only ever added behind 369, so the first 370 never move.
  for (const MessageEntry& e : kMessageTable)
    if (e.number <= 369) add(std::to_string(e.number) + '\t' + e.text + '\n');
  return h;
}

TEST(MessageTableTest, EveryNumberHasOneNameAndOneText) {
  std::set<std::string> names;
  for (int n = 0; n < kMessageCount; ++n) {
    const MessageEntry& e = kMessageTable[n];
    // Texts are looked up by index, so the entry at n must carry the number n.
    EXPECT_EQ(e.number, n);
    ASSERT_NE(e.name, nullptr) << n;
    EXPECT_EQ(std::string(e.name).rfind("Msg", 0), 0u) << e.name;
    EXPECT_TRUE(names.insert(e.name).second) << "name used twice: " << e.name;
    // Equal texts, not equal pointers: a sanitizer build keeps equal literals apart.
    EXPECT_STREQ(kBuiltinMessages[n], e.text) << n;
    // Just these four numbers have an empty text; an empty one anywhere else is a failure.
    const bool unused = n == 0 || n == 33 || n == 80 || n == 369;
    EXPECT_EQ(std::string(e.text).empty(), unused) << n;
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kMessageCount));
}

TEST(MessageTableTest, BuiltinTexts) {
  EXPECT_STREQ(kBuiltinMessages[MsgSyntaxError], "Syntax error.");
  EXPECT_STREQ(kBuiltinMessages[91], "File not found (%s).");
  EXPECT_STREQ(kBuiltinMessages[108], "Literal string not terminated (\" missing).");
  EXPECT_STREQ(kBuiltinMessages[320], "Invalid escape sequence in literal string: \\%s");
  EXPECT_STREQ(kBuiltinMessages[368], "Missing '(' after macro '%s'.");
  EXPECT_STREQ(kBuiltinMessages[MsgEndMissing], "'End%s' is missing.");
  // Any change of a number or a text moves this.
  EXPECT_EQ(Fingerprint(), 5515660048396075572ull);
}

TEST(TextHelpersTest, PlaceholdersAndCuts) {
  EXPECT_EQ(FillPlaceholders("File not found (%s).", {"a.tw"}), "File not found (a.tw).");
  EXPECT_EQ(FillPlaceholders("x %s y %s z", {"1", "2"}), "x 1 y 2 z");
  // A placeholder without a value becomes empty text.
  EXPECT_EQ(FillPlaceholders("x %s y %s", {"1"}), "x 1 y ");
  // Anything but %s stays, so a text from a catalog cannot act as a format.
  EXPECT_EQ(FillPlaceholders("100% %d %n %", {"a"}), "100% %d %n %");
  EXPECT_EQ(CutUtf8("abcdef", 4), "abcd");
  // C3 A9 is one character. A cut at 3 would keep only its first byte, so the result falls back to
  // 2 bytes.
  EXPECT_EQ(CutUtf8("ab\xC3\xA9", 3), "ab");  // not in the middle of a character
  EXPECT_EQ(CutUtf8("abc", 10), "abc");
}

TEST(TextHelpersTest, NumbersAndEscapes) {
  char buffer[32];
  EXPECT_STREQ(Int64ToText(buffer, 0), "0");
  EXPECT_STREQ(Int64ToText(buffer, -42), "-42");
  // Digits go in pairs: each count of digits, odd and even.
  EXPECT_STREQ(Int64ToText(buffer, 9), "9");
  EXPECT_STREQ(Int64ToText(buffer, 10), "10");
  EXPECT_STREQ(Int64ToText(buffer, 100), "100");
  EXPECT_STREQ(Int64ToText(buffer, -1000), "-1000");
  EXPECT_STREQ(Int64ToText(buffer, 1000000000000000000), "1000000000000000000");
  // The positive counterpart of INT64_MIN does not fit in 64 signed bits, so a plain negation
  // would overflow.
  EXPECT_STREQ(Int64ToText(buffer, INT64_MIN), "-9223372036854775808");
  EXPECT_STREQ(Int64ToText(buffer, INT64_MAX), "9223372036854775807");
  // The view form gives the same digits with their length, at either end of the range.
  EXPECT_EQ(Int64ToView(buffer, 7), "7");
  EXPECT_EQ(Int64ToView(buffer, -10), "-10");
  EXPECT_EQ(Int64ToView(buffer, INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Int64ToView(buffer, INT64_MAX), "9223372036854775807");
  // Only ASCII letters are lowered; the two bytes of the accented capital stay as they are.
  EXPECT_STREQ(LowerCaseCopy("OpenWindow_2\xC3\x89"), "openwindow_2\xC3\x89");
  EXPECT_STREQ(EscapeBackslashes("a\\b"), "a\\\\b");
  EXPECT_STREQ(EscapeBackslashes("plain"), "plain");
}

TEST(TextHelpersTest, Utf16Conversions) {
  struct Case {
    std::string in;
    std::u16string out;
    int result;
    std::size_t consumed;
  };
  // 80 cannot start a sequence and gives -2. E2 82 is the beginning of a three-byte one, so the
  // result stays 0 and only the two letters count as consumed; a caller sees the leftover from
  // that count, not from the result.
  const Case cases[] = {
      {"\xC3\xA9", u"\u00E9", 0, 2},
      {"\xF0\x9F\x98\x80", u"\U0001F600", 0, 4},
      {"\x80", u"", -2, 0},
      {"ab\xE2\x82", u"ab", 0, 2},  // a truncated sequence stops before it
  };
  for (const Case& c : cases) {
    char16_t out[16];
    // Both counts go in as limits and come back as results: units starts as the room in out and
    // ends as the units written, bytes starts as the input size and ends as the bytes consumed.
    std::size_t units = 16, bytes = c.in.size();
    EXPECT_EQ(Utf8ToWide(out, units, c.in.data(), bytes), c.result) << c.in;
    EXPECT_EQ(std::u16string(out, units), c.out) << c.in;
    EXPECT_EQ(bytes, c.consumed) << c.in;
  }
  // The way back is no mirror above U+FFFF: the pair D83D DE00 becomes two groups of three bytes,
  // not the four bytes read above.
  EXPECT_EQ(WideToUtf8(u"\u00E9"), "\xC3\xA9");
  // Surrogates are encoded one by one.
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(MessagesTest, OnlyTheFirstErrorCounts) {
  const char line[] = "a = b + c";
  gState.line.readingPosition = line + 2;
  SetCompileError(MsgSyntaxError);
  gState.line.readingPosition = line + 6;
  SetCompileErrorText(MsgFileNotFound, "x.tw");
  // This call gets past an inactive branch, but not past an error that is already set.
  SetCompileErrorAlways(MsgTooManyOpenParens);
  EXPECT_EQ(gState.error.number, 1);
  EXPECT_EQ(gState.error.message, "Syntax error.");
  EXPECT_EQ(gState.error.position, line + 2);
}

TEST_F(MessagesTest, InactiveBranchIgnoresAllButDirectiveChecks) {
  gState.error.inactiveBranch = true;
  SetCompileError(MsgSyntaxError);
  SetCompileErrorText(MsgFileNotFound, "x");
  EXPECT_EQ(gState.error.number, 0);
  SetCompileErrorAlways(MsgCompilerIfWithoutEndIf);
  EXPECT_EQ(gState.error.number, 127);
}

TEST_F(MessagesTest, MessagesAreCut) {
  std::string longName(1000, 'n');
  SetCompileErrorText(MsgFileNotFound, longName.c_str());
  // The limit covers the whole error message, text and name together. For a warning it covers the
  // text alone; prefix, line number and newline come on top.
  EXPECT_EQ(gState.error.message.size(), kErrorMessageMax);
  ReportCompileWarning(MsgDeprecatedFunction, longName.c_str());
  std::string out = Output();
  EXPECT_EQ(out.size(), std::string("Warning: Line 1 - \n").size() + kWarningMessageMax);
}

TEST_F(MessagesTest, WarningForms) {
  // A warning adds one to the 0-based index, so 4 is printed as 5.
  gState.line.currentLine = 4;
  gState.settings.QUIET = true;  // never silences warnings
  ReportCompileWarning(MsgDeprecatedFunction, "OldCommand");
  ReportCompileWarning(MsgListParameterExport, nullptr);
  EXPECT_EQ(Output(),
            "Warning: Line 5 - Deprecated function 'OldCommand()' used.\n"
            "Warning: Line 5 - List, Array and Map parameters can cause issue when exported with "
            "ProcedureDLL.\n");
  EXPECT_EQ(gState.error.number, 0);
}

TEST_F(MessagesTest, StandbyWarnings) {
  gState.settings.STANDBY = true;
  gState.line.currentLine = 2;
  ReportCompileWarning(MsgCompilerDirectiveText, "Careful");
  EXPECT_EQ(Output(), "");  // without the WARNINGS flag nothing is written

  gState.settings.WARNINGS = true;
  ReportCompileWarning(MsgCompilerDirectiveText, "Careful");
  // A reading include name adds the INCLUDEFILE line, with the same line number 3.
  gState.line.readingIncludeName = "/src/inc.twi";
  ReportCompileWarning(MsgCompilerDirectiveText, "Inside");
  gState.line.readingIncludeName.clear();
  EXPECT_EQ(Output(),
            "WARNING\t3\nMESSAGE\tCareful\nOUTPUT\tCOMPLETE\n"
            "WARNING\t3\nMESSAGE\tInside\nINCLUDEFILE\t/src/inc.twi\t3\nOUTPUT\tCOMPLETE\n");
}

// A statement on physical lines 4 to 6 (1-based), continued twice. After it the line index
// already points behind it (0-based 6), as the source reader leaves it.
struct LineCase {
  const char* name;
  int errorAt;        // offset of the error in the logical line
  int includeLine;    // -1: main file
  bool standby;
  const char* expected;
};

class ErrorLineTest : public MessagesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ErrorLineTest, NamesThePhysicalLine) {
  const LineCase& c = GetParam();
  // The zero bytes at 7 and 13 end the first two physical lines, so the continuations start at 8
  // and 14.
  static const char text[] = "a = 1 +\0  2 +\0  x$";
  // The expected line is the index, minus the continuations, plus the number of starts at or
  // before the error. Offset 2 gives 6 - 2 = 4, offset 8 gives 5 because a start belongs to its
  // own line, and offset 16 gives 6. In an include file the sum begins at 12, so offset 10 gives
  // 11.
  gState.line.currentLine = 6;
  gState.line.continuationCount = 2;
  gState.line.continuationStarts[0] = text + 8;
  gState.line.continuationStarts[1] = text + 14;
  gState.line.includeFileLine = c.includeLine;
  gState.line.includeFileName = "/src/lib.twi";
  gState.settings.STANDBY = c.standby;
  // The tab-separated form with its closing OUTPUT line needs the running loop as well as the
  // setting.
  gState.standbyLoopRunning = c.standby;
  gState.line.readingPosition = text + c.errorAt;
  SetCompileError(MsgSyntaxError);
  ReportCompileResult();
  ReportCompileResult();  // reported once only
  EXPECT_EQ(Output(), c.expected);
  EXPECT_EQ(gState.error.reportMark, 1);
}

// In standby an error in an include file has -1 in the ERROR line and its real line in
// INCLUDEFILE. The lambda makes name the test's name, so names must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorLineTest,
    ::testing::Values(
        LineCase{"FirstLine", 2, -1, false, "Error: Line 4 - Syntax error.\n"},
        LineCase{"SecondLine", 10, -1, false, "Error: Line 5 - Syntax error.\n"},
        LineCase{"SecondLineStart", 8, -1, false, "Error: Line 5 - Syntax error.\n"},
        LineCase{"ThirdLine", 16, -1, false, "Error: Line 6 - Syntax error.\n"},
        // In an include file the include line carries the position.
        LineCase{"IncludeSecondLine", 10, 12, false,
                 "Error: in included file '/src/lib.twi'\nLine 11 - Syntax error.\n"},
        LineCase{"StandbyMain", 10, -1, true,
                 "ERROR\tSYNTAX\t5\nMESSAGE\tSyntax error.\nOUTPUT\tCOMPLETE\n"},
        LineCase{"StandbyInclude", 16, 12, true,
                 "ERROR\tSYNTAX\t-1\nMESSAGE\tSyntax error.\nINCLUDEFILE\t/src/lib.twi\t12\nOUTPUT\tCOMPLETE\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessagesTest, ErrorOutsideAnyLineAndAtStartUp) {
  // With -1 the message carries no line number. It stays -1 for the second half, which resets only
  // the error.
  gState.line.currentLine = -1;
  SetCompileErrorText(MsgFileNotFound, "missing.tw");
  ReportCompileResult();
  EXPECT_EQ(Output(), "Error: File not found (missing.tw).\n");

  gState.error = ErrorState{};
  gState.settings.STANDBY = true;  // the loop is not running yet
  SetCompileError(MsgNoResidents);
  ReportCompileResult();
  EXPECT_EQ(Output(), "Error: File not found (missing.tw).\nERROR\tCan't load any residents.\n");
}

TEST_F(MessagesTest, NothingIsReportedWithoutAnError) {
  ReportCompileResult();
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(os::pathExists(folder_ + "/Macro.out"));
}

TEST_F(MessagesTest, ErrorInAMacroWritesMacroOut) {
  // The byte 01 ends a line of the expansion. The literal is split because a hex escape would take
  // the b or c behind it as another digit.
  static const char expansion[] = "a = 1\x01" "b = \x01" "c = 3";
  gState.macro.expanding = true;
  gState.macro.text = expansion;
  gState.macro.length = sizeof expansion - 1;
  // Unlike a warning, an error outside a continued line prints this index unchanged: 3 stays 3.
  gState.line.currentLine = 3;
  // Offset 10 is the mark that ends the second line, and it still counts as part of that line.
  gState.line.readingPosition = expansion + 10;  // on the second line
  // The macro details must be noted here, because the report finds gState.macro already empty.
  SetCompileError(MsgSyntaxError);
  gState.macro = MacroPosition{};  // the expansion is over when the report runs
  ReportCompileResult();
  EXPECT_EQ(Output(), "Error: Line 3 - Syntax error.\nat line 2 of the expanded macro (Macro.out)\n");
  std::string written;
  ASSERT_TRUE(os::readFile(folder_ + "/Macro.out", written));
  EXPECT_EQ(written, "a = 1\nb = \nc = 3");
}

TEST_F(MessagesTest, MacroOutInStandbyAndItsRemoval) {
  static const char expansion[] = "x\x01y";
  ASSERT_TRUE(os::writeFileAtomic(folder_ + "/Macro.out", "old"));
  gState.settings.STANDBY = true;
  gState.standbyLoopRunning = true;
  gState.macro = MacroPosition{true, expansion, 3};
  gState.line.currentLine = 1;
  gState.line.readingPosition = expansion + 2;
  SetCompileError(MsgSyntaxError);
  ReportCompileResult();
  EXPECT_EQ(Output(),
            "ERROR\tSYNTAX\t1\nMESSAGE\tSyntax error.\nMACRO\t2\t2\nx\ny\nMACRO\tCOMPLETE\nOUTPUT\tCOMPLETE\n");

  // An error in ordinary text deletes an earlier Macro.out; a user error leaves it.
  gState.error = ErrorState{};
  gState.macro = MacroPosition{};
  SetCompileError(MsgSyntaxError);
  // Set after recording but before reporting, since it is the report that keeps or deletes
  // Macro.out.
  gState.error.userError = true;
  ReportCompileResult();
  EXPECT_TRUE(os::pathExists(folder_ + "/Macro.out"));
  // A fresh state drops userError and the earlier error, which would otherwise keep the new one
  // from being recorded.
  gState.error = ErrorState{};
  SetCompileError(MsgSyntaxError);
  ReportCompileResult();
  EXPECT_FALSE(os::pathExists(folder_ + "/Macro.out"));
}

TEST_F(MessagesTest, ConsoleMessagesNeedATerminalAndNoQuiet) {
  PrintCompilerMessage("Compiling '%s'\n", "a.tw");
  gState.settings.QUIET = true;
  PrintCompilerMessage("hidden\n");
  gState.settings.QUIET = false;
  gState.streams.consoleIsTerminal = 0;
  PrintCompilerMessage("hidden\n");
  // Standby lines are written even though the console does not count as a terminal here.
  WriteStandbyLine("always\n");
  EXPECT_EQ(Output(), "Compiling 'a.tw'\nalways\n");
}

TEST(FormatErrorPositionTest, Forms) {
  // The last argument picks the form: true leaves out the path and line and speaks of a resident
  // file instead.
  EXPECT_EQ(FormatErrorPosition("Structure already declared: Point", "/src/a.tw", 12, false),
            "Structure already declared: Point (/src/a.tw line 12)");
  EXPECT_EQ(FormatErrorPosition("Structure already declared: Point", "/src/a.tw", 12, true),
            "Structure already declared: Point (in a resident file)");
}

}  // namespace
}  // namespace tw::compiler
