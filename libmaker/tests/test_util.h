// Helpers shared by the libmaker tests.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <zlib.h>

namespace tw::lib::test {

// A file that cannot be opened reads as an empty string, just like an empty one.
inline std::string readTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeTestFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Set TW_UPDATE_GOLDEN=1 to rewrite golden files from the current output.
inline bool updatingGolden() {
  const char* v = std::getenv("TW_UPDATE_GOLDEN");
  return v && std::string_view(v) == "1";
}

// Low byte first, whatever the host's own order: 01 02 00 00 gives 0x0201, or 513. The unsigned
// char cast keeps bytes from 0x80 up from sign-extending over the higher ones. The caller makes
// sure that at + 4 lies within bytes.
inline std::uint32_t wordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

inline void setWord(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// size is an upper bound: uncompress sets n to the real length, and fails if size is too small.
inline std::string inflateAll(std::string_view packed, std::size_t size) {
  std::string out(size, '\0');
  uLongf n = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK)
    return "<inflate failed>";
  out.resize(n);
  return out;
}

inline const std::string kSmallDir = std::string(TW_TESTDATA_DIR) + "/libmaker/small/";

}  // namespace tw::lib::test
