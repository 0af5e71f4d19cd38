// The versions file reader over arbitrary bytes.
#include "updatecheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<tw::ide::VersionEntry> list;
  tw::ide::ReadVersionsText(std::string(reinterpret_cast<const char*>(data), size), list);
  return 0;
}
