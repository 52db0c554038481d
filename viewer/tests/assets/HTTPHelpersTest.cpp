/*
 * Checks the HTTP helpers used by asset downloads. JSONResponseCallback wraps a callback and
 * parses a reply only on success, logging other replies with a cut-down body. DownloadFile sends a
 * GET that stores the body at the item's path, then marks the item failed and retryable from the
 * status. HTTPRequestHandle owns one request id and cancels it when replaced or destroyed.
 * FakeHTTPService records the requests sent and the ids cancelled while it exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "viewer/assets/http/HTTPHelpers.h"
#include "viewer/assets/testing/FakeHTTPService.h"

namespace talvo::viewer {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;

// One recorded callback; the document is copied because the callback only receives a reference.
struct JsonCall {
    unsigned id;
    HTTPResponseCode status;
    Json::Value document;
    bool parsed;
};

// One reply, with whether it must parse and the exact warnings it must log.
struct AdapterCase {
    int32_t status;
    std::string body;
    bool parsed;
    std::vector<std::string> warnings;
};

TEST(JSONResponseCallback, ParsesOnlySuccessfulReplies) {
    // Comments inside JSON are accepted, and empty or HTML bodies fail with different messages. A
    // non-success status is never parsed, even when its body is valid JSON. A body of 100000
    // opening brackets is reported as a parse failure.
    const AdapterCase cases[] = {
        {200, "{}", true, {}},
        {200, "{\"a\": 1 /* note */}", true, {}},
        {200, "", false, {"JSON parser error: no data"}},
        {200, "<html>down</html>", false, {"JSON parsing failed"}},
        {404, "{\"a\":1}", false, {"HTTP error: 404, JSON response won't be parsed: {\"a\":1}"}},
        {500, "<html>oops</html>", false, {"HTTP error: 500, JSON response won't be parsed: <html>oops</html>"}},
        {200, std::string(100000, '['), false, {"JSON parsing failed"}},
    };
    for (const AdapterCase& c : cases) {
        // Only the first 40 characters label the case, so the long body does not flood the output.
        SCOPED_TRACE(c.body.substr(0, 40));
        std::vector<JsonCall> calls;
        JSONResponseCallback adapter([&](unsigned id, HTTPResponseCode status, Json::Value& document, bool parsed) {
            calls.push_back({id, status, document, parsed});
        });
        LogCapture capture;
        adapter(7, HTTPResponse{std::vector<uint8_t>(c.body.begin(), c.body.end()), HTTPResponseCode(c.status)});
        // The callback runs exactly once per reply, parsed or not.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 7u);
        EXPECT_EQ(calls[0].status, HTTPResponseCode(c.status));
        EXPECT_EQ(calls[0].parsed, c.parsed);
        if (!c.parsed) {
            // On failure the callback receives a null document, never a partial one.
            EXPECT_TRUE(calls[0].document.isNull());
        }
        ExpectLines(capture.Messages(LogLevel::Warn), c.warnings);
    }
}

// Error pages can be large; the log gets their beginning and the size.
TEST(JSONResponseCallback, ErrorBodiesAreLoggedCut) {
    const std::string page(100000, 'x');
    JSONResponseCallback adapter([](unsigned, HTTPResponseCode, Json::Value&, bool) {});
    LogCapture capture;
    adapter(1, HTTPResponse{std::vector<uint8_t>(page.begin(), page.end()), HTTPResponseCode::InternalServerError});
    const std::vector<std::string> warnings = capture.Messages(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    // The body is cut to kLoggedBodyLimit characters, followed by "..." and the full size in
    // bytes.
    EXPECT_EQ(warnings[0], "HTTP error: 500, JSON response won't be parsed: " + std::string(kLoggedBodyLimit, 'x') +
                               "... (100000 bytes)");
}

TEST(DownloadFile, FlagsFollowTheStatus) {
    // 500 to 504, 511 and 999 are retryable; 505 to 510, 512, 1000 and success or client codes are
    // not.
    EXPECT_TRUE(IsRetryableHTTPStatus(500));
    EXPECT_TRUE(IsRetryableHTTPStatus(504));
    EXPECT_TRUE(IsRetryableHTTPStatus(511));
    EXPECT_TRUE(IsRetryableHTTPStatus(999));
    for (unsigned status : {0u, 200u, 404u, 505u, 510u, 512u, 1000u}) EXPECT_FALSE(IsRetryableHTTPStatus(status)) << status;

    // While it exists, DownloadFile's requests go to it, as the checks on http.sent show.
    test::FakeHTTPService http;
    struct Row {
        int32_t status;
        bool failed;
        bool retryable;
    };
    // HTTPResponseCode::FileNotStored: the body came but could not be moved onto the target; HTTPResponseCode::NotSent:
    // no transport.
    for (const Row row : {Row{200, false, false}, Row{404, true, false}, Row{503, true, true}, Row{999, true, true},
                          Row{static_cast<int32_t>(HTTPResponseCode::FileNotStored), true, false},
                          Row{static_cast<int32_t>(HTTPResponseCode::NotSent), true, false}}) {
        std::vector<std::string> completed;
        DownloadItem item("key", "http://h/a.png", Path(Root::None, "/tmp/a.png"),
                          [&](unsigned, const DownloadItem& done) { completed.push_back(done.key); });
        const unsigned id = DownloadFile(item);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(http.sent.at(id).request.GetMethod(), HTTPMethod::Get);
        EXPECT_EQ(http.sent.at(id).request.GetUrl(), "http://h/a.png");
        EXPECT_EQ(http.sent.at(id).destination, item.path);
        // An empty body is enough; only the status decides the flags.
        http.Reply(id, row.status, "");
        EXPECT_EQ(completed, std::vector<std::string>{"key"}) << row.status;
        EXPECT_EQ(item.failed, row.failed) << row.status;
        EXPECT_EQ(item.retryable, row.retryable) << row.status;
    }

    // With an empty default path there is nowhere to store the body, so no request goes out,
    // DownloadFile returns 0 and the callback never runs.
    DownloadItem nowhere("key", "http://h/a.png", Path(Root::Default), [](unsigned, const DownloadItem&) { FAIL(); });
    EXPECT_EQ(DownloadFile(nowhere), 0u);
}

// Each id held by a handle is cancelled once, when that handle is destroyed, assigned over or
// reset.
TEST(HTTPRequestHandle, CancelsWhatItOwnsOnce) {
    test::FakeHTTPService http;
    { HTTPRequestHandle empty; }
    { HTTPRequestHandle owner(5); }
    EXPECT_EQ(http.cancelled, std::vector<unsigned>{5});

    HTTPRequestHandle a(6);
    HTTPRequestHandle b(7);
    // The moved-from handle is left holding nothing, so destroying it cancels nothing.
    a = std::move(b);  // cancels 6, owns 7
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(a.GetId(), 7u);
    HTTPRequestHandle c(std::move(a));
    EXPECT_FALSE(a.IsValid());
    c.Reset(8);  // cancels 7
    HTTPRequestHandle d(9);
    // Release lets go of 9 without cancelling it.
    d.Release();
    EXPECT_EQ(http.cancelled, (std::vector<unsigned>{5, 6, 7}));
    HTTPRequestHandle& same = c;
    // A move into itself keeps the id and cancels nothing.
    c = std::move(same);
    EXPECT_EQ(c.GetId(), 8u);
}

}  // namespace
}  // namespace talvo::viewer
