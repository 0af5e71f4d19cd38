// In-memory images and their PNG/JPEG codecs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::appicons {

// 8-bit RGBA, straight (not premultiplied) alpha, rows top to bottom without padding.
struct Image {
  int width = 0;
  int height = 0;
  // False for sources without transparency (JPEG, PNG without alpha or tRNS): saved as RGB.
  bool hasAlpha = true;
  std::vector<std::uint8_t> rgba;

  std::uint8_t* pixel(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* pixel(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// The largest output is 2208 x 2208, so a larger source gains nothing: sources beyond these
// bounds are refused from their header, before any pixel memory is taken.
inline constexpr std::uint64_t kMaxSide = 8192;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 25;
bool sourceSizeAllowed(std::uint64_t width, std::uint64_t height);

// Decodes a PNG or JPEG file held in memory. A corrupt or truncated file is an error,
// never a partly decoded image.
bool decodeImage(std::string_view bytes, Image& image, std::string* error = nullptr);

// Encodes as an 8-bit PNG (RGBA, or RGB when the image has no alpha).
bool encodePng(const Image& image, std::string& bytes, std::string* error = nullptr);

}  // namespace tw::appicons
