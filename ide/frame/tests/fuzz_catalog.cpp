// libFuzzer entry for the catalog file reader.
#include "catalog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::ide::CatalogFile file;
  file.parse(std::string(reinterpret_cast<const char*>(data), size));
  file.value("LanguageInfo", "Language");
  file.value("Misc", "Yes");
  return 0;
}
