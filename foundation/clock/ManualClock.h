#pragma once
// A clock that moves only when told to. Tests hand it to the schedulers to check their timing
// rules exactly; it may be read from any thread.

#include <atomic>

#include "foundation/clock/Clock.h"

namespace talvo {

class ManualClock final : public IClock {
public:
    explicit ManualClock(double startMs = 0.0) : now_(startMs) {}

    double NowMs() const override { return now_.load(std::memory_order_acquire); }
    void Set(double ms) { now_.store(ms, std::memory_order_release); }
    void Advance(double ms) { Set(NowMs() + ms); }

private:
    std::atomic<double> now_;
};

}  // namespace talvo
