/*
 * Builds the viewer's InputEvent from platform events and from values the viewer makes itself.
 * Each builder sets the event code and fills at most the payload of that code's family, so every
 * other payload stays at its defaults.
 */
#include "viewer/input/InputEvent.h"

#include <cstring>

namespace talvo::viewer {

InputEvent FromPlatformEvent(const platform::Event& event) {
    InputEvent out;
    out.type = CodeOf(event.type);
    switch (event.type) {
        case platform::EventType::TextInput:
            // The copy depends on both text buffers having the same size, which is checked at
            // compile time. The last byte is then forced to NUL, so a platform buffer filled to
            // the end still reads as a terminated string.
            static_assert(sizeof(out.text.text) == sizeof(event.text.text));
            std::memcpy(out.text.text, event.text.text, sizeof(out.text.text));
            out.text.text[sizeof(out.text.text) - 1] = '\0';
            break;
        case platform::EventType::KeyDown:
        case platform::EventType::KeyUp:
            out.key.keyCode = event.key.keyCode;
            out.key.modifiers = event.key.modifiers;
            break;
        case platform::EventType::MouseDown:
        case platform::EventType::MouseUp:
        case platform::EventType::MouseMove:
        // All four pointer kinds share one payload. The platform's wheelY becomes wheelDelta, and
        // buttons and clicks are copied as they arrive.
        case platform::EventType::MouseWheel:
            out.pointer = PointerPayload{.x = event.mouse.x,
                                         .y = event.mouse.y,
                                         .dx = event.mouse.dx,
                                         .dy = event.mouse.dy,
                                         .wheelDelta = event.mouse.wheelY,
                                         .buttons = event.mouse.buttons,
                                         .clicks = event.mouse.clicks};
            break;
        // Touch, gesture and other codes get only their code set here, and their payloads stay at
        // the defaults.
        default:
            break;
    }
    return out;
}

InputEvent MakeKeyEvent(platform::EventType type, int64_t keyCode, uint16_t modifiers) {
    InputEvent out;
    out.type = CodeOf(type);
    out.key = KeyPayload{.keyCode = keyCode, .modifiers = modifiers};
    return out;
}

InputEvent MakePointerEvent(platform::EventType type, const PointerPayload& pointer) {
    InputEvent out;
    out.type = CodeOf(type);
    out.pointer = pointer;
    return out;
}

InputEvent MakeGestureEvent(platform::EventType type, const GesturePayload& gesture) {
    InputEvent out;
    out.type = CodeOf(type);
    out.gesture = gesture;
    return out;
}

}  // namespace talvo::viewer
