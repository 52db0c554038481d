#pragma once
// The input events the platform layer hands to a window's delegate.

#include <cstdint>

namespace talvo::platform {

enum class EventType : uint64_t {
    TextInput = 0x100,
    KeyDown = 0x200,
    KeyUp = 0x201,
    MouseDown = 0x400,
    MouseUp = 0x401,
    MouseMove = 0x402,
    MouseEnter = 0x403,
    MouseLeave = 0x404,
    MouseWheel = 0x405,
    // Touch and gesture events belong to the shared vocabulary of the input responders; this
    // layer produces none of them (touches reach it as SDL's emulated mouse events).
    TouchBegin = 0x1000,
    TouchEnd = 0x1001,
    TouchMove = 0x1002,
    Tap = 0x2010,
    DoubleTap = 0x2011,
    PanBegin = 0x2020,
    PanEnd = 0x2021,
    PanChange = 0x2022,
    PinchBegin = 0x2040,
    PinchEnd = 0x2041,
    PinchChange = 0x2042,
    RotateBegin = 0x2080,
    RotateEnd = 0x2081,
    RotateChange = 0x2082,
};

// Bits of MouseEvent::buttons.
inline constexpr uint8_t kMouseButtonLeft = 1;
inline constexpr uint8_t kMouseButtonRight = 2;
inline constexpr uint8_t kMouseButtonMiddle = 4;

struct TextEvent {
    char text[32];  // UTF-8, NUL-terminated
};

struct KeyEvent {
    int64_t keyCode;     // see KeyCodes.h
    bool repeat;         // always false from this layer
    uint16_t modifiers;  // the modifier keys held: SDL_Keymod bits
};

struct MouseEvent {
    int32_t x, y;            // window coordinates in pixels, negative left of or above the window
    int32_t dx, dy;          // movement since the previous move event
    int32_t wheelX, wheelY;  // 120 per notch, positive away from the user
    uint8_t buttons;         // kMouseButton* bits
    uint8_t clicks;          // 1, or 2 for the second press of a double click

    // Field by field: the two bytes of padding at the end are not part of the event.
    bool operator==(const MouseEvent&) const = default;
};

struct Event {
    EventType type;
    union {
        TextEvent text;
        KeyEvent key;
        MouseEvent mouse;
    };
};

}  // namespace talvo::platform
