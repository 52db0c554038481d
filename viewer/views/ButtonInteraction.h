#pragma once
// The input side of a button drawn on the canvas: pointer and tap events become the states normal,
// hover and pressed, and a click when a press that began on the button is released on it. The
// concrete button says where it is, how it shows a state and what a click does.
//
// The handlers take the pointer position in window pixels; the input responder's dispatch calls
// them while the button is enabled.

#include <cstdint>

namespace talvo::viewer {

enum class ButtonState : int32_t { Normal = 0, Hover = 1, Pressed = 2 };

class ButtonInteraction {
public:
    virtual ~ButtonInteraction() = default;

    bool IsEnabled() const { return enabled_; }
    // Whatever the value, a button not in the normal state goes back to it.
    void SetEnabled(bool enabled);
    void ChangeState(ButtonState state) { GoTo(state); }
    ButtonState GetState() const { return state_; }

    // Each answers whether the event was handled; nothing is handled while disabled. `buttons` is
    // the pointer's button bits, bit 0 the left one.
    bool OnMouseDown(int32_t x, int32_t y, uint8_t buttons);
    bool OnMouseUp(int32_t x, int32_t y, uint8_t buttons);
    // A move with no button held; never consumed.
    bool OnMouseMove(int32_t x, int32_t y);
    // A move with the left button held.
    bool OnMouseDrag(int32_t x, int32_t y);
    bool OnTap(float x, float y);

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
