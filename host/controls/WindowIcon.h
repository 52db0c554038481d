#pragma once
// The program's window icon, drawn by the program itself: a blue tile with a frame inside a frame
// (a view zoomed into the canvas); presentations exported by an edition carry the dark variant.

#include <SDL2/SDL.h>

#include <memory>

namespace talvo::host {

enum class WindowIconKind { Standard, Edition };

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A square ARGB8888 picture with straight (not premultiplied) alpha, as window managers expect;
// null, logged, when it cannot be made.
[[nodiscard]] SurfacePtr MakeWindowIcon(WindowIconKind kind, int size = 64);
// Draws the icon and gives it to the window; false, logged, when it could not be made.
[[nodiscard]] bool SetWindowIcon(SDL_Window* window, WindowIconKind kind);

}  // namespace talvo::host
