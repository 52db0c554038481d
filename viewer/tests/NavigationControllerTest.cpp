#include <vector>

#include <gtest/gtest.h>

#include "viewer/kesto/NavigationController.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(NavigationControllerTest, FocusObserversHearOnlyChangesOfTheCurrentObject) {
    KestoPresentation world;
    RecordingActions actions;
    kesto::NavigationController controller(actions, world.path, kesto::NavigationConfig{});
    std::vector<std::string> heard;
    controller.GetFocusSignal().Connect(
        MakeObserver<ZObject*>([&](ZObject* o) { heard.push_back(o != nullptr ? o->GetId() : "-"); }), false);

    controller.GoToPathPosition({1, 0});
    EXPECT_EQ(heard, std::vector<std::string>{"a"});
    // No event, or an event that keeps the object: nothing heard.
    controller.HandleCommand(NavigationCommand::BeginGesture());
    controller.HandleCommand(NavigationCommand::FlyToObject(world.Find("a"), 1));
    controller.HandleCommand(NavigationCommand::StopVideoPlay());
    EXPECT_EQ(heard, std::vector<std::string>{"a"});
    // A flight drops the focus until it arrives; a second step during it keeps it dropped.
    controller.HandleCommand(NavigationCommand::Step(true));
    controller.HandleCommand(NavigationCommand::Step(true));
    controller.OnFlightEnded();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "-", "ra"}));
    EXPECT_EQ(controller.GetPreviousObject(), world.Find("a"));
    EXPECT_EQ(controller.GetTargetObject(), world.Find("ra"));
    EXPECT_EQ(controller.GetCurrentTopic(), world.Topic("a"));
}

}  // namespace
}  // namespace talvo::viewer
