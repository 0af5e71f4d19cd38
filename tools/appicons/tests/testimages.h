// Test images made and read back with libpng and libjpeg directly, independent of the
// code under test.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appicons/image.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::appicons::test {

using Rgba = std::array<std::uint8_t, 4>;

Image makeImage(int width, int height, const std::function<Rgba(int x, int y)>& colour);
Image uniformImage(int width, int height, Rgba colour);
Rgba pixelAt(const Image& image, int x, int y);

// A PNG file of the image in one of libpng's simplified formats (PNG_FORMAT_RGBA, _RGB,
// _GRAY, or with PNG_FORMAT_FLAG_COLORMAP for a palette).
std::string pngBytes(const Image& image, unsigned format);
std::string jpegBytes(const Image& image, int quality = 95);

// Reads a PNG file with libpng; `ok` false when it cannot.
struct ReadBack {
  bool ok = false;
  bool alpha = false;
  Image image;
};
ReadBack readPngFile(const std::string& path);

using tw::test::readBytes;
using tw::test::TempFolder;
using tw::test::writeBytes;

}  // namespace tw::appicons::test
