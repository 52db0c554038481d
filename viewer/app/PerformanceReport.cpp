/*
 * Collects up to 2048 frame times with a flag per frame, then summarises them into one metrics
 * event. AddSample fills the fixed arrays and returns true once the last slot is taken, which is
 * the caller's cue to call Report. Report sorts the stored times in place, derives min, max,
 * median, average, variance, percentiles and mean distance from the median, sends them together
 * with a count of valid frames, and empties the recorder.
 */
#include "viewer/app/PerformanceReport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/metrics/Metrics.h"
#include "viewer/app/ViewerMetrics.h"

namespace talvo::viewer {
namespace {

struct Percentile {
    const char* name;
    double q;
};
constexpr Percentile kPercentiles[] = {
    {"p01", 0.001}, {"p1", 0.01},  {"p5", 0.05},  {"p10", 0.1},  {"p25", 0.25},   {"p75", 0.75},
    {"p90", 0.9},   {"p95", 0.95}, {"p97", 0.97}, {"p99", 0.99}, {"p999", 0.999},
};

}  // namespace

bool PerformanceReport::AddSample(double frameMilliseconds, bool valid) {
    if (count_ >= kCapacity) return true;  // a caller that did not report: keep what is stored
    samples_[count_] = frameMilliseconds;
    valid_[count_] = valid ? 1 : 0;
    ++count_;
    return count_ == kCapacity;
}

void PerformanceReport::Report() {
    const int32_t n = count_;
    // The count is cleared before the empty check, so even a Report with nothing stored leaves the
    // recorder empty.
    count_ = 0;
    if (n <= 0) return;
    double* s = samples_.data();
    // Only the times are sorted; the flags keep their order, which is harmless because they are
    // only counted.
    std::sort(s, s + n);

    // Even counts average the two middle values: for four samples, (s[1] + s[2]) / 2.
    const double median = n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2.0;
    double sum = 0.0;
    double squares = 0.0;
    double distance = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        sum += s[i];
        squares += s[i] * s[i];
        distance += std::fabs(s[i] - median);
    }
    const double average = sum / n;
    // The one-pass form can dip just below zero by rounding; the spread is never negative.
    const double variance = std::max(0.0, squares / n - average * average);
    const int32_t validCount = static_cast<int32_t>(std::count(valid_.begin(), valid_.begin() + n, uint8_t{1}));

    std::vector<MetricField> fields{
        {"frametime_min", s[0]},
        {"frametime_max", s[n - 1]},
        {"frametime_median", median},
        {"frametime_average", average},
        {"frametime_count", static_cast<double>(n)},
        {"frametime_sum", sum},
        {"frametime_variance", variance},
        {"frametime_stddev", std::sqrt(variance)},
    };
    for (const Percentile& p : kPercentiles) {
        // The index is q times n rounded down, always below n since every q is below 1: p99 of
        // 2048 samples reads s[2027].
        fields.push_back({p.name, s[static_cast<int32_t>(p.q * n)]});
    }
    // The mean of the absolute distances from the median, accumulated in the loop above.
    fields.push_back({"median_abs_distance", distance / n});
    fields.push_back({"frame_valid_count", validCount});
    fields.push_back({"battery", 1.0});
    fields.push_back({"table", std::string("windows_runtime")});
    SendMetric("report_performance", kMetricCategory, fields);
}

}  // namespace talvo::viewer
