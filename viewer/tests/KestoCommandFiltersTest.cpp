/*
 * Checks three kesto navigation-command filters by passing single commands through Filtered.
 * RotateFilter removes rotations and passes other commands unchanged. ZoomInOutPreprocessor turns
 * zoom-in and zoom-out keys into zooms about the camera controller's pending target, and
 * UpNavigator turns Up into a flight one level out along a KestoPresentation path.
 */
#include <gtest/gtest.h>

#include "viewer/kesto/NavigationController.h"
#include "viewer/kesto/UpNavigator.h"
#include "viewer/kesto/ZoomInOutPreprocessor.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Starts from a default command, so a filter that drops its input leaves kind None in the result.
NavigationCommand Filtered(NavCmdPreprocessor& filter, const NavigationCommand& in) {
    NavigationCommand out;
    filter.Process(out, in);
    return out;
}

TEST(KestoCommandFiltersTest, RotationsAreDroppedAndZoomKeysZoomBy1Point4FromThePendingSize) {
    kesto::RotateFilter rotate;
    EXPECT_EQ(Filtered(rotate, NavigationCommand::Rotate({1, 1}, 30.0f)).GetKind(), CommandKind::None);
    EXPECT_EQ(Filtered(rotate, NavigationCommand::Pan({1, 1})), NavigationCommand::Pan({1, 1}));

    CameraController cameras;
    cameras.SetCamera(Camera({1, 2}, 0.0f, {14, 7}));
    kesto::ZoomInOutPreprocessor zoom(cameras);
    EXPECT_EQ(zoom.GetName(), "ZoomInOutPreprocessor");
    // The camera sits at (1, 2) with size (14, 7): zooming out keeps the centre and scales the
    // size to (19.6, 9.8), and zooming in gives (10, 5).
    EXPECT_EQ(Filtered(zoom, NavigationCommand::ZoomOut()), NavigationCommand::Zoom({1, 2}, glm::dvec2(14, 7) * 1.4));
    const NavigationCommand in = Filtered(zoom, NavigationCommand::ZoomIn());
    EXPECT_EQ(in, NavigationCommand::Zoom({1, 2}, glm::dvec2(14, 7) / 1.4));
    // A second press before the camera got there starts from the pending target.
    cameras.ZoomTo({5, 5}, in.Get<ZoomPayload>()->size);
    EXPECT_EQ(Filtered(zoom, NavigationCommand::ZoomIn()), NavigationCommand::Zoom({5, 5}, glm::dvec2(14, 7) / 1.4 / 1.4));
    EXPECT_EQ(Filtered(zoom, NavigationCommand::Up()), NavigationCommand::Up());
}

TEST(KestoCommandFiltersTest, UpFliesOneLevelOut) {
    KestoPresentation world;
    RecordingActions actions;
    kesto::NavigationController navigation(actions, world.path, kesto::NavigationConfig{});
    kesto::UpNavigator up(navigation);
    const struct {
        const char* name;
        PathPosition at;
        bool stepForward;  // start a flight from there first
        const char* destination;
    } cases[] = {
        {"from an object to its page", {1, 1}, false, "a"},
        {"from the overview to the overview", {3, 0}, false, "-"},
        {"during a flight into the object left, back to it", {0, 0}, true, "P"},
        {"during a flight elsewhere, to the target's parent", {1, 1}, true, "P"},
    };
    for (const auto& c : cases) {
        navigation.GoToPathPosition(c.at);
        // Stepping forward starts a flight, so these cases test Up while the controller is moving.
        if (c.stepForward) navigation.HandleCommand(NavigationCommand::Step(true));
        const NavigationCommand out = Filtered(up, NavigationCommand::Up());
        ASSERT_EQ(out.GetKind(), CommandKind::FlyToObject) << c.name;
        const FlyToObjectPayload& fly = *out.Get<FlyToObjectPayload>();
        EXPECT_EQ(fly.object != nullptr ? fly.object->GetId() : "-", c.destination) << c.name;
        // Every case expects the free-navigation transition, whatever the starting point.
        EXPECT_EQ(fly.transition, static_cast<int32_t>(NavigationMode::FreeNavigation)) << c.name;
    }
    EXPECT_EQ(Filtered(up, NavigationCommand::ZoomIn()), NavigationCommand::ZoomIn());
}

}  // namespace
}  // namespace talvo::viewer
