#pragma once
// A window whose surface shows frames drawn with the engine's OpenGL context. The back buffer is
// a texture behind a framebuffer of the engine's own, in the engine's row order (row 0 at the
// top); presenting copies it, turned over, into the window's framebuffer 0 and swaps.

#include <cstdint>

#include "platform/GL.h"
#include "platform/SDLWindow.h"

namespace talvo::platform {

class GLWindow final : public SDLWindow {
public:
    GLWindow() = default;
    ~GLWindow() override;

    // A size with a zero side takes the window's drawable size. A negative interval becomes 1;
    // an interval the driver refuses is lowered to one it accepts.
    [[nodiscard]] bool CreateSurface(const Size2i& size, int32_t swapInterval) override;
    void ReleaseSurface() override { DestroySurface(); }
    void DestroySurface() override;
    Size2i GetDrawableSize() const override;
    [[nodiscard]] bool SetDrawableSize(const Size2i& size) override;
    void Present() override;
    // Returns at once where presenting waits for the display; elsewhere (software rendering, no
    // display) holds the caller to one frame per 16.67 ms slot, so a frame loop never spins.
    void WaitForVerticalBlank() override;

    // The back buffer's texture and the framebuffer to draw into; 0 without a surface.
    GLuint GetBackBuffer() const { return HasSurface() ? backBuffer_ : 0; }
    GLuint GetBackBufferFramebuffer() const { return HasSurface() ? backBufferFramebuffer_ : 0; }
    int32_t GetSwapInterval() const { return swapInterval_; }

private:
    // False once the context the surface was made in is gone (device recreated or shut down).
    bool HasSurface() const;
    [[nodiscard]] bool CreateRenderTargetResources(const Size2i& size);
    void ApplySwapInterval();

    int32_t swapInterval_ = 1;
    bool waitsForDisplay_ = false;
    GLuint backBuffer_ = 0;
    GLuint backBufferFramebuffer_ = 0;
    Size2i backBufferSize_;
    uint64_t surfaceGeneration_ = 0;
    bool surface_ = false;
    double nextFrameSlotMs_ = 0.0;
};

}  // namespace talvo::platform
