// libFuzzer target of the line diff: the first byte gives the flags (low four bits), the next
// two the length of text A (little-endian, cut to what is left), the rest is text B. Aborts
// when the runs do not cover both texts in order or do not rebuild B, or the delta does not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "diffcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int flags = data[0] & 15;
  const std::size_t lengthA = std::min<std::size_t>(data[1] | (std::size_t(data[2]) << 8), size - 3);
  const std::string_view a(reinterpret_cast<const char*>(data) + 3, lengthA);
  const std::string_view b(reinterpret_cast<const char*>(data) + 3 + lengthA, size - 3 - lengthA);
  const std::string error = tw::ide::diffcheck::CheckDiff(a, b, flags);
  if (!error.empty()) {
    std::fprintf(stderr, "diff (flags %d): %s\n", flags, error.c_str());
    std::abort();
  }
  return 0;
}
