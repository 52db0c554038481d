#include "viewer/app/FrameTiming.h"

#include <gtest/gtest.h>

namespace talvo::viewer {
namespace {

TEST(FrameTimingTest, IntervalWindowKeepsTheLastQuarterSecondAndAtMostThirtySamples) {
    FrameIntervalWindow window;
    EXPECT_EQ(window.Average(), 0.0f);

    // Thirty-five 5 ms frames: only thirty are kept.
    for (int i = 0; i < 35; ++i) window.Add(0.005f);
    EXPECT_EQ(window.GetCount(), 30);
    EXPECT_NEAR(window.Average(), 0.005f, 1e-6f);

    // Once the kept ones sum to a quarter second, the oldest go before a new one is added: a stall
    // weighs in at once instead of being averaged away over thirty frames.
    FrameIntervalWindow slow;
    for (int i = 0; i < 5; ++i) slow.Add(0.06f);  // 0.30 s
    slow.Add(0.5f);
    EXPECT_EQ(slow.GetCount(), 5);  // one 0.06 s sample dropped: the other four sum to 0.24 < 0.25
    EXPECT_NEAR(slow.Average(), (4 * 0.06f + 0.5f) / 5.0f, 1e-6f);
    slow.Add(0.01f);
    // The 0.5 s sample alone exceeds the span: everything before the new sample goes.
    EXPECT_EQ(slow.GetCount(), 1);
    EXPECT_NEAR(slow.Average(), 0.01f, 1e-6f);
}

TEST(FrameTimingTest, PredictionStartsAtTheClockMovesForwardAndStaysNearIt) {
    const double frame = 1.0 / 60.0;
    EXPECT_EQ(PredictDisplayTime(0.0, 0.0, 100.0), 100.0);

    // In step with the clock it advances by one average frame, pulled 1% towards the clock.
    const double steady = PredictDisplayTime(100.0, frame, 100.0);
    EXPECT_NEAR(steady, 100.0 + 0.99 * frame, 1e-12);

    // A stall of ten frames: at most 1.5 frames behind the clock, never behind the last prediction.
    const double afterStall = PredictDisplayTime(100.0, frame, 100.0 + 10 * frame);
    EXPECT_NEAR(afterStall, 100.0 + 10 * frame - 1.5 * frame, 1e-9);

    // A clock that runs behind the prediction: at most 1.5 frames ahead, and never backwards.
    EXPECT_NEAR(PredictDisplayTime(100.0, frame, 100.0 - 10 * frame), 100.0, 1e-12);
    EXPECT_NEAR(PredictDisplayTime(100.0, frame, 100.0 - frame), 100.0 - frame + 1.5 * frame, 1e-9);

    // Without an average the prediction holds.
    EXPECT_EQ(PredictDisplayTime(100.0, 0.0, 99.0), 100.0);
}

TEST(FrameTimingTest, TaskBudgetIsTheTimeToTheNextWholeMillisecondSlotAndNeverNegative) {
    struct Case {
        double elapsedMs;
        double budgetMs;
    };
    for (const Case& c : {
             Case{0.0, 0.0},
             Case{-3.0, 0.0},
             Case{5.0, 11.0},            // slot end 16.9167, cut to 16
             Case{16.0, 0.0},
             Case{16.5, 0.0},            // past 16 but inside the first slot: no time, not -0.5
             Case{16.916666666666668, 0.0},
             Case{17.0, 16.0},           // second slot ends at 33.83, cut to 33
             Case{33.5, 0.0},            // the same just before the second boundary
             Case{40.0, 10.0},
         }) {
        EXPECT_NEAR(FrameTaskBudgetMs(c.elapsedMs), c.budgetMs, 1e-9) << c.elapsedMs;
        EXPECT_GE(FrameTaskBudgetMs(c.elapsedMs), 0.0) << c.elapsedMs;
    }
}

}  // namespace
}  // namespace talvo::viewer
