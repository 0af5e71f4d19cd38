/*
 * Makes RGBA images from a colour callback, encodes them in memory as PNG or JPEG, and decodes PNG
 * files to RGBA for comparison. The functions share no state: an Image holding four bytes a pixel,
 * row after row, passes between them. A PNG encoding failure throws, while a failed read comes
 * back in the result.
 */
#include "testimages.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>


namespace tw::appicons::test {

// Calls colour row by row from the top, left to right, so a callback that carries state, such as a
// number generator, gives a repeatable image.
Image makeImage(int width, int height, const std::function<Rgba(int x, int y)>& colour) {
  Image image;
  image.width = width;
  image.height = height;
  // The cast comes first so that the whole product is computed in size_t, not int.
  image.rgba.resize(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba c = colour(x, y);
      std::copy(c.begin(), c.end(), image.pixel(x, y));
    }
  return image;
}

Image uniformImage(int width, int height, Rgba colour) {
  return makeImage(width, height, [&](int, int) { return colour; });
}

Rgba pixelAt(const Image& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

std::string pngBytes(const Image& image, unsigned format) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = format;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> colormap;
  if (format & PNG_FORMAT_FLAG_COLORMAP) {
    // Index every distinct colour (the test images have few).
    std::vector<Rgba> palette;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const Rgba c = pixelAt(image, x, y);
        auto at = std::find(palette.begin(), palette.end(), c);
        // push_back may move the storage and invalidate iterators, so the position is taken anew.
        if (at == palette.end()) palette.push_back(c), at = palette.end() - 1;
        // An index is one byte, so a palette format needs an image of at most 256 distinct
        // colours.
        pixels.push_back(static_cast<std::uint8_t>(at - palette.begin()));
      }
    const unsigned channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
    for (const Rgba& c : palette) colormap.insert(colormap.end(), c.begin(), c.begin() + channels);
    png.colormap_entries = static_cast<png_uint_32>(palette.size());
  } else {
    const unsigned channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
    // Keeps the leading channels of each pixel: three for RGB, dropping alpha, and one for grey,
    // which is the red byte alone.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
      for (unsigned c = 0; c < channels; ++c) pixels.push_back(image.rgba[i + c]);
  }
  png_alloc_size_t size = 0;
  // A first pass without an output buffer only measures the encoded size.
  if (!png_image_write_get_memory_size(png, size, 0, pixels.data(), 0,
                                       colormap.empty() ? nullptr : colormap.data()))
    throw std::runtime_error("png size");
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0,
                                 colormap.empty() ? nullptr : colormap.data()))
    throw std::runtime_error(png.message);
  bytes.resize(size);
  return bytes;
}

std::string jpegBytes(const Image& image, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The standard handler ends the process on a fatal libjpeg error, so no failure returns to the
  // caller.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBA;
  // The defaults depend on in_color_space, so that is set first.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixel(0, info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Finishing flushes the last bytes and sets the final buffer and size; neither may be used
  // earlier.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  // jpeg_mem_dest allocates the buffer with malloc and leaves it to the caller; destroying the
  // compressor does not release it.
  free(buffer);
  return bytes;
}

ReadBack readPngFile(const std::string& path) {
  ReadBack result;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return result;
  // Taken before format is overwritten with the requested layout, which always has alpha.
  result.alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = PNG_FORMAT_RGBA;
  result.image.width = png.width;
  result.image.height = png.height;
  // PNG_IMAGE_SIZE follows the format just set: 64 x 64 gives 16384 bytes.
  result.image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, result.image.rgba.data(), 0, nullptr)) return result;
  result.ok = true;
  return result;
}

}  // namespace tw::appicons::test
