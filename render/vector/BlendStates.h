#pragma once
// How a finished picture is laid over its target for each blend mode. Most modes are the
// fixed-function blending of the back end, with the target taken as opaque (the canvas always is
// below its content); difference, overlay and hard light combine the picture with a copy of the
// colour below it in a shader and lay the result over as normal; alpha and erase cut into the
// target, which is meant to be the picture of an enclosing layer.

#include <cstdint>

#include "render/backend/BackendTypes.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/UniformBlocks.h"
#include "geometry/Effects.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

struct BlendComposite {
    bool drawn = true;        // false: the mode is drawn as normal
    bool needsBackdrop = false;  // combined with the colour below in the backdrop-blend shader
    BackdropBlendCode backdrop = BackdropBlendCode::Difference;
    bool cutsLayer = false;   // only the picture's alpha counts: it scales what lies below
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
