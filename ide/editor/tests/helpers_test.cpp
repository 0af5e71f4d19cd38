/*
 * Feeds short texts to the helpers that judge raw source text and compares the answers with tables
 * of expected values. Each value-parameterised test reads one row and makes its check, so a new
 * case is one more row. The tests on line structure put the bytes in a FakeDocument and ask by
 * line number. Columns and offsets count from 0, and the logical-line offsets are in UTF-16 units,
 * not bytes. The fixture fills the keyword tables first, so a test can run alone.
 */
#include "fakedocument.h"
#include "keywords.h"
#include "lineprefix.h"
#include "scanreaders.h"
#include "texthelpers.h"

#include <gtest/gtest.h>

using namespace tw::ide;

namespace {

class Helpers : public testing::Test {
 protected:
  void SetUp() override { InitKeywordTables(); }
};

struct WordCase {
  const char* text;
  // The index is a caret position between 0 and the text's length; the rows with -1 and with
  // values past the end check the refusal.
  int index, mode;
  const char* word;  // nullptr: not found
};

class WordBounds : public Helpers, public testing::WithParamInterface<WordCase> {};

TEST_P(WordBounds, ModesZeroAndOne) {
  const auto& c = GetParam();
  const QString text = c.text;
  int start = -1, end = -1;
  const bool found = FindWordBounds(text, int(text.size()), c.index, start, end, c.mode);
  EXPECT_EQ(found, c.word != nullptr) << c.text << " at " << c.index << " mode " << c.mode;
  // EXPECT_EQ lets the test go on after a wrong hit, so the null word must be kept from the
  // QString below.
  if (found && c.word) {
    // The end is inclusive: "foo(bar)" at 3 gives 0 and 2, hence the length 2 - 0 + 1 = 3.
    EXPECT_EQ(text.mid(start, end - start + 1), QString(c.word));
  }
}

// Mode 1 also accepts the caret right behind a word and takes a leading "*" or "#" into it; mode 0
// gives the bare name, so "x = *p" yields "*p" at 6 in mode 1 and "p" at 5 in mode 0. A trailing
// "$" belongs to the word in both.
INSTANTIATE_TEST_SUITE_P(
    Words, WordBounds,
    testing::Values(WordCase{"abc", 3, 1, "abc"},  // the caret behind the word
                    WordCase{"abc", 3, 0, nullptr},  // mode 0: the index must lie on the text
                    WordCase{"abc", 0, 0, "abc"}, WordCase{"abc", 1, 0, "abc"}, WordCase{"abc", 2, 0, "abc"},
                    WordCase{"abc", 4, 1, nullptr}, WordCase{"abc", 5, 1, nullptr}, WordCase{"abc", -1, 1, nullptr},
                    WordCase{"x = *p", 6, 1, "*p"}, WordCase{"x = *p", 5, 0, "p"},
                    WordCase{"x = #C", 6, 1, "#C"}, WordCase{"x = #C", 5, 0, "C"},
                    WordCase{"a$", 0, 0, "a$"}, WordCase{"a$", 0, 1, "a$"}, WordCase{"a$", 1, 1, "a$"},
                    WordCase{"a$ + b", 1, 0, "a$"},
                    WordCase{"a*b", 3, 1, "b"},  // a "*" inside the word moves its start behind it
                    WordCase{"*#C", 3, 1, "#C"},  // "*" before "#" is dropped
                    WordCase{"a  b", 2, 0, nullptr}, WordCase{"a  b", 2, 1, nullptr},
                    WordCase{"foo(bar)", 3, 1, "foo"}, WordCase{"foo(bar)", 4, 0, "bar"},
                    WordCase{"", 0, 1, nullptr}, WordCase{"", 0, 0, nullptr}));

TEST_F(Helpers, WordAtAndWhitespaceAndColumns) {
  EXPECT_EQ(GetWordAt("If a$ = 1", 9, 3), "a$");
  // Index 5 is the blank right behind "a$", which does not count as the word here, unlike in mode
  // 1 of FindWordBounds.
  EXPECT_EQ(GetWordAt("If a$ = 1", 9, 5), "");
  EXPECT_EQ(LeadingWhitespace(" \t x \t"), " \t ");
  EXPECT_EQ(LeadingWhitespace("x"), "");
  EXPECT_EQ(TextColumnWidth("\ta", 4), 5);
  // A tab goes to the next multiple of the width: "ab" ends at 2, the tab moves to 4 and "c" ends
  // at 5. On a tab stop it takes the full width, so "abcd" and a tab end at 8.
  EXPECT_EQ(TextColumnWidth("ab\tc", 4), 5);
  EXPECT_EQ(TextColumnWidth("abcd\t", 4), 8);
  EXPECT_EQ(TextColumnWidth("\t\t", 2), 4);
  EXPECT_EQ(TextColumnWidth("", 4), 0);
  EXPECT_EQ(Min(3, -1), -1);
}

struct PrefixCase {
  const char* text;
  // The state after the last byte: 0 code, 1 comment, 2 open string, 3 open character constant.
  int cls;
};

class LinePrefix : public Helpers, public testing::WithParamInterface<PrefixCase> {};

TEST_P(LinePrefix, WhereTheTextEnds) { EXPECT_EQ(ClassifyLinePrefix(GetParam().text), GetParam().cls) << GetParam().text; }

// The first opener wins: a ";" inside quotes starts no comment, and a quote behind ";" opens no
// string. A "~" makes an escaped string when the quote follows it directly.
INSTANTIATE_TEST_SUITE_P(
    Texts, LinePrefix,
    testing::Values(PrefixCase{"a = 1", 0}, PrefixCase{"a = \"x", 2}, PrefixCase{"a = \"x\"", 0},
                    PrefixCase{"a = \"x;y", 2}, PrefixCase{"a = \"x\" ; c", 1}, PrefixCase{"; \"x", 1},
                    PrefixCase{"~\"a\\\"b", 2},      // the escaped quote does not close
                    PrefixCase{"~\"a\\\"b\"", 0},
                    PrefixCase{"\"a\\\"", 0},        // no escapes in a plain string
                    PrefixCase{"c = 'x", 3}, PrefixCase{"c = 'x'", 0}, PrefixCase{"c = ';'", 0},
                    PrefixCase{"c = '\"' ;", 1}, PrefixCase{"~x\"", 2}, PrefixCase{"", 0}));

struct ContinueCase {
  const char* line;
  bool continues;
};

class Continuation : public Helpers, public testing::WithParamInterface<ContinueCase> {};

TEST_P(Continuation, WholeLineRule) {
  const QByteArray line = GetParam().line;
  EXPECT_EQ(IsContinuedLine(line), GetParam().continues) << GetParam().line;
}

// What counts is the last token before a comment and trailing blanks: "+", ",", "|" or the whole
// word And, Or or XOr in either case. A comma inside an open string or a comment does not count,
// and a line whose first non-blank is "!" does not continue.
INSTANTIATE_TEST_SUITE_P(
    Lines, Continuation,
    testing::Values(ContinueCase{"a = b +", true}, ContinueCase{"a = b,", true}, ContinueCase{"x |  ", true},
                    ContinueCase{"If a Or", true}, ContinueCase{"If a or\t", true}, ContinueCase{"If a And", true},
                    ContinueCase{"If a XOR", true}, ContinueCase{"If a Ore", false}, ContinueCase{"If a Nor", false},
                    ContinueCase{"a = b -", false}, ContinueCase{"a = b *", false}, ContinueCase{"a =", false},
                    ContinueCase{"Foo(", false}, ContinueCase{"a = b, ; comment", true},
                    ContinueCase{"a = b ; comment,", false}, ContinueCase{"a = \"x,", false},
                    ContinueCase{"a = \"x,\" +", true}, ContinueCase{"a = ',' ,", true},
                    ContinueCase{"a = ~\"\\\",\" ,", true}, ContinueCase{"!mov eax,", false},
                    ContinueCase{"  ! x +", false}, ContinueCase{"Or", true}, ContinueCase{",", true},
                    ContinueCase{"", false}, ContinueCase{"   ", false}));

TEST_F(Helpers, LineContinuesAtAnyPoint) {
  const QByteArray line = "a = b + ; c,";
  // The second pointer is the exclusive end: the 8 bytes "a = b + " have "+" as their last token.
  // An empty range continues nothing.
  EXPECT_EQ(LineContinues(line.constData(), line.constData() + 8), 1);  // before the comment
  EXPECT_EQ(LineContinues(line.constData(), line.constData() + 4), 0);  // after "="
  EXPECT_EQ(LineContinues(line.constData(), line.constData()), 0);
}

// A statement over three lines between two plain ones.
const QByteArray kThreeLines = "x = 1\r\nCall(a,\r\n  b +\r\n  c)\r\ny = 2";

// Whichever of its lines is asked for, the same whole statement comes back. The offset tells where
// the asked line starts within it, so a position in that line can be carried over to the joined
// text.
TEST_F(Helpers, LogicalLineOfTheMiddleLine) {
  FakeDocument doc(kThreeLines);
  int offset = -1;
  EXPECT_EQ(GetLogicalLineText(doc, true, 2, &offset), "Call(a,\r\n  b +\r\n  c)");
  EXPECT_EQ(offset, 9) << "the first line and its line break";
  EXPECT_EQ(GetLogicalLineText(doc, true, 1, &offset), "Call(a,\r\n  b +\r\n  c)");
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(GetLogicalLineText(doc, true, 3, &offset), "Call(a,\r\n  b +\r\n  c)");
  EXPECT_EQ(offset, 9 + 7);
  EXPECT_EQ(GetLogicalLineText(doc, true, 0, &offset), "x = 1");
  EXPECT_EQ(GetLogicalLineText(doc, false, 2, &offset), "  b +") << "plain text: the line alone";
  EXPECT_EQ(offset, 0);
  // A continued last line ends the statement there.
  FakeDocument open("a = 1 +\r\nb +");
  EXPECT_EQ(GetLogicalLineText(open, true, 1, &offset), "a = 1 +\r\nb +");
}

TEST_F(Helpers, LogicalLineCountsCodeUnits) {
  // The lone byte 0x91 is not valid UTF-8 and is read as the Windows-1252 left quote, while the
  // sequences before it still decode as UTF-8.
  FakeDocument doc("s = \"\xC3\xA9\xF0\x9F\x98\x80\x91\" +\r\nt");
  int offset = 0;
  EXPECT_EQ(GetLogicalLineText(doc, true, 1, &offset), QString::fromUtf8("s = \"é😀‘\" +\r\nt"));
  // These are 14 UTF-16 units where the line has 17 bytes: the emoji takes 4 bytes but 2 units,
  // the "é" 2 bytes but 1 unit.
  EXPECT_EQ(offset, 5 + 1 + 2 + 1 + 1 + 2 + 2);
}

TEST_F(Helpers, ReplaceLineTextKeepsTheLineBreak) {
  FakeDocument doc("one\r\ntwo\r\nthree");
  ReplaceLineText(doc, 1, QString::fromUtf8("zwei ‘"));
  EXPECT_EQ(doc.text, "one\r\nzwei \xE2\x80\x98\r\nthree");
  ReplaceLineText(doc, 0, "a\r\nb");
  EXPECT_EQ(doc.text, "a\r\nb\r\nzwei \xE2\x80\x98\r\nthree") << "a break in the text goes in as it is";
  ReplaceLineText(doc, 3, "end");
  EXPECT_EQ(doc.text, "a\r\nb\r\nzwei \xE2\x80\x98\r\nend");
}

TEST_F(Helpers, StatementEndColumn) {
  struct Row {
    const char* text;
    int position, length, line;  // the item
    int column, endLine;
  } rows[] = {
      {"a = 1 : b = 2", 0, 1, 0, 6, 0},
      {"a::b = 1 : c", 0, 1, 0, 9, 0},         // "::" is passed
      {"a = \":\" : c", 0, 1, 0, 8, 0},        // a colon in a string is passed
      {"a = ':' : c", 0, 1, 0, 8, 0},
      {"a = ~\"\\\":\" : c", 0, 1, 0, 11, 0},  // and in an escaped string
      {"a = 1 ; : c", 0, 1, 0, 11, 0},         // a comment passes the rest of its line
      {"a = 1 ; : c\r\nd", 0, 1, 0, 0, 1},
      {"a = 1\r\nb", 0, 1, 0, 0, 1},           // the end of a logical line: column 0 of the next
      {"a = 1 +\r\n2 : c", 0, 1, 0, 2, 1},     // a continued line goes on
      {"a = 1 +\r\n2", 0, 1, 0, 1, 1},         // the last line: the column reached
      {"a = 1", 0, 1, 0, 5, 0},
  };
  for (const auto& r : rows) {
    FakeDocument doc(r.text);
    // The line is passed by reference and comes back as the line where the statement ends, so it
    // needs a variable of its own per row.
    int line = r.line;
    EXPECT_EQ(StatementEndColumn(doc, r.position, r.length, line), r.column) << r.text;
    EXPECT_EQ(line, r.endLine) << r.text;
  }
}

TEST_F(Helpers, MatchInCodeByModeAndSettings) {
  FakeDocument doc("a = \"str\" ; note\r\nc = 'x'");
  EditorSettings s;
  // Completion: never in comments or strings.
  EXPECT_EQ(IsMatchInCode(doc, 0, 2, 1, s), 1);
  EXPECT_EQ(IsMatchInCode(doc, 0, 6, 1, s), 0);
  EXPECT_EQ(IsMatchInCode(doc, 0, 14, 1, s), 0);
  // Column 6 is the closing quote: the text before it still has the character constant open.
  EXPECT_EQ(IsMatchInCode(doc, 1, 6, 1, s), 0);
  // Column 10 is the ";" itself. The text before it is still code, so the match counts.
  EXPECT_EQ(IsMatchInCode(doc, 0, 10, 1, s), 1);
  // Find: as the find settings say.
  EXPECT_EQ(IsMatchInCode(doc, 0, 6, 0, s), 1);
  EXPECT_EQ(IsMatchInCode(doc, 0, 14, 0, s), 1);
  s.FindNoComments = 1;
  EXPECT_EQ(IsMatchInCode(doc, 0, 14, 0, s), 0);
  EXPECT_EQ(IsMatchInCode(doc, 0, 6, 0, s), 1);
  s.FindNoComments = 0, s.FindNoStrings = 1;
  EXPECT_EQ(IsMatchInCode(doc, 0, 6, 0, s), 0);
  // FindNoStrings covers character constants as well as strings.
  EXPECT_EQ(IsMatchInCode(doc, 1, 6, 0, s), 0);
  EXPECT_EQ(IsMatchInCode(doc, 0, 14, 0, s), 1);
}

}  // namespace
