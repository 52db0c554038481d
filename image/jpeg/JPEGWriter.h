#pragma once
// Encoding RGBA rows as baseline JPEG (alpha dropped) with libjpeg-turbo into memory, then to a
// file written whole through the file system.

#include <cstdint>
#include <memory>
#include <span>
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

// Encodes one image after another with one libjpeg compressor into one growing buffer, for bulk
// output such as cache tiles: the bytes are EncodeImage's, without a new compressor and a zeroed
// output buffer of the image's size for every image.
class ReusableEncoder {
public:
    ReusableEncoder();
    ~ReusableEncoder();
    ReusableEncoder(const ReusableEncoder&) = delete;
    ReusableEncoder& operator=(const ReusableEncoder&) = delete;

    // The whole file, valid until the next call; empty when it could not be made.
    [[nodiscard]] std::span<const uint8_t> Encode(int32_t width, int32_t height, int32_t stride,
                                                  const uint8_t* firstPixel, int32_t quality);

private:
    struct Compressor;
    std::unique_ptr<Compressor> compressor_;
};

}  // namespace talvo::JPEG
