/*
 * Checks the decoder for packed blocks and the LIB3 payloads built from them. Stream writes single
 * codes, Pack chooses codes for whole texts, and Block adds the header; UnpackBlock then returns
 * the byte count, or 0 for a block it refuses. Scramble adds the outer layer that
 * DecodeLib3JavaScript takes off. Encoder and decoder must keep the same literal width, index
 * width and last distance, because earlier codes set how later ones are read.
 */
#include "unpacker.h"

#include <gtest/gtest.h>

#include "libmaker/library_file.h"
#include "os/files.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tw::compiler {
namespace {

// Test-only encoder: writes the codes of the bit stream, top bit of each 32-bit word first,
// the words little-endian.
class Stream {
 public:
  Stream& Bit(unsigned b) {
    current_ = (current_ << 1) | (b & 1);
    if (++used_ == 32) Flush();
    return *this;
  }
  Stream& Bits(unsigned n, std::uint64_t v) {
    for (unsigned i = n; i-- > 0;) Bit(unsigned(v >> i) & 1);
    return *this;
  }
  // Every bit below the leading one, each followed by 1 while more follow.
  Stream& Gamma(std::uint64_t v) {
    // The leading one is implied and not written, so v must be 2 or more: 1 would write no bits,
    // and 0 has no leading one to find. For 5, binary 101, the output is 0 1, then 1 0.
    int top = 63;
    while (!((v >> top) & 1)) --top;
    for (int i = top - 1; i >= 0; --i) Bit(unsigned(v >> i) & 1).Bit(i > 0 ? 1 : 0);
    return *this;
  }
  // width must match the literal width set last, since the code itself does not carry it.
  Stream& Literal(unsigned w, unsigned width = 8) { return Bit(1).Bits(width, w); }
  // 001 and a four-bit field open several codes. Field 0 leads to the width and run codes, 1 is a
  // zero byte, and higher values are a one-byte copy from distance field - 1, which limits Near to
  // distances 1 to 14.
  Stream& Width8() { return Bits(3, 1).Bits(4, 0).Bit(0).Bit(1); }
  Stream& Width7(unsigned base) { return Bits(3, 1).Bits(4, 0).Bit(0).Bit(0).Bits(8, base); }
  Stream& Zero() { return Bits(3, 1).Bits(4, 1); }
  Stream& Near(unsigned distance) { return Bits(3, 1).Bits(4, distance + 1); }
  // Fits distances 1 to 127 and lengths 2 to 5. Distance 0 is taken by the index width and end
  // codes.
  Stream& Short(unsigned distance, unsigned length) { return Bits(3, 0).Bits(7, distance).Bits(2, length - 2); }
  Stream& IndexWidth(unsigned n, unsigned x) {
    // Long splits its distances at this width from here on. n is 1 to 3, since 0 is the end code,
    // and x gets n + 3 bits: for n = 1 it is at most 15.
    index_ = x;
    return Bits(3, 0).Bits(7, 0).Bits(2, n).Bits(n + 3, x);
  }
  // The value 2 marks a repeat of the last distance. Long cannot produce it, as it adds 3 to the
  // upper part of its distance. No bonus is taken off the length here.
  Stream& Repeat(unsigned length) { return Bits(2, 1).Gamma(2).Gamma(length); }
  Stream& Long(std::uint64_t distance, std::uint64_t length) {
    // At width 8, distance 300 gives 300 >> 8 = 1, written as Gamma(4), then 44 in 8 bits. Gamma
    // needs 2 or more, so length must be at least Bonus(distance) + 2.
    Bits(2, 1).Gamma((distance >> index_) + 3).Bits(index_, distance & ((1ull << index_) - 1));
    return Gamma(length - Bonus(distance));
  }
  // Each run of 256 bytes is followed by 1 when another run follows.
  Stream& Runs(const std::string& bytes) {
    // The size must be a multiple of 256 and not 0, because the loop copies whole runs.
    Bits(3, 1).Bits(4, 0).Bit(1);
    for (std::size_t at = 0; at < bytes.size(); at += 256) {
      for (std::size_t i = 0; i < 256; ++i) Bits(8, static_cast<unsigned char>(bytes[at + i]));
      Bit(at + 256 < bytes.size() ? 1 : 0);
    }
    return *this;
  }
  Stream& End() { return Bits(3, 0).Bits(7, 0).Bits(2, 0); }

  // Length the decoder adds back to a long match. Below distance 128 the shortest is 4 + 2 = 6,
  // just above the 5 that Short can reach.
  static std::uint64_t Bonus(std::uint64_t distance) {
    if (distance >= 65536) return 3;
    if (distance >= 14335) return 2;
    if (distance >= 639) return 1;
    if (distance >= 128) return 0;
    return 4;
  }

  std::string Bytes() {
    // Pads a copy to a whole word, so the stream itself can still grow afterwards.
    Stream copy = *this;
    while (copy.used_ != 0) copy.Bit(0);
    return copy.out_;
  }

 private:
  void Flush() {
    for (int i = 0; i < 4; ++i) out_.push_back(char((current_ >> (8 * i)) & 0xFF));
    current_ = 0;
    used_ = 0;
  }
  std::string out_;
  std::uint32_t current_ = 0;
  int used_ = 0;
  // In force until IndexWidth is written; the decoder has to start with the same width.
  unsigned index_ = 8;
};

std::string Le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  return s;
}

// Ten header bytes come before the stream. A checksum of 0 means that none is stored.
std::string Block(std::uint32_t size, std::uint32_t checksum, const std::string& stream) {
  return "JC" + Le32(size) + Le32(checksum) + stream;
}

std::uint32_t Checksum(const std::string& data) {
  return PackedChecksum(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// Unpacks into a buffer with guard bytes behind the capacity; any write there fails.
std::string Unpack(const std::string& block, std::size_t capacity, std::size_t* result = nullptr) {
  std::vector<unsigned char> out(capacity + 64, 0xEE);
  std::size_t n = UnpackBlock(block, out.data(), capacity);
  for (std::size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "write behind the output at " << i;
  if (result) *result = n;
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

// A greedy packer over the whole code set, so that a round trip exercises every code.
std::string Pack(const std::string& data) {
  Stream s;
  s.Width8();
  // Mirrors the distance the decoder remembers, and relies on 1 at the start. In data that begins
  // with aaaa and then changes, the first a is a literal and the rest is Repeat(3), with no
  // earlier copy.
  std::uint64_t last = 1;
  std::size_t at = 0;
  bool indexSet = false;
  // Candidates: the latest few earlier places that begin with the same three bytes.
  std::map<std::string, std::vector<std::size_t>> seen;
  while (at < data.size()) {
    std::size_t bestLength = 0, bestDistance = 0;
    auto consider = [&](std::size_t d) {
      std::size_t n = 0;
      while (at + n < data.size() && data[at + n] == data[at + n - d]) ++n;
      // Only a longer match wins, so of equal ones the nearer, which is tried first, stays.
      if (n > bestLength) bestLength = n, bestDistance = d;
    };
    for (std::size_t d = 1; d <= at && d <= 16; ++d) consider(d);
    // Near the end the key is shorter than three bytes and finds nothing, as only full keys are
    // stored below.
    std::string key = data.substr(at, 3);
    std::vector<std::size_t>& places = seen[key];
    for (std::size_t i = places.size(), tried = 0; i-- > 0 && tried < 8; ++tried) consider(at - places[i]);
    if (bestLength >= 2 && bestDistance == last) {
      s.Repeat(unsigned(bestLength));
    } else if (bestDistance < 128 && bestLength >= 2 && bestLength <= 5) {
      s.Short(unsigned(bestDistance), unsigned(bestLength));
      last = bestDistance;
    } else if (bestLength >= Stream::Bonus(bestDistance) + 2) {
      if (!indexSet && bestDistance > 2000) {
        s.IndexWidth(1, 10);  // wider index: exercises the width code
        indexSet = true;
      }
      s.Long(bestDistance, bestLength);
      last = bestDistance;
    } else if (data[at] == 0) {
      s.Zero();
      // A match too short for Long can end up here, so the length is set back to the one byte
      // written.
      bestLength = 1;
    } else if (at >= 1 && at <= 14 && bestLength >= 1 && bestDistance <= 14) {
      // last stays as it is, because a one-byte copy does not change the distance that Repeat
      // uses.
      s.Near(unsigned(bestDistance));
      bestLength = 1;
    } else {
      s.Literal(static_cast<unsigned char>(data[at]));
      bestLength = 1;
    }
    // Places inside a match are stored too, so later matches can begin there.
    for (std::size_t i = 0; i < bestLength; ++i)
      if (at + i + 3 <= data.size()) seen[data.substr(at + i, 3)].push_back(at + i);
    at += bestLength;
  }
  return Block(std::uint32_t(data.size()), Checksum(data), s.End().Bytes());
}

TEST(UnpackerTest, HeaderSize) {
  EXPECT_EQ(PackedBlockSize(Block(1234, 0, "")), 1234u);
  EXPECT_EQ(PackedBlockSize("JX" + Le32(5) + Le32(0)), 0u);
  EXPECT_EQ(PackedBlockSize("JC\x05"), 0u);  // cut inside the header
  EXPECT_EQ(PackedBlockSize(""), 0u);
}

TEST(UnpackerTest, CodesDecodeToTheirBytes) {
  struct Case {
    const char* name;
    Stream stream;
    std::string expected;
  };
  std::string run(512, 'r');
  for (int i = 0; i < 512; ++i) run[i] = char(i * 7);
  // In the width 7 cases 0x40 + 0x3F = 0x7F, and 0xF0 + 0x20 = 0x110 keeps only 0x10. The wide
  // index case writes Gamma(3) for upper part 0, distance 2 in 17 bits, and Gamma(2) for length 6
  // less bonus 4.
  const Case cases[] = {
      {"end at once", Stream().End(), ""},
      {"zero byte", Stream().Zero().End(), std::string(1, '\0')},
      {"width 8 literal", Stream().Width8().Literal(0x41).End(), "A"},
      {"width 7 adds its base", Stream().Width7(0x40).Literal(1, 7).Literal(0x3F, 7).End(), "A\x7F"},
      {"base wraps at 256", Stream().Width7(0xF0).Literal(0x20, 7).End(), "\x10"},
      {"copy longer than its distance repeats", Stream().Width8().Literal('x').Short(1, 5).End(), "xxxxxx"},
      {"near copy keeps the last distance",
       Stream().Width8().Literal('a').Literal('b').Literal('c').Short(2, 2).Near(1).Repeat(2).End(), "abcbcccc"},
      {"runs of 256 raw bytes", Stream().Runs(run).End(), run},
      {"long match with a wide index",
       Stream().Width8().Literal('q').Literal('r').IndexWidth(2, 17).Long(2, 6).End(), "qrqrqrqr"},
  };
  for (const Case& c : cases) {
    Stream s = c.stream;
    std::string block = Block(std::uint32_t(c.expected.size()), Checksum(c.expected), s.Bytes());
    EXPECT_EQ(Unpack(block, c.expected.size()), c.expected) << c.name;
  }
}

TEST(UnpackerTest, RoundTripOfAPackedText) {
  std::mt19937 random(7);
  std::string head(3000, '\0');
  // Random bytes seldom repeat by chance, so the second copy of head, at least 80,000 bytes after
  // the first, gives matches from far back, where the bonus is 3.
  for (char& c : head) c = char(random());
  std::string text = head;
  const char* words[] = {"function ", "tarn_", "return ", "var ", "{\n", "}\n", "(a, b)", "0"};
  while (text.size() < 80000) {
    text += words[random() % 8];
    if (random() % 5 == 0) text.push_back(char(random() % 256));
  }
  // Far back (over 65,536 bytes) and runs of zero bytes.
  text += head + std::string(300, '\0');
  std::string block = Pack(text);
  EXPECT_LT(block.size(), text.size() / 2);
  EXPECT_EQ(Unpack(block, text.size()), text);
}

TEST(UnpackerTest, ChecksumIsCheckedOnlyWhenStored) {
  std::string data = "abcdefg";  // not a multiple of 4: the last word overlaps
  Stream s;
  s.Width8();
  for (char c : data) s.Literal(static_cast<unsigned char>(c));
  std::string stream = s.End().Bytes();
  EXPECT_EQ(Unpack(Block(7, Checksum(data), stream), 7), data);
  EXPECT_EQ(Unpack(Block(7, 0, stream), 7), data);
  EXPECT_EQ(Unpack(Block(7, Checksum(data) ^ 1, stream), 7), "");
  // Three bytes do not fill a word and sum to 0, the same value that stands for no stored
  // checksum.
  EXPECT_EQ(Checksum("abc"), 0u);
  EXPECT_NE(Checksum("abcdefg"), Checksum("abcdefh"));
  EXPECT_NE(Checksum("abcdefg"), Checksum("abcd"));
}

// Every malformed block gives 0 and writes nothing behind the output.
TEST(UnpackerTest, MalformedStreamsGiveZero) {
  struct Case {
    const char* name;
    std::string block;
    std::size_t capacity;
  };
  // Ten bytes of output, used once against a header size of 5 and once against a capacity of 4, so
  // each limit is tested alone.
  Stream many;
  many.Width8();
  for (int i = 0; i < 10; ++i) many.Literal('a' + i);
  std::string manyStream = many.End().Bytes();
  // Each pair says that another bit follows, 40 in all, more than a 32-bit value can hold.
  Stream endless;
  endless.Bits(2, 1);
  for (int i = 0; i < 40; ++i) endless.Bit(1).Bit(1);
  // In the case without an end code, three Zero codes take 21 bits and the padding adds 11 zero
  // bits, one fewer than the 12 of the end code. All 3 bytes are there, yet the block is refused.
  const Case cases[] = {
      {"not JC", "XC" + Le32(1) + Le32(0) + Stream().Zero().End().Bytes(), 1},
      {"header only", Block(1, 0, ""), 1},
      {"copy before the start", Block(4, 0, Stream().Short(1, 2).End().Bytes()), 4},
      {"near copy before the start", Block(4, 0, Stream().Near(3).End().Bytes()), 4},
      {"repeat before anything", Block(4, 0, Stream().Repeat(3).End().Bytes()), 4},
      {"distance zero", Block(8, 0, Stream().Zero().Bits(2, 1).Gamma(3).Bits(8, 0).Gamma(2).End().Bytes()), 8},
      {"more than the header size", Block(5, 0, manyStream), 64},
      {"more than the capacity", Block(10, 0, manyStream), 4},
      {"copy past the end", Block(4, 0, Stream().Zero().Short(1, 5).End().Bytes()), 4},
      {"run past the end", Block(100, 0, Stream().Runs(std::string(256, 'z')).End().Bytes()), 100},
      {"no end code", Block(3, 0, Stream().Zero().Zero().Zero().Bytes()), 3},
      {"gamma beyond 32 bits", Block(3, 0, endless.Bytes()), 3},
      {"index width past 32 bits",
       Block(3, 0, Stream().Zero().IndexWidth(3, 40).Bits(2, 1).Gamma(4).End().Bytes()), 3},
  };
  for (const Case& c : cases) {
    std::size_t result = 99;
    Unpack(c.block, c.capacity, &result);
    EXPECT_EQ(result, 0u) << c.name;
  }
}

TEST(UnpackerTest, RandomStreamsStayInsideTheirOutput) {
  std::mt19937 random(11);
  // Header size (0 to 79) and capacity (0 to 39) are drawn apart, so either can be the smaller.
  // Only the returned size and the guard bytes in Unpack are checked.
  for (int round = 0; round < 2000; ++round) {
    std::string stream(random() % 64, '\0');
    for (char& c : stream) c = char(random());
    std::size_t capacity = random() % 40;
    std::size_t result = 0;
    Unpack(Block(std::uint32_t(random() % 80), 0, stream), capacity, &result);
    ASSERT_LE(result, capacity) << round;
  }
}

// The inverse of the LIB3 scrambling, with the same start value and step.
std::string Scramble(const std::string& plain) {
  // The padding completes the last word and is cut off again at the end. A cut word still decodes,
  // because in ~stored - k the low bytes do not depend on the higher ones.
  std::string padded = plain + std::string((4 - plain.size() % 4) % 4, '\0');
  std::uint32_t k = kLib3ScrambleSeed;
  std::string out;
  for (std::size_t at = 0; at < padded.size(); at += 4) {
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(padded[at + i]);
    out += Le32(~(w + k));
    // The step is the size before padding, so the decoder needs the exact payload length.
    k += std::uint32_t(plain.size());
  }
  return out.substr(0, plain.size());
}

TEST(Lib3Test, RawAndPackedJavaScript) {
  const std::string script = "function tarn_Hello() { return 'hello, world'; }\n";
  std::string js, error;
  ASSERT_TRUE(DecodeLib3JavaScript(Scramble(script), 0, js, &error)) << error;
  EXPECT_EQ(js, script);

  std::string packed = Pack(script + script);
  ASSERT_TRUE(DecodeLib3JavaScript(Scramble(packed), 1, js, &error)) << error;
  EXPECT_EQ(js, script + script);

  ASSERT_TRUE(DecodeLib3JavaScript("", 0, js, &error));
  EXPECT_EQ(js, "");
}

TEST(Lib3Test, DamagedPackedJavaScriptIsRefused) {
  struct Case {
    const char* name;
    std::string block;
  };
  // Decodes to one byte, while the first case that uses it claims five. End() adds to this stream
  // itself, so the last case holds the end code twice.
  Stream shortStream;
  shortStream.Width8().Literal('a');
  const Case cases[] = {
      {"no JC header", "plain text, not packed"},
      {"cut header", "JC\x01"},
      {"ends before its size", Block(5, 0, shortStream.End().Bytes())},
      {"huge size", Block(0xFFFFFFF0u, 0, Stream().End().Bytes())},
      {"checksum mismatch", Block(1, 12345, shortStream.End().Bytes())},
  };
  for (const Case& c : cases) {
    std::string js = "stale", error;
    EXPECT_FALSE(DecodeLib3JavaScript(Scramble(c.block), 1, js, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(js, "") << c.name;
  }
}

// A LIB3 file as the library reader sees it: its DAT1 payload goes to the decoder, and the
// DBG1 chunk follows the payload rounded up to whole words.
TEST(Lib3Test, LibraryFileRoundTrip) {
  auto word = [](std::string& out, std::uint32_t v) { out += Le32(v); };
  const std::string script = "function tarn_Old() { return 3; }\n// " + std::string(40, 'x') + "\n";
  const std::string payload = Scramble(Pack(script));
  ASSERT_NE(payload.size() % 4, 0u);  // so that the padding matters

  std::string records;
  records += std::string("Old") + '\0';
  records += '\x03';                                          // library type
  records += '\x01' + std::string("cordova prepare") + '\0';  // Cordova lines
  records += '\x02';                                          // object type
  records += std::string("old.help") + '\0';
  records += '\x00';                                          // needed libraries
  records += std::string("OldCommand") + '\0' + '\xFF';        // no parameter block
  word(records, 0);
  records += std::string("() - Returns 3.") + '\0';

  std::string file;
  word(file, tw::lib::kMagic);
  // The size leaves out the word after it, here the version, just as the chunks below leave out
  // their tag. The 8 covers the flags and the zero word.
  word(file, std::uint32_t(8 + records.size()));
  word(file, tw::lib::kVersionLib3);
  word(file, tw::lib::kLibraryFlagCompressed);
  word(file, 0);  // LIB3 has no unpacked size
  file += records;
  word(file, tw::lib::kMagic);
  // The length without padding, because unscrambling uses it as its step.
  word(file, std::uint32_t(payload.size()));
  word(file, tw::lib::kTagData);
  file += payload + std::string((4 - payload.size() % 4) % 4, '\0');
  word(file, tw::lib::kMagic);
  word(file, 4);
  word(file, tw::lib::kTagDebug);
  file += "dbg;";

  tw::lib::LibraryFileView view;
  std::string error;
  ASSERT_EQ(tw::lib::readLibraryFile(file, view, &error), tw::lib::ReadStatus::Ok) << error;
  EXPECT_EQ(view.version, 3);
  ASSERT_EQ(view.commands.size(), 1u);
  // The count byte 0xFF comes back as -1, which marks a command without a parameter block.
  EXPECT_EQ(view.commands[0].paramCount, -1);
  EXPECT_EQ(view.debugJavaScript, "dbg;");
  std::string js;
  ASSERT_TRUE(DecodeLib3JavaScript(view.javaScript, view.flags, js, &error)) << error;
  EXPECT_EQ(js, script);
}

// The unpacker fuzzer's seeds: the runtime's library scripts packed, each behind the byte
// that picks the output capacity (16 per unit). They must still unpack, or the fuzzer starts
// from noise; TW_UPDATE_GOLDEN=1 writes them again.
TEST(UnpackerTest, FuzzSeedsUnpack) {
  const std::string seeds = std::string(TW_TESTDATA_DIR) + "/compiler/unpacker/seeds/";
  const std::string scripts = std::string(TW_SOURCE_DIR) + "/runtime/libraries/";
  for (const char* name : {"Math.js", "Map.js", "String.js", "Time.js"}) {
    std::string script;
    ASSERT_TRUE(os::readFile(scripts + name, script)) << name;
    // At 16 bytes per unit, 4,000 bytes need a first byte of 250; one byte cannot count beyond
    // 4,080.
    script = script.substr(0, 4000);
    const std::string seed = std::string(1, char((script.size() + 15) / 16)) + Pack(script);
    if (const char* update = std::getenv("TW_UPDATE_GOLDEN"); update && *update == '1') {
      ASSERT_TRUE(os::createFolderChain(seeds));
      ASSERT_TRUE(os::writeFileAtomic(seeds + name + ".packed", seed));
    }
    std::string stored;
    ASSERT_TRUE(os::readFile(seeds + name + ".packed", stored)) << name;
    // The packed bytes are compared as well, so a change to the choices in Pack means writing the
    // seeds again.
    EXPECT_EQ(stored, seed) << name;
    EXPECT_EQ(Unpack(stored.substr(1), std::size_t(static_cast<unsigned char>(stored[0])) * 16), script) << name;
  }
}

}  // namespace
}  // namespace tw::compiler
