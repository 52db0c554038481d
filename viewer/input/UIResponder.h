#pragma once
// The base of every viewer object that reacts to input. HandleEvent splits an event by its code into
// one handler per kind of input; a handler answers true when it consumed the event, and the caller
// then offers it to nobody else. The base handlers consume nothing.

#include <cstdint>

#include "viewer/input/InputEvent.h"

namespace talvo::viewer {

enum class GesturePhase : int32_t { Began = 0, Changed = 1, Ended = 2 };

class UIResponder {
public:
    virtual ~UIResponder() = default;

    // Key events go to OnKeyDown and OnKeyUp; button events to OnMouseDown and OnMouseUp; a move
    // to OnMouseDrag while the left button is held (whatever else is), else to OnMouseMove; touches
    // and gestures to their handlers, the gesture families with their phase. Every other code, the
    // pointer entering and leaving the window included, is not handled.
    virtual bool HandleEvent(const InputEvent& event);

    virtual bool OnKeyDown(const KeyPayload&) { return false; }
    virtual bool OnKeyUp(const KeyPayload&) { return false; }
    virtual bool OnMouseDown(const PointerPayload&) { return false; }
    virtual bool OnMouseUp(const PointerPayload&) { return false; }
    virtual bool OnMouseMove(const PointerPayload&) { return false; }
    virtual bool OnMouseDrag(const PointerPayload&) { return false; }
    virtual bool OnMouseWheel(const PointerPayload&) { return false; }
    virtual bool OnTouchBegin(const TouchPayload&) { return false; }
    virtual bool OnTouchMove(const TouchPayload&) { return false; }
    virtual bool OnTouchEnd(const TouchPayload&) { return false; }
    virtual bool OnTap(const GesturePayload&) { return false; }
    virtual bool OnDoubleTap(const GesturePayload&) { return false; }
    virtual bool OnPanGesture(const GesturePayload&, GesturePhase) { return false; }
    virtual bool OnPinchGesture(const GesturePayload&, GesturePhase) { return false; }
    virtual bool OnRotateGesture(const GesturePayload&, GesturePhase) { return false; }

    // Once per frame from the owner, with the frame time in seconds.
    virtual void Update(double) {}
};

}  // namespace talvo::viewer
