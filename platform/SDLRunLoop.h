#pragma once
// The platform's own run loop, for hosts without one (the application driver uses it). Each
// RunOnce is one turn: a due wake-up, then a pending redraw after the window's vertical blank,
// then a wait for SDL events until the next wake-up, at most 50 ms.

#include <atomic>
#include <cstdint>

#include "foundation/clock/Clock.h"
#include "foundation/runloop/RunLoop.h"

namespace talvo::platform {

class SDLRunLoop final : public IRunLoop {
public:
    // The longest wait of one turn, so that a loop notices what it was not woken for.
    static constexpr int32_t kMaxWaitMs = 50;

    explicit SDLRunLoop(const IClock& clock = SystemClock());

    void SetDelegate(RunLoopDelegate* delegate) override { delegate_ = delegate; }
    // Replaces any earlier wake-up, earlier or later; a loop waiting on another thread wakes.
    void ScheduleWakeUp(int32_t delayMs) override;
    // The last request wins.
    void RequestRedraw(RedrawTarget* window) override;
    void CancelRedraw(RedrawTarget* window) override;
    // Drops the wake-up and the pending redraw.
    void CancelWakeUp() override;

    void RunOnce();

    // The clock time of the outstanding wake-up; +infinity when none.
    double GetWakeUpTime() const { return wakeUpTime_.load(); }
    // The SDL event type that wakes a waiting loop; the loop's owner ignores it.
    static uint32_t WakeUpEventType();

private:
    void WaitForEvents();

    const IClock& clock_;
    RunLoopDelegate* delegate_ = nullptr;
    bool redrawPending_ = false;
    RedrawTarget* redrawWindow_ = nullptr;
    std::atomic<double> wakeUpTime_;
    std::atomic<bool> wakeEventPosted_{false};
};

}  // namespace talvo::platform
