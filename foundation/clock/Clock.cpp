/*
 * Turns the monotonic clock's nanosecond count into milliseconds, and exposes that reading through
 * one static IClock.
 */
#include "foundation/clock/Clock.h"

#include <time.h>

namespace talvo {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

class SystemClockImpl final : public IClock {
public:
    double NowMs() const override { return Clock::NowMs(); }
};

}  // namespace

int64_t Clock::RawCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
}

int64_t Clock::CounterFrequency() { return kNanosecondsPerSecond; }

double Clock::NowMs() {
    // Integer division drops the sub-microsecond part first: 1,234,567,891 ns gives 1,234,567 µs,
    // then 1234.567 ms.
    const int64_t microseconds = RawCounter() / 1000;
    return static_cast<double>(microseconds) * 0.001;
}

const IClock& SystemClock() {
    static const SystemClockImpl clock;
    return clock;
}

}  // namespace talvo
