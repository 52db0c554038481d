/*
 * Adds up the gaps between input events in nanoseconds and hands out whole seconds. RecordActivity
 * measures from lastActivity_, Start sets that baseline, and Stop flushes before dropping the
 * report function.
 */
#include "host/log/ActivityCounter.h"

#include <chrono>
#include <utility>

namespace talvo::host {

namespace {
constexpr int64_t kNanosPerSecond = 1'000'000'000;
}  // namespace

int64_t ActivityCounter::SteadyClockNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ActivityCounter::Start(Report report) {
    report_ = std::move(report);
    lastActivity_.store(clock_());
}

void ActivityCounter::Stop() {
    Flush();
    report_ = nullptr;
}

void ActivityCounter::Flush() {
    const int64_t nanos = totalNanos_.exchange(0);
    // 2.5 s counted reports 2 and puts 0.5 s back.
    const int64_t seconds = nanos / kNanosPerSecond;
    // The part of a second not reported yet counts towards the next flush.
    if (nanos % kNanosPerSecond != 0) totalNanos_.fetch_add(nanos % kNanosPerSecond);
    if (seconds < 1 || !report_) return;
    report_(seconds);
}

void ActivityCounter::RecordActivity() {
    if (busy_.exchange(true)) return;
    const int64_t now = clock_();
    const int64_t gap = now - lastActivity_.load();
    // Gaps of zero or less and gaps of a minute or more add nothing, yet still move the baseline.
    if (gap > 0 && gap < kIdleGapNanos) totalNanos_.fetch_add(gap);
    lastActivity_.store(now);
    busy_.store(false);
}

}  // namespace talvo::host
