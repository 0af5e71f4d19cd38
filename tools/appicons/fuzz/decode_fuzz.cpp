// libFuzzer entry: any bytes into the image decoder, and what it accepts through the resizer
// and the encoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "appicons/image.h"
#include "appicons/resample.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::appicons::Image image;
  if (!tw::appicons::decodeImage(std::string_view(reinterpret_cast<const char*>(data), size), image)) return 0;
  if (std::uint64_t(image.width) * image.height > 1 << 20) return 0;
  std::string png;
  tw::appicons::encodePng(tw::appicons::resize(image, 29, 31), png);
  return 0;
}
