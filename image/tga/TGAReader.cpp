/*
 * Decodes a whole TGA byte range into a 32-bit RGBA picture. TGAReadImage parses the header, skips
 * the ID field and keeps a pointer to the colour map. It then checks the pixel format and a lower
 * bound on the remaining bytes, and allocates the picture only after that. PixelConverter turns
 * each stored pixel into one RGBA value, and Placement maps a stored pixel's sequence number to a
 * row and column under the descriptor's origin bits. DecodeRaw or DecodeRunLength walks the data
 * and stops at the first short read or bad colour index, and the picture is then dropped.
 */
#include "image/tga/TGAReader.h"

#include <cstring>

#include "foundation/log/Log.h"
#include "image/tga/TGAHeader.h"

namespace talvo::image {
namespace {

uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t pixel;
    // The bytes are copied in memory order, so R, G, B and A sit at increasing addresses whatever
    // the machine's byte order.
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

// Turns stored pixels into RGBA, checking colour indices against the map.
class PixelConverter {
public:
    PixelConverter(const TGA::Header& header, const uint8_t* map, int32_t mapEntryBytes)
        : header_(header), map_(map), mapEntryBytes_(mapEntryBytes), bytesPerPixel_(header.pixelDepth / 8) {}

    int32_t BytesPerPixel() const { return bytesPerPixel_; }

    bool Convert(const uint8_t* p, uint32_t& out) const {
        if (header_.IsColorMapped()) {
            // Only 8-bit indices reach here, because CheckFormat refuses every other colour-mapped
            // depth.
            const int32_t index = p[0];
            if (index >= header_.colorMapLength) {
                log::Error("TGAReadImage: colour index %d outside the colour map of %d entries", index,
                           header_.colorMapLength);
                return false;
            }
            const uint8_t* entry = map_ + index * mapEntryBytes_;
            // Map entries are stored as blue, green, red and, for 4-byte entries, alpha; 3-byte
            // entries get opaque alpha.
            out = Rgba(entry[2], entry[1], entry[0], mapEntryBytes_ == 4 ? entry[3] : 255);
            return true;
        }
        switch (bytesPerPixel_) {
        case 1:
            out = Rgba(p[0], p[0], p[0], 255);
            break;
        case 2: {
            const uint32_t w = p[0] | (p[1] << 8);
            // Red, green and blue take five bits each, shifted left by three; for example, w =
            // 0x7FFF gives 248 in every channel. The top bit is ignored and alpha is opaque.
            out = Rgba(static_cast<uint8_t>(((w >> 10) & 31) << 3), static_cast<uint8_t>(((w >> 5) & 31) << 3),
                       static_cast<uint8_t>((w & 31) << 3), 255);
            break;
        }
        case 3:
            out = Rgba(p[2], p[1], p[0], 255);
            break;
        // Only 4 bytes per pixel reaches here, because pixelDepth is one of 8, 16, 24 or 32.
        default:
            out = Rgba(p[2], p[1], p[0], p[3]);
            break;
        }
        return true;
    }

private:
    const TGA::Header& header_;
    const uint8_t* map_;
    int32_t mapEntryBytes_;
    int32_t bytesPerPixel_;
};

// Where the n-th stored pixel goes.
class Placement {
public:
    Placement(const TGA::Header& header, ImageData& image) : header_(header), image_(image) {}

    void Put(int64_t n, uint32_t pixel) {
        // Stored pixels run row by row; for example, with width 10, n = 23 is stored row 2, column
        // 3. Bottom-up files put stored row 0 at height - 1. Put is called only when count is
        // nonzero, so width is never zero here.
        const auto stored = static_cast<int32_t>(n / header_.width);
        const auto column = static_cast<int32_t>(n % header_.width);
        const int32_t y = header_.TopToBottom() ? stored : header_.height - 1 - stored;
        const int32_t x = header_.RightToLeft() ? header_.width - 1 - column : column;
        *image_.PixelAt(x, y) = pixel;
    }

private:
    const TGA::Header& header_;
    ImageData& image_;
};

// Grey images must be 8-bit, while true-colour types accept every depth the header allows.
bool CheckFormat(const TGA::Header& header) {
    if (header.IsColorMapped()) {
        if (header.pixelDepth != 8) {
            log::Error("TGAReadImage: only 8-bit color-mapped images supported");
            return false;
        }
        if (header.colorMapEntryBits != 24 && header.colorMapEntryBits != 32) {
            log::Error("TGAReadImage: colormap entry size %d not supported", header.colorMapEntryBits);
            return false;
        }
    } else if (header.IsGrey() && header.pixelDepth != 8) {
        log::Error("TGAReadImage: only 8-bit grayscale images supported");
        return false;
    }
    return true;
}

bool ShortInput() {
    log::Error("TGAReadImage: the pixel data ends early");
    return false;
}

bool DecodeRaw(const uint8_t* p, const uint8_t* end, const PixelConverter& convert, Placement& place, int64_t count) {
    const int32_t step = convert.BytesPerPixel();
    // Dividing by step, rather than multiplying count by it, keeps the comparison from
    // overflowing, and a partial trailing pixel does not count.
    if ((end - p) / step < count) return ShortInput();
    for (int64_t n = 0; n < count; ++n, p += step) {
        uint32_t pixel;
        if (!convert.Convert(p, pixel)) return false;
        place.Put(n, pixel);
    }
    return true;
}

bool DecodeRunLength(const uint8_t* p, const uint8_t* end, const PixelConverter& convert, Placement& place,
                     int64_t count) {
    const int32_t step = convert.BytesPerPixel();
    int64_t n = 0;
    while (n < count) {
        if (p >= end) return ShortInput();
        const uint8_t packet = *p++;
        // The low seven bits hold one less than the run length, so one packet covers 1 to 128
        // pixels. A set high bit means one value repeated; otherwise that many literal pixels
        // follow.
        const int64_t repeat = (packet & 0x7F) + 1;
        if ((packet & 0x80) != 0) {
            if (end - p < step) return ShortInput();
            uint32_t pixel;
            if (!convert.Convert(p, pixel)) return false;
            p += step;
            // A run that spills past the last pixel is cut off at count rather than refused.
            for (int64_t i = 0; i < repeat && n < count; ++i) place.Put(n++, pixel);
        } else {
            for (int64_t i = 0; i < repeat && n < count; ++i, p += step) {
                if (end - p < step) return ShortInput();
                uint32_t pixel;
                if (!convert.Convert(p, pixel)) return false;
                place.Put(n++, pixel);
            }
        }
    }
    return true;
}

}  // namespace

ImageDataPtr TGAReadImage(const uint8_t* bytes, int64_t length, ImageAllocPadding padding, ImageFile& image) {
    const std::optional<TGA::Header> parsed = TGA::ParseHeader(bytes, length);
    if (!parsed) {
        log::Error("TGAReadImage: not a valid TGA file");
        return {};
    }
    const TGA::Header& header = *parsed;
    const uint8_t* end = bytes + length;
    const uint8_t* p = bytes + TGA::kHeaderSize;
    // idLength bytes of free text follow the header and are skipped.
    if (end - p < header.idLength) {
        ShortInput();
        return {};
    }
    p += header.idLength;
    const uint8_t* map = nullptr;
    // Rounded up, so a 15-bit entry takes 2 bytes, and zero bits give 0.
    const int32_t mapEntryBytes = (header.colorMapEntryBits + 7) / 8;
    // ParseHeader allows a map only for colour-mapped types, so for every other type map stays
    // null and is never read.
    if (header.colorMapType == 1) {
        const int64_t mapBytes = int64_t{header.colorMapLength} * mapEntryBytes;
        if (end - p < mapBytes) {
            ShortInput();
            return {};
        }
        map = p;
        p += mapBytes;
    }
    if (!CheckFormat(header)) return {};
    // The fewest bytes the pixels can take (raw, or runs of 128); a file shorter than that is
    // refused before the picture is allocated.
    const int64_t count = int64_t{header.width} * header.height;
    const int32_t bytesPerPixel = header.pixelDepth / 8;
    // Each run-length packet covers at most 128 pixels and takes at least one header byte plus one
    // pixel. For example, 1000 pixels at 3 bytes need at least 8 packets, which is 32 bytes. Raw
    // data needs count times bytes per pixel.
    const int64_t fewest = header.IsRunLength() ? (count + 127) / 128 * (1 + bytesPerPixel) : count * bytesPerPixel;
    if (end - p < fewest) {
        ShortInput();
        return {};
    }
    image.info.width = header.width;
    image.info.height = header.height;
    image.info.channels = header.Channels();
    image.info.format = ImageFileFormat::TGA;
    ImageDataPtr data = ImageDataPtr::Create(header.width, header.height, image.info.channels, padding);
    // An empty allocation is returned as it is.
    if (!data) return data;
    const PixelConverter convert(header, map, mapEntryBytes);
    Placement place(header, *data);
    const bool ok = header.IsRunLength() ? DecodeRunLength(p, end, convert, place, count)
                                         : DecodeRaw(p, end, convert, place, count);
    // A half-decoded picture is dropped rather than returned.
    if (!ok) data.reset();
    return data;
}

}  // namespace talvo::image
