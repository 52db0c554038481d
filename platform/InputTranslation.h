#pragma once
// Turning SDL's input events into the engine's input events.

#include <SDL2/SDL_events.h>

#include <cstdint>

#include "platform/Events.h"

namespace talvo::platform {

// Where the mouse was last seen, for the move deltas and the enter and leave events.
struct MouseTracking {
    bool inside = false;
    int32_t lastX = 0;
    int32_t lastY = 0;
};

struct TranslatedInput {
    Event events[2];  // a MouseEnter may come before a MouseMove
    int count = 0;
    // False for what the platform leaves to the system: system keys, other mouse buttons, and
    // events that are not input.
    bool consumed = false;
};

// Mapping rules:
// - Keys: KeyCodeFromSDLKey; system keys (IsSystemKey) give nothing.
// - Buttons: left 1, right 2, middle 4; the second press of a double click comes as a MouseUp
//   with clicks 2, so a double click reads down, up, up (2), up.
// - Wheel: 120 per notch; a purely sideways scroll gives nothing.
// - The first move over a window gives MouseEnter first; leaving gives MouseLeave.
TranslatedInput TranslateSDLEvent(const SDL_Event& event, MouseTracking& mouse);

// The SDL window id an event is addressed to; 0 for events of no window.
uint32_t WindowIDOf(const SDL_Event& event);

}  // namespace talvo::platform
