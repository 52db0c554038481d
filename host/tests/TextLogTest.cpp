/*
 * Tests two pieces of the host log code. TextLog writes "[LEVEL, category, time] message" lines to
 * a file, taking its time from an injected clock so the expected text is fixed. It drops lines
 * below Info, sets full files aside and keeps a bounded number of them, counts repeated lines
 * instead of writing them, and cuts long words and messages. On a full disk it sends errors to
 * standard error. A process-wide sink forwards lines only while a log is set. ActivityCounter
 * reads an injected nanosecond clock, adds up the gaps between activities, and reports whole
 * seconds to its callback on Flush and Stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/log/ActivityCounter.h"
#include "host/log/TextLog.h"

namespace talvo::host {
namespace {

// Wed Dec  2 22:07:04 2026 UTC.
std::time_t FixedTime() { return 1796249224; }

// The day of the month is padded to two characters with a space. Time 0 gives the epoch, and ten
// days later (864000 s) the day has two digits and no pad.
TEST(TextLogTest, AsctimeTextPadsAOneDigitDayWithASpace) {
    EXPECT_EQ(AsctimeUtc(FixedTime()), "Wed Dec  2 22:07:04 2026");
    EXPECT_EQ(AsctimeUtc(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(AsctimeUtc(1796249224 + 10 * 86400), "Sat Dec 12 22:07:04 2026");
}

TEST(TextLogTest, WritesLinesFromInfoUpAndKeepsMessageBytes) {
    test::TempFolder folder;
    // The path is the given folder with logs/diagnostics.log appended.
    const std::string path = DiagnosticsLogPath(folder.Path());
    EXPECT_EQ(path, folder.Path() + "/logs/diagnostics.log");
    // The earlier run's text is written first and must survive, so opening the log appends rather
    // than truncating.
    folder.WriteFile("logs/diagnostics.log", "earlier run\n");
    {
        // The log lives in its own block so it is destroyed, and its file closed, before the file
        // is read.
        TextLog text_log(path, &FixedTime);
        ASSERT_TRUE(text_log.IsOpen());
        text_log.Write(log::LogLevel::Info, log::kDefaultCategory, "msg");
        // Trace and Debug are dropped. A level outside the known ones (7) is still written, under
        // the label the expected text shows, with its category kept as given.
        text_log.Write(log::LogLevel::Trace, log::kDefaultCategory, "dropped trace");
        text_log.Write(log::LogLevel::Debug, log::kDefaultCategory, "dropped debug");
        text_log.Write(static_cast<log::LogLevel>(7), "c", "odd level");
        // The Write helpers leave the category empty. A newline inside a message is written as it
        // stands, and an empty message still makes a line.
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
    // The missing folder is not created, so the open fails and later writes do nothing; the test
    // only needs the write not to crash.
    TextLog text_log(folder.File("missing-folder/diagnostics.log"), &FixedTime);
    EXPECT_FALSE(text_log.IsOpen());
    text_log.WriteError("nowhere to go");
}

// On a full disk the log keeps nothing: an error (a position that was not kept, say) goes to standard
// error instead, where the user sees it; lesser lines are dropped.
TEST(TextLogTest, AnErrorTheFullDiskDoesNotTakeGoesToStandardError) {
    // /dev/full opens, but every write to it fails for lack of space. Info is dropped, and each
    // error goes to standard error prefixed with "talvo-viewer: ".
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TextLog text_log("/dev/full", &FixedTime);
    ASSERT_TRUE(text_log.IsOpen());
    testing::internal::CaptureStderr();
    text_log.WriteInfo("an ordinary line");
    text_log.WriteError("where you stood was not kept");
    text_log.WriteError("nor this");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "talvo-viewer: where you stood was not kept\ntalvo-viewer: nor this\n");
}

TEST(TextLogTest, ProcessSinkCopiesEngineLinesOnlyWhileALogIsSet) {
    test::TempFolder folder;
    TextLog text_log(folder.File("log.txt"), &FixedTime);
    // Lines sent before SetProcessTextLog, or after it is cleared, are lost rather than held back.
    // The default category prints as talvo_log:default.
    TextLogSink(log::LogLevel::Info, log::kDefaultCategory, "before");
    SetProcessTextLog(&text_log);
    TextLogSink(log::LogLevel::Warn, log::kDefaultCategory, "during");
    SetProcessTextLog(nullptr);
    TextLogSink(log::LogLevel::Info, log::kDefaultCategory, "after");
    EXPECT_EQ(folder.ReadFile("log.txt"), "[WARN, talvo_log:default, Wed Dec  2 22:07:04 2026] during\n");
}

TEST(TextLogTest, AFullFileIsSetAsideAndTheNewestTwoKept) {
    test::TempFolder folder;
    const std::string path = folder.WriteFile("diagnostics.log", std::string(150, 'x') + "\n");
    std::vector<int64_t> starts;
    {
        // Each line is 49 bytes: "[INFO, , Wed Dec  2 22:07:04 2026] line number N\n".
        TextLog text_log(path, &FixedTime, TextLogLimits{.fileBytes = 100, .keptFiles = 2},
                         [&starts](int64_t offset) { starts.push_back(offset); });
        for (int i = 0; i < 7; ++i) text_log.WriteInfo("line number " + std::to_string(i));
    }
    // The earlier run's full file went aside at once; then every third line fills a file.
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(folder.ReadFile("diagnostics.log"), "[INFO, , Wed Dec  2 22:07:04 2026] line number 6\n");
    EXPECT_NE(folder.ReadFile("diagnostics.log.1").find("line number 5\n"), std::string::npos);
    EXPECT_NE(folder.ReadFile("diagnostics.log.2").find("line number 2\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.File("diagnostics.log.3")));

    std::vector<int64_t> appended;
    { TextLog text_log(path, &FixedTime, TextLogLimits{}, [&](int64_t offset) { appended.push_back(offset); }); }
    EXPECT_EQ(appended, (std::vector<int64_t>{49})) << "a file with room is appended to";
}

// Ten thousand errors of one shape, differing only in a number, make at most 25 lines. The
// summaries count 9990, so ten are written out in full.
TEST(TextLogTest, LinesAlikeAreCountedNotRepeated) {
    test::TempFolder folder;
    {
        TextLog text_log(folder.File("log.txt"), &FixedTime);
        for (int i = 0; i < 10000; ++i) {
            text_log.WriteError("SoundChannel::Load: no sound at media/sound-" + std::to_string(i) + ".mp3");
        }
        // Each of the last two lines differs from the run, one by its text and one by its level
        // alone, so each is written once.
        text_log.WriteError("SoundChannel::Load: 3 channels are still loading");
        text_log.WriteWarning("SoundChannel::Load: no sound at media/sound-1.mp3");  // another level
    }
    std::istringstream lines(folder.ReadFile("log.txt"));
    std::vector<std::string> written;
    int64_t counted = 0;
    for (std::string line; std::getline(lines, line);) {
        written.push_back(line);
        // The count is the leading number after "] ", which stoll reads up to the first non-digit.
        if (const size_t at = line.find("] "); line.find(" more lines like ") != std::string::npos) {
            EXPECT_NE(line.find(" more lines like \"SoundChannel::Load: no sound at media/sound-"), std::string::npos)
                << line;
            counted += std::stoll(line.substr(at + 2));
        }
    }
    EXPECT_LE(written.size(), 25u);
    EXPECT_EQ(counted, 9990);
    EXPECT_EQ(std::count(written.begin(), written.end(),
                         "[ERROR, , Wed Dec  2 22:07:04 2026] SoundChannel::Load: 3 channels are still loading"),
              1);
    EXPECT_EQ(std::count(written.begin(), written.end(),
                         "[WARN, , Wed Dec  2 22:07:04 2026] SoundChannel::Load: no sound at media/sound-1.mp3"),
              1);
}

// In the second case the 42-byte word keeps 8 bytes and counts 34. In the third, the 24-byte word
// stops after 7 bytes, before the two-byte é. In the fourth, 20 a's become 26 bytes of output and
// 38 spaces fill it to 64 bytes; the other 44 of the 102 bytes are counted.
TEST(TextLogTest, LongWordsAndMessagesAreCut) {
    const TextLogLimits limits{.wordBytes = 16, .messageBytes = 64};
    const struct {
        std::string message;
        std::string written;
    } cases[] = {
        {"short words stay", "short words stay"},
        {"url data:image/png;base64,AAAAAAAAAAAAAAAAAAAA end", "url data:ima...(34 more bytes) end"},
        // Never half a character: "é" is two bytes.
        {"x 1234567\xc3\xa9" "bcdefghijklmnop", "x 1234567...(17 more bytes)"},
        {std::string(20, 'a') + " " + std::string(80, ' ') + "b",
         "aaaaaaaa...(12 more bytes)" + std::string(38, ' ') + "...(44 more bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutLongValues(c.message, limits), c.written);
}

// This is the fake clock that FakeNow hands to the counter. Each SetUp resets it, so tests do not
// depend on the order they run in.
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
    // The clock moves first and then activity is recorded, so the gap is the given nanos; a
    // negative value moves the clock back.
    void ActAfter(int64_t nanos) {
        g_now_nanos += nanos;
        counter_.RecordActivity();
    }

    ActivityCounter counter_{&FakeNow};
    std::vector<int64_t> reports_;
};

// The counted gaps are 5 s from start, then 5 s, then 59 s, giving 69. The gap of exactly 60 s
// counts as idle and adds nothing.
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
    // The two 700 ms gaps make 1400 ms: 1 s is reported and 400 ms carried. Adding 3 s makes 3.4
    // s, which Stop reports as 3. After Stop, activity and Flush report nothing.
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
    // The backward step adds nothing, and the next gap is measured from the earlier reading, so 2
    // s count.
    ActAfter(-5 * kSecond);
    ActAfter(2 * kSecond);
    counter_.Flush();
    EXPECT_EQ(reports_, (std::vector<int64_t>{2}));
}

}  // namespace
}  // namespace talvo::host
