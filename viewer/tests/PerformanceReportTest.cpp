/*
 * Checks that PerformanceReport collects frame times, each with a validity flag, and that
 * AddSample returns true once the fixed capacity is reached. On Report it sends one
 * "report_performance" event of summary statistics and percentiles, then starts an empty batch.
 * The tests also check the loading timer and status helpers against a manual clock, and that the
 * log metrics handler writes one debug line per event. RecordingMetrics keeps the sent events so
 * the tests can read their names, categories and fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/clock/ManualClock.h"
#include "foundation/log/LogCapture.h"
#include "viewer/app/PerformanceReport.h"
#include "viewer/app/ViewerMetrics.h"
#include "viewer/tests/RecordingMetrics.h"

namespace talvo::viewer {
namespace {

using testing::RecordingMetrics;

TEST(PerformanceReportTest, AFullRecorderReportsOnceAndStartsAgain) {
    RecordingMetrics metrics;
    PerformanceReport report;
    // Samples 2047 down to 0 ms, in reverse, every third one after an incomplete frame.
    for (int i = 0; i < PerformanceReport::kCapacity - 1; ++i) {
        // The values run from kCapacity - 1 down to 1, that is 2047 to 1; i % 3 == 0 flags 683 of
        // them (i = 0, 3, ..., 2046) as incomplete.
        ASSERT_FALSE(report.AddSample(PerformanceReport::kCapacity - 1 - i, i % 3 != 0)) << i;
    }
    // The 2048th sample fills the recorder, and only then does AddSample return true.
    ASSERT_TRUE(report.AddSample(0.0, true));
    report.Report();
    // Report empties the recorder, so the count drops back to zero.
    EXPECT_EQ(report.GetCount(), 0);
    EXPECT_FALSE(report.AddSample(5.0, true)) << "the 2049th frame starts the next batch";

    ASSERT_EQ(metrics.events.size(), 1u);
    const auto& event = metrics.events[0];
    EXPECT_EQ(event.name, "report_performance");
    EXPECT_EQ(event.category, "machine");
    EXPECT_EQ(event.FieldNames(),
              (std::vector<std::string>{"frametime_min", "frametime_max", "frametime_median", "frametime_average",
                                        "frametime_count", "frametime_sum", "frametime_variance", "frametime_stddev",
                                        "p01", "p1", "p5", "p10", "p25", "p75", "p90", "p95", "p97", "p99", "p999",
                                        "median_abs_distance", "frame_valid_count", "battery", "table"}));
    EXPECT_EQ(event.Get<double>("frametime_min"), 0.0);
    EXPECT_EQ(event.Get<double>("frametime_max"), 2047.0);
    EXPECT_EQ(event.Get<double>("frametime_median"), 1023.5) << "mean of the 1024th and 1025th smallest";
    EXPECT_EQ(event.Get<double>("frametime_count"), 2048.0);
    // This is the sum of 0 to 2047.
    EXPECT_EQ(event.Get<double>("frametime_sum"), 2047.0 * 2048.0 / 2.0);
    EXPECT_EQ(event.Get<double>("frametime_average"), 1023.5);
    // The population variance of the integers 0 to N - 1 is (N^2 - 1) / 12, with N = 2048.
    EXPECT_NEAR(event.Get<double>("frametime_variance"), (2048.0 * 2048.0 - 1.0) / 12.0, 1e-6);
    EXPECT_NEAR(event.Get<double>("frametime_stddev"), std::sqrt((2048.0 * 2048.0 - 1.0) / 12.0), 1e-9);
    EXPECT_EQ(event.Get<double>("p01"), 2.0);     // s[floor(2.048)]
    EXPECT_EQ(event.Get<double>("p5"), 102.0);    // s[floor(102.4)]
    // Percentiles pick the sorted sample at floor(p * 2048); for p75 that is index 1536, whose
    // value is also 1536.
    EXPECT_EQ(event.Get<double>("p75"), 1536.0);
    EXPECT_EQ(event.Get<double>("p999"), 2045.0);  // s[floor(2045.952)]
    // The distances from the median 1023.5 are 0.5, 0.5, 1.5, 1.5, ..., 1023.5, 1023.5. The middle
    // two are 511.5 and 512.5, which average 512.
    EXPECT_EQ(event.Get<double>("median_abs_distance"), 512.0);
    // Only the 683 samples flagged incomplete are left out.
    EXPECT_EQ(event.Get<int32_t>("frame_valid_count"), 2048 - 683);
    EXPECT_EQ(event.Get<double>("battery"), 1.0);
    EXPECT_EQ(event.Get<std::string>("table"), "windows_runtime");
}

TEST(PerformanceReportTest, ShutdownFlushesWhatWasCollected) {
    RecordingMetrics metrics;
    PerformanceReport report;
    report.Report();
    EXPECT_TRUE(metrics.events.empty()) << "nothing collected, nothing sent";

    // With a single sample, every statistic equals that sample and the spread is zero.
    report.AddSample(7.5, true);
    report.Report();
    ASSERT_EQ(metrics.events.size(), 1u);
    const auto& single = metrics.events[0];
    for (const char* field : {"frametime_min", "frametime_max", "frametime_median", "p01", "p25", "p999"}) {
        EXPECT_EQ(single.Get<double>(field), 7.5) << field;
    }
    EXPECT_EQ(single.Get<double>("frametime_variance"), 0.0);
    EXPECT_EQ(single.Get<double>("median_abs_distance"), 0.0);

    // All ten samples are flagged incomplete, so none count as valid, though all count toward
    // frametime_count.
    for (int i = 0; i < 10; ++i) report.AddSample(16.0 + 0.1 * i, false);
    report.Report();
    ASSERT_EQ(metrics.events.size(), 2u);
    EXPECT_EQ(metrics.events[1].Get<double>("frametime_count"), 10.0);
    EXPECT_EQ(metrics.events[1].Get<int32_t>("frame_valid_count"), 0);
    EXPECT_GE(metrics.events[1].Get<double>("frametime_variance"), 0.0);
}

TEST(ViewerMetricsTest, LoadingTimerSendsItsSpanWithTheClockTimes) {
    RecordingMetrics metrics;
    ManualClock clock(100.0);
    LoadingTimer timer("document_load", clock);
    // A start of -1 marks a timer that has not started.
    EXPECT_EQ(timer.GetStart(), -1.0);
    timer.Start();
    clock.Advance(250.0);
    // Finish sends the span, with chrono_start 100 and chrono_end 350, as the first event.
    timer.Finish();
    EXPECT_EQ(timer.Elapsed(), 250.0);
    SendLoadingStatus("assets_visible", clock);
    // The download time is passed in explicitly, here the 250 elapsed.
    SendDownloadStats(timer.Elapsed());

    ASSERT_EQ(metrics.events.size(), 3u);
    EXPECT_EQ(metrics.events[0].FieldNames(), (std::vector<std::string>{"status", "chrono_start", "chrono_end", "table"}));
    EXPECT_EQ(metrics.events[0].Get<double>("chrono_start"), 100.0);
    EXPECT_EQ(metrics.events[0].Get<double>("chrono_end"), 350.0);
    EXPECT_EQ(metrics.events[0].Get<std::string>("table"), "loading_time");
    EXPECT_EQ(metrics.events[1].FieldNames(), (std::vector<std::string>{"status", "chrono_now", "table"}));
    EXPECT_EQ(metrics.events[1].Get<double>("chrono_now"), 350.0);
    EXPECT_EQ(metrics.events[2].name, "download_stats");
    EXPECT_EQ(metrics.events[2].Get<double>("download_time_duration"), 250.0);
    for (const auto& e : metrics.events) EXPECT_EQ(e.category, "machine");
}

TEST(ViewerMetricsTest, TheLogHandlerWritesOneDebugLinePerEvent) {
    // SetMetricsHandler returns the handler it replaces, and that handler is put back before the
    // assertions so later events go where they went before.
    MetricsHandler previous = SetMetricsHandler(LogMetricsHandler());
    log::LogCapture capture;
    SendYoutubeThumbnailDownload("https://i.invalid/t.jpg", false);
    SetMetricsHandler(std::move(previous));
    EXPECT_EQ(capture.Messages(log::LogLevel::Debug),
              std::vector<std::string>{
                  "Metric youtube_thumbnail_download (machine): url=\"https://i.invalid/t.jpg\", success=false"});
}

}  // namespace
}  // namespace talvo::viewer
