/*
 * Sends an InputEvent to the virtual handler for its kind and returns what that handler answers.
 * Subclasses override only the handlers they need; every other handler consumes nothing.
 */
#include "viewer/input/UIResponder.h"

namespace talvo::viewer {

bool UIResponder::HandleEvent(const InputEvent& event) {
    using platform::EventType;
    // A code with anything in its upper 32 bits is turned away before the cast to EventType. Such
    // a code therefore never reaches the switch as an enum value.
    if ((event.type >> 32) != 0) return false;
    switch (static_cast<EventType>(event.type)) {
        case EventType::KeyDown:
            return OnKeyDown(event.key);
        case EventType::KeyUp:
            return OnKeyUp(event.key);
        case EventType::MouseDown:
            return OnMouseDown(event.pointer);
        case EventType::MouseUp:
            return OnMouseUp(event.pointer);
        case EventType::MouseMove:
            // Only the left-button bit decides between drag and move. A move with only the right
            // button held goes to OnMouseMove.
            if ((event.pointer.buttons & platform::kMouseButtonLeft) != 0) return OnMouseDrag(event.pointer);
            return OnMouseMove(event.pointer);
        case EventType::MouseWheel:
            return OnMouseWheel(event.pointer);
        case EventType::TouchBegin:
            return OnTouchBegin(event.touch);
        case EventType::TouchMove:
            return OnTouchMove(event.touch);
        case EventType::TouchEnd:
            return OnTouchEnd(event.touch);
        case EventType::Tap:
            return OnTap(event.gesture);
        case EventType::DoubleTap:
            return OnDoubleTap(event.gesture);
        // Each gesture family numbers its end before its change.
        case EventType::PanBegin:
            return OnPanGesture(event.gesture, GesturePhase::Began);
        case EventType::PanChange:
            return OnPanGesture(event.gesture, GesturePhase::Changed);
        case EventType::PanEnd:
            return OnPanGesture(event.gesture, GesturePhase::Ended);
        case EventType::PinchBegin:
            return OnPinchGesture(event.gesture, GesturePhase::Began);
        case EventType::PinchChange:
            return OnPinchGesture(event.gesture, GesturePhase::Changed);
        case EventType::PinchEnd:
            return OnPinchGesture(event.gesture, GesturePhase::Ended);
        case EventType::RotateBegin:
            return OnRotateGesture(event.gesture, GesturePhase::Began);
        case EventType::RotateChange:
            return OnRotateGesture(event.gesture, GesturePhase::Changed);
        case EventType::RotateEnd:
            return OnRotateGesture(event.gesture, GesturePhase::Ended);
        // Codes with no case here also answer false, so the caller can offer the event to the next
        // responder.
        default:
            return false;
    }
}

}  // namespace talvo::viewer
