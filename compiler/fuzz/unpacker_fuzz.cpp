// libFuzzer target of the packed block unpacker and the LIB3 decoder: any bytes as a block,
// unpacked into an output whose capacity the first input byte picks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "unpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tw::compiler;
  if (size == 0) return 0;
  std::size_t capacity = data[0] * 16u;
  std::string_view block(reinterpret_cast<const char*>(data + 1), size - 1);
  // Exactly the capacity, so that the address sanitizer sees every write behind it.
  std::vector<unsigned char> out(capacity);
  UnpackBlock(block, out.data(), capacity);
  std::string js;
  DecodeLib3JavaScript(block, 1, js);
  return 0;
}
