#pragma once
// Decoding the first image of a GIF file to RGBA rows with giflib. Rows of an interlaced image
// arrive in the file's pass order with their true row numbers.

#include <cstdint>
#include <functional>

#include "image/codecs/ImageLoader.h"

namespace talvo {
class Stream;
}

namespace talvo::GIF {

using HeaderFunction = std::function<bool(const image::ImageFileInfo&)>;
using RowFunction = std::function<bool(int32_t row, const uint8_t* pixels)>;

// A false from either callable ends the read successfully; a file that holds no image succeeds
// without any call.
[[nodiscard]] bool ReadProgressive(Stream& stream, const HeaderFunction& onHeader, const RowFunction& onRow);

}  // namespace talvo::GIF
