/*
 * Builds the stencil pipeline states that keep the canvas mask depth in the low stencil bits, and
 * records one indexed range of a GPU mesh. StencilledState starts from premultiplied alpha
 * blending and varies only the reference, the comparison, the pass operation and the colour write
 * mask, which the two public states choose.
 */
#include "render/canvas/CanvasDrawState.h"

#include "render/backend/BackendTypes.h"
#include "render/gpu/BufferPool.h"
#include "render/gpu/MeshManager.h"

namespace talvo::render {

namespace {

PipelineStateBlock StencilledState(int32_t reference, StencilCompareCode compare, StencilOpCode passOp, uint8_t writeMask) {
    PipelineStateBlock state = PremultipliedAlphaState;
    state.stencilEnable = 1;
    state.stencilReadMask = kMaskDepthBits;
    state.stencilWriteMask = kMaskDepthBits;
    // The reference is cut to the same 7 bits as the read and write masks, so a depth of 128
    // becomes 0 and bit 7 is never compared or written here.
    state.stencilRef = static_cast<uint8_t>(reference & kMaskDepthBits);
    state.stencilCompare = compare;
    state.stencilFailOp = StencilOpCode::Keep;
    state.stencilDepthFailOp = StencilOpCode::Keep;
    state.stencilPassOp = passOp;
    state.writeMask = writeMask;
    return state;
}

}  // namespace

PipelineStateBlock EntityDrawState(int32_t maskDepth, bool recordingMask) {
    // While recording, no channel is written (mask 0) and pixels at exactly this depth go up by
    // one, e.g. depth 2 becomes 3; otherwise all four channels are written (15) and the stencil is
    // kept.
    return recordingMask ? StencilledState(maskDepth, StencilCompareCode::Equal, StencilOpCode::IncrementClamp, 0)
                         : StencilledState(maskDepth, StencilCompareCode::Equal, StencilOpCode::Keep, 15);
}

PipelineStateBlock MaskCoverState(int32_t depthAfterPop) {
    // The reference is compared against the stored depth and replaces it where it is less, e.g.
    // after popping to 1, pixels at 2 go back to 1; no colour is written.
    return StencilledState(depthAfterPop, StencilCompareCode::Less, StencilOpCode::Replace, 0);
}

void DrawMeshRange(RenderPass& pass, const GpuMesh& mesh, const DrawRange& range) {
    // A mesh lacking either allocation records nothing.
    if (mesh.vertexAllocation == nullptr || mesh.indexAllocation == nullptr) return;
    pass.DrawMeshRange(mesh.vertexAllocation->buffer, mesh.vertexAllocation->offset, mesh.indexAllocation->buffer,
                       mesh.indexAllocation->offset, false, range.primitive, range.firstVertex, range.firstIndex,
                       range.indexCount);
}

}  // namespace talvo::render
