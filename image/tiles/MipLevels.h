#pragma once
// Deciding the levels of a pyramid to generate, and filling a chain of small in-memory levels by
// repeated halving.

#include <cstdint>
#include <vector>

#include "image/data/ImageData.h"
#include "image/tiles/TileLayout.h"

namespace talvo::image {

struct LevelParams {
    int32_t border = 8;
    int32_t minimumSize = 64;
    int32_t tileSize = 512;
    bool powerOfTwo = false;
};

// Level 0 first; every further level is the previous one halved (rounded up) and has a larger side
// of at least the minimum size. With powerOfTwo, levels that fit one tile get power-of-two sides.
std::vector<TileLayout> ComputeLevelLayouts(uint32_t width, uint32_t height, const LevelParams& params);

// Level 0 receives the source premultiplied, each further level the previous one box-halved after
// its edges were extended by a pixel; the last level's edges are extended too. The levels are
// already allocated at their sizes, with room for the extended edges.
void BuildMipChain(const ImageData& source, int32_t count, const std::vector<ImageData*>& levels);

}  // namespace talvo::image
