#include "foundation/platform/Platform.h"

#include <SDL2/SDL.h>

#include "foundation/log/Log.h"
#include "foundation/platform/DriverPinning.h"
#include "foundation/platform/EventProcedure.h"
#include "foundation/platform/GLAttributes.h"
#include "foundation/platform/GLDevice.h"
#include "foundation/platform/GLWindow.h"
#include "foundation/platform/PlatformState.h"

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

}  // namespace

PlatformState* GetPlatformState() { return State().get(); }

bool Init(const std::string& applicationName) {
    auto state = std::make_unique<PlatformState>();
    state->applicationName = applicationName;
    // A replaced record hands its hold on SDL over instead of taking a second one.
    state->sdlStarted = State() != nullptr && State()->sdlStarted;
    if (!state->sdlStarted) {
        // Windows forward the click that activates them, as desktop users expect.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(kSubsystems) != 0) {
            log::Error("platform::Init: SDL could not start: %s", SDL_GetError());
            State() = std::move(state);
            return false;
        }
        state->sdlStarted = true;
        // Loading OpenGL once here, rather than with the first window, gives every window and
        // the device the same library for the life of the platform.
        ApplyGLAttributes(true);
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            log::Warn("platform::Init: OpenGL is not available: %s", SDL_GetError());
        } else {
            state->glLoaded = true;
            KeepGraphicsDriversLoaded();
        }
    } else {
        state->glLoaded = State()->glLoaded;
    }
    ApplyGLAttributes(true);
    State() = std::move(state);
    return true;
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
