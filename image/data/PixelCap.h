#pragma once
// The whole-image road's pixel cap (kMaxImagePixels) for the roads that never hold the picture
// whole, row by row into a pyramid: a declared size above it is refused before anything is
// allocated, whichever road the picture takes.

#include <cstdint>

#include "image/data/ImageData.h"

namespace talvo::image {

inline bool ExceedsPixelCap(int32_t width, int32_t height) {
    return int64_t{width} * height > kMaxImagePixels;
}

}  // namespace talvo::image
