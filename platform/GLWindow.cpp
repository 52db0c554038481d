/*
 * Builds each window's back buffer on the shared device context and shows it. CreateSurface makes
 * the context current on the SDL window, applies the swap interval and builds an RGBA8 texture
 * behind a framebuffer. The surface is stamped with the device generation, so once the device
 * makes a new context HasSurface turns false and the other methods do nothing or fail. Present
 * blits the back buffer upside down into framebuffer 0, hands queued commands to the driver thread
 * and swaps. WaitForVerticalBlank paces the caller only when the swap does not wait for the
 * display.
 */
#include "platform/GLWindow.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/clock/Clock.h"
#include "platform/GLDevice.h"
#include "platform/GLLog.h"

namespace talvo::platform {
namespace {

// One 60 Hz frame, about 16.67 ms: the pacing step of WaitForVerticalBlank.
constexpr double kFrameSlotMs = 1000.0 / 60.0;
constexpr int kNoSurfaceWaitMs = 16;

// The framebuffer goes before the texture attached to it; zero names are skipped and both are
// zeroed, so a repeated call deletes nothing.
void DeleteTarget(GLuint* texture, GLuint* framebuffer) {
    if (*framebuffer != 0) {
        glDeleteFramebuffers(1, framebuffer);
    }
    if (*texture != 0) {
        glDeleteTextures(1, texture);
    }
    *framebuffer = 0;
    *texture = 0;
}

}  // namespace

GLWindow::~GLWindow() { DestroySurface(); }

bool GLWindow::HasSurface() const {
    const GLDevice& device = GLDevice::Get();
    // A surface stamped with generation 3 reads as gone once RecreateDevice makes generation 4,
    // even though surface_ is still true.
    return surface_ && device.IsInitialized() && surfaceGeneration_ == device.GetGeneration();
}

bool GLWindow::CreateSurface(const Size2i& size, int32_t swapInterval) {
    // Stored before any check, so GetSwapInterval reports the request even when creation fails.
    swapInterval_ = swapInterval < 0 ? 1 : swapInterval;
    GLDevice& device = GLDevice::Get();
    if (!device.IsInitialized() || GetSDLWindow() == nullptr) {
        LogGLFailure("CreateSwapChain", __LINE__, 0, "Failed to create swapchain: no device or no window");
        return false;
    }
    if (!device.MakeCurrent(GetSDLWindow())) {
        LogGLFailure("CreateSwapChain", __LINE__, 0, std::string("Failed to create swapchain: ") + SDL_GetError());
        return false;
    }
    // Runs only after both checks pass, so a failed call leaves the old surface as it was.
    DestroySurface();
    ApplySwapInterval();
    surface_ = true;
    // Stamped before the targets are built: if building fails, surface_ stays true with no back
    // buffer, and GetDrawableSize then gives an empty size.
    surfaceGeneration_ = device.GetGeneration();
    Size2i bufferSize = size;
    if (bufferSize.width <= 0 || bufferSize.height <= 0) {
        SDL_GL_GetDrawableSize(GetSDLWindow(), &bufferSize.width, &bufferSize.height);
    }
    return CreateRenderTargetResources(bufferSize);
}

void GLWindow::ApplySwapInterval() {
    int32_t interval = swapInterval_;
    // A refused interval falls to 1, then to 0; for example 3 refused and 1 refused ends at 0, and
    // the loop stops once 0 is tried.
    while (SDL_GL_SetSwapInterval(interval) != 0 && interval > 0) {
        interval = interval > 1 ? 1 : 0;
    }
    swapInterval_ = interval;
    waitsForDisplay_ = interval > 0 && SDL_GL_GetSwapInterval() > 0 && !GLDevice::Get().IsSoftwareRenderer();
}

bool GLWindow::CreateRenderTargetResources(const Size2i& size) {
    // Clears older errors so the check after the texture setup sees only these calls' errors.
    TakeGLError();
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // A single level keeps the texture complete without mipmaps under a linear filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || texture == 0) {
        DeleteTarget(&texture, &framebuffer);
        LogGLFailure("CreateRenderTargetResources", __LINE__, error, "Failed to get backbuffer texture");
        return false;
    }
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        DeleteTarget(&texture, &framebuffer);
        LogGLFailure("CreateRenderTargetResources", __LINE__, TakeGLError(), "Failed to create backbuffer RTV");
        return false;
    }
    // The old pair is let go only once the new one is complete.
    DeleteTarget(&backBuffer_, &backBufferFramebuffer_);
    backBuffer_ = texture;
    backBufferFramebuffer_ = framebuffer;
    backBufferSize_ = size;
    return true;
}

void GLWindow::DestroySurface() {
    // Objects of a context that is gone went with it; their names may belong to others now.
    if (HasSurface() && GLDevice::Get().MakeCurrent(GetSDLWindow())) {
        DeleteTarget(&backBuffer_, &backBufferFramebuffer_);
    }
    // Names are cleared even when nothing was deleted, because the old context took its objects
    // with it.
    backBuffer_ = 0;
    backBufferFramebuffer_ = 0;
    backBufferSize_ = Size2i();
    surface_ = false;
}

Size2i GLWindow::GetDrawableSize() const { return HasSurface() && backBuffer_ != 0 ? backBufferSize_ : Size2i(); }

bool GLWindow::SetDrawableSize(const Size2i& size) {
    // A zero side keeps the current back buffer and counts as success.
    if (size.width == 0 || size.height == 0) {
        return true;
    }
    if (!HasSurface() || !GLDevice::Get().MakeCurrent(GetSDLWindow())) {
        LogGLFailure("SetDrawableSize", __LINE__, 0, "Failed to resize swapchain");
        return false;
    }
    // The old pair goes first; if the new one fails, the window has no back buffer until a later
    // resize succeeds.
    DeleteTarget(&backBuffer_, &backBufferFramebuffer_);
    backBufferSize_ = Size2i();
    return CreateRenderTargetResources(size);
}

void GLWindow::Present() {
    if (!HasSurface()) {
        return;
    }
    if (!GLDevice::Get().MakeCurrent(GetSDLWindow())) {
        LogGLFailure("Present", __LINE__, 0, std::string("swapchain present failed: ") + SDL_GetError());
        return;
    }
    // No error check before the swap: reading the error flag makes a driver thread catch up first,
    // and the driver may then run the frame's queued work on this thread.
    if (backBuffer_ != 0) {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(GetSDLWindow(), &width, &height);
        // A 1:1 copy uses nearest sampling; a mismatch, such as 1280x720 onto 1920x1080, scales
        // linearly.
        const bool sameSize = width == backBufferSize_.width && height == backBufferSize_.height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backBufferFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);  // a blit obeys the scissor
        // Framebuffer 0 counts its rows from the bottom: the destination's y runs the other way.
        glBlitFramebuffer(0, 0, backBufferSize_.width, backBufferSize_.height, 0, height, width, 0,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        // Binding GL_FRAMEBUFFER resets both the read and draw bindings.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // The frame's commands go to the driver thread before the swap waits for it.
    GLDevice::Get().SubmitQueuedCommands();
    SDL_GL_SwapWindow(GetSDLWindow());
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
        LogGLFailure("Present", __LINE__, error, "swapchain present failed");
    }
}

void GLWindow::WaitForVerticalBlank() {
    if (!HasSurface()) {
        // Without a surface the caller still waits about one frame, so its loop does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(kNoSurfaceWaitMs));
        return;
    }
    if (waitsForDisplay_) {
        return;
    }
    // Slots advance from the last target: with a target of 100 ms and now at 95, it sleeps 5 ms
    // and the next target is 116.67. A late call at 120 sets the target to 136.67 without
    // sleeping, so missed slots are not made up in a burst.
    const double now = Clock::NowMs();
    if (now < nextFrameSlotMs_) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(nextFrameSlotMs_ - now));
        nextFrameSlotMs_ += kFrameSlotMs;
    } else {
        nextFrameSlotMs_ = now + kFrameSlotMs;
    }
}

}  // namespace talvo::platform
