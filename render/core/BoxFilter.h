#pragma once
// The pixel block of the box-filter shader, which averages the texels an on-screen pixel covers
// where a picture is shown at less than half its size.

#include "foundation/types/Color.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/UniformBlocks.h"

namespace talvo::render {

// `pixelScale` is on-screen pixels per texel on each axis (positive and finite); every bilinear
// sample averages 2 x 2 texels.
BoxFilterBlock BuildBoxFilterBlock(const Size2i& textureSize, float pixelScaleX, float pixelScaleY, const Cxform& cxform);
ColorTransformBlock MakeCxformBlock(const Cxform& cxform);

}  // namespace talvo::render
