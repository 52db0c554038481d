/*
 * Tests camera constraints as command filters: Filtered passes one navigation command through
 * Process and returns what comes out. The base tests fix a 20 x 10 view and a 100 x 50 box, then
 * check held pans, settling at gesture end, size limits on zooms and snapping of rotations near
 * upright. The kesto test derives the box from the navigation controller's current topic and
 * checks that nothing is held during a flight.
 */
#include <gtest/gtest.h>

#include "viewer/kesto/CameraConstraints.h"
#include "viewer/kesto/NavigationController.h"
#include "viewer/navigation/CameraConstraintsBase.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// out starts as a default command. A filter that emits nothing leaves it that way, which the
// settle-inside case sees as kind None.
NavigationCommand Filtered(NavCmdPreprocessor& filter, const NavigationCommand& in) {
    NavigationCommand out;
    filter.Process(out, in);
    return out;
}

// A 20 x 10 view at the origin; the box is 100 x 50 around (100, 0).
class CameraConstraintsBaseTest : public ::testing::Test {
protected:
    CameraConstraintsBaseTest() {
        controller.SetCamera(Camera({0, 0}, 0.0f, {20, 10}));
        constraints.SetBounds({100, 0}, {100, 50}, 0.0f);
        constraints.SetSizeLimits({0, 0}, {200, 100});
    }
    CameraController controller;
    CameraConstraintsBase constraints{controller};
};

TEST_F(CameraConstraintsBaseTest, PansAreHeldToTheRotatedBoxPlusTheSpring) {
    // Allowance: |box - view| + 0.2 x view, halved: 42 along the box's width, 21 along its height.
    const struct {
        float rotation;
        glm::dvec2 request;
        glm::dvec2 held;
    } cases[] = {
        {0.0f, {200, 0}, {142, 0}},   {0.0f, {100, 100}, {100, 21}}, {0.0f, {120, -5}, {120, -5}},
        {90.0f, {100, 100}, {100, 42}}, {90.0f, {200, 0}, {121, 0}},
    };
    // Worked numbers: |100 - 20| + 0.2 x 20 = 84, so the x allowance is 42, and |50 - 10| + 0.2 x
    // 10 = 42, so the y allowance is 21. A request for (200, 0) is therefore held at 142. At 90
    // degrees the box's width runs along y, so (100, 100) is held at y = 42 and (200, 0) at x =
    // 121.
    for (const auto& c : cases) {
        constraints.SetBounds({100, 0}, {100, 50}, c.rotation);
        const NavigationCommand out = Filtered(constraints, NavigationCommand::Pan(c.request));
        ASSERT_EQ(out.GetKind(), CommandKind::Pan);
        EXPECT_NEAR(out.Get<PanPayload>()->targetCenter.x, c.held.x, 1e-9) << c.rotation << " " << c.request.x;
        EXPECT_NEAR(out.Get<PanPayload>()->targetCenter.y, c.held.y, 1e-9) << c.rotation << " " << c.request.y;
    }
}

TEST_F(CameraConstraintsBaseTest, GestureEndSettlesOnTheEdgeOrDoesNothingInside) {
    // At gesture end the spring allowance is dropped. The edge becomes 100 + |100 - 20| / 2 = 140,
    // and the view is moved there.
    controller.PanTo({142, 0});  // where a drag past the edge was held
    const NavigationCommand settle = Filtered(constraints, NavigationCommand::EndGesture());
    EXPECT_EQ(settle, NavigationCommand::MoveCamera(Camera({140, 0}, 0.0f, {20, 10})));

    controller.SetCamera(Camera({110, 5}, 0.0f, {20, 10}));
    EXPECT_EQ(Filtered(constraints, NavigationCommand::EndGesture()).GetKind(), CommandKind::None);

    // A view larger than the limit shrinks to it and recentres.
    controller.SetCamera(Camera({100, 0}, 0.0f, {400, 200}));
    EXPECT_EQ(Filtered(constraints, NavigationCommand::EndGesture()),
              NavigationCommand::MoveCamera(Camera({100, 0}, 0.0f, {200, 100})));
}

TEST_F(CameraConstraintsBaseTest, ZoomsStayWithinTheLimitsRelaxedByTheSpringFactors) {
    // The request of 400 x 200 exceeds the upper limit of 200 x 100 at the same aspect, so it is
    // cut to that limit.
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Zoom({1, 2}, {400, 200})),
              NavigationCommand::Zoom({1, 2}, {200, 100}));
    // The upper limit is covered at the request's aspect.
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Zoom({1, 2}, {400, 100})),
              NavigationCommand::Zoom({1, 2}, {400, 100}));
    // The lower limit is 0 x 0, so a tiny view passes unchanged.
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Zoom({1, 2}, {1, 0.5})),
              NavigationCommand::Zoom({1, 2}, {1, 0.5}));
    constraints.SetZoomSpringFactors(0.5, 1.0);  // the minimum factor relaxes the upper limit
    // With a minimum factor of 0.5 the upper limit doubles to 400 x 200, so the request of 500 x
    // 250 is cut to that size.
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Zoom({1, 2}, {500, 250})),
              NavigationCommand::Zoom({1, 2}, {400, 200}));
}

TEST_F(CameraConstraintsBaseTest, RotationsNearUprightSnapOnlyWithAThreshold) {
    const struct {
        float threshold;
        float request;
        float result;
    } cases[] = {{1.0f, 359.5f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, 10.0f, 10.0f}, {0.0f, 359.5f, 359.5f},
                 {1.0f, -0.5f, 0.0f}};
    // With a threshold of 1 degree, 359.5, 0.5 and -0.5 all snap to 0 while 10 stays. A threshold
    // of 0 turns snapping off.
    for (const auto& c : cases) {
        constraints.SetRotateSnapThreshold(c.threshold);
        const NavigationCommand out = Filtered(constraints, NavigationCommand::Rotate({3, 4}, c.request));
        EXPECT_EQ(out, NavigationCommand::Rotate({3, 4}, c.result)) << c.threshold << " " << c.request;
    }
    // The current rotation itself passes as it is.
    controller.SetCamera(Camera({0, 0}, 359.5f, {20, 10}));
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Rotate({3, 4}, 359.5f)), NavigationCommand::Rotate({3, 4}, 359.5f));
    // A command kind the constraints do not handle passes through unchanged.
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Step(true)), NavigationCommand::Step(true));
}

TEST(KestoCameraConstraintsTest, TheBoxFollowsTheTopicAndNothingIsHeldDuringAFlight) {
    KestoPresentation world;
    RecordingActions actions;
    kesto::NavigationController navigation(actions, world.path, kesto::NavigationConfig{});
    navigation.GoToPathPosition({3, 0});  // the overview: no topic
    CameraController& cameras = world.loaded.scene.GetCameraController();
    cameras.SetCamera(Camera({0, 0}, 0.0f, {16, 9}));
    const Camera overview({1000, 2000}, 30.0f, {160, 90});
    // The lambda supplies the overview camera and checks that it receives no object, since the
    // overview position has no topic.
    kesto::CameraConstraints constraints(cameras, navigation, [&](const ZObject* o) {
        EXPECT_EQ(o, nullptr);
        return overview;
    });
    EXPECT_EQ(constraints.GetName(), "CameraConstraints");
    EXPECT_EQ(constraints.GetBounds().center, glm::dvec2(1000, 2000));
    // The box is the overview camera grown by 1.1. The maximum size is the overview size times a
    // ratio, by default 1.05; setting the ratio to 2 gives 2 x (160, 90) = (320, 180).
    EXPECT_EQ(constraints.GetBounds().size, 1.1 * glm::dvec2(160, 90));
    EXPECT_EQ(constraints.GetBounds().rotation, 30.0f);
    EXPECT_EQ(constraints.GetMaxSize(), 1.05 * glm::dvec2(160, 90));
    constraints.SetMaxSizeRatio(2.0);
    EXPECT_EQ(constraints.GetMaxSize(), glm::dvec2(320, 180));

    // In topic a the box is around a's content, far from the overview's.
    navigation.GoToPathPosition({1, 0});
    // A pan towards (5000, 5000) is held within 100 of the origin, around topic a's content,
    // instead of the overview's box at (1000, 2000).
    const NavigationCommand held = Filtered(constraints, NavigationCommand::Pan({5000, 5000}));
    EXPECT_LT(glm::length(held.Get<PanPayload>()->targetCenter), 100.0);
    EXPECT_LT(glm::length(constraints.GetBounds().center), 100.0);

    navigation.HandleCommand(NavigationCommand::Step(true));
    ASSERT_TRUE(navigation.IsInFlight());
    // Once Step has started a flight, the same pan passes unchanged.
    EXPECT_EQ(Filtered(constraints, NavigationCommand::Pan({5000, 5000})), NavigationCommand::Pan({5000, 5000}));
}

}  // namespace
}  // namespace talvo::viewer
