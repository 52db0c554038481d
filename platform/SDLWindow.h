#pragma once
// A Window on an SDL window: sizes, cursors, and the link from the SDL window to this object
// through which the platform's event procedure finds it. The object does not own the SDL window.

#include <cstdint>

#include "platform/Window.h"

struct SDL_Window;
struct SDL_Cursor;

namespace talvo::platform {

class SDLWindow : public Window {
public:
    SDLWindow() = default;
    ~SDLWindow() override;

    glm::vec2 GetSize() const override;
    float GetScaleFactor() const override;
    bool IsDrawable() const override;
    void SetCursor(CursorKind kind) override;
    // The SDL_Window.
    void* GetNativeHandle() const override { return window_; }
    // Nothing to let go of at this level.
    virtual void DestroySurface() {}

    // Links the object to an SDL window. The window must be made for OpenGL: the engine's
    // context can be shown in no other kind.
    [[nodiscard]] bool Attach(SDL_Window* window);
    // Unlinks the object: the SDL window's events no longer reach it.
    void Detach();
    SDL_Window* GetSDLWindow() const { return window_; }

    // Creates an OpenGL window (SDL_WINDOW_OPENGL is added to `flags`) and attaches it; null
    // when that fails. The caller owns the SDL window.
    SDL_Window* CreateNativeWindow(int x, int y, int width, int height, uint32_t flags);

    // The attached object of an SDL window id; null when none.
    static SDLWindow* FromWindowID(uint32_t windowID);

    // Shows the cursor of the current kind (the mouse has come over this window).
    void ApplyCursor() const;

private:
    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursors_[3] = {nullptr, nullptr, nullptr};  // arrow, hand, cross
};

}  // namespace talvo::platform
