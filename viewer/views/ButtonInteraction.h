#pragma once
// The input side of a button drawn on the canvas: pointer and tap events become the states normal,
// hover and pressed, and a click when a press that began on the button is released on it. The
// concrete button says where it is, how it shows a state and what a click does.
//
// Input reaches the handlers only through HandleEvent while the button is enabled.

#include <cstdint>

#include "viewer/input/UIResponder.h"

namespace talvo::viewer {

enum class ButtonState : int32_t { Normal = 0, Hover = 1, Pressed = 2 };

class ButtonInteraction : public UIResponder {
public:

    bool IsEnabled() const { return enabled_; }
    // Whatever the value, a button not in the normal state goes back to it.
    void SetEnabled(bool enabled);
    void ChangeState(ButtonState state) { GoTo(state); }
    ButtonState GetState() const { return state_; }

    // While disabled no handler runs and nothing is handled.
    bool HandleEvent(const InputEvent& event) override;

    // Only the left button presses and releases the button.
    bool OnMouseDown(const PointerPayload& pointer) override;
    bool OnMouseUp(const PointerPayload& pointer) override;
    // A move with no left button held; never consumed.
    bool OnMouseMove(const PointerPayload& pointer) override;
    bool OnMouseDrag(const PointerPayload& pointer) override;
    bool OnTap(const GesturePayload& tap) override;

protected:
    virtual bool HitTest(int32_t x, int32_t y) = 0;
    virtual void SetState(ButtonState state) = 0;
    virtual void OnClick() = 0;

private:
    void GoTo(ButtonState state);

    bool enabled_ = true;
    bool pressedInside_ = false;
    ButtonState state_ = ButtonState::Normal;
};

}  // namespace talvo::viewer
