#pragma once
// Reading PNG files with libpng: the header alone, and progressive row delivery that never holds
// the whole file or the whole picture. libpng errors are logged and returned as false.

#include <cstdint>
#include <functional>

#include "image/codecs/ImageLoader.h"

namespace talvo {
class Stream;
}

namespace talvo::PNG {

// Channel count a PNG reports: grey 1, grey with alpha or tRNS 2, RGB and palette 3, RGBA and
// RGB or palette with tRNS 4.
int32_t ChannelCount(int32_t colorType, bool hasTRNS);

[[nodiscard]] bool GetImageInfo(Stream& stream, image::ImageFileInfo& info);

using HeaderFunction = std::function<bool(const image::ImageFileInfo&)>;
// (Adam7 pass, row number within the pass, RGBA row); interlaced rows arrive reduced, pass by pass.
using RowFunction = std::function<bool(int32_t pass, int32_t row, const uint8_t* pixels)>;

// Feeds libpng 4096 bytes at a time. Rows come as 8-bit straight RGBA. A false from either
// callable stops decoding and the call succeeds.
[[nodiscard]] bool ReadProgressive(Stream& stream, const HeaderFunction& onHeader, const RowFunction& onRow);

// Whole-picture decoding with libpng's row API and the same transformations as the progressive
// reader, interlacing handled by libpng. `onHeader` returns the row pointer of each destination
// row (null refuses the picture, which fails the read).
using RowsFunction = std::function<uint8_t* (const image::ImageFileInfo&, int32_t row)>;
[[nodiscard]] bool ReadImage(const uint8_t* bytes, size_t size, const HeaderFunction& onHeader, const RowsFunction& rowAt);

// True for a 16-bit file (read from its IHDR). They take ReadImage: libpng's simplified API
// takes one without a gAMA chunk for linear light and brightens it on the way to 8 bits (grey
// 0x8080 comes out 186), where the progressive road keeps the stored value (128), and it
// scrambles the rows of interlaced ones.
bool Is16Bit(const uint8_t* bytes, size_t size);

}  // namespace talvo::PNG
