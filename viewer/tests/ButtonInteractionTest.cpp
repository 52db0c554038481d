/*
 * Tests how a button reacts to press, drag, release, hover, tap and disabling by sending made-up
 * pointer and gesture events through HandleEvent into a TestButton. TestButton records each state
 * it is shown and counts its clicks. Every test builds fresh buttons and checks two things:
 * HandleEvent's return value, which says whether the event was consumed, and the full order of
 * states passed to SetState.
 */
#include "viewer/views/ButtonInteraction.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvo::viewer {
namespace {

// A button over x in [0, 100), y in [0, 50).
struct TestButton : ButtonInteraction {
    // The bounds are half-open, so x = 100 or y = 50 already falls outside the button.
    bool HitTest(int32_t x, int32_t y) override { return x >= 0 && x < 100 && y >= 0 && y < 50; }
    // Each state change is appended rather than overwritten, so tests can compare the whole
    // sequence and not just the final state.
    void SetState(ButtonState state) override { shown.push_back(state); }
    void OnClick() override { ++clicks; }
    std::vector<ButtonState> shown;
    int clicks = 0;
};

// These are values for the pointer event's buttons field. Only kLeft starts a press; the
// right-button case shows that kRight is not consumed and changes no state.
constexpr uint8_t kLeft = 1;
constexpr uint8_t kRight = 2;

// The button sees input only through the responder's dispatch.
bool Down(TestButton& b, int32_t x, int32_t y, uint8_t button) {
    return b.HandleEvent(MakePointerEvent(platform::EventType::MouseDown, {.x = x, .y = y, .buttons = button, .clicks = 1}));
}
bool Up(TestButton& b, int32_t x, int32_t y, uint8_t button) {
    return b.HandleEvent(MakePointerEvent(platform::EventType::MouseUp, {.x = x, .y = y, .buttons = button, .clicks = 1}));
}
bool Move(TestButton& b, int32_t x, int32_t y) {
    // A move with no buttons field set. A plain move gives hover, and during a press it ends the
    // press without a click.
    return b.HandleEvent(MakePointerEvent(platform::EventType::MouseMove, {.x = x, .y = y}));
}
bool Drag(TestButton& b, int32_t x, int32_t y) {
    // A move with the left button held, so a press stays alive while the pointer leaves the button
    // and comes back.
    return b.HandleEvent(MakePointerEvent(platform::EventType::MouseMove, {.x = x, .y = y, .buttons = kLeft}));
}
bool Tap(TestButton& b, float x, float y) { return b.HandleEvent(MakeGestureEvent(platform::EventType::Tap, {.x = x, .y = y})); }

// Trace: the press at (10, 10) shows Pressed. Dragging to x = 200 shows Normal but is still
// consumed. Coming back to x = 20 shows Pressed again. The release there clicks once and shows
// Hover, because the pointer is still over the button.
TEST(ButtonInteractionTest, PressDragAndReleaseClickOnceWhenBothEndsAreInside) {
    TestButton b;
    EXPECT_TRUE(Down(b, 10, 10, kLeft));
    EXPECT_TRUE(Drag(b, 200, 10));
    EXPECT_EQ(b.GetState(), ButtonState::Normal);
    EXPECT_TRUE(Drag(b, 20, 10));
    EXPECT_EQ(b.GetState(), ButtonState::Pressed);
    EXPECT_TRUE(Up(b, 20, 10, kLeft));
    EXPECT_EQ(b.clicks, 1);
    EXPECT_EQ(b.GetState(), ButtonState::Hover);
    EXPECT_EQ(b.shown, (std::vector<ButtonState>{ButtonState::Pressed, ButtonState::Normal, ButtonState::Pressed,
                                                 ButtonState::Hover}));
    EXPECT_FALSE(Up(b, 20, 10, kLeft)) << "a second release belongs to no press";
    EXPECT_EQ(b.clicks, 1);
}

// Four separate buttons cover a press that ends outside, a press that starts outside, a press
// ended by a move without a button, and a right-button press.
TEST(ButtonInteractionTest, PressesThatDoNotStartOrEndInsideNeverClick) {
    TestButton out;
    EXPECT_TRUE(Down(out, 10, 10, kLeft));
    EXPECT_TRUE(Drag(out, 200, 10));
    EXPECT_TRUE(Up(out, 200, 10, kLeft)) << "consumed though outside";
    EXPECT_EQ(out.clicks, 0);
    EXPECT_EQ(out.GetState(), ButtonState::Normal);

    TestButton across;
    // A press that starts outside is not consumed, so the drag and release that follow inside are
    // not consumed either, and no click happens.
    EXPECT_FALSE(Down(across, 200, 10, kLeft));
    EXPECT_FALSE(Drag(across, 10, 10));
    EXPECT_FALSE(Up(across, 10, 10, kLeft));
    EXPECT_EQ(across.clicks, 0);
    EXPECT_EQ(across.shown, std::vector<ButtonState>{ButtonState::Hover}) << "only the release shows hover";

    TestButton moved;
    Down(moved, 10, 10, kLeft);
    Move(moved, 11, 10);
    EXPECT_FALSE(Up(moved, 11, 10, kLeft)) << "a move without button ends the press";
    EXPECT_EQ(moved.clicks, 0);

    TestButton right;
    EXPECT_FALSE(Down(right, 10, 10, kRight));
    EXPECT_TRUE(right.shown.empty());
}

// Hovering from a plain move changes state but returns false. A tap outside clears hover without
// being consumed; a tap inside clicks.
TEST(ButtonInteractionTest, HoverTapsAndDisabling) {
    TestButton b;
    EXPECT_FALSE(Move(b, 10, 10));
    EXPECT_EQ(b.GetState(), ButtonState::Hover);
    EXPECT_FALSE(Tap(b, 300.5f, 10.0f));
    EXPECT_EQ(b.GetState(), ButtonState::Normal) << "a tap outside still ends the hover";
    EXPECT_TRUE(Tap(b, 99.9f, 10.0f));
    EXPECT_EQ(b.clicks, 1);

    Move(b, 10, 10);
    // Disabling drops the hover back to Normal. After that, both presses and taps inside are
    // refused and the click count stays at 1.
    b.SetEnabled(false);
    EXPECT_EQ(b.GetState(), ButtonState::Normal);
    EXPECT_FALSE(Down(b, 10, 10, kLeft));
    EXPECT_FALSE(Tap(b, 10, 10));
    EXPECT_EQ(b.clicks, 1);
}

}  // namespace
}  // namespace talvo::viewer
