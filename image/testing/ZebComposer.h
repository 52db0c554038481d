#pragma once
// The ZEB frame composition rule carried out on the CPU, pixel by pixel: the reference the GPU
// composition is held to.

#include <cstdint>
#include <vector>

#include "image/zeb/ZebFormat.h"

namespace talvo::image::test {

// One frame of `frameWidth` x `frameHeight` as premultiplied RGBA bytes, rows from the top; pixel
// centres are sampled with nearest-neighbour sampling. Every index must name a colour.
std::vector<uint8_t> ComposeZebFrame(const ZebPalette& palette, const ZebImageRecord& reference,
                                     const ZebImageRecord* delta, int32_t frameWidth, int32_t frameHeight);

}  // namespace talvo::image::test
