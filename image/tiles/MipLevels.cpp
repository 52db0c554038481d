/*
 * Plans the sizes of a tiled image pyramid and fills a chain of in-memory levels.
 * ComputeLevelLayouts walks down from the full size by rounded-up halving. BuildMipChain
 * premultiplies the source into the first level, then box-halves each level into the next,
 * extending edges before each halving.
 */
#include "image/tiles/MipLevels.h"

#include <algorithm>

#include "image/data/PixelOps.h"

namespace talvo::image {
namespace {

constexpr uint32_t kLargestSide = 2147483646u;

uint32_t NextPowerOfTwo(uint32_t side) {
    uint32_t p = 1;
    while (p < side && p < (1u << 30)) p <<= 1;
    return p;
}

// The power of two nearer to the side of p / 2 and p; a tie takes p.
uint32_t NearestPowerOfTwo(uint32_t side) {
    const uint32_t p = NextPowerOfTwo(side);
    const uint32_t half = p / 2;
    // For side 5, p is 8 and half is 4; 1 < 3, so the result is 4. For side 6 the distances are 2
    // and 2, so the tie takes 8.
    return side - half < p - side ? std::max(half, 1u) : p;
}

uint32_t ValidSide(uint32_t side) {
    // Zero and out-of-range sides become 1.
    return side >= 1 && side <= kLargestSide ? side : 1;
}

}  // namespace

std::vector<TileLayout> ComputeLevelLayouts(uint32_t width, uint32_t height, const LevelParams& params) {
    std::vector<TileLayout> layouts;
    uint32_t a = ValidSide(width);
    uint32_t b = ValidSide(height);
    const auto tileSize = static_cast<uint32_t>(std::max(params.tileSize, 1));
    const auto minimum = static_cast<uint32_t>(std::max(params.minimumSize, 1));
    for (bool first = true;; first = false) {
        if (params.powerOfTwo && a <= tileSize && b <= tileSize) {
            // Level 0 rounds up so no pixels are lost, while later levels take the nearer power of
            // two.
            a = first ? NextPowerOfTwo(a) : NearestPowerOfTwo(a);
            b = first ? NextPowerOfTwo(b) : NearestPowerOfTwo(b);
        }
        layouts.emplace_back(static_cast<int32_t>(a), static_cast<int32_t>(b), params.tileSize, params.border);
        if (a == 1 && b == 1) break;  // halving changes nothing any more
        a = ValidSide((a + 1) / 2);
        b = ValidSide((b + 1) / 2);
        // The minimum can end the chain only after level 0 has been added, so level 0 is always
        // kept even when it is smaller than the minimum.
        if (std::max(a, b) < minimum) break;
    }
    return layouts;
}

void BuildMipChain(const ImageData& source, int32_t count, const std::vector<ImageData*>& levels) {
    // Does nothing when count is not positive or fewer levels than count are given.
    if (count < 1 || levels.size() < static_cast<size_t>(count)) return;
    PremultiplyAlpha(source, *levels[0]);
    for (int32_t i = 1; i < count; ++i) {
        ExtendEdges(*levels[static_cast<size_t>(i - 1)], 1);
        MipmapSimple(*levels[static_cast<size_t>(i - 1)], *levels[static_cast<size_t>(i)]);
    }
    ExtendEdges(*levels[static_cast<size_t>(count - 1)], 1);
}

}  // namespace talvo::image
