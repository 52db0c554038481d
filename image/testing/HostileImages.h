#pragma once
// Small files that declare pictures far larger than they hold, as a hostile or damaged source
// would: what the decoding roads must refuse or fail before they work through the declared size.

#include <cstdint>
#include <vector>

namespace talvo::image::test {

// A 64 x 64 baseline JPEG whose frame header declares width x height, cut inside its scan (no
// end marker): a few hundred bytes.
std::vector<uint8_t> JpegDeclaringSize(int32_t width, int32_t height);

// An RGBA PNG whose header declares width x height and whose data holds its first few rows.
std::vector<uint8_t> PngDeclaringSize(int32_t width, int32_t height);

}  // namespace talvo::image::test
