// libFuzzer target of the catalog reader: any bytes as a catalog file, then every lookup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tw::compiler;
  CompilerCatalog() = Catalog{};
  ParseCatalogText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const CatalogGroup& g : CompilerCatalog().groups) CatalogString(g.name, 1);
  return 0;
}
