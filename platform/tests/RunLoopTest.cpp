/*
 * Tests SDLRunLoop scheduling against a ManualClock that starts at 1000 ms, so a wake-up time
 * reads as 1000 plus its delay. A shared Journal records in order what the loop caused. FakeWindow
 * has no surface and logs only its vertical-blank waits. RecordingDelegate logs wake-ups and
 * redraws and can reschedule from inside its callbacks. The tests cover due and pending wake-ups,
 * replacement and cancellation, and redraws paced by the window's vertical blank. A final test
 * schedules a wake-up from another thread.
 */
#include "platform/SDLRunLoop.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/PlatformFixture.h"
#include "foundation/clock/ManualClock.h"
#include "platform/SDLWindow.h"

namespace talvo::platform {
namespace {

using test::PlatformTest;

// What the loop did, in order.
struct Journal {
    std::vector<std::string> entries;
};

class FakeWindow : public SDLWindow {
public:
    explicit FakeWindow(Journal& journal) : journal_(journal) {}
    // No surface: each surface call fails or reports empty, and only WaitForVerticalBlank leaves a
    // trace.
    bool CreateSurface(const Size2i&, int32_t) override { return false; }
    void ReleaseSurface() override {}
    Size2i GetDrawableSize() const override { return {}; }
    bool SetDrawableSize(const Size2i&) override { return false; }
    void Present() override {}
    void WaitForVerticalBlank() override { journal_.entries.push_back("vertical blank"); }

private:
    Journal& journal_;
};

class RecordingDelegate : public RunLoopDelegate {
public:
    RecordingDelegate(Journal& journal, SDLRunLoop& loop) : journal_(journal), loop_(loop) {}
    void OnWakeUp() override {
        journal_.entries.push_back("wake-up");
        // Negative means no reschedule; otherwise a new wake-up is set from inside the callback
        // and must outlive the one that just fired.
        if (wakeUpAgainMs >= 0) {
            loop_.ScheduleWakeUp(wakeUpAgainMs);
        }
    }
    void OnRedraw(RedrawTarget* window) override {
        journal_.entries.push_back("redraw");
        if (nextFrame) {
            // Asking for another redraw from inside OnRedraw stands for continuous animation.
            loop_.RequestRedraw(window);
        }
    }
    int32_t wakeUpAgainMs = -1;
    bool nextFrame = false;

private:
    Journal& journal_;
    SDLRunLoop& loop_;
};

class RunLoopTest : public PlatformTest {
protected:
    double TimeRunOnce() {
        const auto start = std::chrono::steady_clock::now();
        loop_.RunOnce();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    // Due times come from this clock, so a turn can sleep in real time yet find nothing due until
    // Advance moves it.
    ManualClock clock_{1000.0};
    // Declaration order matters: clock_ precedes loop_, and journal_ and loop_ precede the members
    // holding references to them.
    SDLRunLoop loop_{clock_};
    Journal journal_;
    RecordingDelegate delegate_{journal_, loop_};
    FakeWindow window_{journal_};

    void SetUp() override {
        PlatformTest::SetUp();
        SDL_FlushEvents(0, UINT32_MAX);  // a waiting turn ends early on any event
        loop_.SetDelegate(&delegate_);
    }
};

// GetWakeUpTime reports infinity while no wake-up is pending.
constexpr double kNever = std::numeric_limits<double>::infinity();

TEST_F(RunLoopTest, ADueWakeUpRunsInTheSameTurnAndIsCleared) {
    EXPECT_EQ(loop_.GetWakeUpTime(), kNever);
    loop_.ScheduleWakeUp(0);
    // Fired and cleared in the same turn.
    loop_.RunOnce();
    EXPECT_EQ(journal_.entries, std::vector<std::string>{"wake-up"});
    EXPECT_EQ(loop_.GetWakeUpTime(), kNever);
}

TEST_F(RunLoopTest, AWakeUpNotYetDueWaitsForItsTime) {
    loop_.ScheduleWakeUp(30);
    // The turn sleeps toward the due time (25 ms allows for timer slack), but with the clock
    // unmoved nothing fires.
    EXPECT_GE(TimeRunOnce(), 25.0);
    EXPECT_TRUE(journal_.entries.empty());
    clock_.Advance(30);
    loop_.RunOnce();
    EXPECT_EQ(journal_.entries, std::vector<std::string>{"wake-up"});
}

TEST_F(RunLoopTest, AWakeUpScheduledByTheDelegateSurvives) {
    delegate_.wakeUpAgainMs = 10;
    loop_.ScheduleWakeUp(0);
    loop_.RunOnce();
    // 1000 + 10: what stays pending is the delegate's own reschedule.
    EXPECT_EQ(loop_.GetWakeUpTime(), 1010.0);
}

TEST_F(RunLoopTest, ANewWakeUpReplacesTheOutstandingOne) {
    loop_.ScheduleWakeUp(100);
    loop_.ScheduleWakeUp(5);
    // Each call replaces the last, so a later, longer delay also wins: 1100, not 1005.
    EXPECT_EQ(loop_.GetWakeUpTime(), 1005.0);
    loop_.ScheduleWakeUp(100);
    EXPECT_EQ(loop_.GetWakeUpTime(), 1100.0);
}

TEST_F(RunLoopTest, ARedrawWaitsForTheVerticalBlankAndTheNextFrameDoesNotSleep) {
    loop_.RequestRedraw(&window_);
    EXPECT_GE(TimeRunOnce(), SDLRunLoop::kMaxWaitMs - 5.0) << "nothing more to do: a full wait";
    // The vertical-blank wait comes before the redraw.
    EXPECT_EQ(journal_.entries, (std::vector<std::string>{"vertical blank", "redraw"}));

    delegate_.nextFrame = true;
    loop_.RequestRedraw(&window_);
    // With another frame requested, the turn returns well short of kMaxWaitMs.
    EXPECT_LT(TimeRunOnce(), SDLRunLoop::kMaxWaitMs - 10.0);
    loop_.RunOnce();
    // Three turns of vertical blank plus redraw: 2 + 2 + 2 = 6 entries.
    EXPECT_EQ(journal_.entries.size(), 6u);
}

TEST_F(RunLoopTest, CancellingDropsOnlyWhatItNames) {
    Journal other;
    FakeWindow otherWindow(other);
    loop_.RequestRedraw(&window_);
    // Cancelling another window leaves this window's request intact.
    loop_.CancelRedraw(&otherWindow);
    loop_.ScheduleWakeUp(0);
    loop_.RunOnce();
    // In one turn the wake-up runs before the wait and the redraw.
    EXPECT_EQ(journal_.entries, (std::vector<std::string>{"wake-up", "vertical blank", "redraw"}));

    journal_.entries.clear();
    loop_.RequestRedraw(&window_);
    loop_.CancelRedraw(&window_);
    // A cancelled redraw leaves this turn with nothing to do.
    loop_.RunOnce();
    loop_.RequestRedraw(&window_);
    loop_.ScheduleWakeUp(0);
    // Cancelling the wake-up leaves the redraw requested before it in place.
    loop_.CancelWakeUp();
    loop_.RunOnce();
    EXPECT_TRUE(journal_.entries.empty());
    EXPECT_EQ(loop_.GetWakeUpTime(), kNever);
}

// The wake-up must reach a loop blocked in SDL_WaitEventTimeout: scheduling from another thread
// posts an SDL event, and the next turn runs the wake-up. Checked through the queue rather than
// by timing, which a loaded machine makes unreliable.
TEST_F(PlatformTest, AWakeUpFromAnotherThreadPostsAnEventThatWakesTheLoop) {
    SDL_FlushEvents(0, UINT32_MAX);
    SDLRunLoop loop;
    Journal journal;
    RecordingDelegate delegate(journal, loop);
    loop.SetDelegate(&delegate);
    // Join before counting, so the posted event is in the queue.
    std::thread worker([&loop] { loop.ScheduleWakeUp(0); });
    worker.join();
    const Uint32 wakeType = SDLRunLoop::WakeUpEventType();
    // Exactly one wake-up event is queued.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wakeType, wakeType), 1);
    loop.RunOnce();
    EXPECT_EQ(journal.entries, std::vector<std::string>{"wake-up"});
}

}  // namespace
}  // namespace talvo::platform
