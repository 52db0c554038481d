/*
 * Maps SDL key codes to the engine's codes and picks out system keys. KeyCodeFromSDLKey first
 * folds the right-hand Shift, Control and Alt and keypad Enter onto their counterparts. It then
 * passes through codes in known ranges or the named list and gives 0 for everything else. Input
 * translation calls IsSystemKey before mapping to drop keys the system keeps.
 */
#include "platform/KeyCodes.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <array>

namespace talvo::platform {
namespace {

// Keys without a character that keep SDL's code unchanged.
constexpr std::array kNamedKeys = {
    SDLK_CAPSLOCK, SDLK_PAUSE, SDLK_SCROLLLOCK, SDLK_NUMLOCKCLEAR, SDLK_INSERT, SDLK_HOME,
    SDLK_PAGEUP, SDLK_END, SDLK_PAGEDOWN, SDLK_RIGHT, SDLK_LEFT, SDLK_DOWN, SDLK_UP,
    SDLK_KP_DIVIDE, SDLK_KP_MULTIPLY, SDLK_KP_MINUS, SDLK_KP_PLUS, SDLK_KP_PERIOD, SDLK_KP_0,
    SDLK_APPLICATION, SDLK_LCTRL, SDLK_LSHIFT, SDLK_LALT, SDLK_LGUI,
};

// Both ends are included.
bool InRange(int32_t key, int32_t first, int32_t last) { return key >= first && key <= last; }

}  // namespace

int64_t KeyCodeFromSDLKey(int32_t key) {
    switch (key) {
        case SDLK_BACKSPACE:
        case SDLK_TAB:
        case SDLK_RETURN:
        case SDLK_ESCAPE:
        case SDLK_SPACE:
        case SDLK_DELETE:
            return key;
        case SDLK_KP_ENTER:
            return SDLK_RETURN;
        case SDLK_RSHIFT:
            return SDLK_LSHIFT;
        case SDLK_RCTRL:
            return SDLK_LCTRL;
        case SDLK_RALT:
            return SDLK_LALT;
        default:
            break;
    }
    // The ranges are split where the codes break: F12 is 0x45 and F13 is 0x68, and keypad 0 (0x62)
    // follows keypad 9 (0x61), so it sits in the named list.
    if (InRange(key, SDLK_0, SDLK_9) || InRange(key, SDLK_a, SDLK_z) || InRange(key, SDLK_F1, SDLK_F12) ||
        InRange(key, SDLK_F13, SDLK_F24) || InRange(key, SDLK_KP_1, SDLK_KP_9) ||
        std::find(kNamedKeys.begin(), kNamedKeys.end(), key) != kNamedKeys.end()) {
        return key;
    }
    return 0;
}

bool IsSystemKey(int32_t key, uint16_t modifiers) {
    // A held Control wins: Ctrl+F10 and Ctrl+Alt+X are not system keys, while Alt+X is.
    if ((modifiers & KMOD_CTRL) != 0) {
        return false;
    }
    // Left or right Alt on its own counts even when the modifier bits do not yet show Alt.
    return key == SDLK_F10 || key == SDLK_LALT || key == SDLK_RALT || (modifiers & KMOD_ALT) != 0;
}

}  // namespace talvo::platform
