#pragma once
// The 18-byte TGA header and its validity rules, the only way to recognise a TGA file.

#include <cstdint>
#include <optional>

namespace talvo::TGA {

inline constexpr int32_t kHeaderSize = 18;

struct Header {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapFirst;
    uint16_t colorMapLength;
    uint8_t colorMapEntryBits;
    uint16_t xOrigin;
    uint16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth;
    uint8_t descriptor;  // bits 0-3 alpha bits, bit 4 right-to-left, bit 5 top-to-bottom

    bool IsColorMapped() const { return imageType == 1 || imageType == 9; }
    bool IsGrey() const { return imageType == 3 || imageType == 11; }
    bool IsRunLength() const { return imageType >= 9; }
    bool RightToLeft() const { return (descriptor & 0x10) != 0; }
    bool TopToBottom() const { return (descriptor & 0x20) != 0; }
    int32_t AlphaBits() const { return descriptor & 0x0F; }
    // 4 or 3 for colour, 2 or 1 for grey, by the alpha bits.
    int32_t Channels() const;
};

// The header when the bytes are at least 18 long and pass every validity rule.
std::optional<Header> ParseHeader(const uint8_t* bytes, int64_t size);

}  // namespace talvo::TGA
