/*
 * Checks the conversions between UTF-8, UTF-16 and Windows-1252 on bytes written out as escapes. A
 * table runs each input through the validity check, the lenient reader and a trip through UTF-16,
 * which must agree on how broken input is read. The plain tests cover single bytes, surrogates and
 * ASCII case.
 */
#include "os/text.h"

#include <gtest/gtest.h>

namespace tw::os {
namespace {

struct Lenient {
  const char* why;
  std::string bytes;
  std::string utf8;
};

void PrintTo(const Lenient& c, std::ostream* os) { *os << c.why; }

class LenientUtf8Test : public testing::TestWithParam<Lenient> {};

TEST_P(LenientUtf8Test, ReadsInvalidBytesAsWindows1252) {
  const Lenient& c = GetParam();
  // Valid input comes back unchanged and repaired input differs, so comparing the two columns
  // gives the expected validity.
  EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.utf8) << c.why;
  EXPECT_EQ(lenientUtf8(c.bytes), c.utf8) << c.why;
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.bytes)), c.utf8) << c.why;
}

// Broken input is read byte by byte, with a fresh start after each: E2 82 at the end becomes
// U+00E2 and U+201A, encoded C3 A2 E2 80 9A.
INSTANTIATE_TEST_SUITE_P(Table, LenientUtf8Test, testing::Values(
    Lenient{"ascii", "Print 1", "Print 1"},
    Lenient{"valid two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    Lenient{"1252 e-acute", "caf\xE9", "caf\xC3\xA9"},
    Lenient{"1252 euro and quotes", "\x80\x93\x94", "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D"},
    Lenient{"unassigned 1252 byte", "\x81", "\xC2\x81"},
    Lenient{"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    Lenient{"overlong three bytes", "\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
    Lenient{"surrogate in UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    Lenient{"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
    Lenient{"truncated at the end", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
    Lenient{"lead byte then ascii", "\xC3x", "\xC3\x83x"},
    Lenient{"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)}));

TEST(Text, Windows1252Table) {
  EXPECT_EQ(windows1252ToUnicode(0x41), U'A');
  EXPECT_EQ(windows1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(windows1252ToUnicode(0x8D), U'\u008D');
  EXPECT_EQ(windows1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(windows1252ToUnicode(0xA0), U'\u00A0');
  EXPECT_EQ(windows1252ToUnicode(0xFF), U'\u00FF');
  // Valid UTF-8 is still read byte by byte.
  EXPECT_EQ(windows1252ToUtf8("\xC3\xA9"), "\xC3\x83\xC2\xA9");
}

TEST(Text, Utf16) {
  // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D and lower ten 0x200 give D83D and DE00.
  EXPECT_EQ(utf8ToUtf16("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf8ToUtf16("\x92"), std::u16string(u"\u2019"));
  // Unpaired surrogates, high and low, become U+FFFD.
  EXPECT_EQ(utf16ToUtf8(std::u16string{0xD83D, u'x', 0xDE00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  std::string out;
  appendUtf8(out, 0x110000);
  appendUtf8(out, 0x7FF);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xDF\xBF");
}

TEST(Text, AsciiCaseLeavesOtherBytes) {
  EXPECT_EQ(toLowerAscii("AbZ\xC3\x89"), "abz\xC3\x89");
  // '{' directly follows 'z' in ASCII and so tests the end of the range.
  EXPECT_EQ(toUpperAscii("az{\xC3\xA9"), "AZ{\xC3\xA9");
}

}  // namespace
}  // namespace tw::os
