/*
 * Builds the two shared starting blocks and compares blocks part by part. A disabled blend or
 * stencil part counts as equal whatever its other bytes hold. operator== combines the three parts
 * with the write mask.
 */
#include "render/backend/PipelineStateBlock.h"

#include <cstring>

#include "render/backend/BackendTypes.h"

namespace talvo::render {
namespace {

// Built by constexpr functions, so both shared blocks get constant initialisation.
constexpr PipelineStateBlock MakePremultipliedAlpha() {
    PipelineStateBlock block;
    block.blendEnable = 1;
    block.srcBlend = BlendFactorCode::One;
    block.dstBlend = BlendFactorCode::InvSrcAlpha;
    // 15 sets bits 0 to 3, so all four channels are written; the blend operation stays Add.
    block.writeMask = 15;
    return block;
}

constexpr PipelineStateBlock MakeOpaque() {
    PipelineStateBlock block;
    block.blendColor[3] = 1.0f;
    block.writeMask = 15;
    return block;
}

}  // namespace

const PipelineStateBlock PremultipliedAlphaState = MakePremultipliedAlpha();
const PipelineStateBlock OpaqueState = MakeOpaque();

bool PipelineStateBlock::BlendPartEquals(const PipelineStateBlock& other) const {
    if (blendEnable == 0 && other.blendEnable == 0) {
        return true;
    }
    // Compared as bytes so that a NaN colour still equals itself and the cache stays small.
    return blendEnable == other.blendEnable && srcBlend == other.srcBlend && dstBlend == other.dstBlend &&
           blendOp == other.blendOp &&
           std::memcmp(blendColor, other.blendColor, sizeof(blendColor)) == 0;
}

bool PipelineStateBlock::StencilPartEquals(const PipelineStateBlock& other) const {
    if (stencilEnable == 0 && other.stencilEnable == 0) {
        return true;
    }
    // The eight bytes from offset 20 cover the stencil enable, both masks, the reference, the
    // comparison and the three operations.
    return std::memcmp(&stencilEnable, &other.stencilEnable, 8) == 0;
}

bool PipelineStateBlock::DepthPartEquals(const PipelineStateBlock& other) const {
    // There is no shortcut when depth is off, so a changed comparison alone still counts as a
    // change.
    return depthEnable == other.depthEnable && depthWrite == other.depthWrite && depthCompare == other.depthCompare;
}

bool PipelineStateBlock::operator==(const PipelineStateBlock& other) const {
    return BlendPartEquals(other) && StencilPartEquals(other) && DepthPartEquals(other) &&
           writeMask == other.writeMask;
}

}  // namespace talvo::render
