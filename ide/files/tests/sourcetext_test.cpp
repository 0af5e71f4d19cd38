/*
 * Checks the functions that stand between a file's raw bytes and the editor, and the short strings
 * that keep fold states and markers. Most tests are tables: a case struct holds an input with its
 * expected answers, a TEST_P body reads one case through GetParam, and the suite's instantiation
 * lists the rows, so a new case is usually just a new row. The tests share no state and need no
 * order. Inputs that contain NUL bytes are written with the s suffix, because a plain literal
 * turned into a std::string ends at its first NUL.
 */
#include "sourcetext.h"

#include <gtest/gtest.h>

#include "filenames.h"
#include "foldstate.h"

namespace tw::ide {
namespace {

using namespace std::string_literals;

// length counts the bytes of the mark itself, not of the content, and is 0 when no mark is found.
struct MarkCase {
  std::string bytes;
  ByteOrderMark mark;
  int length;
};
class Marks : public ::testing::TestWithParam<MarkCase> {};
TEST_P(Marks, Detected) {
  const MarkInfo m = DetectByteOrderMark(GetParam().bytes);
  EXPECT_EQ(m.mark, GetParam().mark);
  EXPECT_EQ(m.length, GetParam().length);
}
// The UTF-16LE row splits its literal before the a: that letter is a hex digit, so written in one
// piece the escape would take it in as part of the number. Two of the three UTF-8 mark bytes are
// no mark.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Marks,
    ::testing::Values(
        // FF FE 00 00 is UTF-32, tested before UTF-16's FF FE.
        MarkCase{"\xFF\xFE\0\0a\0\0\0"s, ByteOrderMark::Utf32LE, 4},
        MarkCase{"\0\0\xFE\xFF\0\0\0a"s, ByteOrderMark::Utf32BE, 4},
        MarkCase{"\xEF\xBB\xBFx", ByteOrderMark::Utf8, 3},
        MarkCase{"\xFF\xFE" "a\0"s, ByteOrderMark::Utf16LE, 2},
        MarkCase{"\xFF\xFE\0"s, ByteOrderMark::Utf16LE, 2},  // too short for UTF-32
        MarkCase{"\xFE\xFF\0a"s, ByteOrderMark::Utf16BE, 2},
        MarkCase{"\xEF\xBB", ByteOrderMark::None, 0},
        MarkCase{"", ByteOrderMark::None, 0},
        MarkCase{"abc", ByteOrderMark::None, 0}));

// The letters on both sides are no control bytes, so n and c alone decide the answer.
std::string controls(int n, char c) { return "text" + std::string(n, c) + "more"; }

// Ten control bytes still pass as text and the eleventh makes the content binary. Tab, CR and LF
// do not count, however many there are.
TEST(Bytes, BinaryContentCountsControlBytes) {
  EXPECT_FALSE(IsBinaryContent(controls(10, '\x01')));
  EXPECT_TRUE(IsBinaryContent(controls(11, '\x01')));
  EXPECT_TRUE(IsBinaryContent(controls(11, '\0')));  // NUL counts
  EXPECT_TRUE(IsBinaryContent(controls(11, '\x1F')));
  EXPECT_FALSE(IsBinaryContent(controls(1000, '\t')));
  EXPECT_FALSE(IsBinaryContent(controls(1000, '\r')));
  EXPECT_FALSE(IsBinaryContent(controls(1000, '\n')));
  EXPECT_FALSE(IsBinaryContent(controls(1000, ' ')));
  // Where char is signed, 0xFF is -1, so a comparison with the control range that is not made on
  // unsigned bytes would count it.
  EXPECT_FALSE(IsBinaryContent(controls(1000, '\xFF')));
  // Scattered: the count is over the whole content.
  std::string s;
  // Eleven control bytes in 66 here, eleven in 19 above: the limit is a number, not a share of the
  // content.
  for (int i = 0; i < 11; ++i) s += "line\x02\n";
  EXPECT_TRUE(IsBinaryContent(s));
  EXPECT_FALSE(IsBinaryContent(""));
}

// The types are those NormalizeNewlines takes below: 0 is CR LF, 1 is LF, 2 is CR. 0 is also the
// answer for mixed breaks and for none.
struct NewlineCase {
  std::string bytes;
  int type;
};
class Newlines : public ::testing::TestWithParam<NewlineCase> {};
TEST_P(Newlines, TypeDetected) {
  // The content is copied into a buffer of its own size: no byte past it is read.
  const std::string& b = GetParam().bytes;
  std::unique_ptr<char[]> exact(new char[b.size() + 1]);
  memcpy(exact.get(), b.data(), b.size());
  // The row a CR shows it: read together with this LF it would look like CR LF and give 0 instead
  // of 2.
  exact[b.size()] = '\n';  // a byte that would change the answer if it were read
  EXPECT_EQ(DetectNewlineType(std::string_view(exact.get(), b.size())), GetParam().type);
}
// 1 and 2 need every break to be that same single byte. One CR LF after an LF, or an LF after a
// CR, turns the answer to 0, and so does an LF CR pair.
INSTANTIATE_TEST_SUITE_P(Bytes, Newlines,
                         ::testing::Values(NewlineCase{"a\r\nb\r\nc", 0}, NewlineCase{"a\nb\nc", 1},
                                           NewlineCase{"a\rb\rc", 2}, NewlineCase{"a\r\nb\nc", 0},
                                           NewlineCase{"a\nb\r\n", 0}, NewlineCase{"a\rb\n", 0},
                                           NewlineCase{"a\n\rb", 0}, NewlineCase{"a\nb\n\r", 0},
                                           NewlineCase{"abc", 0}, NewlineCase{"", 0},
                                           NewlineCase{"a\r", 2}, NewlineCase{"a\n", 1},
                                           NewlineCase{"\r", 2}, NewlineCase{"a\r\n", 0},
                                           NewlineCase{"a\r\n\r\n\r\n", 0}, NewlineCase{"\n\n\n", 1},
                                           NewlineCase{"\r\r", 2}));

struct NormalizeCase {
  std::string in;
  std::string crlf, lf, cr;
};
class Normalize : public ::testing::TestWithParam<NormalizeCase> {};
TEST_P(Normalize, EveryBreakBecomesTheStyle) {
  const auto& c = GetParam();
  EXPECT_EQ(NormalizeNewlines(c.in, 0), c.crlf);
  EXPECT_EQ(NormalizeNewlines(c.in, 1), c.lf);
  EXPECT_EQ(NormalizeNewlines(c.in, 2), c.cr);
}
// Breaks are paired from the left. In a CR CR LF b the first CR has no LF next to it and is a
// break alone, then CR LF is the second, so two breaks come out. Bytes that are not valid UTF-8
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Normalize,
    ::testing::Values(NormalizeCase{"a\r\nb", "a\r\nb", "a\nb", "a\rb"},
                      NormalizeCase{"a\nb\n", "a\r\nb\r\n", "a\nb\n", "a\rb\r"},
                      NormalizeCase{"\ra\r", "\r\na\r\n", "\na\n", "\ra\r"},
                      // An LF CR pair is one break; two LFs are two.
                      NormalizeCase{"a\n\rb", "a\r\nb", "a\nb", "a\rb"},
                      NormalizeCase{"a\n\nb", "a\r\n\r\nb", "a\n\nb", "a\r\rb"},
                      NormalizeCase{"a\r\n\r\nb", "a\r\n\r\nb", "a\n\nb", "a\r\rb"},
                      NormalizeCase{"a\r\r\nb", "a\r\n\r\nb", "a\n\nb", "a\r\rb"},
                      NormalizeCase{"", "", "", ""}, NormalizeCase{"\xFF\x80x", "\xFF\x80x", "\xFF\x80x", "\xFF\x80x"}));

// Lines as the editor gets them after NormalizeNewlines; a bound of 4 bytes.
struct LongLineCase {
  std::string in;
  // Counted from 1; 0 means that no line is over the bound.
  std::int64_t line;
  // The whole line's length in bytes, not the part over the bound: abcde gives 5.
  size_t length;
};
class LongLines : public ::testing::TestWithParam<LongLineCase> {};
TEST_P(LongLines, FirstLineOverTheBound) {
  const auto& c = GetParam();
  const LongLine found = FindLineLongerThan(c.in, 4);
  EXPECT_EQ(found.line, c.line);
  EXPECT_EQ(found.length, c.line ? c.length : 0u);
}
INSTANTIATE_TEST_SUITE_P(
    Bytes, LongLines,
    ::testing::Values(LongLineCase{"", 0, 0}, LongLineCase{"abcd", 0, 0}, LongLineCase{"abcde", 1, 5},
                      // Every break kind ends a line, and no break belongs to a line's length.
                      LongLineCase{"abcd\nabcd\r\nabcd\rabcd\n\rabcd", 0, 0},
                      LongLineCase{"ab\nabcdef\nabcdefg", 2, 6}, LongLineCase{"ab\r\nab\r\nabcde\r\n", 3, 5},
                      LongLineCase{"ab\rab\rabcde\r", 3, 5}, LongLineCase{"\n\n\r\nab\n\rabcdefgh", 5, 8},
                      LongLineCase{"abc\r\r\nabcd\r\r", 0, 0}, LongLineCase{"a\rabcd\r\rab\n\n\nabcde\n", 7, 5},
                      LongLineCase{"abcd\n\n\nabcd\nabcdefghij", 5, 10}));

TEST(Bytes, WideContentDecodes) {
  std::string out;
  // The bytes 3D D8 00 DE are the little-endian pair D83D DE00, which is U+1F600 and takes four
  // bytes in UTF-8. The content is passed without its mark.
  EXPECT_TRUE(DecodeWideContent(ByteOrderMark::Utf16LE, "a\0\xE9\0=\xD8\0\xDE"s, out));  // a é 😀
  EXPECT_EQ(out, "a\xC3\xA9\xF0\x9F\x98\x80");
  // Breaks are decoded as they stand, and out is replaced, not added to.
  EXPECT_TRUE(DecodeWideContent(ByteOrderMark::Utf16BE, "\0a\0\r\0\n"s, out));
  EXPECT_EQ(out, "a\r\n");
  EXPECT_TRUE(DecodeWideContent(ByteOrderMark::Utf32LE, "\xE9\0\0\0"s, out));
  EXPECT_EQ(out, "\xC3\xA9");
  EXPECT_TRUE(DecodeWideContent(ByteOrderMark::Utf32BE, "\0\x01\xF6\0"s, out));
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
  // Malformed: odd length, lone surrogates, beyond U+10FFFF.
  EXPECT_FALSE(DecodeWideContent(ByteOrderMark::Utf16LE, "a\0b"s, out));
  // D83D with nothing after it, then DE00 with no high half before it.
  EXPECT_FALSE(DecodeWideContent(ByteOrderMark::Utf16LE, "=\xD8"s, out));
  EXPECT_FALSE(DecodeWideContent(ByteOrderMark::Utf16LE, "\0\xDEx\0"s, out));
  // 0x110000 is the first value past the Unicode range. The next row is D800, a surrogate, which
  // UTF-32 may not hold even though it fits.
  EXPECT_FALSE(DecodeWideContent(ByteOrderMark::Utf32LE, "\0\0\x11\0"s, out));
  EXPECT_FALSE(DecodeWideContent(ByteOrderMark::Utf32LE, "\0\xD8\0\0"s, out));
  EXPECT_FALSE(DecodeWideContent(ByteOrderMark::Utf32BE, "\0\0\0"s, out));
}

// Blank lines go at both ends but stay between lines, and each line loses its outer spaces.
TEST(Texts, MultilineTextIsTrimmedAndJoinedWithCrLf) {
  EXPECT_EQ(NormalizeMultilineText("  \n \r\n one  \r two\r\n\n  three \n \n"), "one\r\ntwo\r\n\r\nthree");
  EXPECT_EQ(NormalizeMultilineText("a"), "a");
  EXPECT_EQ(NormalizeMultilineText(" \n "), "");
  EXPECT_EQ(TextToEditorBytes(65001, QString::fromUtf8("\xC3\xA9")), QByteArray("\xC3\xA9"));
  EXPECT_EQ(TextToEditorBytes(0, QString::fromUtf8("\xC3\xA9")), QByteArray("\xC3\xA9"));
}

struct NameCase {
  const char* name;
  bool ide, source, form;
};
class Names : public ::testing::TestWithParam<NameCase> {};
TEST_P(Names, Classified) {
  const auto& c = GetParam();
  EXPECT_EQ(HasIdeFileExtension(c.name), c.ide) << c.name;
  // Spaces and letter case in the list do not matter, so b.bas and b.inc are expected to count as
  // sources.
  EXPECT_EQ(IsSourceFileName(c.name, " bas , INC"), c.source) << c.name;
  EXPECT_EQ(IsFormFileName(c.name), c.form) << c.name;
}
// Only the last extension of the name itself decides: a dot in a folder name does not count, and
// a.tw.cfg is a cfg file.
INSTANTIATE_TEST_SUITE_P(
    Files, Names,
    ::testing::Values(NameCase{"/a/b.tw", true, true, false}, NameCase{"/a/b.TWI", true, true, false},
                      NameCase{"b.twf", true, true, true}, NameCase{"b.TWF", true, true, true}, NameCase{"b.twp", true, false, false},
                      NameCase{"b.qv", false, true, false}, NameCase{"b.QVI", false, true, false},
                      NameCase{"b.qvf", false, true, true}, NameCase{"b.bas", false, true, false},
                      NameCase{"b.inc", false, true, false}, NameCase{"b.txt", false, false, false},
                      NameCase{"b", false, false, false}, NameCase{"b.", false, false, false},
                      NameCase{"/x.tw/b", false, false, false}, NameCase{"a.tw.cfg", false, false, false},
                      NameCase{"a.b.tw", true, true, false}));

struct FoldCase {
  std::vector<bool> expanded;
  const char* text;
};
class FoldStrings : public ::testing::TestWithParam<FoldCase> {};
TEST_P(FoldStrings, EncodeAndDecode) {
  const auto& c = GetParam();
  EXPECT_EQ(EncodeFoldStates(c.expanded), c.text);
  // The count must be passed in, since the text's padding bits look just like expanded headers.
  EXPECT_EQ(DecodeFoldStates(c.text, int(c.expanded.size())), c.expanded);
}
// All n headers expanded except the listed indexes, which must be below n.
std::vector<bool> headers(int n, std::initializer_list<int> collapsed = {}) {
  std::vector<bool> v(n, true);
  for (int i : collapsed) v[i] = false;
  return v;
}
// Each character holds six headers, the first in the lowest bit, set when expanded; A is 0, + is
// 62 and - is 63. Unused bits are set, and a last group is written even when it is empty, so n
// headers above zero take n / 6 + 1 characters. With 13 headers and number 12 collapsed, the third
// group is 63 - 1 = 62, a +.
INSTANTIATE_TEST_SUITE_P(
    Folds, FoldStrings,
    ::testing::Values(FoldCase{headers(0), ""}, FoldCase{headers(5), "-"},
                      FoldCase{headers(5, {0, 4}), "u"},    // 63 - 1 - 16 = 46
                      FoldCase{headers(6), "--"},            // the empty pending group is all set
                      FoldCase{headers(6, {0, 1, 2, 3, 4, 5}), "A-"},
                      FoldCase{headers(12, {6}), "-+-"},     // 12 headers: three characters
                      FoldCase{headers(13, {12}), "--+"}));

TEST(Folds, DecodeDropsForeignCharactersAndExpandsMissingBits) {
  // Without the foreign characters this is A-, six collapsed headers and then six expanded.
  EXPECT_EQ(DecodeFoldStates(" A*\xE9!-", 12), headers(12, {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(DecodeFoldStates("A", 9), headers(9, {0, 1, 2, 3, 4, 5}));  // short: the rest expanded
  EXPECT_EQ(DecodeFoldStates("", 3), headers(3));
  EXPECT_EQ(DecodeFoldStates("A", 0), headers(0));
}

// The answer is 1 only when more than half of the headers are expanded; no headers give 0.
TEST(Folds, ToggleFoldsFollowsTheMajority) {
  EXPECT_EQ(ToggleFoldsAfter(headers(3, {0})), 1);
  EXPECT_EQ(ToggleFoldsAfter(headers(4, {0, 1})), 0);  // a tie is not a majority
  EXPECT_EQ(ToggleFoldsAfter(headers(3, {0, 1})), 0);
  EXPECT_EQ(ToggleFoldsAfter(headers(0)), 0);
}

TEST(Folds, MarkersLine) {
  EXPECT_EQ(MarkersString({3, 10, 200}), "3,10,200");
  EXPECT_EQ(MarkersString({}), "");
  EXPECT_EQ(ParseMarkersString("3, 10 ,200"), (std::vector<int>{3, 10, 200}));
  // Empty and non-numeric entries are dropped, and so is 0.
  EXPECT_EQ(ParseMarkersString("3,,x,0,4"), (std::vector<int>{3, 4}));
  EXPECT_EQ(ParseMarkersString(""), std::vector<int>{});
}

}  // namespace
}  // namespace tw::ide
