// The file viewer's rules: which page a file gets, the size rule and the hexadecimal dump.
#include "viewerfiles.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <algorithm>
#include <string>

namespace tw::ide {
namespace {

// Checks the viewer's rules as plain functions, with no window and no shared state. The extension
// picks the page, the size decides between showing, asking and refusing, and the bytes decide
// between text and a hexadecimal dump. The dump's layout is then checked exactly, down to its
// columns and the character drawn for a byte.
TEST(ViewerKinds, ImagesAndPagesByTheExtensionInAnyCase) {
  for (const char* f : {"a.PNG", "b.bmp", "c.Jpg", "d.jpeg", "e.tga", "f.ICO"}) EXPECT_EQ(ViewerKindOf(f), ViewerKind::Image) << f;
  for (const char* f : {"a.html", "b.HTM"}) EXPECT_EQ(ViewerKindOf(f), ViewerKind::Html) << f;
  for (const char* f : {"a.txt", "b", "c.png.bak", "d.gif"}) EXPECT_EQ(ViewerKindOf(f), ViewerKind::Other) << f;
}

TEST(ViewerSizes, FourMiBShownTenAskedAboveRefused) {
  // Both limits belong to the milder answer: 4194304 bytes are still shown and 10485760 still
  // asked about. One byte more moves to the next answer.
  constexpr long long M = 1048576;
  EXPECT_EQ(ViewerSizeRule(0), ViewerSize::Show);
  EXPECT_EQ(ViewerSizeRule(4 * M), ViewerSize::Show);
  EXPECT_EQ(ViewerSizeRule(4 * M + 1), ViewerSize::Ask);
  EXPECT_EQ(ViewerSizeRule(10 * M), ViewerSize::Ask);
  EXPECT_EQ(ViewerSizeRule(10 * M + 1), ViewerSize::Refuse);
}

TEST(ViewerDump, AZeroByteInTextGetsTheDumpToo) {
  EXPECT_FALSE(ViewerShowsDump("plain text\r\nline two\n"));
  // The length is given because a string built from the literal alone would stop at the zero. 9 +
  // 1 + 7 characters make 17.
  EXPECT_TRUE(ViewerShowsDump(std::string("text with\0 a zero", 17)));
  std::string controls = "ab";
  // Eleven control bytes in a text of 13, none of them zero. 9 to 13 are left out, since tabs and
  // line breaks belong to ordinary text.
  for (char c : {1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16}) controls += c;
  EXPECT_TRUE(ViewerShowsDump(controls));
}

TEST(ViewerDump, LinesOfSixteenPaddedToFiftyEightColumns) {
  EXPECT_EQ(HexDump(""), QByteArray());
  std::string b;
  // 33 bytes fill two lines and start a third with one byte: 32 % 26 = 6, which gives "G".
  for (int i = 0; i < 33; ++i) b += char(0x41 + i % 26);
  const QByteArray d = HexDump(b);
  EXPECT_EQ(d, QByteArray("00000000  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP\r\n"
                          "00000010  51 52 53 54 55 56 57 58 59 5A 41 42 43 44 45 46 QRSTUVWXYZABCDEF\r\n"
                          "00000020  47                                              G\r\n"));
  // Exact multiples of 16 must not add an empty line at the end.
  EXPECT_EQ(HexDump(b.substr(0, 16)).count("\r\n"), 1);
  EXPECT_EQ(HexDump(b.substr(0, 32)).count("\r\n"), 2);
  // 8 digits, 2 spaces and 16 times 3 columns make 58, so short lines are padded to keep the text
  // aligned.
  EXPECT_EQ(d.split('\n')[2].indexOf('G'), 58);
}

TEST(ViewerDump, ControlBytesAreDotsAndHighBytesWindows1252) {
  // 0x7F and the unassigned 0x81, 0x8D, 0x8F, 0x90, 0x9D would be drawn as wide control marks.
  const std::string b("\x00\x1F\x20\x7E\x7F\x80\x9F\xA0\xE9\xFF\x81\x8D\x8F\x90\x9D\x8A", 16);
  const QString d = QString::fromUtf8(HexDump(b));
  EXPECT_EQ(d, QString("00000000  00 1F 20 7E 7F 80 9F A0 E9 FF 81 8D 8F 90 9D 8A ..") + QString(" ~.") + QChar(0x20AC) +
                   QChar(0x0178) + QChar(0xA0) + QChar(0xE9) + QChar(0xFF) + "....." + QChar(0x0160) + "\r\n");
}

// Every byte value in every column: each line is 58 columns, one character a byte, CR LF.
TEST(ViewerDump, EveryByteIsOneCharacterAfterTheFiftyEightColumns) {
  std::string b;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 256; ++i) b += char((i * 37 + round) & 0xFF);
  // Three bytes beyond 768 make a short last line: 771 bytes in all.
  b += "xyz";
  const QStringList lines = QString::fromUtf8(HexDump(b)).split("\r\n");
  // 786 / 16 gives 49 lines, and the split adds an empty piece after the last line break, so 50.
  ASSERT_EQ(lines.size(), int(b.size() + 15) / 16 + 1);
  EXPECT_EQ(lines.back(), "");
  for (int i = 0; i + 1 < lines.size(); ++i) {
    const int count = std::min(16, int(b.size()) - 16 * i);
    EXPECT_EQ(lines[i].size(), 58 + count) << i;
    // The bytes 0x0A and 0x0D are in the data too and must not break a line of the dump.
    EXPECT_FALSE(lines[i].contains('\n') || lines[i].contains('\r')) << i;
  }
  EXPECT_TRUE(lines[lines.size() - 2].endsWith("xyz"));
}

}  // namespace
}  // namespace tw::ide
