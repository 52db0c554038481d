#pragma once
// A run loop for tests: it records what the scheduler asks of it and lets the test decide when
// wake-ups and redraws happen.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/runloop/RunLoop.h"

namespace talvo::testing {

class FakeRunLoop final : public platform::IRunLoop {
public:
    void SetDelegate(RunLoopDelegate* delegate) override { delegate_ = delegate; }
    void ScheduleWakeUp(int32_t delayMs) override {
        if (onScheduleWakeUp) onScheduleWakeUp(delayMs);
        std::lock_guard lock(mutex_);
        wakeUps_.push_back(delayMs);
        wakeUpPending_ = true;
    }
    void RequestRedraw(platform::RedrawTarget*) override { Record("redraw"); }
    void CancelRedraw(platform::RedrawTarget*) override { Record("cancel-redraw"); }
    void CancelWakeUp() override {
        Record("cancel-wake-up");
        std::lock_guard lock(mutex_);
        wakeUpPending_ = false;
    }

    // Delivers the outstanding wake-up, if any; true when one was delivered.
    bool DeliverWakeUp() {
        {
            std::lock_guard lock(mutex_);
            if (!wakeUpPending_) return false;
            wakeUpPending_ = false;
        }
        delegate_->OnWakeUp();
        return true;
    }

    std::vector<int32_t> WakeUps() {
        std::lock_guard lock(mutex_);
        return wakeUps_;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    RunLoopDelegate* Delegate() const { return delegate_; }

    // Called inside ScheduleWakeUp, before it is recorded.
    std::function<void(int32_t)> onScheduleWakeUp;

private:
    void Record(const std::string& call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }

    RunLoopDelegate* delegate_ = nullptr;
    std::mutex mutex_;
    std::vector<int32_t> wakeUps_;
    std::vector<std::string> calls_;
    bool wakeUpPending_ = false;
};

}  // namespace talvo::testing
