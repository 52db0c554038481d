#pragma once
// Full screen for the program's window. Under a window manager SDL asks it to make the window full
// screen; with none (a bare X server, a kiosk) nobody would act on that request, so the window is
// made borderless and moved over the whole display itself, and put back where it was on leaving.

#include <SDL2/SDL.h>

namespace talvo::host {

class ScreenFill {
public:
    explicit ScreenFill(SDL_Window* window) : window_(window) {}

    void Enter();
    void Leave();

private:
    SDL_Window* window_;
    // Set while the window covers the display by its own geometry.
    bool byHand_ = false;
    SDL_Rect windowed_{};
};

// True when an X window manager runs for the window's display (or the window is not on X11).
bool HasWindowManager(SDL_Window* window);

}  // namespace talvo::host
