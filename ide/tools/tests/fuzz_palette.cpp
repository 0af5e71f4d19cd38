// libFuzzer target of the palette file reader: any bytes read in each language, every colour a
// packed value of three components within 0-255.
#include <cstdint>
#include <cstdlib>

#include "colorpalettes.h"

using namespace tw::ide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const char* language : {"en", "de", "fr"})
    for (const ColorPalette& p : ReadColorPalettes(bytes, QString::fromLatin1(language)))
      for (const auto& colour : p.Colors)
        if (colour.second < 0 || colour.second > 0xFFFFFF) std::abort();
  return 0;
}
