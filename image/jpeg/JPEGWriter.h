#pragma once
// Encoding RGBA rows as baseline JPEG (alpha dropped) with libjpeg-turbo into memory, then to a
// file written whole through the file system.

#include <cstdint>
#include <vector>

#include "foundation/path/Path.h"
#include "image/codecs/EncodedImage.h"

namespace talvo::JPEG {

// Bytes the output buffer is sized at before encoding: (3w + 21)(h + 7) / 2 + 4096.
int64_t InitialOutputSize(int32_t width, int32_t height);

[[nodiscard]] bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride,
                                  const uint8_t* firstPixel, int32_t quality);

using image::EncodedImage;
EncodedImage EncodeImage(int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel, int32_t quality);

}  // namespace talvo::JPEG
