/*
 * Records a UI model into a render pass. The model's vertex and index arrays are copied into this
 * frame's buffer memory once, and the textured colour pipeline and both buffers are bound once.
 * Then each draw command sets its own texture, optional scissor, combined matrix and colour
 * uniforms, and draws its index range. CommandMatrix folds the command's 2D affine transform into
 * the caller's 4x4 one.
 */
#include "render/core/UIDrawing.h"

#include <cstdint>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/backend/RenderImage.h"
#include "render/core/Renderer.h"
#include "render/models/UIModel.h"

namespace talvo::render {
namespace {

// The command's 2D transform applied first, `transform` second, in double precision. With rows
// T0..T3 of `transform` (row-vector form, four floats each):
// row 0 = a T0 + b T1, row 1 = c T0 + d T1 (fourth components 0), row 2 = T2,
// row 3 = tx T0 + ty T1 + T3 in its first three components and T33 in the fourth.
void CommandMatrix(const UIDrawCommand& command, const float transform[16], float out[16]) {
    const float* t0 = transform;
    const float* t1 = transform + 4;
    const float* t2 = transform + 8;
    const float* t3 = transform + 12;
    // Worked case: with an identity transform, the rows come out as (a, b, 0, 0), (c, d, 0, 0),
    // (0, 0, 1, 0) and (tx, ty, 0, 1).
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(command.a * t0[i] + command.b * t1[i]);
        out[4 + i] = static_cast<float>(command.c * t0[i] + command.d * t1[i]);
        out[8 + i] = t2[i];
        out[12 + i] = static_cast<float>(command.tx * t0[i] + command.ty * t1[i] + t3[i]);
    }
    out[3] = 0.0f;
    out[7] = 0.0f;
    out[11] = t2[3];
    out[15] = t3[3];
}

}  // namespace

void DrawUIModel(RenderPass& pass, UIModel& model, const float transform[16], const PipelineStateBlock& renderState,
                 const float colourTransform[8], bool useScissor) {
    const UIModelImpl& ui = *model.GetImpl();
    if (ui.IsEmpty()) return;

    // This is checked before any frame memory is taken, so a missing pipeline costs nothing.
    RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(PipelineIndex::Texture2DColor);
    if (pipeline == nullptr) return;
    BufferManager& buffers = GetBufferManager();
    const auto& vertices = ui.GetVertices();
    const auto& indices = ui.GetIndices();
    FrameAllocation* vertexMemory =
        buffers.FrameAlloc(BufferKind::Vertex, vertices.data(), static_cast<int32_t>(vertices.size() * sizeof(UIVertex)));
    if (vertexMemory == nullptr) return;
    FrameAllocation* indexMemory =
        buffers.FrameAlloc(BufferKind::Index, indices.data(), static_cast<int32_t>(indices.size() * sizeof(uint16_t)));
    if (indexMemory == nullptr) return;

    pass.SetPipeline(pipeline, renderState);
    pass.SetVertexBuffer(vertexMemory->buffer, vertexMemory->offset);
    pass.SetIndexBuffer(indexMemory->buffer, indexMemory->offset, false);

    for (const UIDrawCommand& command : ui.GetDrawCommands()) {
        TextureObject* texture = command.texture != nullptr ? command.texture->GetTexture() : nullptr;
        if (texture == nullptr) continue;
        pass.SetTexture(texture);
        // Without the flag, the pass keeps whatever scissor it already had.
        if (useScissor) pass.SetScissor(command.clipX, command.clipY, command.clipWidth, command.clipHeight);
        TexturedVertexBlock block{};
        CommandMatrix(command, transform, block.matrix);
        // The block starts zeroed, so s becomes (1, 0, ...) and t becomes (0, 1, ...).
        block.s[0] = 1.0f;
        block.t[1] = 1.0f;
        pass.SetUniforms(&block, sizeof(block), colourTransform, 8 * sizeof(float));
        // Each command draws its own index range, offset by its base vertex, out of the one shared
        // vertex and index copy.
        pass.DrawIndexed(PrimitiveKind::Triangles, static_cast<int32_t>(command.baseVertex),
                         static_cast<int32_t>(command.firstIndex), static_cast<int32_t>(command.elementCount));
    }
}

}  // namespace talvo::render
