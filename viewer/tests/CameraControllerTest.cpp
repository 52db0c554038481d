/*
 * Tests how CameraController eases the camera towards pan, zoom, rotation and whole-camera targets
 * on each Update, reading time from the argument to Update. It also tests aspect-ratio changes and
 * flights. A flight is a CameraTransition sampled from its start time, with an end callback that
 * runs once when the flight ends on time and never when it is dropped. LinearTransition is a
 * minimal transition that moves only the position, so flight results can be checked with plain
 * arithmetic.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "viewer/camera/CameraController.h"

namespace talvo::viewer {
namespace {

// One frame at 60 frames per second.
constexpr double kFrame = 1.0 / 60.0;

// Moves the centre linearly from one camera to another over its duration.
class LinearTransition : public CameraTransition {
public:
    LinearTransition(const Camera& from, const Camera& to, float duration) : from_(from), to_(to), duration_(duration) {}
    float GetDuration() const override { return duration_; }
    // Sample clamps time at both ends. With duration 0, a sample at t = 0 still returns from_,
    // because the first test wins.
    Camera Sample(float t) const override {
        if (t <= 0.0f) return from_;
        if (t >= duration_) return to_;
        Camera c = from_;
        // Only the position is interpolated; rotation and size stay at from_'s values throughout.
        c.SetPosition(from_.GetPosition() + (to_.GetPosition() - from_.GetPosition()) * double(t / duration_));
        return c;
    }

private:
    Camera from_, to_;
    float duration_;
};

std::unique_ptr<CameraTransition> Linear(const Camera& from, const Camera& to, float duration) {
    return std::make_unique<LinearTransition>(from, to, duration);
}

TEST(CameraControllerTest, PanCoversAFixedShareOfTheWayPerFrameAndSnaps) {
    CameraController controller;
    controller.PanTo({1000.0, 0.0});
    EXPECT_EQ(controller.GetTargetPosition(), glm::dvec2(1000.0, 0.0));
    // The first Update only records the clock and does not move the camera.
    controller.Update(10.0);
    EXPECT_EQ(controller.GetCamera().px, 0.0) << "the first update has no frame time";

    double time = 10.0;
    double remaining = 1000.0;
    int frames = 0;
    // frames == 0 forces at least one iteration, even though the camera starts away from the
    // target.
    while (controller.GetTargetPosition() != controller.GetCamera().GetPosition() || frames == 0) {
        time += kFrame;
        controller.Update(time);
        const double left = 1000.0 - controller.GetCamera().px;
        if (left > 0.0) {
            EXPECT_NEAR(left / remaining, 0.870, 0.001) << "frame " << frames;
        } else {
            // With the default width of 1000, a frame snaps to the target once it starts less than
            // about 0.26 away.
            EXPECT_LT(remaining, 1000.0 / 3840.0) << "snaps only once a frame starts closer than sx / 3840";
        }
        remaining = left;
        ASSERT_LT(++frames, 200);
    }
    EXPECT_EQ(controller.GetCamera().GetPosition(), glm::dvec2(1000.0, 0.0));
    EXPECT_GE(remaining, 0.0);
    // Keeping 0.87 of the distance per frame leaves 1000 x 0.87^50, about 0.95, after 50 frames.
    // That is still above the 0.26 snap distance, so more than 50 frames are needed.
    EXPECT_GT(frames, 50);
}

TEST(CameraControllerTest, ZoomKeepsItsPointOnScreenAndInterpolatesTheZoomFactor) {
    CameraController controller;
    const glm::dvec2 point(300.0, -200.0);
    const Rect2i viewport(0, 0, 800, 800);
    const glm::vec2 onScreen = WorldToScreen(point, controller.GetCamera(), viewport);
    controller.ZoomTo(point, {500.0, 500.0});
    controller.Update(0.0);
    controller.Update(kFrame);
    // 1000 / size runs from 1 towards 2 by the frame's share.
    const double share = 1.0 - std::pow(CameraController::kSmoothingBase, static_cast<double>(static_cast<float>(kFrame)));
    EXPECT_NEAR(1000.0 / controller.GetCamera().sx, 1.0 + share, 1e-12);
    // Every frame until arrival, the zoom point's screen position must stay within 1e-3 pixels of
    // where it started.
    for (int frame = 2; controller.GetTargetSize() != controller.GetCamera().GetSize(); ++frame) {
        const glm::vec2 now = WorldToScreen(point, controller.GetCamera(), viewport);
        EXPECT_NEAR(now.x, onScreen.x, 1e-3);
        EXPECT_NEAR(now.y, onScreen.y, 1e-3);
        controller.Update(frame * kFrame);
        ASSERT_LT(frame, 500);
    }
    EXPECT_EQ(controller.GetCamera().GetSize(), glm::dvec2(500.0, 500.0));
    const glm::vec2 end = WorldToScreen(point, controller.GetCamera(), viewport);
    EXPECT_NEAR(end.x, onScreen.x, 1e-3);
    EXPECT_NEAR(end.y, onScreen.y, 1e-3);
}

// From 350 to 10 the short way is 20 degrees through 0, not 340 degrees backwards.
TEST(CameraControllerTest, RotationTurnsTheShortWayThroughZero) {
    CameraController controller;
    Camera start;
    start.SetRotation(350.0f);
    controller.SetCamera(start);
    controller.RotateTo(controller.GetCamera().GetPosition(), 10.0f);
    controller.Update(0.0);
    std::vector<float> seen;
    for (int frame = 1; controller.GetTargetRotation() != controller.GetCamera().r; ++frame) {
        controller.Update(frame * kFrame);
        seen.push_back(controller.GetCamera().r);
        ASSERT_LT(frame, 500);
    }
    ASSERT_GT(seen.size(), 5u);
    EXPECT_GT(seen[0], 350.0f);
    // Every sample lies either above 350 or at or below 10, so the camera never passes through the
    // long way.
    for (const float r : seen) EXPECT_TRUE(r > 350.0f || r <= 10.0f) << r;
    EXPECT_EQ(controller.GetCamera().r, 10.0f);
}

TEST(CameraControllerTest, WholeCameraMoveArrivesOnAllFields) {
    CameraController controller;
    const Camera target({-400.0, 250.0}, 359.0f, {2400.0, 1350.0});
    controller.AnimateTo(target);
    controller.Update(0.0);
    for (int frame = 1; frame < 400 && controller.GetCamera() != target; ++frame) controller.Update(frame * kFrame);
    EXPECT_EQ(controller.GetCamera(), target);
    // Arrived: nothing pending any more, the camera stays.
    controller.Update(1000.0);
    EXPECT_EQ(controller.GetCamera(), target);
}

TEST(CameraControllerTest, RepeatingTheLastZoomChangesNothing) {
    CameraController controller;
    controller.ZoomTo({0.0, 0.0}, {500.0, 500.0});
    // Applies the pending zoom immediately, so the same zoom requested later matches the current
    // target.
    controller.ApplyPendingMoves();
    controller.SetPositionNow({70.0, 0.0});
    controller.StartTransition(Linear(controller.GetCamera(), Camera({170.0, 0.0}, 0.0f, {500.0, 500.0}), 1.0f), nullptr);
    controller.ZoomTo({0.0, 0.0}, {500.0, 500.0});
    EXPECT_TRUE(controller.IsInTransition()) << "the same zoom again does not even drop the flight";
    EXPECT_EQ(controller.GetTargetSize(), glm::dvec2(500.0, 500.0));
    // A different zoom size replaces the target and drops the flight.
    controller.ZoomTo({0.0, 0.0}, {400.0, 400.0});
    EXPECT_FALSE(controller.IsInTransition());
    EXPECT_EQ(controller.GetTargetSize(), glm::dvec2(400.0, 400.0));
}

TEST(CameraControllerTest, AspectRatioKeepsTheShorterSide) {
    CameraController controller;
    controller.SetAspectRatio(16.0f / 9.0f);
    // The shorter side is kept at 1000: at 16:9 the width becomes 1000 x 16 / 9, about 1777.78.
    EXPECT_NEAR(controller.GetCamera().sx, 1777.78, 0.01);
    EXPECT_EQ(controller.GetCamera().sy, 1000.0);
    controller.SetAspectRatio(0.5f);
    EXPECT_EQ(controller.GetCamera().GetSize(), glm::dvec2(1000.0, 2000.0));

    // The same ratio again leaves a running flight alone; another one finishes it first.
    int ended = 0;
    controller.StartTransition(Linear(controller.GetCamera(), Camera({50.0, 0.0}, 0.0f, {1000.0, 2000.0}), 1.0f),
                               [&] { ++ended; });
    controller.SetAspectRatio(0.5f);
    EXPECT_TRUE(controller.IsInTransition());
    // A new ratio first finishes the flight, which puts the camera at (50, 0) and runs the
    // callback once, and then reshapes it to 1000 x 1000.
    controller.SetAspectRatio(1.0f);
    EXPECT_FALSE(controller.IsInTransition());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(controller.GetCamera(), Camera({50.0, 0.0}, 0.0f, {1000.0, 1000.0}));
}

TEST(CameraControllerTest, AspectRatioThatIsNoSizeIsRefused) {
    // Zero, negative, NaN and infinite ratios are all refused: the camera stays at its default and
    // an error is logged.
    for (const float aspect : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        CameraController controller;
        log::LogCapture capture;
        controller.SetAspectRatio(aspect);
        EXPECT_EQ(controller.GetCamera(), Camera()) << aspect;
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "CameraController::SetAspectRatio: invalid aspect ratio")) << aspect;
    }
}

TEST(CameraControllerTest, TransitionRunsOnFrameTimeAndCallsBackOnceAtItsEnd) {
    CameraController controller;
    controller.Update(5.0);
    int ended = 0;
    bool inTransitionDuringCallback = true;
    controller.StartTransition(Linear(Camera(), Camera({100.0, 0.0}, 0.0f, {1000.0, 1000.0}), 2.0f), [&] {
        ++ended;
        inTransitionDuringCallback = controller.IsInTransition();
    });
    EXPECT_FLOAT_EQ(controller.GetTransitionDuration(), 2.0f);
    // The flight started at time 5 with duration 2, so at time 6 it is halfway and px is 50.
    controller.Update(6.0);
    EXPECT_DOUBLE_EQ(controller.GetCamera().px, 50.0);
    EXPECT_EQ(ended, 0);
    controller.Update(7.5);
    EXPECT_EQ(controller.GetCamera().px, 100.0);
    EXPECT_EQ(ended, 1);
    // The flight has already ended when its callback runs, which is what lets a callback start the
    // next flight.
    EXPECT_FALSE(inTransitionDuringCallback);
    controller.Update(8.0);
    EXPECT_EQ(ended, 1);
}

TEST(CameraControllerTest, CallbackMayStartTheNextFlight) {
    CameraController controller;
    controller.Update(0.0);
    std::vector<int> ended;
    controller.StartTransition(Linear(Camera(), Camera({10.0, 0.0}, 0.0f, {1000.0, 1000.0}), 0.0f), [&] {
        ended.push_back(1);
        controller.StartTransition(Linear(Camera({10.0, 0.0}, 0.0f, {1000.0, 1000.0}), Camera({20.0, 0.0}, 0.0f, {1000.0, 1000.0}), 1.0f),
                                   [&] { ended.push_back(2); });
    });
    // The zero-duration flight started at time 0 ends at this Update. Sample(0) gives from_, so px
    // is 0. Its callback starts the second flight at time 0, which ends at time 1.0 with px at 20.
    controller.Update(0.0);
    EXPECT_EQ(ended, std::vector<int>({1})) << "a flight of no duration ends at the next update";
    EXPECT_EQ(controller.GetCamera().px, 0.0) << "with its camera at time 0";
    EXPECT_TRUE(controller.IsInTransition());
    controller.Update(1.0);
    EXPECT_EQ(ended, std::vector<int>({1, 2}));
    EXPECT_EQ(controller.GetCamera().px, 20.0);
}

TEST(CameraControllerTest, DroppedFlightsNeverCallBack) {
    int ended = 0;
    const auto flight = [] { return Linear(Camera(), Camera({10.0, 0.0}, 0.0f, {1000.0, 1000.0}), 1.0f); };
    const std::function<void(CameraController&)> drops[] = {
        [](CameraController& c) { c.StopTransition(); },
        [](CameraController& c) { c.SetCamera(Camera({3.0, 4.0}, 0.0f, {10.0, 10.0})); },
        [](CameraController& c) { c.PanTo({5.0, 5.0}); },
        [](CameraController& c) { c.RotateTo({0.0, 0.0}, 90.0f); },
        [](CameraController& c) { c.AnimateTo(Camera()); },
    };
    // Each way of dropping a flight clears it without a callback. Later updates and
    // FinishTransition do not run the callback either.
    for (const auto& drop : drops) {
        CameraController controller;
        controller.Update(0.0);
        controller.StartTransition(flight(), [&] { ++ended; });
        drop(controller);
        EXPECT_FALSE(controller.IsInTransition());
        for (int i = 1; i < 5; ++i) controller.Update(i);
        controller.FinishTransition();
    }
    EXPECT_EQ(ended, 0);
}

TEST(CameraControllerTest, StartingAFlightEndsPendingMovesAndAnEarlyOneEndsAtTheFirstUpdate) {
    CameraController controller;
    controller.PanTo({500.0, 0.0});
    controller.ZoomTo({0.0, 0.0}, {10.0, 10.0});
    int ended = 0;
    controller.StartTransition(Linear(Camera(), Camera({7.0, 0.0}, 0.0f, {1000.0, 1000.0}), 3.0f), [&] { ++ended; });
    // Starting a flight discards the pending pan and zoom: both targets now equal the current
    // camera.
    EXPECT_EQ(controller.GetTargetPosition(), controller.GetCamera().GetPosition());
    EXPECT_EQ(controller.GetTargetSize(), controller.GetCamera().GetSize());
    // Started before any update: its start time is -1, so the first update is already past its end.
    controller.Update(100.0);
    EXPECT_EQ(ended, 1);
    // px equals the flight's end value of 7, because time 100 is long past the flight's end.
    EXPECT_EQ(controller.GetCamera().px, 7.0);
}

}  // namespace
}  // namespace talvo::viewer
