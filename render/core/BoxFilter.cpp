/*
 * Builds the uniform block for the box-filter shader from a texture's size and its on-screen
 * scale, and turns a colour transform into the shader's scale and offset block, which the filter
 * block embeds.
 */
#include "render/core/BoxFilter.h"

#include <cmath>

namespace talvo::render {

BoxFilterBlock BuildBoxFilterBlock(const Size2i& textureSize, float pixelScaleX, float pixelScaleY, const Cxform& cxform) {
    const auto texW = static_cast<float>(textureSize.width);
    const auto texH = static_cast<float>(textureSize.height);
    // Each bilinear tap covers 2 texels, so ceil(0.5 / scale) taps span the 1 / scale texels one
    // pixel covers; at a scale of 0.125, 4 taps cover 8 texels.
    const auto nx = static_cast<int32_t>(std::ceil(0.5f / pixelScaleX));
    const auto ny = static_cast<int32_t>(std::ceil(0.5f / pixelScaleY));
    BoxFilterBlock block{};
    block.sampleCount[0] = nx;
    block.sampleCount[1] = ny;
    // The taps are centred on the pixel: with 4 taps on a 256-wide texture they sit at -3, -1, +1
    // and +3 texels, starting at -3/256 and stepping 2/256.
    block.startOffset[0] = -static_cast<float>(nx - 1) / texW;
    block.startOffset[1] = -static_cast<float>(ny - 1) / texH;
    block.sampleDist[0] = 2.0f / texW;
    block.sampleDist[1] = 2.0f / texH;
    // The weights of all nx * ny taps add up to 1.
    block.sampleWeight = 1.0f / (static_cast<float>(nx) * static_cast<float>(ny));
    block.cxform = MakeCxformBlock(cxform);
    return block;
}

ColorTransformBlock MakeCxformBlock(const Cxform& cxform) {
    return ColorTransformBlock{{cxform.scale.x, cxform.scale.y, cxform.scale.z, cxform.scale.w},
                               {cxform.offset.x, cxform.offset.y, cxform.offset.z, cxform.offset.w}};
}

}  // namespace talvo::render
