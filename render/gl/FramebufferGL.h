#pragma once
// Framebuffers passes draw into. Every one is a framebuffer object whose row 0 is the top of the
// picture, the window's included (the window turns its back buffer over when it presents). With
// multisampling, passes draw into multisampled renderbuffers that are resolved into the colour
// target at the end of each pass. Those renderbuffers are made when a pass first draws: the driver
// fills them as it makes them, and a target nobody draws into (the window of a one-shot picture)
// needs none. The depth-stencil buffer waits longer, for the first draw whose depth or stencil test
// could come out differently from pixel to pixel: until then every pixel holds what the last clear
// wrote (remembered here), most pictures never mask anything, and a multisampled depth-stencil
// buffer is as large as the multisampled colour.

#include <memory>
#include <optional>

#include "platform/GL.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"
#include "render/gl/TextureObjectGL.h"

namespace talvo::platform {
class GLWindow;
}

namespace talvo::render {

class FramebufferGL : public IFramebuffer {
public:
    ~FramebufferGL() override;

    Size2i GetSize() const override { return size_; }
    bool IsMultisampled() const override { return samples_ > 1; }

    // Where passes draw; the first call makes the multisampled colour. When it cannot be made
    // (logged once), passes draw into the colour target alone, without depth or stencil.
    GLuint GetDrawFramebuffer();
    // The single-sample colour target.
    GLuint GetTargetFramebuffer() const { return targetFramebuffer_; }
    // Whether the framebuffer passes draw into has a depth-stencil buffer yet.
    bool HasDepthStencil() const { return depthStencil_ != 0; }
    // A clear of depth and or stencil while there is no depth-stencil buffer: what the buffer is
    // given when it is made.
    void NoteDepthStencilClear(bool depth, std::optional<uint8_t> stencil);
    // Whether a draw with `state` needs the depth-stencil buffer: it tests depth, or its stencil
    // test or stencil writes would tell pixels apart or change what the last clear left. False
    // once the buffer exists or when none was asked for.
    bool NeedsDepthStencil(const PipelineStateBlock& state) const;
    // Makes the depth-stencil buffer, attached to the framebuffer passes draw into (left bound)
    // and cleared to what the clears so far asked for; the scissor test is left off. False
    // (logged once) when it cannot be made: draws then go on without depth and stencil.
    bool MakeDepthStencil();
    // Copies the multisampled colour into the colour target; nothing before anything was drawn.
    void Resolve();

protected:
    struct Messages {
        const char* multisampleColor;
        const char* incomplete;
    };

    FramebufferGL() = default;
    // Builds the framebuffer over the texture `target` of `size` and settles the sample count;
    // `depthFormat` 0 for none. False (logged) on failure.
    [[nodiscard]] bool Init(GLuint target, const Size2i& size, int32_t requestedSamples, GLenum depthFormat, const Messages& messages);

private:
    // The multisampled colour, with the framebuffer that holds it.
    [[nodiscard]] bool MakeDrawBuffers();
    void ReleaseDrawBuffers();

    GLGeneration generation_;
    Size2i size_;
    int32_t samples_ = 1;
    GLenum depthFormat_ = 0;
    Messages messages_{};
    bool drawBuffersTried_ = false;
    bool depthStencilTried_ = false;
    // What the clears left in the depth-stencil buffer that is not made yet; nothing known
    // before the first clear.
    bool depthCleared_ = false;
    std::optional<uint8_t> clearedStencil_;
    GLuint targetFramebuffer_ = 0;
    GLuint multisampleFramebuffer_ = 0;
    GLuint multisampleColor_ = 0;
    GLuint depthStencil_ = 0;
};

class OffscreenFramebufferGL final : public FramebufferGL {
public:
    // Null (logged) when the framebuffer cannot be made.
    static std::unique_ptr<OffscreenFramebufferGL> Create(const Size2i& size, const FramebufferDesc& desc);

    TextureObject* GetColorTexture() override { return color_.get(); }
    void CopyTo(TextureObject& target, const Rect2i& rect) override;
    void ReadPixels(const Rect2i& rect, void* destination) override;

private:
    OffscreenFramebufferGL() = default;
    bool Contains(const Rect2i& rect) const;

    std::unique_ptr<TextureObjectGL> color_;
};

class WindowFramebufferGL final : public FramebufferGL {
public:
    // Over the window's back buffer at its present size; null (logged) without one.
    static std::unique_ptr<WindowFramebufferGL> Create(platform::GLWindow& window, const FramebufferDesc& desc);

    TextureObject* GetColorTexture() override { return nullptr; }
    void CopyTo(TextureObject&, const Rect2i&) override {}
    void ReadPixels(const Rect2i&, void*) override {}

private:
    WindowFramebufferGL() = default;
};

}  // namespace talvo::render
