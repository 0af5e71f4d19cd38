// A recovery copy on any bytes: what parses writes back to bytes that parse again to the same
// copy.
#include "recovery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tw::ide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto first = ParseRecoveryCopy(bytes);
  if (!first) return 0;
  const std::string written = RecoveryCopyBytes(*first);
  const auto second = ParseRecoveryCopy(written);
  if (!second || RecoveryCopyBytes(*second) != written || second->text != first->text ||
      second->fileName != first->fileName)
    std::abort();
  return 0;
}
