#include "viewer/views/ButtonInteraction.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvo::viewer {
namespace {

// A button over x in [0, 100), y in [0, 50).
struct TestButton : ButtonInteraction {
    bool HitTest(int32_t x, int32_t y) override { return x >= 0 && x < 100 && y >= 0 && y < 50; }
    void SetState(ButtonState state) override { shown.push_back(state); }
    void OnClick() override { ++clicks; }
    std::vector<ButtonState> shown;
    int clicks = 0;
};

constexpr uint8_t kLeft = 1;
constexpr uint8_t kRight = 2;

TEST(ButtonInteractionTest, PressDragAndReleaseClickOnceWhenBothEndsAreInside) {
    TestButton b;
    EXPECT_TRUE(b.OnMouseDown(10, 10, kLeft));
    EXPECT_TRUE(b.OnMouseDrag(200, 10));
    EXPECT_EQ(b.GetState(), ButtonState::Normal);
    EXPECT_TRUE(b.OnMouseDrag(20, 10));
    EXPECT_EQ(b.GetState(), ButtonState::Pressed);
    EXPECT_TRUE(b.OnMouseUp(20, 10, kLeft));
    EXPECT_EQ(b.clicks, 1);
    EXPECT_EQ(b.GetState(), ButtonState::Hover);
    EXPECT_EQ(b.shown, (std::vector<ButtonState>{ButtonState::Pressed, ButtonState::Normal, ButtonState::Pressed,
                                                 ButtonState::Hover}));
    EXPECT_FALSE(b.OnMouseUp(20, 10, kLeft)) << "a second release belongs to no press";
    EXPECT_EQ(b.clicks, 1);
}

TEST(ButtonInteractionTest, PressesThatDoNotStartOrEndInsideNeverClick) {
    TestButton out;
    EXPECT_TRUE(out.OnMouseDown(10, 10, kLeft));
    EXPECT_TRUE(out.OnMouseDrag(200, 10));
    EXPECT_TRUE(out.OnMouseUp(200, 10, kLeft)) << "consumed though outside";
    EXPECT_EQ(out.clicks, 0);
    EXPECT_EQ(out.GetState(), ButtonState::Normal);

    TestButton across;
    EXPECT_FALSE(across.OnMouseDown(200, 10, kLeft));
    EXPECT_FALSE(across.OnMouseDrag(10, 10));
    EXPECT_FALSE(across.OnMouseUp(10, 10, kLeft));
    EXPECT_EQ(across.clicks, 0);
    EXPECT_EQ(across.shown, std::vector<ButtonState>{ButtonState::Hover}) << "only the release shows hover";

    TestButton moved;
    moved.OnMouseDown(10, 10, kLeft);
    moved.OnMouseMove(11, 10);
    EXPECT_FALSE(moved.OnMouseUp(11, 10, kLeft)) << "a move without button ends the press";
    EXPECT_EQ(moved.clicks, 0);

    TestButton right;
    EXPECT_FALSE(right.OnMouseDown(10, 10, kRight));
    EXPECT_TRUE(right.shown.empty());
}

TEST(ButtonInteractionTest, HoverTapsAndDisabling) {
    TestButton b;
    EXPECT_FALSE(b.OnMouseMove(10, 10));
    EXPECT_EQ(b.GetState(), ButtonState::Hover);
    EXPECT_FALSE(b.OnTap(300.5f, 10.0f));
    EXPECT_EQ(b.GetState(), ButtonState::Normal) << "a tap outside still ends the hover";
    EXPECT_TRUE(b.OnTap(99.9f, 10.0f));
    EXPECT_EQ(b.clicks, 1);

    b.OnMouseMove(10, 10);
    b.SetEnabled(false);
    EXPECT_EQ(b.GetState(), ButtonState::Normal);
    EXPECT_FALSE(b.OnMouseDown(10, 10, kLeft));
    EXPECT_FALSE(b.OnTap(10, 10));
    EXPECT_EQ(b.clicks, 1);
}

}  // namespace
}  // namespace talvo::viewer
