/*
 * Maps each blend mode to a BlendComposite of fixed-function factors, shader mode and flags, then
 * copies it into a pipeline state. Fields a mode leaves alone keep premultiplied source-over: s +
 * d * (1 - sa).
 */
#include "render/vector/BlendStates.h"

#include "render/backend/BackendTypes.h"

namespace talvo::render {

// Each case sets only the fields it changes; the rest keep the struct's defaults.
BlendComposite CompositeFor(BlendMode mode) {
    BlendComposite c;
    switch (mode) {
        case BlendMode::Normal:
        case BlendMode::Layer:
            break;
        case BlendMode::Multiply:
            // s * d + d * (1 - sa): the target shows where the picture is transparent.
            c.srcBlend = BlendFactorCode::DstColor;
            break;
        case BlendMode::Screen:
            // With the default source factor One: s + d * (1 - s) per channel.
            c.dstBlend = BlendFactorCode::InvSrcColor;
            break;
        case BlendMode::Lighten:
            // The larger of picture and target per channel; mask 7 leaves the target's alpha
            // unwritten.
            c.blendOp = BlendOpCode::Max;
            c.writeMask = 7;
            break;
        case BlendMode::Darken:
            c.blendOp = BlendOpCode::Min;
            // Laid over white first, the picture's transparent parts take the minimum with white,
            // which leaves the target as it was.
            c.overWhite = true;
            c.writeMask = 7;
            break;
        case BlendMode::Add:
            // s + d.
            c.dstBlend = BlendFactorCode::One;
            break;
        case BlendMode::Subtract:
            c.dstBlend = BlendFactorCode::One;
            // d - s.
            c.blendOp = BlendOpCode::ReverseSubtract;
            c.writeMask = 7;
            break;
        case BlendMode::Invert:
            // The picture's coverage in every channel: a * (1 - d) + d * (1 - a).
            c.srcBlend = BlendFactorCode::InvDstColor;
            c.cxform = ColorTransformBlock{.scale = {0.0f, 0.0f, 0.0f, 1.0f}, .offset = {1.0f, 1.0f, 1.0f, 0.0f}};
            c.writeMask = 7;
            break;
        case BlendMode::Difference:
            // The factors stay source-over, which lays the shader's result over the target as
            // normal.
            c.needsBackdrop = true;
            c.backdrop = BackdropBlendCode::Difference;
            break;
        case BlendMode::Overlay:
            c.needsBackdrop = true;
            c.backdrop = BackdropBlendCode::Overlay;
            break;
        case BlendMode::Hardlight:
            c.needsBackdrop = true;
            c.backdrop = BackdropBlendCode::HardLight;
            break;
        case BlendMode::Alpha:
            // What lies below keeps as much as the picture covers.
            c.cutsLayer = true;
            c.srcBlend = BlendFactorCode::Zero;
            c.dstBlend = BlendFactorCode::SrcAlpha;
            break;
        case BlendMode::Erase:
            // With the default destination factor this gives d * (1 - sa).
            c.cutsLayer = true;
            c.srcBlend = BlendFactorCode::Zero;
            break;
    }
    return c;
}

void ApplyBlend(const BlendComposite& blend, PipelineStateBlock& state) {
    state.blendEnable = 1;
    state.srcBlend = blend.srcBlend;
    state.dstBlend = blend.dstBlend;
    state.blendOp = blend.blendOp;
    // ANDed, so channels the state already masks stay masked: 15 & 7 gives 7.
    state.writeMask = static_cast<uint8_t>(state.writeMask & blend.writeMask);
}

}  // namespace talvo::render
