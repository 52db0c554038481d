#pragma once
// The arithmetic of the frame loop: the running average of recent frame intervals, the predicted
// display time of the next frame, and how much of the frame slot is left for scheduled tasks.
// Pure functions and one small value type, so the loop's timing rules are testable without a clock.

#include <array>
#include <cstdint>

namespace talvo::viewer {

// The frame slot the loop aligns scheduled work to, in milliseconds.
inline constexpr double kFrameSlotMs = 16.916666666666668;

// The most recent frame intervals (seconds): fewer than 30, summing to less than a quarter second
// before each addition.
class FrameIntervalWindow {
public:
    static constexpr int32_t kCapacity = 30;
    static constexpr float kMaxSpan = 0.25f;

    void Add(float interval);
    // 0 while empty.
    float Average() const { return count_ == 0 ? 0.0f : sum_ / static_cast<float>(count_); }
    int32_t GetCount() const { return count_; }

private:
    std::array<float, kCapacity> samples_{};
    int32_t index_ = 0;
    int32_t count_ = 0;
    float sum_ = 0.0f;
};

// When the frame starting at `now` will be shown (seconds). `previous` is the last prediction, 0
// before the first frame; `average` the average frame interval. The prediction advances one
// average frame per frame, is pulled 1% towards the clock, stays within 1.5 average frames of it
// and never goes backwards.
double PredictDisplayTime(double previous, double average, double now);

// Milliseconds left for scheduled tasks after `elapsedMs` of frame work: up to the whole-millisecond
// part of the next slot boundary. Never negative: 0 means no time is left.
double FrameTaskBudgetMs(double elapsedMs);

}  // namespace talvo::viewer
