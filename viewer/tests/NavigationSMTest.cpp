/*
 * Table-driven tests of the navigation controller's state machine over the shared
 * KestoPresentation path. Each sequence case builds a fresh controller and recorder, goes to a
 * start position, and clears what that recorded. It then replays a list of commands and flight or
 * slideshow ends. Finally it compares the recorded action calls, the state name, the path
 * position, the current object and the flight kind. The other tests check which fade each single
 * step chooses, that a jump ends a running flight, and how the video-pausing setting changes a
 * step away from a video.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/kesto/NavigationController.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using kesto::NavigationController;
using Calls = std::vector<std::string>;

// One thing that happens to the controller: a command, or the end of a flight or of the slideshow.
struct Input {
    // Command is the default, so a brace-initialised Input with no kind is a command.
    enum class What { Command, FlightEnded, SlideshowEnded } what = What::Command;
    // Only read for Command inputs; the two end events carry a default-constructed command that
    // Run never looks at.
    NavigationCommand command;
};
// Moves the command into the Input so the case tables below can list commands inline.
Input Do(NavigationCommand command) { return {Input::What::Command, std::move(command)}; }
const Input kFlightEnded{Input::What::FlightEnded, {}};
const Input kSlideshowEnded{Input::What::SlideshowEnded, {}};

// The free navigation mode as an integer, used both as the flight kind passed to FlyToObject and
// as the flight kind a case expects afterwards.
constexpr int32_t kFree = static_cast<int32_t>(NavigationMode::FreeNavigation);
// The transition value that the restored-focus cases pair with an "Instant" topic show and a
// JumpToObject call instead of a flight.
constexpr int32_t kInstant = 2;

// One row of the sequence table: where to start, what to feed in, and everything expected
// afterwards.
struct SequenceCase {
    const char* name;
    PathPosition start;
    std::vector<Input> inputs;
    Calls calls;  // after the start position was shown
    // Expected state name; its "OnPath" prefix also decides the expected IsOnPath result.
    std::string state;
    PathPosition end;
    std::string current;  // "-" for none
    // Expected GetFlightKind. In the table, stopped and free-navigation states expect 0, path
    // flights expect 2, and free flights expect kFree.
    int32_t flightKind;
};

class NavigationSMTest : public ::testing::Test {
protected:
    // Feeds inputs strictly in order, because each one is handled against the state the previous
    // one left behind.
    void Run(NavigationController& controller, const std::vector<Input>& inputs) {
        for (const Input& input : inputs) {
            switch (input.what) {
                case Input::What::Command: controller.HandleCommand(input.command); break;
                case Input::What::FlightEnded: controller.OnFlightEnded(); break;
                case Input::What::SlideshowEnded: controller.OnSlideshowEnded(); break;
            }
        }
    }
    // Maps a missing object to "-" so it compares directly with the current column of the table.
    static std::string Id(const ZObject* o) { return o != nullptr ? o->GetId() : "-"; }

    // Shared by every case; each case builds its own controller over world.path, so no navigation
    // state carries over between cases.
    KestoPresentation world;
    // Used by the single-controller tests further down; EventSequences and the fade test record
    // into their own recorder per case instead.
    RecordingActions actions;
    // Default settings, which a test may change before it constructs its controller.
    kesto::NavigationConfig config;
};

TEST_F(NavigationSMTest, EventSequences) {
    ZObject* a = world.Find("a");
    ZObject* b = world.Find("b");
    ZObject* freeRect = world.Find("free");
    // Its centre (7, 8) is what the restored free-state case expects to see in MoveCamera.
    const Camera camera({7, 8}, 0.0f, {10, 10});
    const std::vector<SequenceCase> cases = {
        {"a step flies to the next position and stops when the flight ends",
         {0, 0}, {Do(NavigationCommand::Step(true)), kFlightEnded},
         {"PauseAllEmbeddedVideos()", "TransitionToObject(a, PathEagle, 1)", "ShowTopic(a, (1, 0), FlyToTopic)"},
         "OnPathStopped", {1, 0}, "a", 0},
        {"a step past the last position changes nothing",
         {3, 0}, {Do(NavigationCommand::Step(true))}, {}, "OnPathStopped", {3, 0}, "-", 0},
        {"a second step the same way re-issues the flight three times as fast",
         {0, 0}, {Do(NavigationCommand::Step(true)), Do(NavigationCommand::Step(true))},
         {"PauseAllEmbeddedVideos()", "TransitionToObject(a, PathEagle, 1)", "ShowTopic(a, (1, 0), FlyToTopic)",
          "TransitionToObject(a, PathEagle, 3)"},
         "OnPathInJetFlight", {1, 0}, "-", 2},
        {"a third step cuts to the target, a fourth jumps on, the timer ends the burst",
         {0, 0},
         {Do(NavigationCommand::Step(true)), Do(NavigationCommand::Step(true)), Do(NavigationCommand::Step(true)),
          Do(NavigationCommand::Step(true)), kSlideshowEnded},
         {"PauseAllEmbeddedVideos()", "TransitionToObject(a, PathEagle, 1)", "ShowTopic(a, (1, 0), FlyToTopic)",
          "TransitionToObject(a, PathEagle, 3)", "JumpToObject(a)", "ShowTopic(a, (1, 0), Instant)",
          "StartSlideshowTimer()", "JumpToObject(ra)", "ShowTopic(a, (1, 1), Instant)", "StartSlideshowTimer()"},
         "OnPathStopped", {1, 1}, "ra", 0},
        {"a step back during a flight moves back and re-targets a faster flight",
         {1, 0}, {Do(NavigationCommand::Step(true)), Do(NavigationCommand::Step(false))},
         {"TransitionToObject(ra, PathEagle, 1)", "ShowTopic(a, (1, 1), Action)", "ShowTopic(a, (1, 0), Action)",
          "TransitionToObject(a, PathEagle, 3)"},
         "OnPathInJetFlight", {1, 0}, "-", 2},
        {"a step the other way ends the slideshow with an ordinary flight",
         {0, 0},
         {Do(NavigationCommand::Step(true)), Do(NavigationCommand::Step(true)), Do(NavigationCommand::Step(true)),
          Do(NavigationCommand::Step(false))},
         {"PauseAllEmbeddedVideos()", "TransitionToObject(a, PathEagle, 1)", "ShowTopic(a, (1, 0), FlyToTopic)",
          "TransitionToObject(a, PathEagle, 3)", "JumpToObject(a)", "ShowTopic(a, (1, 0), Instant)",
          "StartSlideshowTimer()", "PauseAllEmbeddedVideos()", "TransitionToObject(P, PathEagle, 1)",
          "ShowTopic(P, (0, 0), FlyToTopic)"},
         "OnPathInNormalFlight", {0, 0}, "-", 2},
        {"flying to the object in focus re-shows its position without a flight",
         {1, 0}, {Do(NavigationCommand::FlyToObject(a, kFree))}, {"ShowTopic(a, (1, 0), Action)"},
         "OnPathStopped", {1, 0}, "a", 0},
        {"flying to an object on the path goes to its position with the free flight",
         {0, 0}, {Do(NavigationCommand::FlyToObject(b, kFree))},
         {"PauseAllEmbeddedVideos()", "TransitionToObject(b, FreeEagle, 1)", "ShowTopic(b, (2, 0), FlyToTopic)"},
         "OnPathInNormalFlight", {2, 0}, "-", kFree},
        {"flying to an object off the path leaves the path",
         {1, 0}, {Do(NavigationCommand::FlyToObject(freeRect, kFree)), kFlightEnded},
         {"PauseAllEmbeddedVideos()", "ShowTopic(-, (1, 0), FlyToOverview)", "TransitionToObject(free, FreeEagle, 1)"},
         "OffPathFreeNavigation", {1, 0}, "free", 0},
        {"a step off the path flies back to the cursor position",
         {1, 0}, {Do(NavigationCommand::FlyToObject(freeRect, kFree)), kFlightEnded, Do(NavigationCommand::Step(true))},
         {"PauseAllEmbeddedVideos()", "ShowTopic(-, (1, 0), FlyToOverview)", "TransitionToObject(free, FreeEagle, 1)",
          "PauseAllEmbeddedVideos()", "TransitionToObject(a, PathEagle, 1)", "ShowTopic(a, (1, 0), FlyToTopic)"},
         "OnPathInNormalFlight", {1, 0}, "-", 2},
        {"a pan leaves the path", {1, 0}, {Do(NavigationCommand::Pan({5, 6}))}, {"PanCamera(5, 6)"},
         "OffPathFreeNavigation", {1, 0}, "-", 0},
        {"a zoom action to an embedded video shows it alone and plays it; leaving it pauses it",
         {2, 0}, {Do(NavigationCommand::Step(true)), kFlightEnded, Do(NavigationCommand::Step(true))},
         {"TransitionToObject(vid, PathEagle, 1)", "ShowOnlyObject(vid, Action)", "PauseOtherEmbeddedVideos(vid)",
          "PlayEmbeddedVideo(vid)", "PauseAllEmbeddedVideos()", "TransitionToObject(-, PathEagle, 1)",
          "PauseEmbeddedVideo(vid)", "ShowTopic(-, (3, 0), FlyToOverview)"},
         "OnPathInNormalFlight", {3, 0}, "-", 2},
        {"a restored focused state with the instant transition jumps",
         {0, 0}, {Do(NavigationCommand::SetNavigationStateFocused({2, 0}, b, false, kInstant, 1.0f))},
         {"PauseAllEmbeddedVideos()", "ShowTopic(b, (2, 0), Instant)", "JumpToObject(b)"},
         "OnPathStopped", {2, 0}, "b", 0},
        {"a restored focused state on an object off the path flies there",
         {0, 0}, {Do(NavigationCommand::SetNavigationStateFocused({1, 0}, freeRect, true, 1, 2.0f))},
         {"PauseAllEmbeddedVideos()", "ShowTopic(a, (1, 0), FlyToTopic)", "TransitionToObject(free, FreeEagle, 2)"},
         "OffPathInFlight", {1, 0}, "-", kFree},
        {"a restored state outside the path is discarded",
         {0, 0}, {Do(NavigationCommand::SetNavigationStateFocused({9, 0}, a, false, kInstant, 1.0f)),
                  Do(NavigationCommand::SetNavigationStateFree({0, 5}, camera, false, false))},
         {}, "OnPathStopped", {0, 0}, "P", 0},
        {"a restored free state glides the camera off the path",
         {1, 0}, {Do(NavigationCommand::SetNavigationStateFree({1, 0}, camera, false, true))},
         {"ShowTopic(a, (1, 0), Instant)", "MoveCamera(7, 8)"}, "OffPathFreeNavigation", {1, 0}, "-", 0},
        {"a flight end while stopped is dropped", {1, 0}, {kFlightEnded}, {}, "OnPathStopped", {1, 0}, "a", 0},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder and controller per case, so no call or state from one case leaks into
        // the next.
        RecordingActions recorder;
        NavigationController controller(recorder, world.path, config);
        controller.GoToPathPosition(c.start);
        // The calls made by reaching the start position are dropped, so calls holds only what the
        // inputs caused.
        recorder.calls.clear();
        Run(controller, c.inputs);
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(controller.GetMachine().GetStateName(), c.state);
        EXPECT_EQ(controller.GetPathPosition(), c.end);
        EXPECT_EQ(Id(controller.GetCurrentObject()), c.current);
        EXPECT_EQ(controller.GetFlightKind(), c.flightKind);
        // The on-path flag must agree with the state name: every "OnPath..." state is on the path
        // and every "OffPath..." state is not.
        EXPECT_EQ(controller.IsOnPath(), c.state.starts_with("OnPath"));
    }
}

// Steps once from each position and checks that the recorded calls contain the given show call.
// Other calls may come before or after it, because only membership is tested.
TEST_F(NavigationSMTest, FadeKindFollowsHowTheTopicChanges) {
    const struct {
        PathPosition from;
        bool forward;
        const char* shown;
    } cases[] = {
        {{1, 0}, true, "ShowTopic(a, (1, 1), Action)"},         // within one topic
        {{1, 1}, false, "ShowTopic(a, (1, 0), Instant)"},       // within one topic, backwards
        {{1, 1}, true, "ShowTopic(b, (2, 0), PageFade)"},       // to a sibling page
        {{2, 0}, false, "ShowTopic(a, (1, 1), PageFade)"},      // back to a sibling page
        {{2, 1}, true, "ShowTopic(-, (3, 0), FlyToOverview)"},  // out to the overview
        {{0, 0}, true, "ShowTopic(a, (1, 0), FlyToTopic)"},     // into a child topic
        {{3, 0}, false, "ShowOnlyObject(vid, FlyToTopic)"},     // back from the overview onto the video
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << (c.forward ? " forward" : " back"));
        RecordingActions recorder;
        NavigationController controller(recorder, world.path, config);
        controller.GoToPathPosition(c.from);
        recorder.calls.clear();
        controller.HandleCommand(NavigationCommand::Step(c.forward));
        // On failure, prints the whole recorded list so the fade that was actually chosen is
        // visible.
        EXPECT_NE(std::find(recorder.calls.begin(), recorder.calls.end(), c.shown), recorder.calls.end())
            << ::testing::PrintToString(recorder.calls);
    }
}

TEST_F(NavigationSMTest, JumpShowsThePositionAtOnceAndEndsARunningFlight) {
    NavigationController controller(actions, world.path, config);
    // Constructing the controller alone makes no call.
    EXPECT_EQ(actions.calls, Calls{});  // constructing acts on nothing
    controller.GoToPathPosition({2, 1});
    // Going to (2, 1) lands on the video action: it is shown alone, the other videos are paused,
    // it plays, and the camera jumps.
    EXPECT_EQ(actions.calls, (Calls{"ShowOnlyObject(vid, Instant)", "PauseOtherEmbeddedVideos(vid)",
                                    "PlayEmbeddedVideo(vid)", "JumpToObject(vid)"}));
    controller.GoToPathPosition({0, 0});
    // One forward step from (0, 0) starts a flight that is still running when the jump below
    // arrives.
    controller.HandleCommand(NavigationCommand::Step(true));
    ASSERT_TRUE(controller.IsInFlight());
    actions.calls.clear();
    // The jump sets the camera, so the flight's end never arrives: the machine must not wait for it.
    controller.GoToPathPosition({2, 0});
    EXPECT_FALSE(controller.IsInFlight());
    EXPECT_EQ(controller.GetMachine().GetStateName(), "OnPathStopped");
    EXPECT_EQ(actions.calls, (Calls{"ShowTopic(b, (2, 0), Instant)", "JumpToObject(b)"}));
    // The cursor ignores a position the path does not have.
    controller.GoToPathPosition({7, 0});
    EXPECT_EQ(controller.GetPathPosition(), (PathPosition{2, 0}));
}

TEST_F(NavigationSMTest, LeavingAVideoStillOnScreenKeepsItPlayingWhenConfigured) {
    // Turns off pausing on every focus change, so a video stays playing unless something else asks
    // for its pause.
    config.focusChangePausesVideos = false;
    NavigationController controller(actions, world.path, config);
    controller.GoToPathPosition({2, 1});
    // While vid is listed here, the step back from it records no PauseEmbeddedVideo.
    actions.stepVideos = {world.Find("vid")};
    actions.calls.clear();
    controller.HandleCommand(NavigationCommand::Step(false));
    EXPECT_EQ(actions.calls, (Calls{"TransitionToObject(b, PathEagle, 1)", "ShowTopic(b, (2, 0), Instant)"}));
    // With vid no longer listed, the same step back from (2, 1) adds PauseEmbeddedVideo(vid) right
    // after the transition.
    actions.stepVideos.clear();
    // Ends the first step's flight before the controller jumps back to (2, 1) for the second try.
    controller.OnFlightEnded();
    controller.GoToPathPosition({2, 1});
    actions.calls.clear();
    controller.HandleCommand(NavigationCommand::Step(false));
    EXPECT_EQ(actions.calls, (Calls{"TransitionToObject(b, PathEagle, 1)", "PauseEmbeddedVideo(vid)",
                                    "ShowTopic(b, (2, 0), Instant)"}));
}

}  // namespace
}  // namespace talvo::viewer
