// What the compare window shows of two texts (blocks, markers, margin numbers) and the folder
// compare's rows, without a window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <filesystem>

#include "diffblocks.h"
#include "dircompare.h"
#include "os/files.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Per display line: its markers, its margin number ("-" for none) and its bytes.
std::string Show(const DiffSideView& view) {
  std::string out;
  std::size_t at = 0;
  for (const DiffDisplayLine& line : view.lines) {
    std::string markers;
    for (int m = 0; m <= kDiffJumpMarker; ++m)
      if (line.markers & (1u << m)) markers += (markers.empty() ? "" : ",") + std::to_string(m);
    std::size_t end = view.text.find('\n', at);
    end = end == std::string::npos ? view.text.size() : end + 1;
    std::string bytes = view.text.substr(at, end - at);
    at = end;
    for (std::size_t i = bytes.find('\r'); i != std::string::npos; i = bytes.find('\r', i)) bytes.replace(i, 1, "\\r");
    for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i)) bytes.replace(i, 1, "\\n");
    out += "[" + markers + "] " + (line.number ? std::to_string(line.number) : "-") + " " + bytes + "\n";
  }
  EXPECT_EQ(at, view.text.size()) << "display text longer than its lines";
  return out;
}

struct BlockCase {
  const char* name;
  const char *a, *b;
  int flags;
  bool swapped;
  const char *sideA, *sideB;
};

// Markers: 0-4 the line's kind (filler, -, added, deleted, changed), kind + 5 its symbol, 10 the
// first line of a difference; a filler that evens out a changed pair is part of it (no 10).
const BlockCase kBlocks[] = {
    {"equal", "a\nb\n", "a\nb\n", 0, false, "[] 1 a\\n\n[] 2 b\\n\n", "[] 1 a\\n\n[] 2 b\\n\n"},
    {"both empty", "", "", 0, false, "[0,5,10] - \\r\\n\n", "[0,5,10] - \\r\\n\n"},
    {"appended line", "a\nb\n", "a\nb\nc\n", 0, false, "[] 1 a\\n\n[] 2 b\\n\n[0,5,10] - \\r\\n\n",
     "[] 1 a\\n\n[] 2 b\\n\n[2,7,10] 3 c\\n\n"},
    {"appended line swapped", "a\nb\n", "a\nb\nc\n", 0, true, "[] 1 a\\n\n[] 2 b\\n\n[0,5,10] - \\r\\n\n",
     "[] 1 a\\n\n[] 2 b\\n\n[3,8,10] 3 c\\n\n"},
    {"deleted first line", "a\nb\n", "b\n", 0, false, "[3,8,10] 1 a\\n\n[] 2 b\\n\n", "[0,5,10] - \\r\\n\n[] 1 b\\n\n"},
    {"deleted first line swapped", "a\nb\n", "b\n", 0, true, "[2,7,10] 1 a\\n\n[] 2 b\\n\n", "[0,5,10] - \\r\\n\n[] 1 b\\n\n"},
    {"replaced middle", "a\nb\nc\n", "a\nX\nc\n", 0, false, "[] 1 a\\n\n[4,9,10] 2 b\\n\n[] 3 c\\n\n",
     "[] 1 a\\n\n[4,9,10] 2 X\\n\n[] 3 c\\n\n"},
    // Three deleted and one added: the short side's two fillers follow its changed line.
    {"3 deleted 1 added, middle", "a\nb\nc\nd\ne\n", "a\nX\ne\n", 0, false,
     "[] 1 a\\n\n[4,9,10] 2 b\\n\n[4,9] 3 c\\n\n[4,9] 4 d\\n\n[] 5 e\\n\n",
     "[] 1 a\\n\n[4,9,10] 2 X\\n\n[0,5] - \\r\\n\n[0,5] - \\r\\n\n[] 3 e\\n\n"},
    {"2 deleted 1 added, start", "b\nc\nz\n", "X\nz\n", 0, false, "[4,9,10] 1 b\\n\n[4,9] 2 c\\n\n[] 3 z\\n\n",
     "[4,9,10] 1 X\\n\n[0,5] - \\r\\n\n[] 2 z\\n\n"},
    {"2 deleted 1 added, end", "a\nb\nc\n", "a\nX\n", 0, false, "[] 1 a\\n\n[4,9,10] 2 b\\n\n[4,9] 3 c\\n\n",
     "[] 1 a\\n\n[4,9,10] 2 X\\n\n[0,5] - \\r\\n\n"},
    // More added than deleted: the fillers stand on A's side.
    {"1 deleted 3 added", "a\nb\nz\n", "a\nX\nY\nZ\nz\n", 0, false,
     "[] 1 a\\n\n[4,9,10] 2 b\\n\n[0,5] - \\r\\n\n[0,5] - \\r\\n\n[] 3 z\\n\n",
     "[] 1 a\\n\n[4,9,10] 2 X\\n\n[4,9] 3 Y\\n\n[4,9] 4 Z\\n\n[] 5 z\\n\n"},
    // Lines made equal by the options show A's spelling on both sides.
    {"ignore case", "Hello\nx\n", "hello\nx\n", DiffIgnoreCase, false, "[] 1 Hello\\n\n[] 2 x\\n\n", "[] 1 Hello\\n\n[] 2 x\\n\n"},
    {"ignore spaces", "a b\r\n", "  a \t b \r\n", DiffIgnoreSpaceAll, false, "[] 1 a b\\r\\n\n", "[] 1 a b\\r\\n\n"},
    // Margin numbers count the side's own lines only, past fillers.
    {"numbers skip fillers", "x\ny\n", "n\nx\nm\ny\n", 0, false, "[0,5,10] - \\r\\n\n[] 1 x\\n\n[0,5,10] - \\r\\n\n[] 2 y\\n\n",
     "[2,7,10] 1 n\\n\n[] 2 x\\n\n[2,7,10] 3 m\\n\n[] 4 y\\n\n"},
    // A last line without its break keeps its bytes; the filler's break ends it on display.
    {"no final break", "a\nb", "a\n", 0, false, "[] 1 a\\n\n[3,8,10] 2 b\n", "[] 1 a\\n\n[0,5,10] - \\r\\n\n"},
};

TEST(CompareBlocks, EachSideShowsItsBlocksMarkersAndNumbers) {
  for (const BlockCase& c : kBlocks) {
    DiffContext context;
    DiffTexts(context, c.a, std::strlen(c.a), c.b, std::strlen(c.b), c.flags);
    const DiffBlocks blocks = BuildDiffBlocks(context);
    // Both sides have as many lines, so that they stand side by side.
    std::int64_t linesA = 0, linesB = 0;
    for (const DiffBlock& b : blocks.a) linesA += b.lineCount;
    for (const DiffBlock& b : blocks.b) linesB += b.lineCount;
    EXPECT_EQ(linesA, linesB) << c.name;
    EXPECT_EQ(Show(BuildDiffSideView(blocks.a, c.swapped)), c.sideA) << c.name;
    EXPECT_EQ(Show(BuildDiffSideView(blocks.b, c.swapped)), c.sideB) << c.name;
  }
}

// Every seeded pair: the sides stay aligned, each side's non-filler lines are its own text in
// order (A's for same lines), and a filler block is two bytes a line.
TEST(CompareBlocks, SeededPairsStayAlignedAndKeepTheirTexts) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char* pieces[] = {"a\n", "b\n", "c\r\n", "d\r", "a\r\n", "\n"};
  for (int round = 0; round < 2000; ++round) {
    std::string a, b;
    for (int i = int(next() % 12); i > 0; --i) a += pieces[next() % 6];
    for (int i = int(next() % 12); i > 0; --i) b += pieces[next() % 6];
    if (next() % 4 == 0) a += "tail";
    DiffContext context;
    DiffTexts(context, a.data(), a.size(), b.data(), b.size(), 0);
    const DiffBlocks blocks = BuildDiffBlocks(context);
    std::string shownA, shownB;
    std::int64_t linesA = 0, linesB = 0;
    for (const DiffBlock& x : blocks.a) {
      linesA += x.lineCount;
      if (x.text) shownA.append(x.text, std::size_t(x.byteLength));
      else EXPECT_EQ(x.byteLength, 2 * x.lineCount);
    }
    for (const DiffBlock& x : blocks.b) {
      linesB += x.lineCount;
      if (x.text) shownB.append(x.text, std::size_t(x.byteLength));
    }
    ASSERT_EQ(linesA, linesB) << a << "|" << b;
    EXPECT_EQ(shownA, a);
    // Same lines show A's bytes, which with flags 0 are B's.
    EXPECT_EQ(shownB, b);
  }
}

// ---- Folders --------------------------------------------------------------------------

struct Folders {
  test::TempFolder root;
  std::string one = root / "one", two = root / "two";
  Folders() {
    std::filesystem::create_directories(one + "/sub");
    std::filesystem::create_directories(two + "/sub");
  }
  QString q(const std::string& folder) const { return QString::fromStdString(folder + "/"); }
};

std::string Rows(const std::vector<DirectoryCompareEntry>& rows) {
  std::string out;
  for (const DirectoryCompareEntry& r : rows) out += r.name.toStdString() + " " + std::to_string(r.state) + "\n";
  return out;
}

TEST(CompareFolders, StatesInPathOrderSubFoldersFirstNamesCaseSensitive) {
  Folders f;
  test::writeBytes(f.one + "/same.tw", "x\n");
  test::writeBytes(f.two + "/same.tw", "x\n");
  test::writeBytes(f.one + "/mod.tw", "abc\n");
  test::writeBytes(f.two + "/mod.tw", "abd\n");  // same size, other bytes
  test::writeBytes(f.one + "/longer.tw", "ab\n");
  test::writeBytes(f.two + "/longer.tw", "abc\n");
  test::writeBytes(f.one + "/only1.tw", "1\n");
  test::writeBytes(f.two + "/only2.tw", "2\n");
  test::writeBytes(f.one + "/A.tw", "A\n");
  test::writeBytes(f.two + "/a.tw", "A\n");
  test::writeBytes(f.one + "/sub/x.tw", "x\n");
  test::writeBytes(f.two + "/sub/x.tw", "y\n");
  test::writeBytes(f.one + "/skip.txt", "not matched\n");
  ASSERT_EQ(mkfifo((f.one + "/pipe.tw").c_str(), 0600), 0);
  // A link back to the folder itself is not walked again.
  std::filesystem::create_directory_symlink(f.one, f.one + "/sub/loop");
  // Equal bytes at another date stay unchanged.
  ASSERT_EQ(system(("touch -d '2001-02-03 04:05' " + f.two + "/same.tw").c_str()), 0);

  const auto rows = CompareDirectoryContents(f.q(f.one), f.q(f.two), "*.tw", true);
  EXPECT_EQ(Rows(rows),
            "sub/x.tw 4\n"
            "A.tw 3\n"
            "a.tw 2\n"
            "longer.tw 4\n"
            "mod.tw 4\n"
            "only1.tw 3\n"
            "only2.tw 2\n"
            "same.tw 1\n");
  const DirectoryCompareEntry& same = rows.back();
  EXPECT_EQ(same.date1, *os::modifiedTime(f.one + "/same.tw"));
  EXPECT_EQ(same.date2, QDateTime::fromString("2001-02-03T04:05:00", Qt::ISODate).toSecsSinceEpoch());
  EXPECT_EQ(rows[1].date2, 0);  // A.tw only in folder 1
  EXPECT_EQ(rows[2].date1, 0);

  // Swapped: the two "only" states and the dates change places.
  const DirectoryCompareEntry s = SwappedEntry(rows[1]);
  EXPECT_EQ(s.state, DirectoryOnlyIn2);
  EXPECT_EQ(s.date1, 0);
  EXPECT_EQ(s.date2, rows[1].date1);
  EXPECT_EQ(SwappedEntry(rows[2]).state, DirectoryOnlyIn1);
  EXPECT_EQ(SwappedEntry(same).state, DirectoryUnchanged);
  EXPECT_EQ(SwappedEntry(same).date1, same.date2);

  // Without recursing only the folder's own files; a blank pattern takes every file.
  EXPECT_EQ(Rows(CompareDirectoryContents(f.q(f.one), f.q(f.two), "  ", false)).find("sub/"), std::string::npos);
  EXPECT_NE(Rows(CompareDirectoryContents(f.q(f.one), f.q(f.two), "  ", false)).find("skip.txt 3\n"), std::string::npos);
}

TEST(CompareFolders, AMissingFolderShowsEveryFileOnlyInTheOther) {
  Folders f;
  test::writeBytes(f.one + "/b.tw", "b\n");
  test::writeBytes(f.one + "/sub/a.tw", "a\n");
  EXPECT_EQ(Rows(CompareDirectoryContents(f.q(f.one), f.q(f.root / "missing"), "*", true)), "sub/a.tw 3\nb.tw 3\n");
  EXPECT_EQ(Rows(CompareDirectoryContents(f.q(f.root / "missing"), f.q(f.one), "*", true)), "sub/a.tw 2\nb.tw 2\n");
}

}  // namespace
}  // namespace tw::ide
