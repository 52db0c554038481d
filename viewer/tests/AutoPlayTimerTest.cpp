/*
 * Tests the auto-play timer that drives a navigation system along a path. Timed mode steps after a
 * fixed interval and wraps to the start; voice-over mode takes its interval from each step's audio
 * and stops at the last position. A fixture builds an empty converted scene with a path whose
 * steps hold the given numbers of actions, and wraps it in a fake navigation system. The fake
 * records the commands it is issued and exposes flags for flights, media and audio, while the
 * fixture records every interval the timer announces. Tests advance time in 100 ms updates and
 * check which commands come out.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/tests/FakeNavigationSystem.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// An empty moren scene and a path of steps with the given numbers of actions.
struct TimerFixture {
    // Each entry becomes one step with that many empty actions; the observer stores every interval
    // the timer signals.
    explicit TimerFixture(const std::vector<int>& actionCounts) : loaded(NewRoot(tz::TalvoType::kConvertedFromMoren)) {
        for (const int n : actionCounts) path.GetSteps().push_back(PathStep{.actions = std::vector<ZPathAction>(n)});
        system = std::make_unique<FakeNavigationSystem>(loaded.scene, path);
        timer().GetIntervalSignal().Connect(MakeObserver<int>([this](int v) { intervals.push_back(v); }), false);
    }
    AutoPlayTimer& timer() { return system->GetAutoPlay(); }
    // Updates every 100 ms from the time reached so far; returns the commands they issued.
    std::vector<NavigationCommand> Run(int updates) {
        const size_t before = system->commands.size();
        for (int i = 0; i < updates; ++i) {
            system->Update(static_cast<double>(frame) / 10.0);
            ++frame;
        }
        // Only the commands added during this call are returned.
        return {system->commands.begin() + static_cast<std::ptrdiff_t>(before), system->commands.end()};
    }

    LoadedScene loaded;
    ZPath path;
    std::unique_ptr<FakeNavigationSystem> system;
    std::vector<int> intervals;
    int frame = 0;
};

TEST(AutoPlayTimerTest, StartsOnlyWithAPositiveIntervalAndAPathToWalk) {
    const struct {
        std::vector<int> path;
        int interval;
        bool timed;
        bool voiceover;
    } cases[] = {
        {{0, 0}, 0, false, true}, {{0, 0}, -5, false, true}, {{0}, 1000, false, false},
        {{1}, 1000, true, true},  {{}, 1000, false, false},  {{0, 0}, 1, true, true},
    };
    // Timed mode needs a positive interval and more than one position: {0} is a single position,
    // {1} gives two and {0, 0} gives two. Voice-over ignores the interval but has the same need,
    // so {0} and an empty path never start it.
    for (const auto& c : cases) {
        TimerFixture f(c.path);
        f.system->StartAutoPlay(0);  // through the command road: the fake ignores it
        f.timer().StartAutoPlay(c.interval);
        EXPECT_EQ(f.timer().IsActive(), c.timed) << c.path.size() << " steps, interval " << c.interval;
        // The system's interval follows the timer only when timed mode started, and reads 0
        // otherwise.
        EXPECT_EQ(f.system->GetAutoPlayInterval(), c.timed ? c.interval : 0);
        f.timer().StopAutoPlay();
        f.timer().StartAutoPlayWithVoiceover();
        EXPECT_EQ(f.timer().GetMode() == AutoPlayMode::Voiceover, c.voiceover) << c.path.size() << " steps";
    }
}

TEST(AutoPlayTimerTest, TimedModeStepsEachIntervalAndStartsOverAtTheEnd) {
    TimerFixture f({1, 0});  // positions (0,0) (0,1) (1,0)
    f.timer().StartAutoPlay(4000);
    EXPECT_TRUE(f.Run(40).empty()) << "the first update counts nothing: 3900 ms so far";
    // At 4.0 s the 4000 ms interval is reached and one forward step is issued.
    EXPECT_EQ(f.Run(1), std::vector<NavigationCommand>{NavigationCommand::Step(true)});
    EXPECT_TRUE(f.Run(39).empty()) << "nothing carried over";
    EXPECT_EQ(f.Run(1), std::vector<NavigationCommand>{NavigationCommand::Step(true)});
    EXPECT_EQ(f.system->GetCurrentPathPosition(), (PathPosition{1, 0}));
    // From the last position, (1, 0), the timer returns to (0, 0) with a path command instead of a
    // step, and it stays active.
    EXPECT_EQ(f.Run(40), std::vector<NavigationCommand>{NavigationCommand::GoToPath({0, 0})});
    EXPECT_TRUE(f.timer().IsActive());
    // Only the start announced an interval; wrapping round signals nothing new.
    EXPECT_EQ(f.intervals, std::vector<int>{4000});

    // A long frame advances once and carries the remainder: 9 s then 3 s make two steps.
    f.timer().StopAutoPlay();
    f.system->Update(100.0);
    f.timer().StartAutoPlay(4000);
    f.system->commands.clear();
    f.system->Update(109.0);
    f.system->Update(112.0);
    EXPECT_EQ(f.system->commands.size(), 2u);
}

TEST(AutoPlayTimerTest, NoTimeCountsWhileTheViewMovesOrMediaPlays) {
    TimerFixture f({0, 0, 0});
    f.timer().StartAutoPlay(1000);
    f.Run(1);
    // A flight stops the count, and once it ends the full 1000 ms runs again: nine updates give
    // nothing and the tenth steps.
    f.system->inFlight = true;
    EXPECT_TRUE(f.Run(30).empty()) << "a flight holds the timer";
    f.system->inFlight = false;
    EXPECT_TRUE(f.Run(9).empty());
    EXPECT_EQ(f.Run(1).size(), 1u) << "counting resumed after the arrival";

    // Step media holds the timer while it plays; once the video has ended, a step follows on the
    // very next update even though mediaPlaying is still set.
    f.system->mediaPlaying = true;
    EXPECT_TRUE(f.Run(30).empty()) << "timed mode waits for step media";
    f.system->videoEnded = true;
    EXPECT_EQ(f.Run(1), std::vector<NavigationCommand>{NavigationCommand::Step(true)}) << "and moves on when it ends";
}

TEST(AutoPlayTimerTest, VoiceoverIntervalFollowsTheStepAudio) {
    const struct {
        int audioMs;
        int actions;
        int interval;
    } cases[] = {{9000, 2, 3000}, {1000, 0, 4000}, {0, 3, 4000}, {6000, 0, 6000}, {1000, 2, 333}, {-1, 0, 4000}};
    // Traced cases: 9000 ms over a step with two actions gives 3000, and 1000 ms gives 333, a
    // third each; with no actions, 6000 stays 6000 but 1000 becomes 4000; audio of 0 or -1 ms
    // gives 4000.
    for (const auto& c : cases) {
        TimerFixture f({c.actions, 0});
        f.system->audioMs = {c.audioMs, 0};
        f.timer().StartAutoPlayWithVoiceover();
        EXPECT_EQ(f.system->GetAutoPlayInterval(), c.interval) << c.audioMs << " ms, " << c.actions << " actions";
    }
}

TEST(AutoPlayTimerTest, VoiceoverWaitsForTheAudioAndStopsAtTheEnd) {
    TimerFixture f({0, 0});
    f.system->audioMs = {5000, 0};
    // Step 0's 5000 ms of audio sets the first interval.
    f.timer().StartAutoPlayWithVoiceover();
    f.Run(1);
    // No time counts until the step's audio has been seen playing.
    EXPECT_TRUE(f.Run(60).empty()) << "the step's audio has not begun";
    f.system->audioPlaying = true;
    EXPECT_TRUE(f.Run(49).empty());
    f.system->audioPlaying = false;  // still counts: the audio was seen
    // Fifty updates after the audio began, 5000 ms have passed, and the timer steps even though
    // the audio has stopped.
    EXPECT_EQ(f.Run(1), std::vector<NavigationCommand>{NavigationCommand::Step(true)});
    EXPECT_EQ(f.system->GetAutoPlayInterval(), 4000) << "step 1 has no audio";
    EXPECT_TRUE(f.Run(39).empty()) << "a step without audio counts at once";
    EXPECT_TRUE(f.Run(1).empty()) << "the last position ends voice-over instead of starting over";
    EXPECT_FALSE(f.timer().IsActive());
    // The signal reports each new interval as it is set, and 0 when voice-over ends.
    EXPECT_EQ(f.intervals, (std::vector<int>{5000, 4000, 0}));
}

}  // namespace
}  // namespace talvo::viewer
