/*
 * Runs the application either inside a host's existing SDL window or in a window the driver makes
 * itself, then pumps SDL events into the installed event procedure and turns the run loop until an
 * SDL_QUIT event arrives. Every exit path goes through DestroyWindow, which detaches and frees the
 * window object, destroys the SDL window only when the driver made it, and clears quitOnDestroy.
 * The process has one driver, a function-local static made on first use.
 */
#include "platform/Application.h"

#include <SDL2/SDL.h>

#include "platform/EventProcedure.h"
#include "platform/GLWindow.h"
#include "platform/PlatformState.h"
#include "platform/Quit.h"

namespace talvo::platform {

SDLApplication& GetApplication() {
    static SDLApplication application;
    return application;
}

SDLApplication::~SDLApplication() { DestroyWindow(); }

Window* SDLApplication::GetWindow() { return window_.get(); }

void SDLApplication::Quit(int exitCode) { PostQuit(exitCode); }

void SDLApplication::DestroyWindow() {
    if (window_ != nullptr) {
        // Detached before it is freed, so the host's window outlives the object.
        window_->Detach();
        window_.reset();
    }
    if (ownedWindow_ != nullptr) {
        SDL_DestroyWindow(ownedWindow_);
        ownedWindow_ = nullptr;
    }
    if (PlatformState* state = GetPlatformState()) {
        // Cleared so that close events on windows the driver no longer owns are left to the host.
        state->quitOnDestroy = false;
    }
}

int SDLApplication::Run(const RunParams& params) {
    window_ = std::make_unique<GLWindow>();
    SetEventProcCallback(&WindowEventProc);
    if (params.parent != nullptr) {
        if (!window_->Attach(params.parent)) {
            DestroyWindow();
            return -1;
        }
    } else {
        ownedWindow_ = window_->CreateNativeWindow(SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, params.width,
                                                   params.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (ownedWindow_ == nullptr) {
            DestroyWindow();
            return -1;
        }
        SDL_SetWindowTitle(ownedWindow_, params.title.c_str());
        if (PlatformState* state = GetPlatformState()) {
            // Only the driver's own window sets this, so closing it makes WindowEventProc post a
            // quit.
            state->quitOnDestroy = true;
        }
    }
    SDL_SetWindowInputFocus(window_->GetSDLWindow());
    // A quit code or SDL_QUIT left over from an earlier run would otherwise end this run at once.
    ResetQuitCode();
    SDL_FlushEvent(SDL_QUIT);
    if (delegate_ == nullptr || !delegate_->Init()) {
        DestroyWindow();
        return 1;
    }
    for (;;) {
        // Events that arrive while this pass pumps wait for the next one, after the run loop's turn.
        const uint32_t passStart = SDL_GetTicks();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                // Shutdown runs before the window goes, so the delegate can still reach it.
                delegate_->Shutdown();
                DestroyWindow();
                return GetQuitCode();
            }
            DispatchSDLEvent(event);
            // SDL_TICKS_PASSED holds when the timestamp is at or after passStart + 1: with a pass
            // starting at 1000 ms, an event stamped 1000 keeps the pass going, while one stamped
            // 1001 is dispatched and then ends it.
            if (SDL_TICKS_PASSED(event.common.timestamp, passStart + 1)) {
                break;
            }
        }
        runLoop_.RunOnce();
    }
}

}  // namespace talvo::platform
