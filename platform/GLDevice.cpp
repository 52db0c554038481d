/*
 * Owns the engine's single OpenGL context on a hidden 1×1 window. The context is made robust when
 * the driver allows it and plain otherwise. The device records the context's version, whether it
 * reports resets, whether the renderer is a software one, and whether Mesa queues commands on a
 * driver thread. Release and a successful InitInternal both bump generation_, so holders of
 * objects from an older context can tell it is gone. Loss is read from the reset status or the
 * simulated flag, and the multisample query halves a requested count until one is supported.
 */
#include "platform/GLDevice.h"

#include <SDL2/SDL.h>

#include <string_view>

#include "foundation/log/Log.h"
#include "platform/DriverPinning.h"
#include "platform/DriverThread.h"
#include "platform/GLAttributes.h"
#include "platform/GLLog.h"

namespace talvo::platform {
namespace {

// The renderer name is cut to this many bytes for the log only, after the software check has seen
// the whole name.
constexpr size_t kMaxDescriptionBytes = 128;

std::string GLString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

bool IsSoftwareRendererName(std::string_view renderer) {
    // Matched as case-sensitive substrings anywhere in the renderer name.
    for (std::string_view marker : {"llvmpipe", "softpipe", "swrast", "SWR", "Software"}) {
        if (renderer.find(marker) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

GLDevice& GLDevice::Get() {
    static GLDevice instance;
    return instance;
}

IGPUManager& GetGPUManager() { return GLDevice::Get(); }

GLDevice::~GLDevice() {
    // At process exit SDL may already have taken its windows down with the video subsystem.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        Release();
    }
}

// Ignores its arguments; the device needs nothing from the window or settings.
void GLDevice::Configure(Window*, const GraphicsSettings&) {}

bool GLDevice::Init() {
    if (context_ != nullptr) {
        log::Error("GLDevice::Init: Already initialized");
        return false;
    }
    return InitInternal();
}

// Skips the already-initialised check, so a new context replaces the current one and the hidden
// window is reused.
bool GLDevice::RecreateDevice() { return InitInternal(); }

void GLDevice::Shutdown() {
    log::Info("Shutting down OpenGL");
    Release();
}

void GLDevice::Release() {
    if (context_ != nullptr) {
        // Every object of the context goes with it; nothing is shared with another context.
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
        // Objects made under the old context are now invalid; the new generation tells their
        // holders.
        ++generation_;
    }
    if (deviceWindow_ != nullptr) {
        SDL_DestroyWindow(deviceWindow_);
        deviceWindow_ = nullptr;
    }
    lost_ = false;
    simulatedLoss_ = false;
}

bool GLDevice::InitInternal() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        LogGLFailure("InitInternal", __LINE__, 0, "Failed to create device: the platform is not started");
        return false;
    }
    if (deviceWindow_ == nullptr) {
        // Applied before the window is created, because its pixel format is fixed then.
        ApplyGLAttributes(true);
        deviceWindow_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (deviceWindow_ == nullptr) {
            LogGLFailure("InitInternal", __LINE__, 0, std::string("Failed to create device: ") + SDL_GetError());
            return false;
        }
    }

    // Saved so that a failed attempt puts back whatever the caller had current; on success the
    // device's context is made current instead.
    SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    auto restorePrevious = [&] {
        if (previousContext != nullptr) {
            // When no window was current, the device window serves as the drawable.
            SDL_GL_MakeCurrent(previousWindow != nullptr ? previousWindow : deviceWindow_, previousContext);
        }
    };

    // A context that reports resets where the driver offers one, a plain one otherwise.
    ApplyGLAttributes(true);
    SDL_GLContext context = SDL_GL_CreateContext(deviceWindow_);
    if (context == nullptr) {
        // The fallback drops the robust flag and reset notification for drivers that refuse them.
        ApplyGLAttributes(false);
        context = SDL_GL_CreateContext(deviceWindow_);
    }
    if (context == nullptr) {
        LogGLFailure("InitInternal", __LINE__, 0, std::string("Failed to create device: ") + SDL_GetError());
        restorePrevious();
        return false;
    }

    KeepGraphicsDriversLoaded();  // some drivers load with their first context

    // The old context is deleted only once a new one exists, so a failed recreate leaves the old
    // one in place.
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    context_ = context;
    SDL_GL_MakeCurrent(deviceWindow_, context);
    ++generation_;
    lost_ = false;
    simulatedLoss_ = false;

    glGetIntegerv(GL_MAJOR_VERSION, &majorVersion_);
    glGetIntegerv(GL_MINOR_VERSION, &minorVersion_);
    GLint strategy = 0;
    glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    // Reset reporting counts only when the strategy query raised no error and returned
    // lose-context. Taking the error also keeps it from surfacing in a later check.
    reportsReset_ = TakeGLError() == GL_NO_ERROR && strategy == GL_LOSE_CONTEXT_ON_RESET;
    std::string description = GLString(GL_RENDERER);
    softwareRenderer_ = IsSoftwareRendererName(description);
    if (description.size() > kMaxDescriptionBytes) {
        description.resize(kMaxDescriptionBytes);
    }
    const std::string version = GLString(GL_VERSION);
    // Commands count as queued only when the environment asks for the driver thread and the
    // version string names Mesa.
    queuesCommands_ = DriverThreadRequested() && version.find("Mesa") != std::string::npos;
    log::Info("Created OpenGL context %s%s", version, queuesCommands_ ? " (driver thread)" : "");
    log::Info("Device description: %s", description);
    return true;
}

void GLDevice::SubmitQueuedCommands() const {
    if (queuesCommands_) {
        // Only a driver that queues commands needs the flush; otherwise this does nothing.
        glFlush();
    }
}

bool GLDevice::MakeCurrent(SDL_Window* surface) {
    if (context_ == nullptr) {
        return false;
    }
    // A null surface means the hidden device window.
    SDL_Window* const target = surface != nullptr ? surface : deviceWindow_;
    // Skips a redundant make-current when this context and drawable are already bound.
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == target) {
        return true;
    }
    return SDL_GL_MakeCurrent(target, static_cast<SDL_GLContext>(context_)) == 0;
}

bool GLDevice::IsDeviceLost() {
    if (context_ == nullptr) {
        return false;
    }
    // Queried only while not yet lost, and only if the context can be made current. Once lost_ is
    // set it stays set until Release or InitInternal clears it.
    if (!lost_ && reportsReset_ && (SDL_GL_GetCurrentContext() == context_ || MakeCurrent())) {
        // A reset is reported until it completes; the context stays unusable afterwards.
        lost_ = glGetGraphicsResetStatus() != GL_NO_ERROR;
    }
    return lost_ || simulatedLoss_;
}

bool GLDevice::HasExtension(std::string_view name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && name == extension) {
            return true;
        }
    }
    return false;
}

bool GLDevice::GetBestMultisampleOptions(GLenum format, int32_t count, SampleDesc* out) {
    // A count of 0 or less skips making the context current and falls through to the final error.
    if (count > 0 && SDL_GL_GetCurrentContext() != context_ && !MakeCurrent()) {
        log::Error("GLDevice::GetBestMultisampleOptions: device is not initialized");
        return false;
    }
    // Exact sample counts can be listed only when OffersVersion(4, 2) holds or the context lists
    // GL_ARB_internalformat_query; otherwise GL_MAX_SAMPLES serves as an upper bound.
    const bool canListCounts =
        OffersVersion(4, 2) || HasExtension("GL_ARB_internalformat_query");
    // Clears pending errors, so the check after each probe sees only that probe's own.
    TakeGLError();
    while (count > 0) {
        bool supported = false;
        if (count == 1) {
            // A single sample is there when the format can be rendered to at all.
            GLuint renderbuffer = 0;
            GLuint framebuffer = 0;
            glGenRenderbuffers(1, &renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, format, 1, 1);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
            supported = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glDeleteRenderbuffers(1, &renderbuffer);
        } else if (canListCounts) {
            GLint listed = 0;
            glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &listed);
            // At most 32 counts are read; a larger listed value is capped by the loop below.
            GLint counts[32] = {};
            if (listed > 0) {
                glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, 32, counts);
            }
            for (GLint i = 0; i < listed && i < 32; ++i) {
                supported = supported || counts[i] == count;
            }
        } else {
            GLint maxSamples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
            supported = count <= maxSamples;
        }
        if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
            LogGLFailure("GetBestMultisampleOptions", __LINE__, error, "Failed to check msaa quality level");
            return false;
        }
        if (supported) {
            *out = SampleDesc{count, 0};
            return true;
        }
        if (count / 2 > 0) {
            log::Warn("GLDevice::GetBestMultisampleOptions: Requested sample count %d not supported, attempting %d",
                      count, count / 2);
        }
        // For example, a request for 8 that is unsupported warns and tries 4, then 2, then 1.
        // Count 1 is probed with a real framebuffer. If even that fails, count becomes 0 and the
        // loop ends in the error below.
        count /= 2;
    }
    log::Error("Failed to initialize SampleDesc");
    return false;
}

}  // namespace talvo::platform
