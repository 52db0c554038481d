#pragma once
// Loading an image file at a wanted size, and making the next smaller level of a level: one
// halving when the wanted size is the rounded-up half, the resampler otherwise. The results hold
// straight (not premultiplied) colour.

#include <cstdint>

#include "foundation/path/Path.h"
#include "image/data/ImageData.h"

namespace talvo::image {

// Empty (logged) when the file cannot be decoded or the result cannot be made.
[[nodiscard]] ImageDataPtr LoadAndResizeImage(const Path& path, int32_t width, int32_t height);
// Extends the source's edges by one pixel when it halves it.
[[nodiscard]] ImageDataPtr NextMipLevel(ImageData& source, int32_t width, int32_t height);

}  // namespace talvo::image
