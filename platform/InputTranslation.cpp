/*
 * Turns SDL input into at most two engine events per SDL event. TranslateSDLEvent picks a helper
 * by event type; each builds an Event through Typed or Mouse, appends it with Add and sets
 * consumed. MouseTracking belongs to the caller and persists across calls: its inside flag pairs
 * MouseEnter with MouseLeave, and its last position gives the move deltas. The events must
 * therefore arrive in order for the same tracking object. WindowIDOf reads the target window from
 * the same event types, so the caller can route each result.
 */
#include "platform/InputTranslation.h"

#include <cmath>
#include <cstring>

#include "platform/KeyCodes.h"

namespace talvo::platform {
namespace {

// No bounds check: the two slots hold enough because no path adds more than a MouseEnter and a
// MouseMove.
void Add(TranslatedInput& out, const Event& event) { out.events[out.count++] = event; }

Event Typed(EventType type) {
    Event event{};
    event.type = type;
    return event;
}

Event Mouse(EventType type, int32_t x, int32_t y, uint8_t buttons, uint8_t clicks) {
    Event event = Typed(type);
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.buttons = buttons;
    event.mouse.clicks = clicks;
    return event;
}

// SDL numbers the middle button 2 and the right one 3.
uint8_t ButtonBit(uint8_t sdlButton) {
    // Any other button gives 0, and TranslateButton then leaves the event unconsumed.
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return kMouseButtonLeft;
        case SDL_BUTTON_RIGHT:
            return kMouseButtonRight;
        case SDL_BUTTON_MIDDLE:
            return kMouseButtonMiddle;
        default:
            return 0;
    }
}

uint8_t ButtonBits(uint32_t sdlState) {
    uint8_t bits = 0;
    // Maps SDL's held-button mask to the engine's bits, for example left with right held gives 1 |
    // 2 = 3.
    bits |= (sdlState & SDL_BUTTON_LMASK) != 0 ? kMouseButtonLeft : 0;
    bits |= (sdlState & SDL_BUTTON_RMASK) != 0 ? kMouseButtonRight : 0;
    bits |= (sdlState & SDL_BUTTON_MMASK) != 0 ? kMouseButtonMiddle : 0;
    return bits;
}

void TranslateKey(const SDL_KeyboardEvent& key, TranslatedInput& out) {
    // Returns before consumed is set, so the system keeps the event.
    if (IsSystemKey(key.keysym.sym, key.keysym.mod)) {
        return;
    }
    Event event = Typed(key.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp);
    event.key.keyCode = KeyCodeFromSDLKey(key.keysym.sym);
    event.key.repeat = false;
    // The SDL_Keymod bits pass through unchanged.
    event.key.modifiers = key.keysym.mod;
    Add(out, event);
    out.consumed = true;
}

void TranslateText(const SDL_TextInputEvent& text, TranslatedInput& out) {
    Event event = Typed(EventType::TextInput);
    static_assert(sizeof(event.text.text) >= sizeof(text.text));
    // Copies SDL's whole fixed buffer, then forces a terminator in its last byte; the
    // static_assert guarantees the destination is large enough.
    std::memcpy(event.text.text, text.text, sizeof(text.text));
    event.text.text[sizeof(text.text) - 1] = '\0';
    Add(out, event);
    out.consumed = true;
}

void TranslateMotion(const SDL_MouseMotionEvent& motion, MouseTracking& mouse, TranslatedInput& out) {
    // The enter event goes in the same result as the first move, ahead of it.
    if (!mouse.inside) {
        Add(out, Typed(EventType::MouseEnter));
        mouse.inside = true;
    }
    Event event = Mouse(EventType::MouseMove, motion.x, motion.y, ButtonBits(motion.state), 0);
    // Deltas come from the last position seen, kept even across a leave: from 100,50 to 103,48
    // gives dx 3 and dy -2. Before any move the last position is 0,0.
    event.mouse.dx = motion.x - mouse.lastX;
    event.mouse.dy = motion.y - mouse.lastY;
    mouse.lastX = motion.x;
    mouse.lastY = motion.y;
    Add(out, event);
    out.consumed = true;
}

void TranslateButton(const SDL_MouseButtonEvent& button, TranslatedInput& out) {
    const uint8_t bit = ButtonBit(button.button);
    if (bit == 0) {
        return;
    }
    // Odd click counts press and even ones release: clicks 1 gives MouseDown, the second press
    // (clicks 2) gives MouseUp with clicks 2, and a third press (clicks 3) gives MouseDown again.
    if (button.type == SDL_MOUSEBUTTONDOWN && button.clicks % 2 == 1) {
        Add(out, Mouse(EventType::MouseDown, button.x, button.y, bit, 1));
    } else if (button.type == SDL_MOUSEBUTTONDOWN) {
        Add(out, Mouse(EventType::MouseUp, button.x, button.y, bit, 2));
    } else {
        Add(out, Mouse(EventType::MouseUp, button.x, button.y, bit, 1));
    }
    out.consumed = true;
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel, TranslatedInput& out) {
    // Set before the early return, so a wheel event with no vertical movement is still consumed
    // but gives no event.
    out.consumed = true;
    // Some drivers report the opposite sign and say so.
    const float y = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.preciseY : wheel.preciseY;
    // 120 per unit: preciseY 1.0 gives 120 and 0.5 gives 60, while 0.004 rounds lround(0.48) to 0
    // and is dropped. Horizontal movement is not read.
    const auto notches = static_cast<int32_t>(std::lround(y * 120.0f));
    if (notches == 0) {
        return;
    }
    Event event = Mouse(EventType::MouseWheel, wheel.mouseX, wheel.mouseY, 0, 0);
    event.mouse.wheelX = 0;
    event.mouse.wheelY = notches;
    Add(out, event);
}

}  // namespace

TranslatedInput TranslateSDLEvent(const SDL_Event& event, MouseTracking& mouse) {
    TranslatedInput out;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key, out);
            break;
        case SDL_TEXTINPUT:
            TranslateText(event.text, out);
            break;
        case SDL_MOUSEMOTION:
            TranslateMotion(event.motion, mouse, out);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateButton(event.button, out);
            break;
        case SDL_MOUSEWHEEL:
            TranslateWheel(event.wheel, out);
            break;
        case SDL_WINDOWEVENT:
            // Only a window the mouse is inside gives MouseLeave; a second leave is neither
            // translated nor consumed.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE && mouse.inside) {
                Add(out, Typed(EventType::MouseLeave));
                mouse.inside = false;
                out.consumed = true;
            }
            break;
        default:
            break;
    }
    return out;
}

uint32_t WindowIDOf(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_TEXTINPUT:
            return event.text.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        default:
            // Any other event type gives 0, the same value the caller sees for events of no
            // window.
            return 0;
    }
}

}  // namespace talvo::platform
