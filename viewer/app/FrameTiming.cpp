#include "viewer/app/FrameTiming.h"

#include <algorithm>
#include <cmath>

namespace talvo::viewer {

void FrameIntervalWindow::Add(float interval) {
    while (count_ > 0 && (sum_ >= kMaxSpan || count_ >= kCapacity)) {
        const int32_t oldest = (index_ + kCapacity - count_) % kCapacity;
        sum_ -= samples_[oldest];
        --count_;
    }
    samples_[index_] = interval;
    index_ = (index_ + 1) % kCapacity;
    sum_ += interval;
    ++count_;
}

double PredictDisplayTime(double previous, double average, double now) {
    if (previous == 0.0) return now;
    double predicted = previous + average;
    if (average > 0.0) {
        predicted = std::clamp((predicted - now) / average * 0.99, -1.5, 1.5) * average + now;
    }
    return std::max(predicted, previous);
}

double FrameTaskBudgetMs(double elapsedMs) {
    if (!(elapsedMs > 0.0)) return 0.0;
    const double boundary = kFrameSlotMs * std::ceil(elapsedMs / kFrameSlotMs);
    // The boundary is cut to whole milliseconds, so just before it the difference can go below 0.
    return std::max(0.0, std::trunc(boundary) - elapsedMs);
}

}  // namespace talvo::viewer
