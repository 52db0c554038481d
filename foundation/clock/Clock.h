#pragma once
// The engine's one monotonic clock, in milliseconds as a double. The run loop, the main-thread
// scheduler, the job scheduler and frame timing all measure time with it.

#include <cstdint>

namespace talvo {

struct Clock {
    // Milliseconds since an arbitrary origin, truncated to whole microseconds.
    static double NowMs();
    // The raw monotonic counter and its ticks per second (nanoseconds here), for code that
    // keeps its own time base.
    static int64_t RawCounter();
    static int64_t CounterFrequency();
};

// A clock that can be replaced, so that timing rules can be tested without waiting.
class IClock {
public:
    virtual ~IClock() = default;
    virtual double NowMs() const = 0;
};

// The process-wide IClock that reads Clock::NowMs.
const IClock& SystemClock();

}  // namespace talvo
