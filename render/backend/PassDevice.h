#pragma once
// What a back end does for each step of a replayed pass. The replayer (PassReplayer.h) decodes the
// records and filters redundant pipeline and state changes; a device only carries out what it is
// told, so every back end shares one set of stream rules.

#include <cstdint>

#include "foundation/types/IntegerGeometry.h"
#include "render/backend/BackendTypes.h"
#include "render/backend/PassRecords.h"

namespace talvo::render {

class IFramebuffer;

enum class ShaderStage : int32_t { Vertex = 0, Pixel = 1 };

struct DrawCall {
    PrimitiveKind primitive = PrimitiveKind::Triangles;
    bool indexed = false;
    int32_t first = 0;  // first vertex, or first index of an indexed draw
    int32_t count = 0;
    int32_t baseVertex = 0;
    // The current pipeline with the remembered vertex buffer; without a pipeline the draw runs on
    // whatever the device has bound.
    RenderPipelineState* pipeline = nullptr;
    BufferObject* vertexBuffer = nullptr;
    int32_t vertexOffset = 0;
};

class PassDevice {
public:
    virtual ~PassDevice() = default;

    // Resets all device state, binds the framebuffer's targets, sets viewport and scissor to the
    // whole framebuffer, solid fill, no face culling, scissor test on, and no shaders.
    virtual void BeginPass(IFramebuffer& framebuffer) = 0;
    // Shaders and vertex layout; null unbinds both.
    virtual void ApplyPipeline(RenderPipelineState* pipeline) = 0;
    // The blend part and the write mask of the block.
    virtual void ApplyBlendState(const PipelineStateBlock& state) = 0;
    // The depth and stencil parts of the block, with its stencil reference.
    virtual void ApplyDepthStencilState(const PipelineStateBlock& state) = 0;
    // Clears the whole target whatever the scissor and write masks.
    virtual void Clear(const records::ClearBlock& clear) = 0;
    virtual void SetViewport(const Rect2i& rect) = 0;
    virtual void SetScissor(const Rect2i& rect) = 0;
    // `wrap` null: the texture's own wrap mode; otherwise this binding's.
    virtual void BindTexture(int32_t slot, TextureObject& texture, const TextureWrap* wrap) = 0;
    // A nonzero uniform block reference.
    virtual void BindUniforms(ShaderStage stage, uint32_t reference) = 0;
    virtual void SetIndexBuffer(BufferObject& buffer, int32_t offset, bool uses32BitIndices) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual void Draw(const DrawCall& draw) = 0;
    // Copies `rect` of the pass's target as drawn so far to the origin of `destination`'s colour
    // target (CopyTargetRecord).
    virtual void CopyTarget(const Rect2i& rect, IFramebuffer& destination) = 0;
    // Resolves a multisampled target and unbinds the targets.
    virtual void EndPass(IFramebuffer& framebuffer) = 0;
};

}  // namespace talvo::render
