/*
 * Tests PresentLogger, which passes activity codes to a user-activity callback and to an attached
 * IPresentVitrelLogger, and passes link reports only to that logger with a numeric object-type
 * code. RecordingLogger keeps every call it gets, so each test can compare whole sequences. The
 * tests show that Report always forwards to both sides. They also show that ReportIfChanged checks
 * each side against the last code that side was sent.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/navigation/PresentLogger.h"

namespace talvo::viewer {
namespace {

// Stores each SetContext code in order, and each LogEvent as one "url id type" string, so a test
// compares one vector instead of three.
struct RecordingLogger : IPresentVitrelLogger {
    std::vector<int32_t> contexts;
    std::vector<std::string> links;
    void SetContext(int32_t activity) override { contexts.push_back(activity); }
    void LogEvent(const std::string& url, const std::string& id, int32_t type) override {
        links.push_back(url + " " + id + " " + std::to_string(type));
    }
};

TEST(PresentLoggerTest, ReportsReachBothReceivers) {
    PresentLogger logger;
    std::vector<UserActivityType> activities;
    logger.SetUserActivityCallback([&](UserActivityType a) { activities.push_back(a); });
    // Per the expectation, code 3 reaches the callback as StepForward. GetLastLogged stays 0
    // because no logger has received anything yet.
    logger.Report(3);
    EXPECT_EQ(activities, std::vector<UserActivityType>({UserActivityType::StepForward}));
    EXPECT_EQ(logger.GetLastLogged(), 0) << "no logger yet";

    // The two sides remember their last code separately.
    RecordingLogger sink;
    logger.SetLogger(&sink);
    // The sink has seen nothing, so 3 counts as changed for it and is sent. The callback already
    // had 3, so activities stays at one entry.
    logger.ReportIfChanged(3);
    EXPECT_EQ(sink.contexts, std::vector<int32_t>({3}));
    EXPECT_EQ(activities.size(), 1u);

    // Report forwards even a repeated code: after these two calls the sink holds 3, 2, 2 and the
    // callback has 3 entries. ReportIfChanged(2) then adds nothing to either side.
    logger.Report(2);
    logger.Report(2);
    logger.ReportIfChanged(2);
    EXPECT_EQ(sink.contexts, std::vector<int32_t>({3, 2, 2}));
    EXPECT_EQ(activities.size(), 3u);

    PresentLogger fresh;
    fresh.ReportIfChanged(0);
    EXPECT_EQ(fresh.GetActivity(), 0);
}

TEST(PresentLoggerTest, LinksGoToTheLoggerWithTheObjectTypeCode) {
    PresentLogger logger;
    logger.ReportLink("https://example.invalid", "x", ZObjectKind::Text);  // no logger: dropped
    RecordingLogger sink;
    logger.SetLogger(&sink);
    logger.ReportLink("u", "t", ZObjectKind::Text);
    logger.ReportLink("u", "c", ZObjectKind::TopicContainer);
    logger.ReportLink("u", "k", ZObjectKind::Unknown);
    logger.ReportLink("u", "a", ZObjectKind::AnimatedImage);
    // Traced from the expectation: Text gives 2, TopicContainer 0, Unknown 27 and AnimatedImage
    // 29. Links never call SetContext.
    EXPECT_EQ(sink.links, std::vector<std::string>({"u t 2", "u c 0", "u k 27", "u a 29"}));
    EXPECT_TRUE(sink.contexts.empty());
    EXPECT_EQ(LinkObjectTypeCode(ZObjectKind::Pencil), 6);
    EXPECT_EQ(LinkObjectTypeCode(ZObjectKind::ChartPdf), 3);
    // A kind cast from 40 comes out as 27, the same code as Unknown.
    EXPECT_EQ(LinkObjectTypeCode(static_cast<ZObjectKind>(40)), 27);
}

}  // namespace
}  // namespace talvo::viewer
