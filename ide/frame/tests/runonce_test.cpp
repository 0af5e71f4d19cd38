// The hand-over's names, frames and records, without a socket.
#include "runonce.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

TEST(RunOnceName, IsTheProgramPathsMd5InLowercaseHex) {
  // As md5sum prints them.
  EXPECT_EQ(RunOnceName(""), "Tarnwick_d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(RunOnceName("/a/Tarnwick"), "Tarnwick_852d9a8031618b880908e9d73fb201f8");
  EXPECT_NE(RunOnceName("/a/Tarnwick"), RunOnceName("/b/Tarnwick"));  // copies at two paths are two instances
}

TEST(RunOnceFrames, HeaderIsBigEndianAndTheReaderWaitsForWholeFrames) {
  const QByteArray frame = EncodeRunOnceFrame(RunOnceOnce, "xyz");
  EXPECT_EQ(frame, QByteArray("ONCE\0\0\0\3xyz", 11));
  EXPECT_EQ(EncodeRunOnceFrame(RunOnceLog, {}), QByteArray("\0LOG\0\0\0\0", 8));

  RunOnceFrameReader reader;
  reader.append(frame.left(7));  // a short header
  EXPECT_FALSE(reader.next());
  reader.append(frame.mid(7, 2));  // the header and part of the payload
  EXPECT_FALSE(reader.next());
  reader.append(frame.mid(9) + EncodeRunOnceFrame(RunOnceFind, {}));
  auto first = reader.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->code, RunOnceOnce);
  EXPECT_EQ(first->payload, "xyz");
  auto second = reader.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->code, RunOnceFind);
  EXPECT_TRUE(second->payload.isEmpty());
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.broken());
}

TEST(RunOnceFrames, RecordsOverOneMebibyteBreakTheStream) {
  RunOnceFrameReader limit;
  limit.append(EncodeRunOnceFrame(RunOnceLog, QByteArray(int(kRunOnceMaxRecord), 'a')));
  auto frame = limit.next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload.size(), kRunOnceMaxRecord);

  RunOnceFrameReader over;
  // Only the header: the length alone refuses it, before a byte of the payload is kept.
  over.append(QByteArray("\0LOG\0\x10\0\x01", 8));
  EXPECT_FALSE(over.next());
  EXPECT_TRUE(over.broken());
  over.append(EncodeRunOnceFrame(RunOnceFind, {}));
  EXPECT_FALSE(over.next());
}

struct OnceCase {
  const char* name;
  QByteArray payload;
  bool valid;
  int line;
  QStringList files;
};

class OnceRecords : public testing::TestWithParam<OnceCase> {};

TEST_P(OnceRecords, Decode) {
  const OnceCase& c = GetParam();
  const auto record = DecodeOnceRecord(c.payload);
  ASSERT_EQ(record.has_value(), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(record->program, "/opt/tw/Tarnwick");
  EXPECT_EQ(record->startLine, c.line);
  EXPECT_EQ(record->files, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    RunOnce, OnceRecords,
    testing::Values(
        OnceCase{"TwoFilesAndALine", "/opt/tw/Tarnwick\n2\n10\n/a.tw\n/b.tw", true, 10, {"/a.tw", "/b.tw"}},
        // The count names more files than the record holds: only those present.
        OnceCase{"CountBeyondItsFields", "/opt/tw/Tarnwick\n1000000\n-1\n/a.tw", true, -1, {"/a.tw"}},
        OnceCase{"CountWithoutFields", "/opt/tw/Tarnwick\n7", true, -1, {}},
        // Empty fields stay in place; the receiver skips them.
        OnceCase{"EmptyFields", "/opt/tw/Tarnwick\n3\n5\n\n/b.tw\n", true, 5, {"", "/b.tw", ""}},
        OnceCase{"NegativeCount", "/opt/tw/Tarnwick\n-3\n5\n/a.tw", true, 5, {}},
        OnceCase{"NoCount", "/opt/tw/Tarnwick\nx\n5\n/a.tw", true, 5, {}},
        OnceCase{"NoProgram", "\n1\n-1\n/a.tw", false, 0, {}},
        OnceCase{"Empty", "", false, 0, {}},
        // Bytes that are not UTF-8 are read as Windows-1252.
        OnceCase{"Windows1252Path", "/opt/tw/Tarnwick\n1\n-1\n/caf\xE9.tw", true, -1, {QString::fromUtf8("/café.tw")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnceRecords, EncodeThenDecodeKeepsEverything) {
  const QStringList files{QString::fromUtf8("/home/ä/ü.tw"), "/b c.tw"};
  const auto record = DecodeOnceRecord(EncodeOnceRecord("/opt/tw/Tarnwick", 42, files));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->startLine, 42);
  EXPECT_EQ(record->files, files);
}

TEST(LogRecords, EndAtANulAndReadForeignBytesAsWindows1252) {
  EXPECT_EQ(DecodeLogRecord(QByteArray("compiled\0garbage", 16)), "compiled");
  EXPECT_EQ(DecodeLogRecord(QByteArray("\0x", 2)), "");
  EXPECT_EQ(DecodeLogRecord("price \x80 5"), QString::fromUtf8("price € 5"));
  EXPECT_EQ(DecodeLogRecord(QString::fromUtf8("grüß").toUtf8()), QString::fromUtf8("grüß"));
}

TEST(Pids, RoundTripAndRefuseNonsense) {
  EXPECT_EQ(DecodePid(EncodePid(4242)), 4242);
  for (const char* bad : {"", "0", "-5", "12x"}) EXPECT_EQ(DecodePid(bad), -1) << bad;
}

}  // namespace
}  // namespace tw::ide
