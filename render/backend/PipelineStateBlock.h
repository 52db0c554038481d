#pragma once
// The fixed-function state that travels inside pipeline records: 32 bytes with a fixed layout.
// Back ends compare blocks by parts so that a change of an unused field (the constant colour with
// blending off, stencil bytes with stencil off) costs no state change.

#include <cstddef>
#include <cstdint>

#include "render/backend/BackendTypes.h"

namespace talvo::render {

struct PipelineStateBlock {
    uint8_t blendEnable = 0;
    BlendFactorCode srcBlend = BlendFactorCode::Zero;
    BlendFactorCode dstBlend = BlendFactorCode::Zero;
    BlendOpCode blendOp = BlendOpCode::Add;
    float blendColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // used only when a factor is the constant colour
    uint8_t stencilEnable = 0;
    uint8_t stencilReadMask = 0;
    uint8_t stencilWriteMask = 0;
    uint8_t stencilRef = 0;
    StencilCompareCode stencilCompare = StencilCompareCode::Never;  // both faces
    StencilOpCode stencilFailOp = StencilOpCode::Keep;
    StencilOpCode stencilDepthFailOp = StencilOpCode::Keep;
    StencilOpCode stencilPassOp = StencilOpCode::Keep;
    uint8_t depthEnable = 0;
    uint8_t depthWrite = 0;
    DepthCompareCode depthCompare = DepthCompareCode::Less;
    uint8_t writeMask = 0;     // bit 0 red, 1 green, 2 blue, 3 alpha

    // Blocks whose blend enable, factors, operation and (with blending on) constant colour agree.
    bool BlendPartEquals(const PipelineStateBlock& other) const;
    // Blocks whose stencil enable and (with stencil on) bytes 21 to 27 agree.
    bool StencilPartEquals(const PipelineStateBlock& other) const;
    // Blocks whose depth enable, write and comparison agree.
    bool DepthPartEquals(const PipelineStateBlock& other) const;
    // Equal when all four parts are: the blend part, the stencil part, the depth part and the
    // write mask.
    bool operator==(const PipelineStateBlock& other) const;
};

static_assert(sizeof(PipelineStateBlock) == 32);
static_assert(offsetof(PipelineStateBlock, blendColor) == 4);
static_assert(offsetof(PipelineStateBlock, stencilEnable) == 20);
static_assert(offsetof(PipelineStateBlock, stencilRef) == 23);
static_assert(offsetof(PipelineStateBlock, stencilPassOp) == 27);
static_assert(offsetof(PipelineStateBlock, depthEnable) == 28);
static_assert(offsetof(PipelineStateBlock, writeMask) == 31);

// Premultiplied colour over the target: one / one-minus-source-alpha; every pass starts from it.
extern const PipelineStateBlock PremultipliedAlphaState;
// Blending off, source replaces the target.
extern const PipelineStateBlock OpaqueState;

}  // namespace talvo::render
