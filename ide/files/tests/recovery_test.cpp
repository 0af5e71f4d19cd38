// Recovery copies as files: what is written is read back whole, a copy never lands on a
// source, and what is not a copy is not offered.
#include "recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

#include "os/files.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// A path that cannot be read gives 0, which no check here expects, so a missing file fails the
// test as a wrong mode would.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct RoundTrip {
  const char* name;
  const char* fileName;  // under the test folder; empty: a new source
  std::string text;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip. Without it a failing case is printed as the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class RecoveryRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Writes one copy into a folder that does not exist yet and compares every field after reading it
// back. The writer has to make the whole chain of folders, and it fills in copy.path, which the
// later checks use.
TEST_P(RecoveryRoundTrip, ReadsBackWhatWasKept) {
  TempFolder t;
  // The slash at the end matters to the startsWith check below: without it a sibling such as
  // "recovery2" would pass as well.
  const QString folder = QString::fromStdString(t / "data/tarnwick/recovery/");
  RecoveryCopy copy;
  if (*GetParam().fileName) {
    copy.fileName = QString::fromStdString(t / GetParam().fileName);
    // The file must be written before its digest is taken, since the digest describes what is on
    // disk at that moment. A new source skips both steps and keeps an empty name and the default
    // digest.
    writeBytes(copy.fileName.toStdString(), "on disk\n");
    copy.diskDigest = FileDigest(copy.fileName);
  }
  copy.text = GetParam().text;
  // The 678 milliseconds are there to be lost: the time read back below is 21:04:05 exactly, so a
  // copy keeps whole seconds.
  copy.kept = QDateTime(QDate(2026, 12, 17), QTime(21, 4, 5, 678), Qt::UTC);
  QString error;
  ASSERT_TRUE(WriteRecoveryCopy(folder, copy, &error)) << error.toStdString();
  // Inside the folder, private, and the source's own file untouched.
  EXPECT_TRUE(copy.path.startsWith(folder)) << copy.path.toStdString();
  EXPECT_EQ(modeOf(copy.path.toStdString()), 0600u);
  EXPECT_EQ(modeOf(folder.toStdString()), 0700u);
  if (*GetParam().fileName) EXPECT_EQ(readBytes(copy.fileName.toStdString()), "on disk\n");
  const std::vector<RecoveryCopy> read = ReadRecoveryCopies(folder);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].path, copy.path);
  EXPECT_EQ(read[0].fileName, copy.fileName);
  EXPECT_EQ(read[0].text, copy.text);
  EXPECT_EQ(read[0].diskDigest, copy.diskDigest);
  EXPECT_EQ(read[0].kept, QDateTime(QDate(2026, 12, 17), QTime(21, 4, 5), Qt::UTC));
  EXPECT_FALSE(SourceChangedSinceKept(read[0]));
  // No temporary is left beside it.
  EXPECT_EQ(test::namesIn(folder.toStdString()).size(), 1u);
}

// The head of a copy is made of lines, so a raw line end in a file name would break it in two. The
// explicit length of the "odd_name" text carries its zero byte along, where a plain literal would
// end.
INSTANTIATE_TEST_SUITE_P(
    Recovery, RecoveryRoundTrip,
    testing::Values(RoundTrip{"named", "a.tw", "Debug 1\r\nDebug 2"},
                    RoundTrip{"new_source", "", "Debug 3\n"},
                    // A head-like text and blank lines at the start belong to the text.
                    RoundTrip{"head_like_text", "b.tw", "\n\nFile: x\nKept: y\n\n"},
                    // Blanks, a percent sign, a line end and a non-ASCII letter in the file's name.
                    RoundTrip{"odd_name", "odd %41 name\nwith é.tw", std::string("bytes \0\xff end", 11)},
                    RoundTrip{"empty_text", "c.tw", ""}));

// Three copies share one time, so the time alone can neither name nor sort them. Each must get its
// own file, and reading must return them in the order of writing, with the copy kept a second
// later at the end.
TEST(Recovery, CopiesOfOneMomentGetNamesOfTheirOwnInOrder) {
  TempFolder t;
  const QString folder = QString::fromStdString(t / "recovery");
  const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
  for (const char* text : {"one", "two", "three"}) {
    RecoveryCopy copy;
    copy.kept = at;
    copy.text = text;
    ASSERT_TRUE(WriteRecoveryCopy(folder, copy));
  }
  RecoveryCopy later;
  later.kept = at.addSecs(1);
  later.text = "four";
  ASSERT_TRUE(WriteRecoveryCopy(folder, later));
  std::vector<std::string> texts;
  for (const RecoveryCopy& c : ReadRecoveryCopies(folder)) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four"}));
}

// What lies in the folder and is not a whole copy is not offered (and not deleted).
TEST(Recovery, OnlyWholeCopiesAreRead) {
  TempFolder t;
  const std::string folder = t / "recovery";
  RecoveryCopy good;
  good.text = "kept";
  ASSERT_TRUE(WriteRecoveryCopy(QString::fromStdString(folder), good));
  // Each entry breaks one rule. The first two have a well-formed head and are refused for their
  // names alone; the others have the right ending, but a different version, no blank line after
  // the head, an unreadable time, keys out of order, a head cut short, or nothing at all.
  const std::pair<const char*, std::string> others[] = {
      {".keeping-abc123", "TarnwickRecovery 1\nFile: \nKept: 2026-01-01T00:00:00Z\nDisk: -\n\npartial"},
      {"notes.txt", "TarnwickRecovery 1\nFile: \nKept: 2026-01-01T00:00:00Z\nDisk: -\n\ntext"},
      {"a-wrong-head.twrecovery", "TarnwickRecovery 2\nFile: \nKept: 2026-01-01T00:00:00Z\nDisk: -\n\ntext"},
      {"b-no-blank.twrecovery", "TarnwickRecovery 1\nFile: \nKept: 2026-01-01T00:00:00Z\nDisk: -\ntext"},
      {"c-bad-time.twrecovery", "TarnwickRecovery 1\nFile: \nKept: yesterday\nDisk: -\n\ntext"},
      {"d-keys-swapped.twrecovery", "TarnwickRecovery 1\nKept: 2026-01-01T00:00:00Z\nFile: \nDisk: -\n\ntext"},
      {"e-cut.twrecovery", "TarnwickRecovery 1\nFile: /a.tw\nKe"},
      {"f-empty.twrecovery", ""},
  };
  for (const auto& [name, bytes] : others) writeBytes(folder + "/" + name, bytes);
  const std::vector<RecoveryCopy> read = ReadRecoveryCopies(QString::fromStdString(folder));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, "kept");
  EXPECT_TRUE(HasRecoveryCopies(QString::fromStdString(folder)));
  EXPECT_FALSE(HasRecoveryCopies(QString::fromStdString(t / "none")));
}

// A regular file stands where the parent folder should be, so making the folder fails for every
// user, root included. Changed permissions would not stop root.
TEST(Recovery, AFolderThatCannotBeMadeIsAnError) {
  TempFolder t;
  writeBytes(t / "file", "x");
  RecoveryCopy copy;
  copy.text = "kept";
  QString error;
  EXPECT_FALSE(WriteRecoveryCopy(QString::fromStdString(t / "file/recovery"), copy, &error));
  EXPECT_FALSE(error.isEmpty());
}

struct DiskCase {
  const char* name;
  bool existedWhenKept;
  const char* nowOnDisk;  // nullptr: deleted
  bool changed;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class RecoveryDisk : public testing::TestWithParam<DiskCase> {};

// The digest is taken between the two writes, so it knows only the first content. When the file
// did not exist, the digest stays at its default, and a file that appears later counts as a change
// while one still missing does not.
TEST_P(RecoveryDisk, SaysWhenTheFileChangedSinceItWasKept) {
  TempFolder t;
  const DiskCase& c = GetParam();
  RecoveryCopy copy;
  copy.fileName = QString::fromStdString(t / "a.tw");
  if (c.existedWhenKept) {
    writeBytes(t / "a.tw", "Debug 1\n");
    copy.diskDigest = FileDigest(copy.fileName);
  }
  if (c.nowOnDisk) writeBytes(t / "a.tw", c.nowOnDisk);
  else os::deleteFile(t / "a.tw");
  EXPECT_EQ(SourceChangedSinceKept(copy), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryDisk,
                         testing::Values(DiskCase{"same", true, "Debug 1\n", false},
                                         // Same size, other bytes: the time stamp alone would miss it.
                                         DiskCase{"rewritten", true, "Debug 2\n", true},
                                         DiskCase{"deleted", true, nullptr, true},
                                         DiskCase{"made_since", false, "Debug 1\n", true},
                                         DiskCase{"still_missing", false, nullptr, false}));

}  // namespace
}  // namespace tw::ide
