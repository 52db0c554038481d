/*
 * Decodes the fixed 18-byte TGA header from little-endian bytes and accepts it only when its
 * fields agree with one another, since the header is the only thing a TGA file can be recognised
 * by. ParseHeader fills every field first, then applies range and consistency checks in turn; the
 * Header accessors read the image type and descriptor bits.
 */
#include "image/tga/TGAHeader.h"

namespace talvo::TGA {
namespace {

uint16_t U16(const uint8_t* p) {
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool OneOf(int32_t value, std::initializer_list<int32_t> allowed) {
    for (int32_t a : allowed) {
        if (value == a) return true;
    }
    return false;
}

}  // namespace

int32_t Header::Channels() const {
    const bool alpha = AlphaBits() != 0;
    // Grey with any alpha bits gives 2 channels; colour with no alpha bits gives 3.
    if (IsGrey()) return alpha ? 2 : 1;
    return alpha ? 4 : 3;
}

std::optional<Header> ParseHeader(const uint8_t* bytes, int64_t size) {
    if (bytes == nullptr || size < kHeaderSize) return std::nullopt;
    const Header h{
        .idLength = bytes[0],
        .colorMapType = bytes[1],
        .imageType = bytes[2],
        .colorMapFirst = U16(bytes + 3),
        .colorMapLength = U16(bytes + 5),
        .colorMapEntryBits = bytes[7],
        .xOrigin = U16(bytes + 8),
        .yOrigin = U16(bytes + 10),
        .width = U16(bytes + 12),
        .height = U16(bytes + 14),
        .pixelDepth = bytes[16],
        .descriptor = bytes[17],
    };
    if (h.colorMapType > 1) return std::nullopt;
    if (!OneOf(h.imageType, {1, 2, 3, 9, 10, 11})) return std::nullopt;
    if (!OneOf(h.colorMapEntryBits, {0, 15, 16, 24, 32})) return std::nullopt;
    if (!OneOf(h.pixelDepth, {8, 16, 24, 32})) return std::nullopt;
    // Refuses any descriptor with bit 6 or 7 set, so only the alpha, right-to-left and
    // top-to-bottom bits may be used.
    if (h.descriptor >= 64) return std::nullopt;
    // A colour-mapped type needs map type 1 and a nonzero entry size; every other type must
    // declare no map at all.
    if (h.IsColorMapped()) {
        if (h.colorMapType != 1 || h.colorMapEntryBits == 0) return std::nullopt;
    } else if (h.colorMapType != 0 || h.colorMapEntryBits != 0) {
        return std::nullopt;
    }
    // The uint16 fields are promoted to int before adding, so the sums cannot wrap; for example, a
    // first entry of 65000 plus a length of 600 gives 65600, which is refused.
    if (h.colorMapFirst + h.colorMapLength > 65535 || h.xOrigin + h.width > 65535 || h.yOrigin + h.height > 65535) {
        return std::nullopt;
    }
    return h;
}

}  // namespace talvo::TGA
