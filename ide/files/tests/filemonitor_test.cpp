// The monitor's change rule: what counts as a change of an open file on disk.
#include "filemonitor.h"

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

constexpr qint64 kSize = 120, kDate = 1'700'000'000'123'456'789;
const QString kMd5 = "0123456789abcdef0123456789abcdef";

// Every combination of size, date (in nanoseconds: 1 ns apart is another date) and content;
// the content is hashed only when the size is the same and the date is not.
TEST(ChangeRule, SizeDateAndContent) {
  const struct {
    bool sizeDiffers, dateDiffers, contentDiffers;
    DiskVerdict verdict;
    bool hashed;
  } cases[] = {
      {false, false, false, DiskVerdict::Same, false},   {false, false, true, DiskVerdict::Same, false},
      {false, true, false, DiskVerdict::Touched, true},  {false, true, true, DiskVerdict::Changed, true},
      {true, false, false, DiskVerdict::Changed, false}, {true, false, true, DiskVerdict::Changed, false},
      {true, true, false, DiskVerdict::Changed, false},  {true, true, true, DiskVerdict::Changed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.sizeDiffers << " date " << c.dateDiffers << " content "
                                    << c.contentDiffers);
    const os::FileStamp now{std::uint64_t(kSize + (c.sizeDiffers ? 1 : 0)), kDate + (c.dateDiffers ? 1 : 0)};
    int hashed = 0;
    const DiskVerdict v = JudgeDiskFile(kSize, kDate, kMd5, now, [&] {
      ++hashed;
      return c.contentDiffers ? QString("ffffffffffffffffffffffffffffffff") : kMd5;
    });
    EXPECT_EQ(v, c.verdict);
    EXPECT_EQ(hashed, c.hashed ? 1 : 0);
  }
  int hashed = 0;
  EXPECT_EQ(JudgeDiskFile(kSize, kDate, kMd5, std::nullopt, [&] { return ++hashed, kMd5; }), DiskVerdict::Missing);
  EXPECT_EQ(hashed, 0);
}

TEST(ChangeRule, ChecksumOfAFile) {
  test::TempFolder t;
  test::writeBytes(t / "a", "abc");
  EXPECT_EQ(FileChecksum(QString::fromStdString(t / "a")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(FileChecksum(QString::fromStdString(t / "missing")), "");
}

}  // namespace
}  // namespace tw::ide
