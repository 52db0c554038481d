#pragma once
// Writes RGBA rows as an uncompressed 32-bit top-left-origin TGA file, whole or not at all.

#include <cstdint>

#include "foundation/path/Path.h"

namespace talvo::TGA {

// Sides above 65535 do not fit the header and are refused (logged).
[[nodiscard]] bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride,
                                  const uint8_t* firstPixel);

}  // namespace talvo::TGA
