/*
 * Tests the logging front end. Write, Printf, Entry and the Error shorthand feed lines to a list
 * of sinks, filtered by a minimum level and a global enabled switch. The default sink prints
 * level, category and message, separated by tabs, to standard output. Control characters inside a
 * message come out escaped. Sinks, level and switch are process-wide, so after each test the
 * fixture restores the default sink, turns logging on and sets the lowest level.
 */
#include "foundation/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"

namespace talvo::log {
namespace {

// A function-local static that collects what the test sinks receive. The fixture empties it before
// each test.
std::vector<std::string>& Received() {
    static std::vector<std::string> lines;
    return lines;
}
// Function sinks that tag each message with f: or g:, so the order of delivery shows.
void SinkF(LogLevel, const char*, const std::string& m) { Received().push_back("f:" + m); }
void SinkG(LogLevel, const char*, const std::string& m) { Received().push_back("g:" + m); }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Received().clear(); }
    void TearDown() override {
        SetSink(&DefaultSink);
        SetEnabled(true);
        SetMinLevel(LogLevel::Trace);
    }
};

TEST_F(LogTest, DefaultSinkWritesTabSeparatedLine) {
    ::testing::internal::CaptureStdout();
    Write(LogLevel::Warn, kDefaultCategory, "x");
    Write(LogLevel::Info, "cat", "");
    // Each line is the level, the category and the message joined by tabs. An empty message still
    // gets its tab.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "WARN\ttalvo_log:default\tx\nINFO\tcat\t\n");
}

TEST_F(LogTest, LevelNames) {
    EXPECT_STREQ(LevelName(LogLevel::Trace), "TRACE");
    EXPECT_STREQ(LevelName(LogLevel::Debug), "DEBUG");
    EXPECT_STREQ(LevelName(LogLevel::Info), "INFO");
    EXPECT_STREQ(LevelName(LogLevel::Warn), "WARN");
    EXPECT_STREQ(LevelName(LogLevel::Error), "ERROR");
    // Values outside Trace to Error have no name and give nullptr.
    EXPECT_EQ(LevelName(static_cast<LogLevel>(5)), nullptr);
    EXPECT_EQ(LevelName(static_cast<LogLevel>(-1)), nullptr);
}

TEST_F(LogTest, SinksReceiveInRegistrationOrder) {
    ::testing::internal::CaptureStdout();
    // SetSink replaces the default sink, so nothing reaches stdout. AddSink appends a sink after
    // it, and each later line goes to every sink in that order.
    SetSink(&SinkF);
    Write(LogLevel::Info, "c", "1");
    AddSink(&SinkG);
    Entry{LogLevel::Info, "c"}.Write("2");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Received(), (std::vector<std::string>{"f:1", "f:2", "g:2"}));
}

TEST_F(LogTest, MinLevelAndEnabledFilter) {
    SetSink(&SinkF);
    // With Warn as the minimum the Info line is dropped, and SetEnabled(false) drops even Error.
    SetMinLevel(LogLevel::Warn);
    Printf(LogLevel::Info, "c", "%d", 1);
    Printf(LogLevel::Error, "c", "%d", 2);
    SetEnabled(false);
    Printf(LogLevel::Error, "c", "%d", 3);
    EXPECT_EQ(Received(), (std::vector<std::string>{"f:2"}));
}

TEST_F(LogTest, ShorthandsUseEngineCategory) {
    LogCapture capture;
    Error("Renderer::Shutdown: %s", "renderer is not initialized");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].category, kDefaultCategory);
    EXPECT_EQ(lines[0].message, "Renderer::Shutdown: renderer is not initialized");
}

TEST_F(LogTest, ControlCharactersCannotForgeALine) {
    ::testing::internal::CaptureStdout();
    Error("Zip: entry %s not found", "a.txt\nERROR\tfake\tforged line\r\x1b[2J\x7f");
    Write(LogLevel::Info, "c", "ends with a line feed\n");
    // Control characters inside a message become backslash escapes, so the injected text stays on
    // one line. A line feed at the very end of a message passed to Write stays raw, which leaves
    // an empty line after it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR\ttalvo_log:default\tZip: entry a.txt\\nERROR\\tfake\\tforged line\\r\\x1b[2J\\x7f not found\n"
              "INFO\tc\tends with a line feed\n\n");
}

TEST_F(LogTest, ANullSinkDropsLines) {
    // A null sink drops lines, and adding a null sink leaves the sinks added later working.
    SetSink(nullptr);
    Write(LogLevel::Error, "c", "nowhere");
    AddSink(nullptr);
    AddSink(&SinkF);
    Write(LogLevel::Error, "c", "somewhere");
    EXPECT_EQ(Received(), (std::vector<std::string>{"f:somewhere"}));
}

}  // namespace
}  // namespace talvo::log
