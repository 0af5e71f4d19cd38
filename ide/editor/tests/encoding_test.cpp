/*
 * Checks the helpers that treat text as UTF-8 with stray Windows-1252 bytes in it, using tables of
 * hex input and expected results. The converters, the decoder and the counters have to agree on
 * where a character begins and ends, since positions in the editor are bytes and columns are
 * UTF-16 code units. A valid sequence counts as one character, and each byte outside one stands
 * for itself.
 */
#include "encoding.h"

#include <gtest/gtest.h>

using namespace tw::ide;

namespace {

// Hex keeps zero bytes in the middle of a case, where a plain C string would end.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

struct RepairCase {
  const char* name;
  const char* in;       // hex
  const char* out;      // hex: valid UTF-8 kept, every other byte as its Windows-1252 character
  int characters;       // code units of the decoded text
};

class Repair : public testing::TestWithParam<RepairCase> {};

// Both converters have to give the same repaired text, and repairing it again must change nothing,
// or repeated switches would spoil it. In Quotes, 91 78 92 becomes E2 80 98, 78, E2 80 99: seven
// bytes, three units.
TEST_P(Repair, BothConvertersAndTheDecoderAgree) {
  const RepairCase& c = GetParam();
  const QByteArray in = hex(c.in), out = hex(c.out);
  EXPECT_EQ(EightBitToUtf8(in).toHex(' '), out.toHex(' '));
  EXPECT_EQ(Utf8ToEightBit(in).toHex(' '), out.toHex(' '));
  EXPECT_EQ(EightBitToUtf8(out), out) << "a second pass changes nothing";
  EXPECT_EQ(Utf8ToEightBit(out), out);
  EXPECT_EQ(DecodeEditorBytes(in), QString::fromUtf8(out));
  EXPECT_EQ(CountCodeUnits(in), c.characters);
  EXPECT_EQ(CountCodeUnits(in), DecodeEditorBytes(in).size());
  // Advancing over all characters ends at the end, over all but none at the start.
  const char* b = in.constData();
  // With 0 as the last argument the walk stops at a zero byte and could not reach the end.
  if (!in.contains('\0')) {
    EXPECT_EQ(AdvanceCharacters(b, b + in.size(), c.characters, 0), b + in.size());
  }
  EXPECT_EQ(AdvanceCharacters(b, b + in.size(), 0, 0), b);
  // With 24 one character is one byte, even at the start of a valid sequence or on a zero byte:
  // c3a9 advances by 1 here.
  EXPECT_EQ(AdvanceCharacters(b, b + in.size(), 1, 24), b + 1);
}

// Surrogates, noncharacters, overlong forms and values above the last character are repaired byte
// by byte: efbfbe gives three characters. The case names become test names, so they must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Repair,
    testing::Values(RepairCase{"Quotes", "917892", "e2809878e28099", 3},
                    RepairCase{"Euro", "80", "e282ac", 1},
                    RepairCase{"UndefinedByte", "81", "c281", 1},
                    RepairCase{"ValidTwoBytes", "c3a9", "c3a9", 1},
                    RepairCase{"LeadWithoutTrail", "c341", "c38341", 2},
                    RepairCase{"NonBmpKept", "f09f9880", "f09f9880", 2},
                    RepairCase{"Surrogate", "eda080", "c3adc2a0e282ac", 3},
                    RepairCase{"NoncharacterFFFE", "efbfbe", "c3afc2bfc2be", 3},
                    RepairCase{"NoncharacterFDD0", "efb790", "c3afc2b7c290", 3},
                    RepairCase{"NoncharacterPlane1", "f09fbfbf", "c3b0c5b8c2bfc2bf", 4},
                    RepairCase{"AboveLastCharacter", "f4908080", "c3b4c290e282ace282ac", 4},
                    RepairCase{"OverlongTwo", "c080", "c380e282ac", 2},
                    RepairCase{"OverlongThree", "e08080", "c3a0e282ace282ac", 3},
                    RepairCase{"TruncatedAtEnd", "41e280", "41c3a2e282ac", 3},
                    RepairCase{"ZeroByteKept", "0041", "0041", 2},
                    RepairCase{"Latin1Letters", "e9e8", "c3a9c3a8", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair fills bytes 1 to 4. Two units end in its middle and three behind it, so both give byte
// 5; four give 6, where the zero byte stops any larger count.
TEST(AdvanceCharacters, StopsAtZeroAndInsideAPairGoesAfterIt) {
  const QByteArray text = hex("61f09f98806200");  // a, U+1F600 (two units), b, NUL
  const char* b = text.constData();
  const char* e = b + text.size();
  EXPECT_EQ(AdvanceCharacters(b, e, 1, 0), b + 1);
  EXPECT_EQ(AdvanceCharacters(b, e, 2, 0), b + 5) << "the middle of the pair goes after it";
  EXPECT_EQ(AdvanceCharacters(b, e, 3, 0), b + 5);
  EXPECT_EQ(AdvanceCharacters(b, e, 4, 0), b + 6);
  EXPECT_EQ(AdvanceCharacters(b, e, 9, 0), b + 6) << "stops at the zero byte";
}

// start and count are in UTF-16 code units, bytes is the length in the line as stored.
struct ByteLengthCase {
  const char* name;
  const char* line;  // hex
  int start, count, bytes;
};

class ByteLength : public testing::TestWithParam<ByteLengthCase> {};

TEST_P(ByteLength, CountsTheLinesOwnBytes) {
  const auto& c = GetParam();
  EXPECT_EQ(SubstringByteLength(hex(c.line), c.start, c.count), c.bytes);
}

// Half a pair counts with all four of its bytes, a count past the end stops there, and a zero byte
// counts like any other, unlike in AdvanceCharacters with 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ByteLength,
    testing::Values(ByteLengthCase{"Ascii", "616263", 1, 2, 2},
                    ByteLengthCase{"Utf8", "c3a961", 0, 1, 2},           // é
                    ByteLengthCase{"Windows1252Byte", "9161", 0, 1, 1},  // one byte shown as ‘
                    ByteLengthCase{"NonBmpWhole", "f09f988061", 0, 2, 4},
                    ByteLengthCase{"NonBmpHalfGoesAfter", "f09f988061", 0, 1, 4},
                    ByteLengthCase{"AfterNonBmp", "f09f988061", 2, 1, 1},
                    ByteLengthCase{"PastTheEnd", "6162", 1, 9, 1},
                    ByteLengthCase{"ZeroByteCounts", "610062", 0, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
