// The description generator over any bytes: it refuses or compiles, and what it compiles
// encodes and dumps.
#include "dialoggen.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  tw::dialoggen::Description d;
  std::string error;
  const tw::dialoggen::CatalogCheck anyKey = [](const std::string&, const std::string&) { return true; };
  if (tw::dialoggen::Compile(xml, "fuzz.xml", anyKey, d, error)) {
    (void)tw::dialoggen::Encode(d);
    (void)tw::dialoggen::Dump(d);
  } else if (error.rfind("fuzz.xml:", 0) != 0) {
    __builtin_trap();  // every refusal names the file and line
  }
  return 0;
}
