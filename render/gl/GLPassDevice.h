#pragma once
// Carries out replayed passes with OpenGL calls. There is no state-object reset in OpenGL, so each
// pass begins by setting everything a pass relies on; clears open the scissor and write masks
// first, since glClear obeys them and a clear of the back end does not.
//
// Within a pass the device remembers what it bound and skips calls that would change nothing:
// vertex attributes stay set for a buffer and layout (a mesh further into the buffer is drawn with a
// base vertex instead of new attribute pointers), and index buffer, textures, samplers and uniform
// ranges are bound only when they differ.

#include "platform/GL.h"
#include "render/backend/PassDevice.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class UniformBufferGL;

class GLPassDevice final : public PassDevice {
public:
    // Makes the vertex array every pass draws with; needs a current context.
    void Init();
    // Forgets the objects of a lost context and makes them again in the current one.
    void Reset();
    void Release();

    // The uniform buffer of the pass about to be replayed.
    void SetUniformSource(UniformBufferGL* uniforms) { uniforms_ = uniforms; }

    void BeginPass(IFramebuffer& framebuffer) override;
    void ApplyPipeline(RenderPipelineState* pipeline) override;
    void ApplyBlendState(const PipelineStateBlock& state) override;
    void ApplyDepthStencilState(const PipelineStateBlock& state) override;
    void Clear(const records::ClearBlock& clear) override;
    void SetViewport(const Rect2i& rect) override;
    void SetScissor(const Rect2i& rect) override;
    void BindTexture(int32_t slot, TextureObject& texture) override;
    void BindUniforms(ShaderStage stage, uint32_t reference) override;
    void SetIndexBuffer(BufferObject& buffer, int32_t offset, bool uses32BitIndices) override;
    void SetWireframe(bool wireframe) override;
    void Draw(const DrawCall& draw) override;
    void EndPass(IFramebuffer& framebuffer) override;

private:
    // Binds the attributes for the draw's buffer and layout; false when there is nothing to read.
    // `firstVertex` is the whole vertices the draw's vertex offset lies into the buffer.
    bool SetUpVertices(const DrawCall& draw, int32_t& firstVertex);
    void RestoreWriteMasks();

    // Units the reset at pass begin clears; the pixel shaders use at most three.
    static constexpr GLuint kResetTextureUnits = 3;

    struct BoundTexture {
        GLuint texture = 0;
        GLuint sampler = 0;
    };
    struct BoundRange {
        GLuint buffer = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    GLGeneration generation_;
    GLuint vertexArray_ = 0;
    GLint textureUnits_ = 0;
    UniformBufferGL* uniforms_ = nullptr;
    bool hasDepthStencil_ = false;
    PipelineStateBlock blend_;         // the blend part and write mask last applied
    PipelineStateBlock depthStencil_;  // the depth and stencil parts last applied
    // The vertex attributes set up last: for this buffer, layout and offset within a vertex.
    VertexLayout attributesLayout_;
    GLuint attributesBuffer_ = 0;
    int32_t attributesPhase_ = 0;
    GLint enabledAttributes_ = 0;
    GLuint indexBuffer_ = 0;
    bool hasIndexBuffer_ = false;
    GLuint activeUnit_ = 0;
    BoundTexture boundTextures_[kResetTextureUnits];
    BoundRange boundUniforms_[2];    // vertex, fragment
    int32_t indexOffset_ = 0;
    bool uses32BitIndices_ = false;
};

}  // namespace talvo::render
