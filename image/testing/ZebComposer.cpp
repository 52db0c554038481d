/*
 * Composes one ZEB frame on the CPU. Each output pixel centre is mapped to normalised coordinates,
 * and the reference image supplies a palette colour there. An optional delta image, placed over
 * the reference in the reference's pixel space, may replace that colour or make it transparent.
 * The result is then premultiplied by its alpha.
 */
#include "image/testing/ZebComposer.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace talvo::image::test {
namespace {

uint32_t Sample(const ZebImageRecord& image, double u, double v) {
    // floor(u * width) clamped to 0..width-1, so u = 1 still picks the last column. With width 10,
    // u 0.999 gives 9, and u 1.0 gives 10, clamped to 9.
    const int32_t column = std::min<int32_t>(image.width - 1, static_cast<int32_t>(std::floor(u * image.width)));
    const int32_t row = std::min<int32_t>(image.height - 1, static_cast<int32_t>(std::floor(v * image.height)));
    return image.IndexAt(std::max(column, 0), std::max(row, 0));
}

}  // namespace

std::vector<uint8_t> ComposeZebFrame(const ZebPalette& palette, const ZebImageRecord& reference,
                                     const ZebImageRecord* delta, int32_t frameWidth, int32_t frameHeight) {
    std::vector<uint8_t> out(static_cast<size_t>(frameWidth) * frameHeight * 4);
    for (int32_t y = 0; y < frameHeight; ++y) {
        for (int32_t x = 0; x < frameWidth; ++x) {
            // Pixel centres: a frame width of 4 samples u = 0.125, 0.375, 0.625 and 0.875.
            const double u = (x + 0.5) / frameWidth;
            const double v = (y + 0.5) / frameHeight;
            const uint32_t iR = Sample(reference, u, v);
            uint32_t colour = palette.colours[palette.paletteOffsets[reference.palette] + iR];
            bool transparent = static_cast<int64_t>(iR) == reference.transparentIndex;
            if (delta != nullptr) {
                // The delta's x, y, width and height are measured in reference pixels. A point
                // outside 0..1 on either axis keeps the reference result, and both ends of the
                // range count as inside.
                const double du = (u * reference.width - delta->x) / delta->width;
                const double dv = (v * reference.height - delta->y) / delta->height;
                if (du >= 0 && du <= 1 && dv >= 0 && dv <= 1) {
                    const uint32_t iD = Sample(*delta, du, dv);
                    // Transparent wins first. The reference index lets the reference result
                    // through unchanged, and any other index is a delta colour. A negative
                    // transparentIndex or referenceIndex never matches, since the widened unsigned
                    // index is never negative.
                    if (static_cast<int64_t>(iD) == delta->transparentIndex) {
                        transparent = true;
                    } else if (static_cast<int64_t>(iD) != delta->referenceIndex) {
                        colour = palette.colours[palette.paletteOffsets[delta->palette] + iD];
                        transparent = false;
                    }
                }
            }
            uint8_t rgba[4];
            // Channels follow the colour's in-memory byte order, with the fourth byte taken as
            // alpha.
            std::memcpy(rgba, &colour, 4);
            // Premultiplied with rounding: bytes 200, 100, 0, 128 give a ≈ 0.502 and output 100,
            // 50, 0, 128.
            const float a = transparent ? 0.0f : rgba[3] / 255.0f;
            uint8_t* p = &out[(static_cast<size_t>(y) * frameWidth + x) * 4];
            for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(rgba[c] * a));
            p[3] = static_cast<uint8_t>(std::lround(255 * a));
        }
    }
    return out;
}

}  // namespace talvo::image::test
