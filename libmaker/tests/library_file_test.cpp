/*
 * Checks the library file writer and reader against stored bytes and against each other. A
 * description, parsed from a descriptor or filled in by hand, goes through build(), and the result
 * is examined word by word or handed to readLibraryFile. The layout relied on is a 12-byte start,
 * whose word at offset 4 gives the length of the records after it, and then chunks with a 12-byte
 * start of their own. The damage tests alter the file from smallFile() at offsets worked out from
 * those words.
 */
#include <gtest/gtest.h>

#include <random>

#include "libmaker/descriptor.h"
#include "libmaker/library_file.h"
#include "test_util.h"

namespace tw::lib {
namespace {

using test::inflateAll;
using test::readTestFile;
using test::wordAt;

// A refusal by the writer becomes a test failure that shows its reason. EXPECT does not stop the
// caller, which goes on with whatever out holds. Without debug the file gets no debugger chunk.
std::string build(const LibraryDescription& lib, std::string_view js, const std::string_view* debug = nullptr,
                  std::uint32_t* flags = nullptr) {
  std::string out, why;
  EXPECT_TRUE(buildLibraryFile(lib, js, debug, out, flags, &why)) << why;
  return out;
}

LibraryDescription smallLibrary(bool compress) {
  DescriptorConstants none;
  DescriptorResult r = parseDescriptor(readTestFile(test::kSmallDir + "small.desc"), "Small", none);
  EXPECT_TRUE(r.errors.empty());
  // Overwritten, not merged, so the flags depend on compress alone and not on what the descriptor
  // may set.
  r.library.libraryFlags = compress ? kLibraryFlagCompressed : 0;
  return r.library;
}

std::string smallFile(bool compress) {
  const std::string js = readTestFile(test::kSmallDir + "Small.js");
  const std::string debug = readTestFile(test::kSmallDir + "Small_DEBUG.js");
  const std::string_view debugView = debug;
  return build(smallLibrary(compress), js, &debugView);
}

// The uncompressed file is fixed byte for byte; its hand-checked dump is in
// testdata/libmaker/small/Small.txt.
TEST(LibraryGolden, UncompressedBytes) {
  const std::string golden = test::kSmallDir + "expected/Small";
  const std::string bytes = smallFile(false);
  // In update mode the golden file is replaced first, so the comparison that follows only compares
  // the new bytes with themselves.
  if (test::updatingGolden()) test::writeTestFile(golden, bytes);
  EXPECT_EQ(bytes, readTestFile(golden));
}

// Packed bytes depend on the zlib build: everything but the DAT1 payload must match, and
// the payload must inflate to the JavaScript.
TEST(LibraryGolden, CompressedBytesAfterInflating) {
  const std::string golden = test::kSmallDir + "expected/Small.compressed";
  const std::string bytes = smallFile(true);
  if (test::updatingGolden()) test::writeTestFile(golden, bytes);
  const std::string expected = readTestFile(golden);
  ASSERT_GE(expected.size(), 40u);

  // Offset of the first chunk: 12 bytes of magic, length word and version tag, plus the record
  // length stored at offset 4.
  const std::size_t records = 12 + wordAt(expected, 4);
  ASSERT_EQ(bytes.substr(0, records + 4), expected.substr(0, records + 4));  // header, records, chunk magic
  EXPECT_EQ(wordAt(bytes, 12), kLibraryFlagCompressed);
  const std::string js = readTestFile(test::kSmallDir + "Small.js");
  EXPECT_EQ(wordAt(bytes, 16), js.size());
  // A chunk has its size word at +4, its tag at +8 and its payload from +12. Each file needs its
  // own size, because two zlib builds may pack the same text to different lengths.
  const std::uint32_t packedSize = wordAt(bytes, records + 4);
  const std::uint32_t goldenPackedSize = wordAt(expected, records + 4);
  EXPECT_EQ(inflateAll(std::string_view(bytes).substr(records + 12, packedSize), js.size()), js);
  EXPECT_EQ(inflateAll(std::string_view(expected).substr(records + 12, goldenPackedSize), js.size()), js);
  // What follows each payload is the debugger chunk, which has to match byte for byte.
  EXPECT_EQ(bytes.substr(records + 12 + packedSize), expected.substr(records + 12 + goldenPackedSize));
}

// Every field, type, flag and conditional block, through the writer and back.
TEST(LibraryRoundTrip, EveryFieldTypeAndFlag) {
  const std::string desc = readTestFile(std::string(TW_TESTDATA_DIR) + "/libmaker/everything.desc");
  DescriptorConstants constants;
  constants.add("web");
  DescriptorResult r = parseDescriptor(desc, "Everything", constants);
  ASSERT_TRUE(r.errors.empty()) << descriptorErrorText(r.errors[0]);
  r.library.libraryFlags = kLibraryFlagCompressed;
  std::string js;
  // Two hundred nearly equal lines pack well. With data that does not shrink, as in
  // RandomStaysRaw, the writer stores it raw and the flag checked below would be missing.
  for (int i = 0; i < 200; ++i) js += "function tarn_Everything" + std::to_string(i) + "() {}\n";
  const std::string debug = "// debugger side\n";
  const std::string_view debugView = debug;
  const std::string bytes = build(r.library, js, &debugView);

  LibraryFileView view;
  std::string why;
  ASSERT_EQ(readLibraryFile(bytes, view, &why), ReadStatus::Ok) << why;
  const LibraryDescription& lib = r.library;
  EXPECT_EQ(view.version, 5);
  EXPECT_EQ(view.flags, kLibraryFlagCompressed);
  EXPECT_EQ(view.name, "Everything");
  EXPECT_EQ(view.libraryType, lib.libraryType);
  EXPECT_EQ(view.objectType, lib.objectType);
  EXPECT_EQ(view.helpName, lib.helpName);
  ASSERT_EQ(view.cordovaLines.size(), lib.cordovaLines.size());
  for (std::size_t i = 0; i < lib.cordovaLines.size(); ++i) EXPECT_EQ(view.cordovaLines[i], lib.cordovaLines[i]);
  ASSERT_EQ(view.neededLibraries.size(), lib.neededLibraries.size());
  for (std::size_t i = 0; i < lib.neededLibraries.size(); ++i)
    EXPECT_EQ(view.neededLibraries[i], lib.neededLibraries[i]);
  ASSERT_EQ(view.commands.size(), lib.functions.size());
  for (std::size_t i = 0; i < lib.functions.size(); ++i) {
    const auto& f = lib.functions[i];
    const auto& c = view.commands[i];
    EXPECT_EQ(c.name, f.name);
    EXPECT_EQ(c.paramCount, f.nbParamBytes);
    EXPECT_EQ(c.paramBytes, std::string(f.paramBytes.begin(), f.paramBytes.end()));
    EXPECT_EQ(c.flags, f.flags);
    EXPECT_EQ(c.help, f.help);
    if (i) {
      // Strictly less, so two names that differ only in case cannot both be present. As the
      // commands also match lib.functions index by index, the parsed description must itself be in
      // this order.
      EXPECT_LT(compareFoldedNames(view.commands[i - 1].name, c.name), 0) << c.name;
    }
  }
  EXPECT_EQ(view.javaScript, js);
  EXPECT_TRUE(view.hasDebugJavaScript);
  EXPECT_EQ(view.debugJavaScript, debug);

  // What the fixture must cover, so that a shrunken fixture fails here.
  std::uint32_t allFlags = 0;
  std::string allTypes;
  for (const auto& c : view.commands) {
    allFlags |= c.flags;
    allTypes += c.paramBytes;
  }
  // The union over all commands: a flag has to occur in just one of them, and a flag added to the
  // fixture changes the constant.
  EXPECT_EQ(allFlags, 0xAEFFA77Fu);
  for (int b : {1, 2, 4, 8, 32, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80})
    EXPECT_NE(allTypes.find(static_cast<char>(b)), std::string::npos) << b;
  EXPECT_EQ(view.cordovaLines.size(), 2u);
  EXPECT_EQ(view.neededLibraries.size(), 3u);

  // Moving the view keeps the inflated JavaScript valid.
  LibraryFileView moved = std::move(view);
  EXPECT_EQ(moved.javaScript, js);
}

// compress is what the library asks for, packed what the writer is expected to do. They differ for
// random bytes and for an empty text, which gain nothing from packing.
struct PayloadCase {
  const char* name;
  bool compress;
  std::string js;
  bool packed;  // expected bit 0 and a zlib payload
  friend void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }
};

class LibraryPayload : public testing::TestWithParam<PayloadCase> {};

TEST_P(LibraryPayload, FlagsSizeAndChunk) {
  const PayloadCase& c = GetParam();
  LibraryDescription lib;
  lib.libraryName = "P";
  lib.libraryType = 1;
  lib.objectType = 1;
  lib.libraryFlags = c.compress ? kLibraryFlagCompressed : 0;
  std::uint32_t written = 0;
  const std::string bytes = build(lib, c.js, nullptr, &written);

  const std::size_t chunk = 12 + wordAt(bytes, 4);
  // The word in the file and the value returned through written have to agree. The size word at 16
  // holds the unpacked length for packed data only: 5000 + 15 = 5015 for Compressible, 0 for the
  // raw cases.
  EXPECT_EQ(wordAt(bytes, 12), c.packed ? 1u : 0u);
  EXPECT_EQ(written, c.packed ? 1u : 0u);
  EXPECT_EQ(wordAt(bytes, 16), c.packed ? c.js.size() : 0u);
  ASSERT_EQ(bytes.substr(chunk, 4), "NRAT");
  EXPECT_EQ(bytes.substr(chunk + 8, 4), "1TAD");
  const std::uint32_t size = wordAt(bytes, chunk + 4);
  EXPECT_EQ(bytes.size(), chunk + 12 + size);  // no DBG1 without a debugger file
  const std::string payload = bytes.substr(chunk + 12);
  EXPECT_EQ(c.packed ? inflateAll(payload, c.js.size()) : payload, c.js);

  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  EXPECT_EQ(view.javaScript, c.js);
  EXPECT_FALSE(view.hasDebugJavaScript);
}

std::string randomBytes(std::size_t n) {
  // The fixed seed gives the same bytes on each run, so the outcome of packing them does not vary.
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(gen() & 0xFF);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryPayload,
    testing::Values(PayloadCase{"Compressible", true, std::string(5000, 'x') + "function f() {}", true},
                    PayloadCase{"RandomStaysRaw", true, randomBytes(4096), false},
                    PayloadCase{"EmptyStaysRaw", true, "", false},
                    PayloadCase{"CompressionOff", false, std::string(5000, 'x'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryLayout, NoCommandsAndEmptyFields) {
  LibraryDescription lib;
  lib.libraryName = "E";
  lib.libraryType = 3;
  lib.objectType = 2;
  const std::string bytes = build(lib, "js");
  // magic, B, version, flags, size, "E\0", type, 0 lines, object type, "" help, 0 needed
  const std::string header = std::string("NRAT") + std::string("\x0F\0\0\0", 4) + "5BIL" + std::string(8, '\0') +
                             std::string("E\0\x03\0\x02\0\0", 7);
  // The length word is 0x0F = 15: 4 bytes of flags, 4 of unpacked size and 7 from the name on.
  // Empty strings still take their terminating zero and empty lists their count byte. The literals
  // need explicit lengths because a plain C string would end at its first zero.
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // The literal is split before the tag because \0 followed by 1 would be read as a single octal
  // escape.
  EXPECT_EQ(bytes.substr(header.size()), std::string("NRAT\x02\0\0\0" "1TADjs", 14));
}

TEST(LibraryLayout, WriterRefusesWhatTheFormatCannotCarry) {
  LibraryDescription lib;
  lib.libraryName = "Bad";
  std::string out, why;
  lib.cordovaLines.assign(102, "x");
  EXPECT_FALSE(buildLibraryFile(lib, "", nullptr, out, nullptr, &why));
  lib.cordovaLines.clear();
  DescriptorFunction f;
  f.name = "F";
  // The count is one byte that the reader takes as signed, as NegativeCountHasNoParameterBlock
  // shows. 127 is the largest value that fits; 128 would come back as -128.
  f.nbParamBytes = 128;
  f.paramBytes.assign(128, 4);
  lib.functions.push_back(f);
  EXPECT_FALSE(buildLibraryFile(lib, "", nullptr, out, nullptr, &why));
  lib.functions[0].nbParamBytes = 127;
  // Names end at a zero byte in the file, so this one would be read back as F. The count is
  // already acceptable here, which leaves the name as the only cause of the refusal.
  lib.functions[0].name = std::string("F\0G", 3);
  EXPECT_FALSE(buildLibraryFile(lib, "", nullptr, out, nullptr, &why));
  lib.functions[0].name = "F";
  EXPECT_TRUE(buildLibraryFile(lib, "", nullptr, out, nullptr, &why)) << why;
}

// Folding to lower case compares '_' with 'a' (0x61) and puts Mid_Point first; folding to upper
// case would compare it with 'A' (0x41) and reverse the order.
TEST(FoldedNames, LowerCaseOrder) {
  // '_' (0x5F) lies between the upper and lower letters: the fold direction decides.
  EXPECT_LT(compareFoldedNames("Mid_Point", "MidA"), 0);
  EXPECT_LT(compareFoldedNames("alpha", "Alpha2"), 0);
  EXPECT_EQ(compareFoldedNames("AddElement", "addelement"), 0);
  EXPECT_LT(compareFoldedNames("Zeta", "zetaa"), 0);
  EXPECT_GT(compareFoldedNames("b", "A"), 0);
}

// ---- Reader ----

struct DamageCase {
  const char* name;
  void (*damage)(std::string& bytes);
  ReadStatus status;
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

// End of the records and start of the first chunk. It reads the length word, so call it before
// changing that word if the original place is wanted.
std::size_t recordsEnd(const std::string& b) { return 12 + wordAt(b, 4); }

class LibraryReaderDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(LibraryReaderDamage, Rejected) {
  std::string bytes = smallFile(true);
  GetParam().damage(bytes);
  LibraryFileView view;
  std::string why;
  EXPECT_EQ(readLibraryFile(bytes, view, &why), GetParam().status);
  if (GetParam().status == ReadStatus::Corrupt) {
    EXPECT_FALSE(why.empty());
  }
}

// RecordsPastEnd sets the length to the file size, so the records would end 12 bytes behind the
// file. HeaderOnly stops at byte 18, inside the size word at 16. PackedDataFlipped hits the ninth
// payload byte, since the payload starts 12 bytes after recordsEnd. The unpacked size has to be
// exact: one too many or too few is corrupt.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryReaderDamage,
    testing::Values(
        DamageCase{"OtherMagic", [](std::string& b) { b[0] = 'X'; }, ReadStatus::NotALibrary},
        DamageCase{"OldVersion", [](std::string& b) { b[8] = '2'; }, ReadStatus::TooOld},
        DamageCase{"HeaderOnly", [](std::string& b) { b.resize(18); }, ReadStatus::Corrupt},
        DamageCase{"RecordsPastEnd", [](std::string& b) { test::setWord(b, 4, static_cast<std::uint32_t>(b.size())); },
                   ReadStatus::Corrupt},
        DamageCase{"RecordsEndInsideARecord",
                   [](std::string& b) { test::setWord(b, 4, wordAt(b, 4) - 3); }, ReadStatus::Corrupt},
        DamageCase{"ChunkPastEnd",
                   [](std::string& b) { test::setWord(b, recordsEnd(b) + 4, static_cast<std::uint32_t>(b.size())); },
                   ReadStatus::Corrupt},
        DamageCase{"UnpackedSizeTooLarge", [](std::string& b) { test::setWord(b, 16, wordAt(b, 16) + 1); },
                   ReadStatus::Corrupt},
        DamageCase{"UnpackedSizeTooSmall", [](std::string& b) { test::setWord(b, 16, wordAt(b, 16) - 1); },
                   ReadStatus::Corrupt},
        DamageCase{"UnpackedSizeHuge", [](std::string& b) { test::setWord(b, 16, 0xFFFFFFF0u); },
                   ReadStatus::Corrupt},
        DamageCase{"PackedFlagCleared", [](std::string& b) { b[12] = 0; }, ReadStatus::Corrupt},
        DamageCase{"PackedDataFlipped", [](std::string& b) { b[recordsEnd(b) + 20] ^= 0x10; },
                   ReadStatus::Corrupt},
        DamageCase{"TrailingBytes", [](std::string& b) { b += "xx"; }, ReadStatus::Corrupt},
        DamageCase{"DebugChunkCut", [](std::string& b) { b.resize(b.size() - 1); }, ReadStatus::Corrupt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryReader, LegacyVersionsAndMissingChunks) {
  std::string bytes = smallFile(false);
  LibraryFileView view;
  bytes[8] = '4';  // LIB4 has the LIB5 layout
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  EXPECT_EQ(view.version, 4);
  EXPECT_EQ(view.javaScript, readTestFile(test::kSmallDir + "Small.js"));

  // A file that ends after its records is a library without JavaScript.
  bytes.resize(recordsEnd(bytes));
  // The same view is filled again, so this also checks that nothing of the previous read, such as
  // hasJavaScript, is left over.
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  EXPECT_FALSE(view.hasJavaScript);
  EXPECT_EQ(view.commands.size(), 4u);
}

TEST(LibraryReader, NegativeCountHasNoParameterBlock) {
  std::string bytes = smallFile(false);
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  // Rewrite the first record ("alpha", count 1, byte 64) as count -1 with no type byte,
  // shrinking B by that byte.
  const std::size_t at = bytes.find(std::string("alpha\0", 6));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 6] = static_cast<char>(0xFF);
  bytes.erase(at + 7, 1);
  // The length word covers this record and drops by one as well; otherwise the records would seem
  // to end one byte inside the following chunk.
  test::setWord(bytes, 4, wordAt(bytes, 4) - 1);
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  EXPECT_EQ(view.commands[0].paramCount, -1);
  EXPECT_TRUE(view.commands[0].paramBytes.empty());
  // The flags come right after the count. A reader that still took a type byte would start one
  // byte late.
  EXPECT_EQ(view.commands[0].flags, 0x110u);
}

// Truncation at every length and byte flips at every offset: the reader must never read
// outside the bytes (run under the sanitizer build to see it) and never hand out JavaScript
// other than the file's.
TEST(LibraryReaderFuzz, TruncatedAndFlipped) {
  const std::string original = smallFile(true);
  const std::string js = readTestFile(test::kSmallDir + "Small.js");
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(original, view), ReadStatus::Ok);
  const std::size_t dataEnd = recordsEnd(original) + 12 + wordAt(original, recordsEnd(original) + 4);

  for (std::size_t n = 0; n < original.size(); ++n) {
    // Exact copies, so that any over-read leaves the allocation.
    const std::string cut = original.substr(0, n);
    const ReadStatus s = readLibraryFile(cut, view);
    // Chunks may be absent, so a cut is accepted at two lengths: after the records, which leaves
    // no JavaScript, and after the JavaScript chunk, which loses only the debugger side.
    const bool wholeChunks = n == recordsEnd(original) || n == dataEnd;
    EXPECT_EQ(s == ReadStatus::Ok, wholeChunks) << "length " << n;
    if (s == ReadStatus::Ok && view.hasJavaScript) {
      EXPECT_EQ(view.javaScript, js);
    }
  }
  for (std::size_t i = 0; i < original.size(); ++i) {
    for (unsigned char mask : {0x01, 0x80, 0xFF}) {
      std::string flipped = original;
      flipped[i] = static_cast<char>(flipped[i] ^ mask);
      // Ok is no failure by itself, as a flip may just change a letter of some text. In the packed
      // data, zlib's Adler-32 checksum exposes a change that still inflates.
      if (readLibraryFile(flipped, view) == ReadStatus::Ok && view.hasJavaScript) {
        EXPECT_EQ(view.javaScript, js) << "offset " << i;
      }
    }
  }
  std::mt19937 gen(42);
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = original;
    const int flips = 1 + static_cast<int>(gen() % 8);
    for (int k = 0; k < flips; ++k) damaged[gen() % damaged.size()] = static_cast<char>(gen());
    damaged.resize(gen() % (damaged.size() + 1));
    // The status is ignored: random damage has no expected answer, and the round only has to end
    // without a crash or a sanitizer report.
    readLibraryFile(damaged, view);
  }
}

}  // namespace
}  // namespace tw::lib
