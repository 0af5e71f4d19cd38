/*
 * Resizes an image in two passes, across and then down, and produces only the requested rectangle.
 * axisTaps first turns each axis into source indices and weights per output index. resizeRegion
 * then walks the output rows, fetches the source rows each one needs through sourceRow, and adds
 * them up by vertical weight. A source row is premultiplied and resized across once, then stays in
 * a ring until a later row takes its slot. Values stay in float until a finished pixel is divided
 * by its alpha and rounded.
 */
#include "resample.h"

#include <algorithm>
#include <cmath>

namespace tw::appicons {
namespace {

// The source samples that make up each output sample along one axis.
struct Taps {
  std::vector<int> first;       // first source index per output index
  std::vector<int> offset;      // into weights, per output index, plus one end offset
  std::vector<float> weights;
  int widest = 1;

  int count(int i) const { return offset[i + 1] - offset[i]; }
};

// Output indices count along the whole resized axis, from start, so a region gets exactly the
// weights the full resize would use there. Both sizes must be positive and the range must lie
// inside targetSize.
Taps axisTaps(int sourceSize, int targetSize, int start, int length) {
  Taps taps;
  taps.first.reserve(length);
  taps.offset.reserve(length + 1);
  taps.offset.push_back(0);
  std::vector<double> row;
  for (int i = start; i < start + length; ++i) {
    row.clear();
    int first = 0;
    if (targetSize == sourceSize) {
      first = i;
      row.push_back(1.0);
    } else if (targetSize < sourceSize) {
      // Each output sample covers [lo, hi) of the source; weights are the overlaps.
      const double scale = double(sourceSize) / targetSize;
      // Shrinking 3 to 2 gives scale 1.5: output 0 covers [0, 1.5) and takes source 0 by 1 and
      // source 1 by 0.5; output 1 covers [1.5, 3) and takes source 1 by 0.5 and source 2 by 1.
      const double lo = i * scale, hi = std::min(double(sourceSize), (i + 1) * scale);
      first = static_cast<int>(std::floor(lo));
      const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(hi)) - 1);
      for (int j = first; j <= last; ++j) row.push_back(std::min(hi, j + 1.0) - std::max(lo, double(j)));
    } else {
      // Pixel centres aligned; the outermost output samples repeat the edge.
      double x = (i + 0.5) * sourceSize / targetSize - 0.5;
      // Growing 2 to 4 gives x = -0.25, 0.25, 0.75 and 1.25; the clamp moves the ends to 0 and 1,
      // where f is 0 and a single tap remains.
      x = std::clamp(x, 0.0, double(sourceSize - 1));
      first = static_cast<int>(std::floor(x));
      const double f = x - first;
      row.push_back(1.0 - f);
      if (f > 0 && first + 1 < sourceSize) row.push_back(f);
    }
    // Dividing by the sum makes the weights of one output add up to 1, so brightness is kept
    // whatever the scale: overlaps 1 and 0.5 become 2/3 and 1/3.
    double sum = 0;
    for (double w : row) sum += w;
    for (double w : row) taps.weights.push_back(static_cast<float>(w / sum));
    taps.first.push_back(first);
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
    taps.widest = std::max(taps.widest, static_cast<int>(row.size()));
  }
  return taps;
}

// The clamp comes before the added half, so 255 becomes 255.5 and truncates to 255 instead of
// overflowing the byte; 227.5 becomes 228.
std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

Image resizeRegion(const Image& source, int width, int height, int left, int top, int regionWidth,
                   int regionHeight) {
  Image out;
  out.hasAlpha = source.hasAlpha;
  const bool inside = left >= 0 && top >= 0 && regionWidth > 0 && regionHeight > 0 &&
                      left + regionWidth <= width && top + regionHeight <= height;
  if (source.width <= 0 || source.height <= 0 || !inside) return out;  // no pixels: saving refuses it
  out.width = regionWidth;
  out.height = regionHeight;
  out.rgba.resize(static_cast<std::size_t>(regionWidth) * regionHeight * 4);

  const Taps across = axisTaps(source.width, width, left, regionWidth);
  const Taps down = axisTaps(source.height, height, top, regionHeight);

  // Horizontally resized, premultiplied source rows; output rows move down monotonically, so
  // a ring as deep as the widest vertical window holds every row still needed.
  const std::size_t rowFloats = static_cast<std::size_t>(regionWidth) * 4;
  const int depth = down.widest;
  std::vector<float> ring(rowFloats * depth);
  // Holds the source row in each slot; -1 matches no row, so the first request always fills the
  // slot.
  std::vector<int> ringRow(depth, -1);
  std::vector<float> premultiplied(static_cast<std::size_t>(source.width) * 4);

  // The returned pointer stays good until row y + depth claims the same slot. With depth 3, rows
  // 4, 5 and 6 sit in slots 1, 2 and 0, and row 7 replaces row 4.
  auto sourceRow = [&](int y) -> const float* {
    float* slot = ring.data() + rowFloats * (y % depth);
    if (ringRow[y % depth] == y) return slot;
    ringRow[y % depth] = y;
    const std::uint8_t* in = source.pixel(0, y);
    for (int x = 0; x < source.width; ++x) {
      const float a = in[x * 4 + 3];
      const float k = a / 255.0f;
      premultiplied[x * 4 + 0] = in[x * 4 + 0] * k;
      premultiplied[x * 4 + 1] = in[x * 4 + 1] * k;
      premultiplied[x * 4 + 2] = in[x * 4 + 2] * k;
      premultiplied[x * 4 + 3] = a;
    }
    for (int i = 0; i < regionWidth; ++i) {
      float r = 0, g = 0, b = 0, a = 0;
      const float* p = premultiplied.data() + static_cast<std::size_t>(across.first[i]) * 4;
      const float* w = across.weights.data() + across.offset[i];
      for (int t = 0, n = across.count(i); t < n; ++t, p += 4) {
        r += p[0] * w[t];
        g += p[1] * w[t];
        b += p[2] * w[t];
        a += p[3] * w[t];
      }
      slot[i * 4 + 0] = r;
      slot[i * 4 + 1] = g;
      slot[i * 4 + 2] = b;
      slot[i * 4 + 3] = a;
    }
    return slot;
  };

  std::vector<float> sum(rowFloats);
  for (int j = 0; j < regionHeight; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* w = down.weights.data() + down.offset[j];
    for (int t = 0, n = down.count(j); t < n; ++t) {
      const float* row = sourceRow(down.first[j] + t);
      for (std::size_t k = 0; k < rowFloats; ++k) sum[k] += row[k] * w[t];
    }
    std::uint8_t* o = out.pixel(0, j);
    for (int i = 0; i < regionWidth; ++i) {
      const float* s = sum.data() + i * 4;
      const std::uint8_t alpha = toByte(s[3]);
      // Alpha below 0.5 rounds to 0; writing plain zeros here also keeps a zero s[3] out of the
      // division below.
      if (alpha == 0) {
        o[i * 4 + 0] = o[i * 4 + 1] = o[i * 4 + 2] = o[i * 4 + 3] = 0;
        continue;
      }
      // Divide by the unrounded alpha so a uniform colour comes back exactly.
      const float k = 255.0f / s[3];
      o[i * 4 + 0] = toByte(s[0] * k);
      o[i * 4 + 1] = toByte(s[1] * k);
      o[i * 4 + 2] = toByte(s[2] * k);
      o[i * 4 + 3] = alpha;
    }
  }
  return out;
}

}  // namespace tw::appicons
