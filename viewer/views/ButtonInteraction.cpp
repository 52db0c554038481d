#include "viewer/views/ButtonInteraction.h"

namespace talvo::viewer {
namespace {
bool IsLeft(uint8_t buttons) { return (buttons & 1u) != 0; }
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

bool ButtonInteraction::OnMouseDown(int32_t x, int32_t y, uint8_t buttons) {
    if (!enabled_ || !IsLeft(buttons)) return false;
    pressedInside_ = HitTest(x, y);
    if (pressedInside_) GoTo(ButtonState::Pressed);
    return pressedInside_;
}

bool ButtonInteraction::OnMouseUp(int32_t x, int32_t y, uint8_t buttons) {
    if (!enabled_ || !IsLeft(buttons)) return false;
    const bool inside = HitTest(x, y);
    const bool wasPressed = pressedInside_;
    if (inside && wasPressed) OnClick();
    if (inside) GoTo(ButtonState::Hover);
    pressedInside_ = false;
    // A release after a press on the button is the button's, wherever it happens.
    return wasPressed;
}

bool ButtonInteraction::OnMouseMove(int32_t x, int32_t y) {
    if (!enabled_) return false;
    const bool inside = HitTest(x, y);
    if (state_ != ButtonState::Hover && inside) {
        GoTo(ButtonState::Hover);
    } else if (state_ == ButtonState::Hover && !inside) {
        GoTo(ButtonState::Normal);
    }
    pressedInside_ = false;
    return false;
}

bool ButtonInteraction::OnMouseDrag(int32_t x, int32_t y) {
    if (!enabled_) return false;
    const bool inside = HitTest(x, y);
    if (!pressedInside_) return false;
    GoTo(inside ? ButtonState::Pressed : ButtonState::Normal);
    return true;
}

bool ButtonInteraction::OnTap(float x, float y) {
    if (!enabled_) return false;
    const bool inside = HitTest(static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (inside) OnClick();
    pressedInside_ = false;
    GoTo(ButtonState::Normal);
    return inside;
}

}  // namespace talvo::viewer
