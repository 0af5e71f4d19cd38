/*
 * Restores the JavaScript stored in a library: the payload is unscrambled and, if flagged as
 * packed, decompressed. DecodeLib3JavaScript drives this through UnscrambleLib3, PackedBlockSize
 * and UnpackBlock. UnpackBlock checks the header, then lets Decode pull bits from a BitReader and
 * write through an Unpacker, which holds the output limit and the write position. Each read or
 * write reports failure by returning false, and Decode passes that straight up, so a malformed
 * stream ends the work at once.
 */
#include "unpacker.h"

#include <algorithm>
#include <vector>

namespace tw::compiler {

namespace {

std::uint32_t ReadLe32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void WriteLe32(unsigned char* p, std::uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = v >> 24;
}

// Bits come from little-endian 32-bit words, top bit first. A marker bit below the bits
// still unread tells when the word is used up (only the marker left, at the top); a word cut
// by the end of the block is read with zero bytes in place of the missing ones.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  bool Bit(std::uint32_t& bit) {
    // 0 is the state before the first word. Loading a word returns its top bit and leaves 31 bits
    // above the marker; after 31 more shifts the marker stands alone at the top and the next word
    // is due.
    if (buffer_ == 0 || buffer_ == 0x80000000u) {
      if (position_ >= size_) return false;
      unsigned char word[4] = {0, 0, 0, 0};
      for (std::size_t i = 0; i < 4 && position_ + i < size_; ++i) word[i] = data_[position_ + i];
      // May step past size_ after a short last word, which is why the test above uses >= and not
      // equality.
      position_ += 4;
      std::uint32_t w = ReadLe32(word);
      bit = w >> 31;
      buffer_ = (w << 1) | 1u;
      return true;
    }
    bit = buffer_ >> 31;
    buffer_ <<= 1;
    return true;
  }

  bool Bits(unsigned count, std::uint64_t& value) {
    value = 0;
    for (unsigned i = 0; i < count; ++i) {
      std::uint32_t b;
      if (!Bit(b)) return false;
      value = (value << 1) | b;
    }
    return true;
  }

  // v = 1; v = 2v + bit while the bit after it is 1. Never beyond 32 bits.
  bool Gamma(std::uint64_t& v) {
    // The smallest result is 2: bits 0,0 give 2, bits 1,0 give 3, and 0,1,1,0 gives 5.
    v = 1;
    for (;;) {
      std::uint32_t b, more;
      if (!Bit(b)) return false;
      v = v * 2 + b;
      // Besides keeping v in range, this ends the loop on an endless run of continue bits.
      if (v > 0xFFFFFFFFull) return false;
      if (!Bit(more)) return false;
      if (!more) return true;
    }
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  std::uint32_t buffer_ = 0;
};

class Unpacker {
 public:
  Unpacker(unsigned char* out, std::size_t limit) : out_(out), limit_(limit) {}

  bool Put(unsigned char byte) {
    if (written_ >= limit_) return false;
    out_[written_++] = byte;
    return true;
  }

  // Byte by byte, so a copy longer than its distance repeats what it has just written.
  bool Copy(std::uint64_t distance, std::uint64_t length) {
    // Comparing with the space left avoids the overflow that adding length to written_ could
    // cause; written_ never exceeds limit_, so the subtraction cannot wrap. The distance must
    // point at bytes already written.
    if (distance == 0 || distance > written_ || length > limit_ - written_) return false;
    for (std::uint64_t i = 0; i < length; ++i, ++written_) out_[written_] = out_[written_ - distance];
    return true;
  }

  std::size_t written() const { return written_; }

 private:
  unsigned char* out_;
  std::size_t limit_;
  std::size_t written_ = 0;
};

// False for any malformed stream; true at the end code.
bool Decode(BitReader& in, Unpacker& out) {
  // Decoder state that the stream can change: literal width and base, the number of low distance
  // bits, and the last distance for reuse.
  unsigned width = 8;
  unsigned base = 0;
  unsigned indexWidth = 8;
  std::uint64_t last = 1;
  for (;;) {
    std::uint32_t bit;
    if (!in.Bit(bit)) return false;
    if (bit) {  // literal
      std::uint64_t w;
      // With width 7 the base shifts the 128 possible values: 0x21 with base 0x20 gives 0x41. The
      // sum wraps at 256.
      if (!in.Bits(width, w) || !out.Put((w + base) & 0xFF)) return false;
      continue;
    }
    if (!in.Bit(bit)) return false;
    if (bit) {  // "01": match
      std::uint64_t g, length;
      if (!in.Gamma(g)) return false;
      // Gamma never gives less than 2, so 2 is free to mean "same distance as before", with the
      // length taken unadjusted. Every other value is at least 3, which keeps g - 3 below from
      // wrapping.
      if (g == 2) {
        if (!in.Gamma(length) || !out.Copy(last, length)) return false;
        continue;
      }
      std::uint64_t high = g - 3, low;
      // The width can be set as high as 63, so it is tested before it is used as a shift count.
      // The second test keeps the distance within 32 bits.
      if (indexWidth > 32 || high > (0xFFFFFFFFull >> indexWidth)) return false;
      if (!in.Bits(indexWidth, low)) return false;
      // With indexWidth 8, g = 4 and low = 0x10 the distance is 0x110, or 272.
      std::uint64_t distance = (high << indexWidth) | low;
      last = distance;
      if (!in.Gamma(length)) return false;
      // The adjustment sets the shortest length for each range: 6 below 128, 2 up to 638, 3 up to
      // 14334, 4 up to 65535 and 5 beyond.
      if (distance >= 65536) length += 3;
      else if (distance >= 14335) length += 2;
      else if (distance >= 639) length += 1;
      else if (distance < 128) length += 4;
      if (!out.Copy(distance, length)) return false;
      continue;
    }
    if (!in.Bit(bit)) return false;
    if (!bit) {  // "000": short match, end, or index width
      std::uint64_t offset, n;
      if (!in.Bits(7, offset) || !in.Bits(2, n)) return false;
      // Offsets 1 to 127 copy 2 to 5 bytes. Offset 0 can never be a copy, so it carries the end
      // code (n = 0) and the index width change.
      if (offset != 0) {
        if (!out.Copy(offset, n + 2)) return false;
        last = offset;
      } else if (n == 0) {
        return true;
      } else {
        std::uint64_t x;
        // n is 1 to 3 here, so the new width is read from 4 to 6 bits.
        if (!in.Bits(unsigned(n) + 3, x)) return false;
        indexWidth = unsigned(x);
      }
      continue;
    }
    // "001": small codes
    std::uint64_t v;
    if (!in.Bits(4, v)) return false;
    if (v == 1) {
      if (!out.Put(0)) return false;
    } else if (v >= 2) {
      // Copies one byte from 1 to 14 positions back and leaves the last distance as it was.
      if (!out.Copy(v - 1, 1)) return false;
    } else {
      if (!in.Bit(bit)) return false;
      if (bit) {
        // Runs of 256 plain bytes, each run followed by a bit that says whether another comes.
        do {
          for (int i = 0; i < 256; ++i) {
            std::uint64_t b;
            if (!in.Bits(8, b) || !out.Put(b & 0xFF)) return false;
          }
          if (!in.Bit(bit)) return false;
        } while (bit);
      } else {
        if (!in.Bit(bit)) return false;
        width = 7 + bit;
        if (width == 8) {
          base = 0;
        } else {
          std::uint64_t b;
          if (!in.Bits(8, b)) return false;
          base = unsigned(b);
        }
      }
    }
  }
}

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

}  // namespace

std::uint32_t PackedBlockSize(std::string_view block) {
  if (block.size() < kPackedHeaderSize || block[0] != 'J' || block[1] != 'C') return 0;
  // A stored size of zero looks the same as a missing header, so a caller that must tell them
  // apart has to test the header itself.
  return ReadLe32(reinterpret_cast<const unsigned char*>(block.data()) + 2);
}

std::uint32_t PackedChecksum(const unsigned char* data, std::size_t size) {
  std::uint32_t c = 0;
  if (size < 4) return 0;
  auto step = [&c](std::uint32_t w) { c = (c + w) ^ (((w << 1) | (w >> 31)) + 1); };
  std::size_t at = 0;
  for (; at + 4 <= size; at += 4) step(ReadLe32(data + at));
  // The tail is covered by a word that overlaps the previous one: for 6 bytes the words start at 0
  // and 2.
  if (at != size) step(ReadLe32(data + size - 4));
  return c;
}

std::size_t UnpackBlock(std::string_view block, unsigned char* out, std::size_t capacity) {
  if (block.size() < kPackedHeaderSize || block[0] != 'J' || block[1] != 'C') return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
  std::uint32_t size = ReadLe32(bytes + 2);
  std::uint32_t stored = ReadLe32(bytes + 6);
  std::size_t limit = size < capacity ? size : capacity;
  BitReader in(bytes + kPackedHeaderSize, block.size() - kPackedHeaderSize);
  Unpacker unpacker(out, limit);
  if (!Decode(in, unpacker)) return 0;
  std::size_t written = unpacker.written();
  // A stored checksum of 0 turns off both checks. Otherwise the length is compared first, so the
  // checksum only reads bytes that were really written.
  if (stored != 0 && (written != size || PackedChecksum(out, size) != stored)) return 0;
  return written;
}

void UnscrambleLib3(unsigned char* words, std::size_t size) {
  std::uint32_t k = kLib3ScrambleSeed;
  std::uint32_t step = std::uint32_t(size);
  // Works on whole words, so the buffer must be padded to a multiple of 4: size 5 touches 8 bytes.
  // The key still advances by the unpadded size.
  for (std::size_t at = 0; at < size; at += 4) {
    WriteLe32(words + at, ~ReadLe32(words + at) - k);
    k += step;
  }
}

bool DecodeLib3JavaScript(std::string_view payload, std::uint32_t libraryFlags, std::string& javaScript,
                          std::string* error) {
  javaScript.clear();
  std::vector<unsigned char> words((payload.size() + 3) / 4 * 4, 0);
  std::copy(payload.begin(), payload.end(), words.begin());
  UnscrambleLib3(words.data(), payload.size());
  std::string_view plain(reinterpret_cast<const char*>(words.data()), payload.size());
  if (!(libraryFlags & 1)) {
    javaScript.assign(plain);
    return true;
  }
  std::uint32_t size = PackedBlockSize(plain);
  if (plain.size() < kPackedHeaderSize || plain[0] != 'J' || plain[1] != 'C') {
    SetError(error, "the packed JavaScript has no \"JC\" header");
    return false;
  }
  // Tested before the allocation below, because the size comes from the data itself.
  if (size > kMaxUnpackedSize) {
    SetError(error, "the packed JavaScript claims an unpacked size over 256 MiB");
    return false;
  }
  javaScript.assign(size, '\0');
  std::size_t written =
      size == 0 ? 0 : UnpackBlock(plain, reinterpret_cast<unsigned char*>(javaScript.data()), size);
  // A claimed size of 0 skips the unpacking and succeeds with an empty text; for any other size a
  // result of 0 means failure.
  if (written != size) {
    javaScript.clear();
    SetError(error, "the packed JavaScript is damaged");
    return false;
  }
  return true;
}

}  // namespace tw::compiler
