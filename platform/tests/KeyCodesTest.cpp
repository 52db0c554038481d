/*
 * Table tests for two SDL keyboard helpers. KeyCodeFromSDLKey maps an SDL keycode to the
 * platform's key code, or 0 when there is none. IsSystemKey decides from a keycode and a modifier
 * mask whether a key press is a system key. Each failure names the key through SDL_GetKeyName.
 */
#include "platform/KeyCodes.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

namespace talvo::platform {
namespace {

TEST(KeyCodesTest, MapsKnownKeysAndGivesZeroForTheRest) {
    struct Case {
        SDL_Keycode sdl;
        int64_t expected;
    };
    // Letters and digits keep their character value. Right-hand Shift, Control and Alt fold to the
    // left-hand code, but right GUI gives 0. Keypad Enter shares Return's code, and a keycode just
    // past SDLK_F24 maps to 0.
    const Case cases[] = {
        {SDLK_a, 'a'},
        {SDLK_z, 'z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_BACKSPACE, keys::Backspace},
        {SDLK_TAB, keys::Tab},
        {SDLK_RETURN, keys::Return},
        {SDLK_KP_ENTER, keys::Return},
        {SDLK_ESCAPE, keys::Escape},
        {SDLK_SPACE, keys::Space},
        {SDLK_DELETE, keys::Delete},
        {SDLK_LSHIFT, keys::LeftShift},
        {SDLK_RSHIFT, keys::LeftShift},
        {SDLK_RCTRL, keys::LeftControl},
        {SDLK_RALT, keys::LeftAlt},
        {SDLK_LGUI, keys::LeftGui},
        {SDLK_APPLICATION, keys::Application},
        {SDLK_PAGEUP, keys::PageUp},
        {SDLK_PAGEDOWN, keys::PageDown},
        {SDLK_HOME, 0x4000004A},
        {SDLK_LEFT, 0x40000050},
        {SDLK_UP, 0x40000052},
        {SDLK_KP_0, keys::Keypad0},
        {SDLK_KP_1, keys::Keypad1},
        {SDLK_KP_9, keys::Keypad9},
        {SDLK_KP_DIVIDE, keys::KeypadDivide},
        {SDLK_KP_PERIOD, keys::KeypadPeriod},
        {SDLK_F1, keys::F1},
        {SDLK_F12, keys::F12},
        {SDLK_F13, keys::F13},
        {SDLK_F24, keys::F24},
        {SDLK_NUMLOCKCLEAR, keys::NumLock},
        {SDLK_SCROLLLOCK, keys::ScrollLock},
        {SDLK_PAUSE, keys::Pause},
        {SDLK_CAPSLOCK, keys::CapsLock},
        {SDLK_INSERT, keys::Insert},
        // Keys without a code of their own.
        {SDLK_RGUI, 0},
        {SDLK_PRINTSCREEN, 0},
        {SDLK_KP_COMMA, 0},
        {SDLK_AUDIOPLAY, 0},
        {SDLK_VOLUMEUP, 0},
        {SDLK_MINUS, 0},
        {SDLK_F24 + 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodeFromSDLKey(c.sdl), c.expected) << SDL_GetKeyName(c.sdl);
    }
}

TEST(KeyCodesTest, SystemKeysAreF10AltAndAltCombinationsWithoutControl) {
    struct Case {
        SDL_Keycode sdl;
        uint16_t modifiers;
        bool system;
    };
    // Per the cases: F10 alone and Alt alone count, as does any key with either Alt held. Control
    // held with them cancels this, and Shift alone or F9 does not count.
    const Case cases[] = {
        {SDLK_F10, KMOD_NONE, true},
        {SDLK_LALT, KMOD_NONE, true},
        {SDLK_RALT, KMOD_RALT, true},
        {SDLK_F4, KMOD_LALT, true},
        {SDLK_a, KMOD_RALT, true},
        {SDLK_F10, KMOD_LCTRL, false},
        {SDLK_a, KMOD_LCTRL | KMOD_LALT, false},
        {SDLK_LALT, KMOD_RCTRL, false},
        {SDLK_a, KMOD_LSHIFT, false},
        {SDLK_F9, KMOD_NONE, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSystemKey(c.sdl, c.modifiers), c.system) << SDL_GetKeyName(c.sdl) << " mod " << c.modifiers;
    }
}

}  // namespace
}  // namespace talvo::platform
