// Smooth resizing: area averaging along an axis that shrinks, bilinear along one that grows,
// computed in premultiplied alpha so hidden colours of transparent pixels never bleed in.
#pragma once
#include "image.h"

namespace tw::appicons {

// The rectangle [left, left + regionWidth) x [top, top + regionHeight) of `source` resized to
// width x height, without building the whole resized image. A rectangle that does not lie
// inside, or an empty source, gives an image without pixels.
Image resizeRegion(const Image& source, int width, int height, int left, int top, int regionWidth,
                   int regionHeight);

inline Image resize(const Image& source, int width, int height) {
  return resizeRegion(source, width, height, 0, 0, width, height);
}

}  // namespace tw::appicons
