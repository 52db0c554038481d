/*
 * Links Window objects to SDL windows through a process-wide map from SDL window id to object,
 * which FromWindowID reads to route events. Attach creates the three system cursors and registers
 * the object. Detach and the destructor remove it. Size, scale and drawability are read from SDL
 * on each call, and fall back to zero or defaults while no window is attached.
 */
#include "platform/SDLWindow.h"

#include <SDL2/SDL.h>

#include <map>

#include "foundation/log/Log.h"

namespace talvo::platform {
namespace {

// Attached objects by SDL window id. Kept here rather than in the SDL window's own data so that
// an object destroyed without being detached can still unlink itself safely.
std::map<uint32_t, SDLWindow*>& Attached() {
    static std::map<uint32_t, SDLWindow*> windows;
    return windows;
}

}  // namespace

// Removes every map entry still pointing at this object, so an object destroyed without Detach
// leaves no dangling pointer in the map.
SDLWindow::~SDLWindow() {
    for (auto it = Attached().begin(); it != Attached().end();) {
        it = it->second == this ? Attached().erase(it) : std::next(it);
    }
    for (SDL_Cursor* cursor : cursors_) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
        }
    }
}

SDLWindow* SDLWindow::FromWindowID(uint32_t windowID) {
    const auto it = Attached().find(windowID);
    return it != Attached().end() ? it->second : nullptr;
}

// Cursors are made before the window check, so they exist even when attaching fails, and a second
// Attach reuses them. A later Attach of another object to the same window id replaces this entry.
bool SDLWindow::Attach(SDL_Window* window) {
    // Cursors the video driver cannot make stay null and are not shown.
    const SDL_SystemCursor kinds[3] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_CROSSHAIR};
    for (int i = 0; i < 3; ++i) {
        if (cursors_[i] == nullptr) {
            cursors_[i] = SDL_CreateSystemCursor(kinds[i]);
        }
    }
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        log::Error("Window class is incorrect");
        return false;
    }
    window_ = window;
    Attached()[SDL_GetWindowID(window)] = this;
    ApplyCursor();
    return true;
}

void SDLWindow::Detach() {
    if (window_ != nullptr) {
        const auto it = Attached().find(SDL_GetWindowID(window_));
        // Only this object's own entry is erased, so a link held by another object since attached
        // to the same SDL window stays.
        if (it != Attached().end() && it->second == this) {
            Attached().erase(it);
        }
    }
}

SDL_Window* SDLWindow::CreateNativeWindow(int x, int y, int width, int height, uint32_t flags) {
    SDL_Window* window = SDL_CreateWindow("", x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        log::Error("SDLWindow::CreateNativeWindow: SDL_CreateWindow failed: %s", SDL_GetError());
        return nullptr;
    }
    // The window was created here, so a failed attach destroys it rather than leaving it to the
    // caller.
    if (!Attach(window)) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return window;
}

glm::vec2 SDLWindow::GetSize() const {
    int width = 0;
    int height = 0;
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &width, &height);
    }
    return {static_cast<float>(width), static_cast<float>(height)};
}

float SDLWindow::GetScaleFactor() const {
    if (window_ == nullptr) {
        return 1.0f;
    }
    int width = 0;
    int height = 0;
    int pixelWidth = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // Pixels per point come from the drawable width over the window width, e.g. 1600 / 800 gives
    // 2.0. Either width being zero gives 1.0.
    SDL_GL_GetDrawableSize(window_, &pixelWidth, &height);
    return width > 0 && pixelWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(width) : 1.0f;
}

bool SDLWindow::IsDrawable() const {
    if (window_ == nullptr) {
        return false;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return width > 0 && height > 0 && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) == 0;
}

void SDLWindow::SetCursor(CursorKind kind) {
    Window::SetCursor(kind);
    if (window_ != nullptr) {
        ApplyCursor();
    }
}

void SDLWindow::ApplyCursor() const {
    const auto slot = static_cast<int32_t>(cursor_);
    if (slot >= 0 && slot < 3 && cursors_[slot] != nullptr) {
        SDL_SetCursor(cursors_[slot]);
    }
}

}  // namespace talvo::platform
