#pragma once
// Encodes pixels as a PNG in one call, for bulk output such as cache tiles: the Up filter on every
// row but the first (Sub there) and libdeflate's fastest level. Several times quicker than libpng
// with zlib at level 1, and smaller too: the filter costs one subtraction a byte and libdeflate
// matches and checksums far faster than zlib. Input rows are RGBA; the channel count picks what is
// written as PNG::ImageWriter does (1 grey from R, 2 grey with alpha, 3 RGB, 4 RGBA).

#include <cstdint>
#include <span>
#include <vector>

struct libdeflate_compressor;

namespace talvo::PNG {

class FastEncoder {
public:
    FastEncoder();
    ~FastEncoder();
    FastEncoder(const FastEncoder&) = delete;
    FastEncoder& operator=(const FastEncoder&) = delete;

    // The whole file, valid until the next call; empty when it could not be made.
    [[nodiscard]] std::span<const uint8_t> Encode(int32_t width, int32_t height, int32_t stride,
                                                  const uint8_t* firstPixel, int32_t channels);

private:
    libdeflate_compressor* compressor_ = nullptr;
    // Grown, never shrunk, so that no call clears memory it then overwrites.
    std::vector<uint8_t> filtered_;  // each row's filter byte and filtered pixels
    std::vector<uint8_t> output_;
    std::vector<uint8_t> packedRows_[2];  // this row and the one above, for fewer than 4 channels
};

}  // namespace talvo::PNG
