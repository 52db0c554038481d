#pragma once
// Framebuffers passes draw into. Every one is a framebuffer object whose row 0 is the top of the
// picture, the window's included (the window turns its back buffer over when it presents). With
// multisampling, passes draw into multisampled renderbuffers that are resolved into the colour
// target at the end of each pass. Those renderbuffers and the depth-stencil buffer are made when a
// pass first draws: the driver fills them as it makes them, and a target nobody draws into (the
// window of a one-shot picture) needs none.

#include <memory>

#include "platform/GL.h"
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

    // Where passes draw; the first call makes the buffers passes draw into. When they cannot be
    // made (logged once), passes draw into the colour target alone, without depth or stencil.
    GLuint GetDrawFramebuffer();
    // The single-sample colour target.
    GLuint GetTargetFramebuffer() const { return targetFramebuffer_; }
    // Whether the framebuffer passes draw into has a depth-stencil buffer; known once it is made.
    bool HasDepthStencil() const { return depthStencil_ != 0; }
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
    // The multisampled colour and the depth-stencil buffer, with the framebuffer that holds them.
    [[nodiscard]] bool MakeDrawBuffers();
    [[nodiscard]] bool AttachDepthStencil();
    void ReleaseDrawBuffers();

    GLGeneration generation_;
    Size2i size_;
    int32_t samples_ = 1;
    GLenum depthFormat_ = 0;
    Messages messages_{};
    bool drawBuffersTried_ = false;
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
