#include "platform/Platform.h"

#include <SDL2/SDL.h>

#include "foundation/host/LinuxHost.h"
#include "foundation/log/Log.h"
#include "foundation/services/Services.h"
#include "platform/DriverMemory.h"
#include "platform/DriverPinning.h"
#include "platform/DriverShaderCache.h"
#include "platform/DriverThread.h"
#include "platform/EventProcedure.h"
#include "platform/GLAttributes.h"
#include "platform/GLDevice.h"
#include "platform/GLWindow.h"
#include "platform/PlatformState.h"
#include "platform/SDLClipboard.h"
#include "platform/XErrors.h"

namespace talvo::platform {
namespace {

constexpr uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

std::unique_ptr<PlatformState>& State() {
    static std::unique_ptr<PlatformState> state;
    return state;
}

DisplayInfo& Display() {
    static DisplayInfo info;
    return info;
}

bool StartSDL(PlatformState& state) {
    // Windows forward the click that activates them, as desktop users expect.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // On X11, OpenGL goes through EGL: SDL's GLX road swaps Xlib's process-wide error handler around
    // every context switch, and a switch interleaved with an error trap on the page host's GTK
    // thread can leave Xlib's default handler behind, which ends the program at the next X error GTK
    // meant to trap. The environment's SDL_VIDEO_X11_FORCE_EGL still decides where it is set.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_DEFAULT);
    // Before anything loads OpenGL: the driver reads the switch when it starts.
    RequestDriverThread();
    KeepFrameMemoryMapped();
    // A shader cache that cannot grow faults inside the driver: off, or given its room, before it loads.
    static_cast<void>(PrepareDriverShaderCache());
    KeepXErrorsNonFatal();
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        log::Error("platform::Init: SDL could not start: %s", SDL_GetError());
        return false;
    }
    state.sdlStarted = true;
    ApplyGLAttributes(true);
    // Loading OpenGL once here, rather than with the first window, gives every window and the
    // device the same library for the life of the platform.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        log::Warn("platform::Init: OpenGL is not available: %s", SDL_GetError());
        return true;
    }
    state.glLoaded = true;
    KeepGraphicsDriversLoaded();
    return true;
}

}  // namespace

PlatformState* GetPlatformState() { return State().get(); }

bool Init(const std::string& applicationName) {
    auto state = std::make_unique<PlatformState>();
    state->applicationName = applicationName;
    state->host = std::make_shared<LinuxHost>(std::make_shared<SDLClipboard>());
    RegisterService<HostInterface>([]() -> std::shared_ptr<HostInterface> {
        return State() != nullptr ? State()->host : nullptr;
    });
    if (State() != nullptr) {
        // A replaced record hands its hold on SDL over instead of taking a second one.
        state->sdlStarted = State()->sdlStarted;
        state->glLoaded = State()->glLoaded;
    }
    const bool started = state->sdlStarted || StartSDL(*state);
    State() = std::move(state);
    return started;
}

void Shutdown() {
    if (State() == nullptr) {
        return;
    }
    if (State()->sdlStarted) {
        // The device's context and hidden window go before the video subsystem takes them down.
        GLDevice::Get().Release();
        if (State()->glLoaded) {
            SDL_GL_UnloadLibrary();
        }
        SDL_QuitSubSystem(kSubsystems);
    }
    State().reset();
}

std::shared_ptr<HostInterface> GetHostInterface() { return State() != nullptr ? State()->host : nullptr; }

bool IsInitialized() { return State() != nullptr && State()->sdlStarted; }

const std::string& GetApplicationName() {
    static const std::string none;
    return State() != nullptr ? State()->applicationName : none;
}

void UpdateDisplayInfo() {
    SDL_Rect bounds{};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDisplayBounds(0, &bounds) == 0) {
        Display().desktopWidth = bounds.x + bounds.w;
        Display().desktopHeight = bounds.y + bounds.h;
    }
}

const DisplayInfo& GetDisplayInfo() { return Display(); }

void OnEngineShutdown() {}

std::unique_ptr<GLWindow> CreateGLWindow(SDL_Window* window) {
    auto glWindow = std::make_unique<GLWindow>();
    SetEventProcCallback(&WindowEventProc);
    if (glWindow->Attach(window)) {
        SDL_SetWindowInputFocus(window);
    }
    return glWindow;
}

void DetachGLWindow(GLWindow& window) { window.Detach(); }

}  // namespace talvo::platform
