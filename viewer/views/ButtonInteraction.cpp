/*
 * GoTo is the one place the state changes, and it calls SetState only on a real change.
 * pressedInside_ records whether the current left press began on the button. That decides whether
 * a release clicks and whether a drag is consumed.
 */
#include "viewer/views/ButtonInteraction.h"

namespace talvo::viewer {
namespace {
bool IsLeft(uint8_t buttons) { return (buttons & platform::kMouseButtonLeft) != 0; }
}  // namespace

void ButtonInteraction::GoTo(ButtonState state) {
    if (state_ == state) return;
    state_ = state;
    SetState(state);
}

void ButtonInteraction::SetEnabled(bool enabled) {
    enabled_ = enabled;
    GoTo(ButtonState::Normal);
}

bool ButtonInteraction::HandleEvent(const InputEvent& event) { return enabled_ && UIResponder::HandleEvent(event); }

bool ButtonInteraction::OnMouseDown(const PointerPayload& pointer) {
    if (!IsLeft(pointer.buttons)) return false;
    // A press off the button returns false, so other responders can take it.
    pressedInside_ = HitTest(pointer.x, pointer.y);
    if (pressedInside_) GoTo(ButtonState::Pressed);
    return pressedInside_;
}

bool ButtonInteraction::OnMouseUp(const PointerPayload& pointer) {
    if (!IsLeft(pointer.buttons)) return false;
    const bool inside = HitTest(pointer.x, pointer.y);
    const bool wasPressed = pressedInside_;
    // A release outside after a press inside gives no click. It leaves the state as the drag set
    // it, yet is still consumed.
    if (inside && wasPressed) OnClick();
    if (inside) GoTo(ButtonState::Hover);
    pressedInside_ = false;
    // A release after a press on the button is the button's, wherever it happens.
    return wasPressed;
}

bool ButtonInteraction::OnMouseMove(const PointerPayload& pointer) {
    const bool inside = HitTest(pointer.x, pointer.y);
    if (state_ != ButtonState::Hover && inside) {
        GoTo(ButtonState::Hover);
    } else if (state_ == ButtonState::Hover && !inside) {
        GoTo(ButtonState::Normal);
    }
    // Clears any stale press, so a later drag is not claimed by this button.
    pressedInside_ = false;
    return false;
}

bool ButtonInteraction::OnMouseDrag(const PointerPayload& pointer) {
    const bool inside = HitTest(pointer.x, pointer.y);
    if (!pressedInside_) return false;
    GoTo(inside ? ButtonState::Pressed : ButtonState::Normal);
    return true;
}

bool ButtonInteraction::OnTap(const GesturePayload& tap) {
    const bool inside = HitTest(static_cast<int32_t>(tap.x), static_cast<int32_t>(tap.y));
    if (inside) OnClick();
    pressedInside_ = false;
    // A tap always ends in Normal, even on a hit. Its coordinates are truncated to integers for
    // the hit test.
    GoTo(ButtonState::Normal);
    return inside;
}

}  // namespace talvo::viewer
