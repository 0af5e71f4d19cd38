// The "JC" packed blocks and the scrambled JavaScript of the oldest library files (LIB3).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::compiler {

// Offset of the bit stream behind the "JC" header (letters, unpacked size, checksum).
inline constexpr std::size_t kPackedHeaderSize = 10;
// The unscrambling start value must match the program that wrote LIB3 files, which no
// longer exists; no real LIB3 file is at hand to confirm this value.
inline constexpr std::uint32_t kLib3ScrambleSeed = 0x00000000;
// Larger unpacked sizes are refused rather than allocated on the word of a damaged header.
inline constexpr std::uint32_t kMaxUnpackedSize = 256u * 1024 * 1024;

// The unpacked size from the header; 0 when the block is shorter than its header or does
// not begin with "JC".
std::uint32_t PackedBlockSize(std::string_view block);

// Unpacks into out[0 .. capacity); returns the bytes written. 0 for a block that is not
// "JC", a stored checksum that does not match, and any malformed stream: one that reads
// past the block, copies from before the start of the output, or would write more than
// the header's size or the capacity.
std::size_t UnpackBlock(std::string_view block, unsigned char* out, std::size_t capacity);

// The checksum stored in the header, over `data`.
std::uint32_t PackedChecksum(const unsigned char* data, std::size_t size);

// The JavaScript of a LIB3 library from its DAT1 payload: unscrambled, then unpacked when
// the library flags have bit 0. False (with a reason) when the packed block is damaged,
// including a stream that ends before the size its header promises.
bool DecodeLib3JavaScript(std::string_view payload, std::uint32_t libraryFlags, std::string& javaScript,
                          std::string* error = nullptr);

// Undoes the scrambling of a LIB3 payload in place: every 32-bit word that begins before
// `size` (a trailing partial word as a whole one; `words` holds it padded).
void UnscrambleLib3(unsigned char* words, std::size_t size);

}  // namespace tw::compiler
