/*
 * Converts PNG and JPEG bytes to 8-bit RGBA pixels and writes such pixels back as PNG. decodeImage
 * chooses the decoder by the leading bytes, and both decoders check the dimensions before
 * allocating pixels and fill the Image only on success. libjpeg and the libpng writer report
 * errors by longjmp, so the code that calls them is split: an outer function owns the C++ objects,
 * and an inner one holds the setjmp and only plain library structs. Failures come back as false
 * with an optional text.
 */
#include "image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace tw::appicons {
namespace {

void setError(std::string* error, std::string_view text) {
  // Callers may pass no string when they do not need the reason.
  if (error) error->assign(text);
}

bool isPng(std::string_view bytes) {
  // The length is tested first because png_sig_cmp reads all 8 bytes.
  return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

bool isJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// libpng's simplified reader stops after the image data; a file cut after it is still cut.
bool hasEndChunk(std::string_view bytes) {
  // Starts after the 8-byte signature, which isPng has already found; without it the subtraction
  // below could wrap.
  std::size_t at = 8;
  // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. An IHDR of 13 data
  // bytes at 8 therefore leads to the next chunk at 33.
  while (bytes.size() - at >= 12) {
    std::uint64_t length = 0;
    // The length is big-endian: bytes 0, 0, 1, 2 give 258.
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
    if (bytes.substr(at + 4, 4) == "IEND") return true;
    // Keeps at within the file, so that the unsigned subtraction in the loop condition cannot
    // wrap.
    if (length > bytes.size() - at - 12) return false;
    at += 12 + length;
  }
  return false;
}

bool decodePng(std::string_view bytes, Image& image, std::string* error) {
  if (!hasEndChunk(bytes)) {
    setError(error, "file truncated");
    return false;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    setError(error, png.message);
    return false;
  }
  // 16-bit files without colour-space chunks come from editors that store sRGB values;
  // libpng would otherwise take them as linear and lighten every pixel.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  if (!sourceSizeAllowed(png.width, png.height)) {
    png_image_free(&png);
    setError(error, "image too large");
    return false;
  }
  // Must be read before the format is replaced: the pixels are requested as RGBA in any case, and
  // this alone remembers whether the file had transparency.
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format just set, here 4 bytes per pixel.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    setError(error, png.message);
    png_image_free(&png);
    return false;
  }
  png_image_free(&png);
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.hasAlpha = alpha;
  image.rgba = std::move(pixels);
  return true;
}

struct JpegErrors {
  // Must stay the first member: the callbacks get a pointer to the manager and cast it to the
  // whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool dataLost = false;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  // libjpeg requires that error_exit does not return. The message is formatted first, while info
  // is still intact.
  std::longjmp(errors->jump, 1);
}

// libjpeg reports missing or damaged entropy data as warnings and fills the rest with grey;
// those count as a corrupt file. Other warnings (odd markers, unknown versions) are harmless.
void onJpegMessage(j_common_ptr info, int level) {
  // Negative levels are warnings; the others are trace messages.
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: {
      auto* errors = reinterpret_cast<JpegErrors*>(info->err);
      // The first message is kept, as later ones are often consequences of it. Decoding goes on,
      // and dataLost makes decodeJpegInto return false at the end.
      if (!errors->dataLost) info->err->format_message(info, errors->message);
      errors->dataLost = true;
      break;
    }
    default:
      break;
  }
}

// Kept free of objects with destructors between setjmp and the calls that may longjmp.
bool decodeJpegInto(std::string_view bytes, std::vector<std::uint8_t>& pixels, int& width, int& height,
                    JpegErrors& errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = onJpegError;
  errors.manager.emit_message = onJpegMessage;
  // Set before the first call that can fail, since onJpegError jumps here. The pixel vector
  // belongs to the caller, so the jump skips no destructor.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // libjpeg does not convert CMYK to RGB, so such files are read as CMYK and converted below. Both
  // output formats have 4 bytes per pixel and fit the same buffer.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // Gives the output size before decompression starts, in time for the size check and the
  // allocation.
  jpeg_calc_output_dimensions(&info);
  if (!sourceSizeAllowed(info.output_width, info.output_height)) {
    std::snprintf(errors.message, sizeof errors.message, "image too large");
    jpeg_destroy_decompress(&info);
    return false;
  }
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  // The cast comes first, so that the product is computed in size_t rather than int.
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  jpeg_start_decompress(&info);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  // Adobe writes CMYK inverted; the usual conversion is then rgb = cmy * k / 255.
  if (cmyk) {
    // With the Adobe marker, c = 200 and k = 128 give (25600 + 127) / 255 = 100. Without it, the
    // same colour is stored as 55 and 127 and is inverted to 200 and 128 first. Adding 127 rounds
    // to the nearest value.
    const bool inverted = info.saw_Adobe_marker;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      pixels[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
      pixels[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
      pixels[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
      // This byte held k until now; it becomes an opaque alpha.
      pixels[i + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return !errors.dataLost;
}

bool decodeJpeg(std::string_view bytes, Image& image, std::string* error) {
  // Owned here, outside the function that longjmp may leave, so both are destroyed normally.
  JpegErrors errors;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  if (!decodeJpegInto(bytes, pixels, width, height, errors)) {
    setError(error, errors.message);
    return false;
  }
  image.width = width;
  image.height = height;
  image.hasAlpha = false;
  image.rgba = std::move(pixels);
  return true;
}

// Handed to libpng twice, as the error pointer and as the output pointer, so that both callbacks
// find it.
struct PngWriter {
  std::string* out = nullptr;
  char message[128] = {};
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
  std::snprintf(writer->message, sizeof writer->message, "%s", message);
  // libpng's error handler must not return. The text is copied into the writer beforehand because
  // the caller reads it after the jump.
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    writer->out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    // The exception must not pass through libpng's C code. It is only noted here, and png_error is
    // called after the handler has ended, because a longjmp out of a catch block would skip the
    // end of the exception.
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");
}

void onPngFlush(png_structp) {}

bool encodePngInto(const Image& image, PngWriter& writer) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Errors in the calls below return here. png and info are set before setjmp and not assigned
  // between it and a jump, so their values are still reliable for the clean-up.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &writer, onPngWrite, onPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               image.hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows hold 4 bytes per pixel even without alpha; otherwise the 4th byte would be taken as
  // the next pixel's red.
  if (!image.hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the 4th byte
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.pixel(0, y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool sourceSizeAllowed(std::uint64_t width, std::uint64_t height) {
  // The sides are limited before they are multiplied, which keeps the product from overflowing.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

bool decodeImage(std::string_view bytes, Image& image, std::string* error) {
  try {
    if (isPng(bytes)) return decodePng(bytes, image, error);
    // Reached only when the bytes are not a PNG; a damaged PNG has already returned its own error.
    if (isJpeg(bytes)) return decodeJpeg(bytes, image, error);
  } catch (const std::bad_alloc&) {
    setError(error, "out of memory");
    return false;
  }
  setError(error, "neither a PNG nor a JPEG file");
  return false;
}

bool encodePng(const Image& image, std::string& bytes, std::string* error) {
  // The rows are read straight from rgba, so a buffer that does not match the dimensions would be
  // read past its end. An image refused here leaves bytes as it was.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    setError(error, "invalid image");
    return false;
  }
  bytes.clear();
  PngWriter writer;
  writer.out = &bytes;
  if (!encodePngInto(image, writer)) {
    // The message is empty when libpng failed without calling the error handler, such as when a
    // struct could not be made. The partial output is dropped below.
    setError(error, writer.message[0] ? writer.message : "cannot encode PNG");
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace tw::appicons
