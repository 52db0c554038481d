#pragma once
// The program's main loop. The engine gets this run loop at start-up and asks it for wake-ups and
// redraws; the main loop alternates between pumping the SDL events already queued and one Step, which
// runs a due wake-up, the run loop's timers and a pending redraw, or else waits for events until the
// next of them, at most 50 ms. Timers are the run loop's own (a period and a callable, run on the
// main thread), in place of window timers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include <SDL2/SDL_events.h>

#include "foundation/clock/Clock.h"
#include "foundation/runloop/RunLoop.h"
#include "host/app/RunLoopTimers.h"

namespace talvo::platform {
class Window;
}

namespace talvo::host {

class SimpleRunLoop final : public platform::IRunLoop, public RunLoopTimers {
public:
    static constexpr int32_t kMaxWaitMs = 50;

    explicit SimpleRunLoop(const IClock& clock = SystemClock());

    void SetDelegate(RunLoopDelegate* delegate) override { delegate_ = delegate; }
    // Keeps the nearer of the armed wake-up and the new one, so that a later, further request never
    // postpones a task that is due sooner. Any thread; a waiting loop wakes.
    void ScheduleWakeUp(int32_t delayMs) override;
    void RequestRedraw(platform::RedrawTarget* window) override;
    void CancelRedraw(platform::RedrawTarget* window) override;
    void CancelWakeUp() override;

    // A repeating timer: `callback` runs every `periodMs` (at least 1) from now until KillTimer; a timer
    // set again under the same id starts its period again. Main thread only.
    void SetTimer(int32_t id, int32_t periodMs, std::function<void()> callback) override;
    void KillTimer(int32_t id) override;
    [[nodiscard]] bool HasTimer(int32_t id) const override { return timers_.count(id) != 0; }

    // One turn: due wake-up, due timers, pending redraw; then waits as described. `window` is waited
    // on for its vertical blank when a redraw asks for the next one at once.
    void Step(platform::Window* window);

    // The milliseconds Step would wait now: to the nearer of the wake-up and the next timer, from 0
    // to 50.
    [[nodiscard]] int32_t ComputeWaitMs() const;
    [[nodiscard]] double GetWakeUpTime() const { return wakeUpTime_.load(); }

    // The SDL event that wakes a waiting loop; PumpEvents drops it.
    static uint32_t WakeUpEventType();

private:
    void RunDueTimers();

    struct Timer {
        int32_t periodMs;
        double dueMs;
        std::function<void()> callback;
    };

    const IClock& clock_;
    RunLoopDelegate* delegate_ = nullptr;
    bool redrawPending_ = false;
    platform::RedrawTarget* redrawWindow_ = nullptr;
    std::atomic<double> wakeUpTime_;
    std::atomic<bool> wakeEventPosted_{false};
    std::map<int32_t, Timer> timers_;
};

// Takes the SDL events queued when the call began and hands each to `dispatch`; stops after the first
// event stamped later than the call's start, so a steady stream cannot starve the run loop. False
// when the quit event was taken.
[[nodiscard]] bool PumpEvents(const std::function<void(const SDL_Event&)>& dispatch);

}  // namespace talvo::host
