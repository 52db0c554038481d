#pragma once
// Key codes carried by key events. A key with a character has that character's code (letters in
// lower case); any other key is 0x40000000 | its usage id on the USB HID keyboard page. These
// are SDL's own key codes, restricted to the keys the engine knows: every other key gives 0.

#include <cstdint>

namespace talvo::platform {

namespace keys {
inline constexpr int64_t kHidBit = 0x40000000;
inline constexpr int64_t Backspace = 8;
inline constexpr int64_t Tab = 9;
inline constexpr int64_t Return = 13;
inline constexpr int64_t Escape = 27;
inline constexpr int64_t Space = 32;
inline constexpr int64_t Delete = 127;
inline constexpr int64_t CapsLock = kHidBit | 0x39;
inline constexpr int64_t F1 = kHidBit | 0x3A;
inline constexpr int64_t F10 = kHidBit | 0x43;
inline constexpr int64_t F12 = kHidBit | 0x45;
inline constexpr int64_t PrintScreen = kHidBit | 0x46;
inline constexpr int64_t ScrollLock = kHidBit | 0x47;
inline constexpr int64_t Pause = kHidBit | 0x48;
inline constexpr int64_t Insert = kHidBit | 0x49;
inline constexpr int64_t Home = kHidBit | 0x4A;
inline constexpr int64_t PageUp = kHidBit | 0x4B;
inline constexpr int64_t End = kHidBit | 0x4D;
inline constexpr int64_t PageDown = kHidBit | 0x4E;
inline constexpr int64_t Right = kHidBit | 0x4F;
inline constexpr int64_t Left = kHidBit | 0x50;
inline constexpr int64_t Down = kHidBit | 0x51;
inline constexpr int64_t Up = kHidBit | 0x52;
inline constexpr int64_t NumLock = kHidBit | 0x53;
inline constexpr int64_t KeypadDivide = kHidBit | 0x54;
inline constexpr int64_t KeypadMultiply = kHidBit | 0x55;
inline constexpr int64_t KeypadMinus = kHidBit | 0x56;
inline constexpr int64_t KeypadPlus = kHidBit | 0x57;
inline constexpr int64_t Keypad1 = kHidBit | 0x59;
inline constexpr int64_t Keypad9 = kHidBit | 0x61;
inline constexpr int64_t Keypad0 = kHidBit | 0x62;
inline constexpr int64_t KeypadPeriod = kHidBit | 0x63;
inline constexpr int64_t Application = kHidBit | 0x65;
inline constexpr int64_t F13 = kHidBit | 0x68;
inline constexpr int64_t F24 = kHidBit | 0x73;
inline constexpr int64_t LeftControl = kHidBit | 0xE0;
inline constexpr int64_t LeftShift = kHidBit | 0xE1;
inline constexpr int64_t LeftAlt = kHidBit | 0xE2;
inline constexpr int64_t LeftGui = kHidBit | 0xE3;
}  // namespace keys

// The engine's key code for an SDL key code (SDL_Keycode). Right-hand Shift, Control and Alt give
// the left-hand codes and keypad Enter gives Return, as one virtual key serves both sides there;
// the right-hand GUI key, Print Screen, the keypad separator and media keys give 0.
int64_t KeyCodeFromSDLKey(int32_t sdlKey);

// Whether a key press or release is a system key (F10, Alt, or any key while Alt is held without
// Control): those stay with the system and produce no key event. `modifiers` is SDL_Keymod.
bool IsSystemKey(int32_t sdlKey, uint16_t modifiers);

}  // namespace talvo::platform
