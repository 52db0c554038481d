#pragma once
// Counts how long the user is active: the time between consecutive input events adds up, unless
// the gap is a minute or more (the user was away). The host feeds it keyboard and mouse events and
// flushes it every minute and at shutdown; each flush with at least one whole second hands the
// seconds to the report function (the "active_time" usage event) and keeps the remainder.

#include <atomic>
#include <cstdint>
#include <functional>

namespace talvo::host {

class ActivityCounter {
public:
    using SteadyNanos = int64_t (*)();
    using Report = std::function<void(int64_t active_seconds)>;

    static constexpr int64_t kIdleGapNanos = 60'000'000'000;

    explicit ActivityCounter(SteadyNanos clock = &SteadyClockNanos) : clock_(clock) {}

    // Keeps `report` and counts from now. Start before input arrives; Stop after it ends.
    void Start(Report report);
    // Flushes what is left, then reports nothing more.
    void Stop();
    // Hands the whole seconds counted so far to the report function; none, nothing is sent.
    void Flush();
    // One keyboard or mouse event. A call that comes in while another runs is dropped.
    void RecordActivity();

    static int64_t SteadyClockNanos();

private:
    SteadyNanos clock_;
    Report report_;
    std::atomic<bool> busy_{false};
    std::atomic<int64_t> lastActivity_{0};
    // Nanoseconds, not whole seconds per gap: events a few milliseconds apart (a moving mouse)
    // are activity too and must add up.
    std::atomic<int64_t> totalNanos_{0};
};

}  // namespace talvo::host
