// The program's run loop: wake-ups (the nearer one is kept), redraws, timers and how long a turn
// waits; and the event pump, which stops after the first event newer than its start.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "foundation/clock/ManualClock.h"
#include "host/app/SimpleRunLoop.h"
#include "host/app/SleepWatch.h"

namespace talvo::host {
namespace {

struct CountingDelegate final : RunLoopDelegate {
    SimpleRunLoop* loop = nullptr;
    int wakeUps = 0;
    int redraws = 0;
    bool redrawAgain = false;
    void OnWakeUp() override { ++wakeUps; }
    void OnRedraw(platform::RedrawTarget*) override {
        ++redraws;
        if (redrawAgain) loop->RequestRedraw(nullptr);
    }
};

TEST(RunLoopTest, ALaterFurtherWakeUpDoesNotPostponeANearerOne) {
    ManualClock clock(1000.0);
    SimpleRunLoop loop(clock);
    loop.ScheduleWakeUp(10);
    loop.ScheduleWakeUp(500);
    EXPECT_EQ(loop.GetWakeUpTime(), 1010.0);
    loop.ScheduleWakeUp(5);
    EXPECT_EQ(loop.GetWakeUpTime(), 1005.0);
    loop.CancelWakeUp();
    loop.ScheduleWakeUp(500);
    EXPECT_EQ(loop.GetWakeUpTime(), 1500.0);
}

TEST(RunLoopTest, TheWaitIsBoundedByTheWakeUpTheTimersAndFiftyMilliseconds) {
    ManualClock clock(0.0);
    SimpleRunLoop loop(clock);
    EXPECT_EQ(loop.ComputeWaitMs(), 50) << "nothing armed";
    loop.ScheduleWakeUp(30);
    EXPECT_EQ(loop.ComputeWaitMs(), 30);
    loop.SetTimer(7, 12, [] {});
    EXPECT_EQ(loop.ComputeWaitMs(), 12);
    clock.Advance(40);
    EXPECT_EQ(loop.ComputeWaitMs(), 0) << "already passed";
}

TEST(RunLoopTest, StepRunsWhatIsDueAndRedrawsWithoutSleepingWhenAskedAgain) {
    ManualClock clock(0.0);
    SimpleRunLoop loop(clock);
    CountingDelegate delegate;
    delegate.loop = &loop;
    // No delegate and no timer: returns at once.
    loop.Step(nullptr);
    loop.SetDelegate(&delegate);
    loop.ScheduleWakeUp(10);
    clock.Advance(10);
    delegate.redrawAgain = true;
    loop.RequestRedraw(nullptr);
    loop.Step(nullptr);
    EXPECT_EQ(delegate.wakeUps, 1);
    EXPECT_EQ(delegate.redraws, 1);
    EXPECT_TRUE(std::isinf(loop.GetWakeUpTime()));
    delegate.redrawAgain = false;
    loop.Step(nullptr);
    EXPECT_EQ(delegate.redraws, 2);
    loop.Step(nullptr);
    EXPECT_EQ(delegate.redraws, 2) << "no redraw pending";
}

TEST(RunLoopTest, TimersRepeatUntilKilledAndMayKillThemselves) {
    ManualClock clock(0.0);
    SimpleRunLoop loop(clock);
    int ticks = 0;
    int once = 0;
    loop.SetTimer(1, 20, [&] { ++ticks; });
    loop.SetTimer(2, 5, [&] {
        ++once;
        loop.KillTimer(2);
    });
    for (int i = 0; i < 10; ++i) {
        clock.Advance(10);
        loop.Step(nullptr);
    }
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(loop.HasTimer(2));
    loop.KillTimer(1);
    clock.Advance(100);
    loop.Step(nullptr);
    EXPECT_EQ(ticks, 5);
}

TEST(RunLoopTest, ThePumpStopsAfterTheFirstEventNewerThanItsStart) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    const uint32_t type = SDL_RegisterEvents(1);
    // Added with their own time stamps (SDL_PushEvent would stamp them now): the second one is
    // newer than the pump's start, as if it came in while the pump ran.
    auto add = [type](int32_t code, uint32_t timestamp) {
        SDL_Event event{};
        event.type = type;
        event.user.code = code;
        event.common.timestamp = timestamp;
        SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0);
    };
    const uint32_t now = SDL_GetTicks();
    add(1, now);
    add(2, now + 60000);
    add(3, now);
    std::vector<int32_t> seen;
    EXPECT_TRUE(PumpEvents([&](const SDL_Event& event) { seen.push_back(event.user.code); }));
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    seen.clear();
    int pumps = 1;
    while (PumpEvents([&](const SDL_Event& event) { seen.push_back(event.user.code); }) && pumps < 5) ++pumps;
    EXPECT_LT(pumps, 5) << "the quit event ends the pumping";
    EXPECT_EQ(seen, (std::vector<int32_t>{3}));
    SDL_Quit();
}

TEST(SleepWatchTest, ASleepShowsOnceWhenTheSuspendedTimeGrows) {
    int64_t suspended = 5'000'000'000;  // slept before the program started: not a wake-up
    SleepWatch watch([&] { return suspended; });
    EXPECT_FALSE(watch.WokeSinceLastLook());
    suspended += 1'000'000;  // clock noise
    EXPECT_FALSE(watch.WokeSinceLastLook());
    suspended += 30'000'000'000;
    EXPECT_TRUE(watch.WokeSinceLastLook());
    EXPECT_FALSE(watch.WokeSinceLastLook()) << "one sleep, one wake-up";
    // The real clocks of a machine that is awake show no sleep between two looks.
    SleepWatch real;
    EXPECT_FALSE(real.WokeSinceLastLook());
    EXPECT_GE(SleepWatch::SystemSuspendedNs(), 0);
}

}  // namespace
}  // namespace talvo::host
