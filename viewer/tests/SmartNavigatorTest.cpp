#include <map>
#include <string>

#include <gtest/gtest.h>

#include "viewer/kesto/SmartNavigator.h"
#include "viewer/tests/FakeNavigationController.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Where navigation stands is set by the test.
using FixedNavigation = FakeNavigationController;

constexpr auto kSnapOut = static_cast<int32_t>(NavigationMode::SnapOut);
constexpr auto kSnapIn = static_cast<int32_t>(NavigationMode::SnapIn);

class SmartNavigatorTest : public ::testing::Test {
protected:
    SmartNavigatorTest() {
        navigation.topic = world.Topic("T");
        navigation.current = world.Find("T");
        cameras.SetCamera(Camera({0, 0}, 0.0f, {100, 100}));
        framing["inT"] = Camera({300, 0}, 0.0f, {70, 70});
        logger.SetUserActivityCallback([this](UserActivityType type) { reported.push_back(type); });
    }
    NavigationCommand Filtered(const NavigationCommand& in) {
        NavigationCommand out;
        smart.Process(out, in);
        return out;
    }
    static std::string Target(const NavigationCommand& command) {
        const auto* fly = command.Get<FlyToObjectPayload>();
        return fly != nullptr ? IdOf(fly->object) + " " + std::to_string(fly->transition) : "not a flight";
    }

    ZoomPresentation world;
    FixedNavigation navigation;
    CameraController cameras;
    PresentLogger logger;
    std::vector<UserActivityType> reported;
    std::map<std::string, Camera> framing;  // by object id; "-" is the overview
    kesto::SmartNavigator smart{navigation, [this](const ZObject* o) { return framing[IdOf(o)]; },
                                world.loaded.scene, cameras, logger};
};

TEST_F(SmartNavigatorTest, ZoomingInSnapsToAChildTopicAtOnceAndToAnObjectWhenCloseAndNearlyFramed) {
    const NavigationCommand snap = Filtered(NavigationCommand::Zoom({0, 0}, {80, 80}));
    EXPECT_EQ(Target(snap), "child " + std::to_string(kSnapIn));
    EXPECT_EQ(reported, std::vector<UserActivityType>{UserActivityType::SmartNavigation});

    const NavigationCommand far = NavigationCommand::Zoom({300, 0}, {80, 80});
    EXPECT_EQ(Filtered(far), far);  // framed closely enough, but too far from the view's centre
    cameras.SetCamera(Camera({290, 0}, 0.0f, {100, 100}));
    EXPECT_EQ(Target(Filtered(far)), "inT " + std::to_string(kSnapIn));
    framing["inT"] = Camera({300, 0}, 0.0f, {40, 40});  // framing it would zoom in much further
    EXPECT_EQ(Filtered(far), far);
    const NavigationCommand nothing = NavigationCommand::Zoom({5000, 5000}, {80, 80});
    EXPECT_EQ(Filtered(nothing), nothing);
}

TEST_F(SmartNavigatorTest, ZoomingOutFallsBackOnTheTopicInFocus) {
    navigation.current = world.Find("inT");
    const struct {
        double topicHeight;
        double requested;
        const char* result;
    } cases[] = {
        {150, 120, "T"},          // the topic is a little taller than the request: snap out to it
        {150, 200, "-"},          // the request is taller than the topic: on to the level above
        {180, 110, "no snap"},    // the topic is far taller than the request
    };
    for (const auto& c : cases) {
        framing["T"] = Camera({0, 0}, 0.0f, {c.topicHeight, c.topicHeight});
        const NavigationCommand in = NavigationCommand::Zoom({5000, 5000}, {c.requested, c.requested});
        const NavigationCommand out = Filtered(in);
        if (std::string(c.result) == "no snap") {
            EXPECT_EQ(out, in) << c.topicHeight << " " << c.requested;
        } else {
            EXPECT_EQ(Target(out), std::string(c.result) + " " + std::to_string(kSnapOut)) << c.topicHeight;
        }
    }
}

TEST_F(SmartNavigatorTest, ZoomsThatKeepTheHeightOrRepeatARunningSnapAreCancelled) {
    EXPECT_EQ(Filtered(NavigationCommand::Zoom({0, 0}, {50, 100})).GetKind(), CommandKind::None);
    navigation.flightKind = kSnapIn;
    EXPECT_EQ(Filtered(NavigationCommand::Zoom({0, 0}, {80, 80})).GetKind(), CommandKind::None);
    // Zooming out during a snap in is judged as usual: framing T at 150 snaps out to it.
    framing["T"] = Camera({0, 0}, 0.0f, {150, 150});
    navigation.current = world.Find("inT");
    EXPECT_EQ(Target(Filtered(NavigationCommand::Zoom({5000, 5000}, {120, 120}))), "T " + std::to_string(kSnapOut));
    EXPECT_EQ(Filtered(NavigationCommand::Pan({1, 1})), NavigationCommand::Pan({1, 1}));
    EXPECT_TRUE(reported.size() == 1u);
}

}  // namespace
}  // namespace talvo::viewer
