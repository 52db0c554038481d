#pragma once
// Notices that the machine slept. Linux desktops give SDL no resume event, but the boot-time clock
// keeps counting through a suspension while the monotonic clock stops: when the gap between the two
// grows by more than a threshold between two looks, the machine slept in between.

#include <cstdint>
#include <functional>

namespace talvo::host {

class SleepWatch {
public:
    // Nanoseconds spent suspended since boot (boot-time clock minus monotonic clock).
    using SuspendedClock = std::function<int64_t()>;
    static constexpr int64_t kThresholdNs = 2'000'000'000;

    explicit SleepWatch(SuspendedClock clock = SystemSuspendedNs);
    // True once for each sleep that ended since the last call.
    [[nodiscard]] bool WokeSinceLastLook();

    static int64_t SystemSuspendedNs();

private:
    SuspendedClock clock_;
    int64_t last_;
};

}  // namespace talvo::host
