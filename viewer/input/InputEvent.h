#pragma once
// The input event as the viewer's responders read it: an event code and the payload of its family.
// The platform layer's events convert one to one (FromPlatformEvent); touch and gesture events have
// no source on a desktop mouse and are built by whoever recognises them (and by tests).

#include <cstdint>

#include "platform/Events.h"

namespace talvo::viewer {

// Key modifier bits, SDL's key-modifier numbering. The two GUI keys are the system keys: a step
// key pressed with one of them makes no step.
inline constexpr uint16_t kModifierLeftGui = 0x0400;
inline constexpr uint16_t kModifierRightGui = 0x0800;

struct KeyPayload {
    int64_t keyCode = 0;     // platform/KeyCodes.h
    uint16_t modifiers = 0;  // kModifier* bits
};

// Button down and up, pointer moves and the wheel.
struct PointerPayload {
    int32_t x = 0, y = 0;    // window client pixels
    int32_t dx = 0, dy = 0;  // moves: the change since the previous move
    int32_t wheelDelta = 0;  // wheel: 120 per notch, positive away from the user
    // Down and up: the button (platform::kMouseButton*); moves: the buttons held.
    uint8_t buttons = 0;
    uint8_t clicks = 0;  // 1, or 2 for the button up that completes a double click
};

struct TouchPayload {
    int64_t id = 0;
    float x = 0.0f, y = 0.0f;
};

struct GesturePayload {
    float x = 0.0f, y = 0.0f;  // window pixels
    float rotation = 0.0f;     // radians since the gesture's previous event
    float scale = 1.0f;        // factor since the gesture's previous event
};

struct TextPayload {
    char text[32] = {};  // UTF-8, NUL-terminated
};

struct InputEvent {
    // A platform::EventType value; a code with anything in its upper 32 bits is never dispatched.
    uint64_t type = 0;
    KeyPayload key;
    PointerPayload pointer;
    TouchPayload touch;
    GesturePayload gesture;
    TextPayload text;
};

constexpr uint64_t CodeOf(platform::EventType type) { return static_cast<uint64_t>(type); }

// The payload the platform filled in, the rest left at its defaults.
InputEvent FromPlatformEvent(const platform::Event& event);

// Builders for the events the viewer makes itself.
InputEvent MakeKeyEvent(platform::EventType type, int64_t keyCode, uint16_t modifiers = 0);
InputEvent MakePointerEvent(platform::EventType type, const PointerPayload& pointer);
InputEvent MakeGestureEvent(platform::EventType type, const GesturePayload& gesture);

}  // namespace talvo::viewer
