#include "host/app/SleepWatch.h"

#include <time.h>

#include <utility>

namespace talvo::host {

namespace {

int64_t Nanoseconds(clockid_t id) {
    timespec now{};
    if (clock_gettime(id, &now) != 0) return 0;
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t SleepWatch::SystemSuspendedNs() {
    // Monotonic first: a pause between the two reads then only adds, microseconds at most, far below
    // the threshold.
    const int64_t monotonic = Nanoseconds(CLOCK_MONOTONIC);
    return Nanoseconds(CLOCK_BOOTTIME) - monotonic;
}

SleepWatch::SleepWatch(SuspendedClock clock) : clock_(std::move(clock)), last_(clock_()) {}

bool SleepWatch::WokeSinceLastLook() {
    const int64_t now = clock_();
    const bool woke = now - last_ > kThresholdNs;
    last_ = now;
    return woke;
}

}  // namespace talvo::host
