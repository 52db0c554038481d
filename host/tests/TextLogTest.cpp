#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/log/ActivityCounter.h"
#include "host/log/TextLog.h"

namespace talvo::host {
namespace {

// Wed Dec  2 22:07:04 2026 UTC.
std::time_t FixedTime() { return 1796249224; }

TEST(TextLogTest, AsctimeTextPadsAOneDigitDayWithASpace) {
    EXPECT_EQ(AsctimeUtc(FixedTime()), "Wed Dec  2 22:07:04 2026");
    EXPECT_EQ(AsctimeUtc(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(AsctimeUtc(1796249224 + 10 * 86400), "Sat Dec 12 22:07:04 2026");
}

TEST(TextLogTest, WritesLinesFromInfoUpAndKeepsMessageBytes) {
    test::TempFolder folder;
    const std::string path = DiagnosticsLogPath(folder.Path());
    EXPECT_EQ(path, folder.Path() + "/logs/diagnostics.log");
    folder.WriteFile("logs/diagnostics.log", "earlier run\n");
    {
        TextLog text_log(path, &FixedTime);
        ASSERT_TRUE(text_log.IsOpen());
        text_log.Write(log::LogLevel::Info, log::kDefaultCategory, "msg");
        text_log.Write(log::LogLevel::Trace, log::kDefaultCategory, "dropped trace");
        text_log.Write(log::LogLevel::Debug, log::kDefaultCategory, "dropped debug");
        text_log.Write(static_cast<log::LogLevel>(7), "c", "odd level");
        text_log.WriteWarning("two\nlines");
        text_log.WriteError("bad");
        text_log.WriteInfo("");
    }
    EXPECT_EQ(folder.ReadFile("logs/diagnostics.log"),
              "earlier run\n"
              "[INFO, talvo_log:default, Wed Dec  2 22:07:04 2026] msg\n"
              "[UNKOWN, c, Wed Dec  2 22:07:04 2026] odd level\n"
              "[WARN, , Wed Dec  2 22:07:04 2026] two\nlines\n"
              "[ERROR, , Wed Dec  2 22:07:04 2026] bad\n"
              "[INFO, , Wed Dec  2 22:07:04 2026] \n");
}

TEST(TextLogTest, AFileThatDoesNotOpenIgnoresWrites) {
    test::TempFolder folder;
    TextLog text_log(folder.File("missing-folder/diagnostics.log"), &FixedTime);
    EXPECT_FALSE(text_log.IsOpen());
    text_log.WriteError("nowhere to go");
}

TEST(TextLogTest, ProcessSinkCopiesEngineLinesOnlyWhileALogIsSet) {
    test::TempFolder folder;
    TextLog text_log(folder.File("log.txt"), &FixedTime);
    TextLogSink(log::LogLevel::Info, log::kDefaultCategory, "before");
    SetProcessTextLog(&text_log);
    TextLogSink(log::LogLevel::Warn, log::kDefaultCategory, "during");
    SetProcessTextLog(nullptr);
    TextLogSink(log::LogLevel::Info, log::kDefaultCategory, "after");
    EXPECT_EQ(folder.ReadFile("log.txt"), "[WARN, talvo_log:default, Wed Dec  2 22:07:04 2026] during\n");
}

int64_t g_now_nanos = 0;
int64_t FakeNow() { return g_now_nanos; }
constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1000 * kMs;

class ActivityCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now_nanos = 1000 * kSecond;
        counter_.Start([this](int64_t seconds) { reports_.push_back(seconds); });
    }
    void ActAfter(int64_t nanos) {
        g_now_nanos += nanos;
        counter_.RecordActivity();
    }

    ActivityCounter counter_{&FakeNow};
    std::vector<int64_t> reports_;
};

TEST_F(ActivityCounterTest, GapsUnderAMinuteAddUpAndLongerOnesCountAsIdle) {
    ActAfter(5 * kSecond);
    ActAfter(5 * kSecond);  // two clicks 5 s apart, 5 s after start
    ActAfter(60 * kSecond);  // exactly a minute: away
    ActAfter(59 * kSecond);
    counter_.Flush();
    EXPECT_EQ(reports_, (std::vector<int64_t>{69}));
}

TEST_F(ActivityCounterTest, EventsMillisecondsApartAddUp) {
    // A mouse moved for a minute, an event every 16 ms.
    for (int i = 0; i < 3750; ++i) ActAfter(16 * kMs);
    counter_.Flush();
    EXPECT_EQ(reports_, (std::vector<int64_t>{60}));
}

TEST_F(ActivityCounterTest, FlushSendsOnlyWholeSecondsAndCarriesTheRest) {
    counter_.Flush();  // no activity: no event
    ActAfter(700 * kMs);
    counter_.Flush();  // under a second: nothing yet
    ActAfter(700 * kMs);
    counter_.Flush();
    EXPECT_EQ(reports_, (std::vector<int64_t>{1}));
    ActAfter(3 * kSecond);
    counter_.Stop();  // the last time reaches the report at shutdown
    ActAfter(3 * kSecond);
    counter_.Flush();
    EXPECT_EQ(reports_, (std::vector<int64_t>{1, 3}));
}

TEST_F(ActivityCounterTest, AClockGoingBackAddsNothing) {
    ActAfter(-5 * kSecond);
    ActAfter(2 * kSecond);
    counter_.Flush();
    EXPECT_EQ(reports_, (std::vector<int64_t>{2}));
}

}  // namespace
}  // namespace talvo::host
