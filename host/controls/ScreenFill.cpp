/*
 * Fills the window's display and restores it. Enter uses SDL's desktop full screen when
 * HasWindowManager finds a window manager (or the window is not on X11). Otherwise it saves the
 * windowed geometry, drops the border and sets the window to the display's bounds, marking byHand_
 * so that Leave restores that geometry instead of calling SDL.
 */
#include "host/controls/ScreenFill.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace talvo::host {

bool HasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Unreadable window info or a non-X11 window counts as managed, so Enter takes SDL's path.
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its check window on the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // With only_if_exists set, None means the atom was never created on this display.
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // One item is read from the root window's property; only a single window-typed value counts.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    // The buffer is freed even when the type or count did not match.
    if (data != nullptr) XFree(data);
    return found;
}

void ScreenFill::Enter() {
    if (HasWindowManager(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect bounds;
    // If the bounds can't be read nothing changes and byHand_ stays false, so a later Leave takes
    // SDL's path.
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    byHand_ = true;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    // The smallest size the window takes in the window would hold back a smaller display.
    SDL_SetWindowMinimumSize(window_, 1, 1);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
}

void ScreenFill::Leave() {
    if (!byHand_) {
        SDL_SetWindowFullscreen(window_, 0);
        return;
    }
    byHand_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowMinimumSize(window_, 900, 675);
}

}  // namespace talvo::host
