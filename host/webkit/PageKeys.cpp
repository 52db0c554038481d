/*
 * Translates GDK key values and modifier state into SDL key codes and modifier bits. A key is
 * first looked up in a fixed table of named keys; otherwise it falls back to the key's lower-case
 * Unicode character.
 */
#include "host/webkit/PageKeys.h"

#include <SDL2/SDL_keycode.h>
#include <gdk/gdk.h>

#include <utility>

namespace talvo::host {

namespace {

// Scanned in order, and the first match wins. Keypad arrows, paging, Home and End share the main
// keys' SDL codes, while keypad Enter, plus and minus keep SDL's keypad codes. Shift+Tab's
// ISO_Left_Tab maps to plain Tab.
constexpr std::pair<unsigned int, SDL_Keycode> kNamedKeys[] = {
    {GDK_KEY_Left, SDLK_LEFT},         {GDK_KEY_Right, SDLK_RIGHT},       {GDK_KEY_Up, SDLK_UP},
    {GDK_KEY_Down, SDLK_DOWN},         {GDK_KEY_KP_Left, SDLK_LEFT},      {GDK_KEY_KP_Right, SDLK_RIGHT},
    {GDK_KEY_KP_Up, SDLK_UP},          {GDK_KEY_KP_Down, SDLK_DOWN},      {GDK_KEY_Page_Up, SDLK_PAGEUP},
    {GDK_KEY_Page_Down, SDLK_PAGEDOWN}, {GDK_KEY_KP_Page_Up, SDLK_PAGEUP}, {GDK_KEY_KP_Page_Down, SDLK_PAGEDOWN},
    {GDK_KEY_Home, SDLK_HOME},         {GDK_KEY_End, SDLK_END},           {GDK_KEY_KP_Home, SDLK_HOME},
    {GDK_KEY_KP_End, SDLK_END},        {GDK_KEY_BackSpace, SDLK_BACKSPACE}, {GDK_KEY_Escape, SDLK_ESCAPE},
    {GDK_KEY_Return, SDLK_RETURN},     {GDK_KEY_KP_Enter, SDLK_KP_ENTER}, {GDK_KEY_Tab, SDLK_TAB},
    {GDK_KEY_ISO_Left_Tab, SDLK_TAB},  {GDK_KEY_Delete, SDLK_DELETE},     {GDK_KEY_Insert, SDLK_INSERT},
    {GDK_KEY_KP_Add, SDLK_KP_PLUS},    {GDK_KEY_KP_Subtract, SDLK_KP_MINUS}, {GDK_KEY_F1, SDLK_F1},
    {GDK_KEY_F2, SDLK_F2},             {GDK_KEY_F3, SDLK_F3},             {GDK_KEY_F4, SDLK_F4},
    {GDK_KEY_F5, SDLK_F5},             {GDK_KEY_F6, SDLK_F6},             {GDK_KEY_F7, SDLK_F7},
    {GDK_KEY_F8, SDLK_F8},             {GDK_KEY_F9, SDLK_F9},             {GDK_KEY_F10, SDLK_F10},
    {GDK_KEY_F11, SDLK_F11},           {GDK_KEY_F12, SDLK_F12},
};

}  // namespace

int32_t SdlKeyCodeFromGdkKey(unsigned int keyval) {
    for (const auto& [gdk, sdl] : kNamedKeys) {
        if (gdk == keyval) return sdl;
    }
    // SDL names a printable key by its character, the unshifted (lower-case) one.
    const gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    // Keys with no character give 0 here, so they fall through, as do control characters and DEL.
    // For example, GDK_KEY_A is lowered to 'a' and returns 0x61.
    if (character >= 0x20 && character != 0x7F) return static_cast<int32_t>(character);
    return SDLK_UNKNOWN;
}

uint16_t SdlModifiersFromGdkState(unsigned int state) {
    uint16_t modifiers = KMOD_NONE;
    // GDK's state gives no left or right side, so each modifier is reported as its left-hand SDL
    // bit.
    if ((state & GDK_SHIFT_MASK) != 0) modifiers |= KMOD_LSHIFT;
    if ((state & GDK_CONTROL_MASK) != 0) modifiers |= KMOD_LCTRL;
    if ((state & GDK_MOD1_MASK) != 0) modifiers |= KMOD_LALT;
    // Either the Super or the Mod4 bit counts as the logo key.
    if ((state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0) modifiers |= KMOD_LGUI;
    return modifiers;
}

}  // namespace talvo::host
