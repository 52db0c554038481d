#pragma once
// How a finished picture is laid over its target for each blend mode, with the fixed-function
// blending of the back end. The target is taken as opaque (the canvas always is below its
// content); modes that need the target's colour in a shader (difference, overlay, hard light) and
// those that need a layer to cut into (alpha, erase) are laid over as normal.

#include <cstdint>

#include "render/backend/BackendTypes.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/UniformBlocks.h"
#include "render/geometry/Effects.h"

namespace talvo::render {

struct BlendComposite {
    bool drawn = true;      // false: the mode is drawn as normal
    bool overWhite = false;  // the picture is first laid over opaque white (for the minimum)
    BlendFactorCode srcBlend = BlendFactorCode::One;
    BlendFactorCode dstBlend = BlendFactorCode::InvSrcAlpha;
    BlendOpCode blendOp = BlendOpCode::Add;
    uint8_t writeMask = 15;   // the target's alpha is kept where a mode would make it wrong
    ColorTransformBlock cxform{.scale = {1.0f, 1.0f, 1.0f, 1.0f}, .offset = {0.0f, 0.0f, 0.0f, 0.0f}};
};

BlendComposite CompositeFor(BlendMode mode);

// The blend part of `state` (blending on), leaving its stencil and depth parts.
void ApplyBlend(const BlendComposite& blend, PipelineStateBlock& state);

}  // namespace talvo::render
