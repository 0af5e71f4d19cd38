#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lexer.h"
#include "messages.h"
#include "numbers.h"
#include "os/files.h"
#include "os/process.h"

namespace tw::compiler {
namespace {

// Every test starts without an error and reads one line.
class LexerTest : public ::testing::Test {
 protected:
  void SetUp() override { gState.error = ErrorState{}; }
  void TearDown() override { gState.error = ErrorState{}; }

  void Start(const std::string& line, bool utf8 = false) {
    text_ = line;
    token_ = TokenState{};
    token_.utf8 = utf8;
    token_.Begin(text_.c_str());
  }

  // The statement's tokens as "word kind" pairs, reading on after error 79 as the parser does.
  std::vector<std::pair<std::string, int>> Tokens(const std::string& line, LexerModes modes = {}) {
    Start(line);
    token_.modes = modes;
    std::vector<std::pair<std::string, int>> out;
    for (int guard = 0; guard < 50; ++guard) {
      ReadSourceToken(token_);
      out.emplace_back(token_.word, token_.kind);
      if (token_.kind == kTokenEndOfStatement) break;
    }
    return out;
  }

  std::string text_;
  TokenState token_;
};

using TokenList = std::vector<std::pair<std::string, int>>;

struct OperatorCase {
  const char* source;
  TokenList tokens;
};

class OperatorTable : public LexerTest, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(OperatorTable, GivesKinds) {
  gState.error = ErrorState{};
  EXPECT_EQ(Tokens(GetParam().source), GetParam().tokens) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, OperatorTable,
    ::testing::Values(
        // Blanks may stand inside the two-character comparisons, on either order of '='.
        OperatorCase{"a<>b", {{"a", kTokenNotEqual}, {"b", 0}}},
        OperatorCase{"a < > b", {{"a", kTokenNotEqual}, {"b", 0}}},
        OperatorCase{"a<>  b", {{"a", kTokenNotEqual}, {"b", 0}}},
        OperatorCase{"a =< b", {{"a", kTokenLessEqual}, {"b", 0}}},
        OperatorCase{"a => b", {{"a", kTokenGreaterEqual}, {"b", 0}}},
        OperatorCase{"a<=b>=c", {{"a", kTokenLessEqual}, {"b", kTokenGreaterEqual}, {"c", 0}}},
        OperatorCase{"a<<2>>b", {{"a", kTokenShiftLeft}, {"2", kTokenShiftRight}, {"b", 0}}},
        OperatorCase{"a<b", {{"a", '<'}, {"b", 0}}},
        OperatorCase{"a = b", {{"a", '='}, {"b", 0}}},
        // '::' is one token only without a blank before it.
        OperatorCase{"x::y", {{"x", kTokenModuleSeparator}, {"y", 0}}},
        OperatorCase{"x ::y", {{"x", 0}}},
        // A tab is a blank like the space, around words and inside comparisons.
        OperatorCase{"\ta\t<\t>\tb", {{"a", kTokenNotEqual}, {"b", 0}}},
        OperatorCase{"x\t::y", {{"x", 0}}},
        // To and Step are operators; the word before them is a plain word.
        OperatorCase{"1 To 10 Step 2", {{"1", kTokenTo}, {"10", kTokenStep}, {"2", 0}}},
        // Where a word is read, To and Step are names; only whole words are operators.
        OperatorCase{"Step = To + 1", {{"Step", '='}, {"To", '+'}, {"1", 0}}},
        OperatorCase{"a ToX", {{"a", kTokenWord}, {"ToX", 0}}},
        OperatorCase{"a and b OR c xor d",
                     {{"a", kTokenAnd}, {"b", kTokenOr}, {"c", kTokenXOr}, {"d", 0}}},
        OperatorCase{"Not a", {{"Not", kTokenWord}, {"a", 0}}},
        OperatorCase{"(a+b)*c", {{"", '('}, {"a", '+'}, {"b", ')'}, {"", '*'}, {"c", 0}}},
        OperatorCase{"a$ = b$", {{"a$", '='}, {"b$", 0}}},
        OperatorCase{"a ; comment", {{"a", 0}}},
        OperatorCase{"a\x01" "b", {{"a", 0}}}));

TEST_F(LexerTest, StatementEndsTellTheirSeparator) {
  Start("a: b");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.kind, 0);
  EXPECT_EQ(token_.separator, 1);
  EXPECT_EQ(token_.macroSeparator, 0);
  Start("a\x01" "b");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.separator, 1);
  EXPECT_EQ(token_.macroSeparator, 1);
  Start("a ; c");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.separator, 0);

  // The second ':' of "x ::y" begins the next statement.
  Start("x ::y");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.kind, 0);
  EXPECT_STREQ(token_.pos, ":y");

  // In expanded macro text a comment runs to the next statement of the macro.
  Start("a ; c\x01" "b");
  token_.modes.inMacroText = true;
  ReadSourceToken(token_);
  EXPECT_EQ(token_.separator, 1);
  ReadSourceToken(token_);
  EXPECT_EQ(token_.word, "b");
}

TEST_F(LexerTest, WordOperatorsOnlyWhereTheyBelong) {
  // Extends outside a structure is error 79 naming it; the reading position stays on it.
  Start("a Extends b");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.kind, kTokenWord);
  EXPECT_EQ(token_.precedence, -1);
  EXPECT_EQ(gState.error.number, 79);
  EXPECT_EQ(gState.error.message, "'Extends' is not a valid operator.");
  EXPECT_STREQ(token_.pos, "Extends b");

  gState.error = ErrorState{};
  LexerModes structure;
  structure.inStructure = true;
  EXPECT_EQ(Tokens("a Extends b", structure), (TokenList{{"a", kTokenExtends}, {"b", 0}}));
  EXPECT_EQ(gState.error.number, 0);

  LexerModes import;
  import.inImport = true;
  EXPECT_EQ(Tokens("f As \"g\"", import)[0], (std::pair<std::string, int>{"f", kTokenAs}));
  EXPECT_EQ(gState.error.number, 0);
  EXPECT_EQ(Tokens("f As b")[0].second, kTokenWord);
  EXPECT_EQ(gState.error.number, 79);
}

// However long, a word is no operator word; the message quotes it up to the limit.
TEST_F(LexerTest, LongWordWhereAnOperatorStands) {
  for (const std::string& word : {"And" + std::string(252, 'x'), "And" + std::string(300, 'x')}) {
    gState.error = ErrorState{};
    Start("a " + word + " + b");
    ReadSourceToken(token_);
    EXPECT_EQ(token_.kind, kTokenWord) << word.size();
    EXPECT_EQ(gState.error.number, 79) << word.size();
    EXPECT_EQ(gState.error.message,
              "'" + word.substr(0, kMaxOperatorWordLength) + "' is not a valid operator.");
    EXPECT_EQ(token_.pos, text_.c_str() + 2) << word.size();
  }
}

// After a keyword a word is no error: the token reads as it would, and an earlier error stands.
TEST_F(LexerTest, KeywordTokensTakeAFollowingWord) {
  Start("Protected total.i");
  ReadSourceToken(token_);
  ASSERT_EQ(gState.error.number, 79);
  const TokenState plain = token_;
  gState.error = ErrorState{};
  Start("Protected total.i");
  ReadTokenBeforeWord(token_);
  EXPECT_EQ(gState.error.number, 0);
  EXPECT_EQ(token_.word, plain.word);
  EXPECT_EQ(token_.kind, plain.kind);
  EXPECT_EQ(token_.precedence, plain.precedence);
  EXPECT_STREQ(token_.pos, plain.pos);

  // Operators after the keyword's word are read as ever.
  Start("If i % 3");
  ReadTokenBeforeWord(token_);
  ReadTokenBeforeWord(token_);
  EXPECT_EQ(token_.kind, '%');
  EXPECT_EQ(gState.error.number, 0);

  SetCompileError(MsgSyntaxError);
  Start("For i");
  ReadTokenBeforeWord(token_);
  EXPECT_EQ(gState.error.number, 1);
}

TEST_F(LexerTest, PrecedenceAndUnaryMinus) {
  struct Case {
    const char* source;
    int precedence;
  } cases[] = {{"a And", 1}, {"a = ", 2}, {"a <> ", 2}, {"a + ", 3}, {"a * ", 4},
               {"a & ", 5},  {"a | ", 5}, {"a % ", 7}, {"a << ", 7}, {"a ~", 9}, {"a ,", 0}};
  for (const Case& c : cases) {
    Start(c.source);
    ReadSourceToken(token_);
    EXPECT_EQ(token_.precedence, c.precedence) << c.source;
  }
  // After '=' an operand is expected, so the '-' is unary; after a word it is binary.
  Start("a = -5 - b");
  ReadSourceToken(token_);
  ReadSourceToken(token_);
  EXPECT_EQ(token_.kind, '-');
  EXPECT_EQ(token_.precedence, 9);
  ReadSourceToken(token_);
  EXPECT_EQ(token_.word, "5");
  EXPECT_EQ(token_.precedence, 3);
}

TEST_F(LexerTest, NameLengthLimit) {
  std::string name128(128, 'n');
  Start(name128 + "$ = 1");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.word, name128 + "$");
  EXPECT_TRUE(token_.dollar);
  EXPECT_EQ(gState.error.number, 0);

  Start(std::string(129, 'n') + " = 1");
  ReadSourceToken(token_);
  EXPECT_EQ(gState.error.number, 295);
  EXPECT_EQ(gState.error.message, "Item name can not be longer than 128 characters.");
  // Reading goes on behind the whole name.
  EXPECT_EQ(token_.kind, '=');

  // A number takes no '$' suffix.
  Start("12$");
  ReadSourceToken(token_);
  EXPECT_EQ(token_.word, "12");
  EXPECT_EQ(token_.kind, '$');
}

struct LiteralCase {
  const char* name;
  std::string source;
  bool utf8File;
  bool escapes;
  std::string value;
  int error;
};

class StringLiterals : public LexerTest, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(StringLiterals, StoreUtf8) {
  const LiteralCase& c = GetParam();
  Start(c.source, c.utf8File);
  token_.escapeMode = c.escapes ? 1 : 0;
  EXPECT_EQ(ReadSourceToken(token_), '"');
  EXPECT_EQ(gState.error.number, c.error);
  if (c.error == 0) {
    EXPECT_EQ(token_.literal, c.value);
    EXPECT_EQ(token_.literalLength, static_cast<int>(c.value.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, StringLiterals,
    ::testing::Values(
        LiteralCase{"Plain", "\"abc\" + x", false, false, "abc", 0},
        LiteralCase{"Empty", "\"\"", false, false, "", 0},
        // Without a byte-order mark, valid UTF-8 stays and a stray byte is Windows-1252.
        LiteralCase{"Utf8WithoutMark", "\"caf\xC3\xA9\"", false, false, "caf\xC3\xA9", 0},
        LiteralCase{"Windows1252", "\"caf\xE9 \x80\"", false, false, "caf\xC3\xA9 \xE2\x82\xAC", 0},
        // With the mark the bytes are copied as they stand.
        LiteralCase{"MarkedFileCopies", "\"caf\xE9\"", true, false, "caf\xE9", 0},
        // Plain characters between converted ones and escapes keep their order.
        LiteralCase{"MixedRuns", "\"a\xE9" "b\xC3\xA9" "cd\" + x", false, false,
                    "a\xC3\xA9" "b\xC3\xA9" "cd", 0},
        LiteralCase{"EscapesBetweenRuns", "\"ab\\ncd\\\\e\"", false, true, "ab\ncd\\e", 0},
        LiteralCase{"Escapes", "\"a\\tb\\\"c\\\\\"", false, true, "a\tb\"c\\", 0},
        LiteralCase{"AllEscapes", "\"\\a\\b\\f\\n\\r\\t\\v\"", false, true, "\a\b\f\n\r\t\v", 0},
        LiteralCase{"BackslashWithoutEscapes", "\"a\\qb\"", false, false, "a\\qb", 0},
        LiteralCase{"InvalidEscape", "\"a\\qb\"", false, true, "", 320},
        LiteralCase{"Unterminated", "\"abc", false, false, "", 108},
        LiteralCase{"UnterminatedAtMacroSeparator", "\"abc\x01\"", false, false, "", 108}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LexerTest, InvalidEscapeNamesTheCharacter) {
  Start("\"\\q\"");
  token_.escapeMode = 1;
  ReadSourceToken(token_);
  EXPECT_EQ(gState.error.message, "Invalid escape sequence in literal string: \\q");
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(LexerTest, LiteralLimitCountsUtf8Bytes) {
  struct Case {
    std::string body;
    int error;
  } cases[] = {
      {std::string(8192, 'a'), 0},
      {std::string(8193, 'a'), 252},
      // 2730 euro signs of 3 bytes and two letters: exactly 8192 bytes.
      {Repeat("\xE2\x82\xAC", 2730) + "ab", 0},
      {Repeat("\xE2\x82\xAC", 2731), 252},
      // A Windows-1252 byte becomes two or three UTF-8 bytes, and counts so.
      {std::string(4096, '\xE9'), 0},
      {std::string(4097, '\xE9'), 252},
  };
  for (const Case& c : cases) {
    gState.error = ErrorState{};
    Start("\"" + c.body + "\" + b");
    ReadSourceToken(token_);
    EXPECT_EQ(gState.error.number, c.error) << c.body.size();
    if (c.error == 0) {
      EXPECT_EQ(token_.literal.size(), 8192u);
    }
    // The literal is read to its end either way.
    EXPECT_EQ(token_.kind, '+');
  }
}

TEST_F(LexerTest, PassedOverStringsAreNotStored) {
  Start("\"abc\" + x");
  gState.error.inactiveBranch = true;
  ReadSourceToken(token_);
  gState.error.inactiveBranch = false;
  EXPECT_EQ(token_.literal, "");
  EXPECT_EQ(token_.kind, '+');
}

TEST_F(LexerTest, CharacterLiterals) {
  struct Case {
    std::string source;
    bool utf8File;
    std::int64_t value;
    int error;
  } cases[] = {
      {"'A'", false, 65, 0},
      {"''", false, 0, 0},
      {"'AB'", false, 0, 54},
      {"'", false, 0, 54},
      {"'\xE9'", false, 233, 0},              // Windows-1252 byte
      {"'\xC3\xA9'", false, 233, 0},          // UTF-8 without mark
      {"'\xE2\x82\xAC'", true, 0x20AC, 0},    // UTF-8 with mark
      {"'\xF0\x9F\x98\x80'", true, '?', 0},   // beyond 16 bits
      {"'\xE9'", true, '?', 0},               // broken UTF-8 in a UTF-8 file
  };
  for (const Case& c : cases) {
    gState.error = ErrorState{};
    Start(c.source + " + 1", c.utf8File);
    ReadSourceToken(token_);
    EXPECT_EQ(gState.error.number, c.error) << c.source;
    if (c.error != 0) continue;
    EXPECT_EQ(token_.characterValue, c.value) << c.source;
    // The value is read on as a number.
    EXPECT_EQ(token_.word, std::to_string(c.value));
    EXPECT_EQ(token_.kind, '+');
  }
}

TEST_F(LexerTest, PointerNames) {
  Start("*p\\x = 1");
  ReadSourceToken(token_);
  ASSERT_TRUE(ReadPointerName(token_));
  EXPECT_EQ(token_.word, "p");
  EXPECT_EQ(gState.error.number, 0);

  Start("a*p");
  ReadSourceToken(token_);
  EXPECT_TRUE(ReadPointerName(token_));
  EXPECT_EQ(gState.error.number, 1);

  gState.error = ErrorState{};
  Start("* p");
  ReadSourceToken(token_);
  EXPECT_TRUE(ReadPointerName(token_));
  EXPECT_EQ(gState.error.number, 1);

  Start("a + p");
  ReadSourceToken(token_);
  EXPECT_FALSE(ReadPointerName(token_));
  EXPECT_EQ(token_.kind, '+');
}

TEST(Keywords, ReservedWordsWithoutCase) {
  for (const char* word : {"And", "as", "BREAK", "If", "endif", "EndIf", "IncludeFile",
                           "XIncludeFile", "MacroExpandedCount", "With", "XOr",
                           "DisableQuorLibrary", "EnumerationBinary"}) {
    EXPECT_TRUE(IsReservedKeyword(word)) << word;
  }
  for (const char* word : {"", "A", "Ands", "End_", "Endi", "Zebra", "_If", "If$", "Yield", "Xo",
                           "Procedure1", "Compiler"}) {
    EXPECT_FALSE(IsReservedKeyword(word)) << word;
  }
  // The bytes on either side of both letter ranges, and a Latin-1 letter, begin no keyword.
  for (const char* word : {"@nd", "[f", "`nd", "{f", "\xC1nd", "\xE9lse"}) {
    EXPECT_FALSE(IsReservedKeyword(word)) << word;
  }
}

// The lexer skips blanks by the character table; it must agree with IsBlank everywhere.
TEST(Keywords, BlankClassMatchesIsBlank) {
  for (int c = 0; c < 256; ++c) {
    const bool tableBlank = (kCharacterClasses.bits[c] & CharacterClasses::kBlank) != 0;
    EXPECT_EQ(tableBlank, IsBlank(static_cast<char>(c))) << c;
  }
}

TEST(Keywords, NativeTypeLetters) {
  for (const char* name : {"a", "B", "c", "d", "F", "i", "l", "q", "s", "u", "W"}) {
    EXPECT_TRUE(IsNativeTypeName(name)) << name;
  }
  for (const char* name : {"e", "x", "ab", "", "1", "_"}) {
    EXPECT_FALSE(IsNativeTypeName(name)) << name;
  }
}

TEST(Keywords, TokenNamesForMessages) {
  EXPECT_EQ(TokenKindName(kTokenXOr), "XOr");
  EXPECT_EQ(TokenKindName(kTokenNotEqual), "<>");
  EXPECT_EQ(TokenKindName(kTokenAlign), "Align");
  EXPECT_EQ(TokenKindName('('), "(");
}

// Numbers: the source of one operand, the radix its prefix gives, and the outcome.
struct NumberCase {
  const char* source;
  int radix;
  int error;
  std::int64_t integer;
  bool isFloat;
  bool is64;
  double real;
};

class NumberTable : public LexerTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberTable, Converts) {
  const NumberCase& c = GetParam();
  Start(c.source);
  ReadSourceToken(token_);
  NumberValue value;
  bool ok = ParseNumberLiteral(token_, c.radix, value);
  EXPECT_EQ(gState.error.number, c.error) << c.source;
  EXPECT_EQ(ok, c.error == 0) << c.source;
  if (c.error != 0) return;
  EXPECT_EQ(value.integer, c.integer) << c.source;
  EXPECT_EQ(value.isFloat, c.isFloat) << c.source;
  EXPECT_EQ(value.is64, c.is64) << c.source;
  if (c.isFloat) {
    EXPECT_DOUBLE_EQ(value.real, c.real) << c.source;
  }
}

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr const char* kOnes64 = "1111111111111111111111111111111111111111111111111111111111111111";
constexpr const char* kOneAnd64Zeros =
    "10000000000000000000000000000000000000000000000000000000000000000";

INSTANTIATE_TEST_SUITE_P(
    Lexer, NumberTable,
    ::testing::Values(
        NumberCase{"FF", 16, 0, 255, false, false, 0},
        NumberCase{"fg", 16, 57, 0, false, false, 0},
        NumberCase{"FFFFFFFF", 16, 0, 0xFFFFFFFF, false, true, 0},
        // Sixteen hex digits fill the 64 bits; a seventeenth is too many.
        NumberCase{"FFFFFFFFFFFFFFFF", 16, 0, -1, false, false, 0},
        NumberCase{"10000000000000000", 16, 306, 0, false, false, 0},
        NumberCase{"101", 2, 0, 5, false, false, 0},
        NumberCase{"102", 2, 58, 0, false, false, 0},
        NumberCase{kOnes64, 2, 0, -1, false, false, 0},
        NumberCase{kOneAnd64Zeros, 2, 306, 0, false, false, 0},
        // Words of decimal digits keep their prefix's radix.
        NumberCase{"10", 16, 0, 16, false, false, 0},
        NumberCase{"10", 2, 0, 2, false, false, 0},
        NumberCase{"0", 10, 0, 0, false, false, 0},
        NumberCase{"7", 10, 0, 7, false, false, 0},
        NumberCase{"2147483647", 10, 0, 2147483647, false, false, 0},
        NumberCase{"2147483648", 10, 0, 2147483648, false, true, 0},
        NumberCase{"3000000000", 10, 0, 3000000000, false, true, 0},
        // Eighteen digits are read without overflow checks, nineteen with them.
        NumberCase{"999999999999999999", 10, 0, 999999999999999999, false, true, 0},
        NumberCase{"1000000000000000000", 10, 0, 1000000000000000000, false, true, 0},
        NumberCase{"000000000000000012", 10, 0, 12, false, false, 0},
        NumberCase{"9223372036854775807", 10, 0, kMax64, false, true, 0},
        NumberCase{"9223372036854775808", 10, 306, 0, false, false, 0},
        NumberCase{"99999999999999999999", 10, 306, 0, false, false, 0},
        // A wrap of the 64-bit value that lands above the previous one is still an overflow.
        NumberCase{"30000000000000000000", 10, 306, 0, false, false, 0},
        NumberCase{"12a", 10, 56, 0, false, false, 0},
        NumberCase{"1.5", 10, 0, 2, true, false, 1.5},
        NumberCase{"2.5", 10, 0, 2, true, false, 2.5},  // ties to even
        NumberCase{"1.5.2", 10, 87, 0, false, false, 0},
        NumberCase{"1 .5", 10, 1, 0, false, false, 0},
        NumberCase{"1. 5", 10, 1, 0, false, false, 0},
        NumberCase{"1.5e3", 10, 0, 1500, true, false, 1500},
        NumberCase{"2e-1", 10, 0, 0, true, false, 0.2},
        NumberCase{"2E+2", 10, 0, 200, true, false, 200},
        NumberCase{"1.25e-2", 10, 0, 0, true, false, 0.0125},
        NumberCase{"1e", 10, 1, 0, false, false, 0},
        NumberCase{"1e-", 10, 1, 0, false, false, 0},
        NumberCase{"1e5x", 10, 1, 0, false, false, 0},
        NumberCase{"1e19", 10, 59, 0, false, false, 0},
        NumberCase{"1e400", 10, 59, 0, false, false, 0},
        // More than 21 characters, the fraction included.
        NumberCase{"1.23456789012345678901", 10, 306, 0, false, false, 0},
        NumberCase{"1.2345678901234567890", 10, 0, 1, true, false, 1.2345678901234567890}));

TEST_F(LexerTest, NumberEndsWhereTheOperandEnds) {
  Start("1.5e-3 + 2");
  ReadSourceToken(token_);
  NumberValue value;
  ASSERT_TRUE(ParseNumberLiteral(token_, 10, value));
  EXPECT_DOUBLE_EQ(value.real, 0.0015);
  EXPECT_EQ(token_.kind, '+');

  // A word that does not begin with a digit is no decimal number, and no error.
  Start("abc");
  ReadSourceToken(token_);
  EXPECT_FALSE(ParseNumberLiteral(token_, 10, value));
  EXPECT_EQ(gState.error.number, 0);

  // Float mode takes values beyond the 64-bit range.
  NumberValue big;
  EXPECT_EQ(ParseNumberText("1e19", 10, false, big), 0);
  EXPECT_DOUBLE_EQ(big.real, 1e19);
}

// A locale whose decimal separator is a comma: an installed one, else one made for the test.
std::string CommaLocale(std::string& folder) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) return name;
  }
  std::optional<std::string> localedef = os::findProgram("localedef");
  if (!localedef || !os::makeTempFolder("tw-locale-", folder)) return "";
  os::ProcessOptions options;
  options.program = *localedef;
  options.arguments = {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"};
  os::runProcess(options);
  ::setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr ? "de_DE.UTF-8" : "";
}

TEST(Numbers, FloatsIgnoreTheUserLocale) {
  std::string folder;
  std::string locale = CommaLocale(folder);
  NumberValue value;
  int error = locale.empty() ? 0 : ParseNumberText("1.5", 10, true, value);
  bool comma = !locale.empty() && std::localeconv()->decimal_point[0] == ',';
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
  if (!folder.empty()) os::deleteFolder(folder);
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(value.real, 1.5);
}

}  // namespace
}  // namespace tw::compiler
