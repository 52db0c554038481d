/*
 * Tests MasClient against a fake HTTP service. They cover what a batch sends, how each kind of
 * reply item becomes a result, and which replies fail the whole batch. They also cover cancelled
 * requests and a missing service. Results are compared as Summary values so that mismatches print
 * readably, and error log lines are captured and compared per case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "mam/service/MasClient.h"
#include "viewer/assets/testing/FakeHTTPService.h"

namespace talvo::mam {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;

// The comparable part of a result: whether a description exists, not its contents, which a few
// tests check separately.
struct Summary {
    std::string maid;
    AssetStatus status;
    float progress;
    bool hasInfo;
    bool operator==(const Summary&) const = default;
};
// Lets gtest print a mismatching Summary as maid/status number/progress/hasInfo.
std::ostream& operator<<(std::ostream& out, const Summary& s) {
    return out << s.maid << "/" << static_cast<int32_t>(s.status) << "/" << s.progress << "/" << s.hasInfo;
}

// One Summary per result, in result order, so order and duplicates are checked as well.
std::vector<Summary> Summarise(const std::vector<AssetInfoRequestResult>& results) {
    std::vector<Summary> out;
    for (const AssetInfoRequestResult& r : results) out.push_back({r.maid, r.status, r.progress, r.assetInfo != nullptr});
    return out;
}

// Wraps item JSON in a reply whose header fields pass kResponseSchema; the client does not compare
// the counts with the items, so they stay 1.
std::string Reply(const std::string& items) {
    return R"({"firstIndex":0,"count":1,"totalCount":1,"items":[)" + items + "]}";
}
// A ready item with percentage 100 and two urls. `extra` goes inside the status object, so it must
// begin with a comma. Its width 1920.9 exercises truncation to 1920.
std::string Ready(const std::string& maid, const std::string& extra = "") {
    return R"({"mediaAssetId":")" + maid + R"(","zeb":{"status":{"state":"ready","percentage":100)" + extra +
           R"(},"result":{"urls":["u0","u1"],"dimensions":{"width":1920.9,"height":1080}}}})";
}

class MasClientTest : public ::testing::Test {
protected:
    // Sends `maids`, answers with `status` and `body`; the results the callback got, if it ran.
    std::optional<std::vector<AssetInfoRequestResult>> Ask(const std::vector<std::string>& maids, int32_t status,
                                                           const std::string& body) {
        // Stays empty when the callback never ran, which each caller checks with ASSERT_TRUE.
        std::optional<std::vector<AssetInfoRequestResult>> got;
        const unsigned id = client.RequestAssetInfo(maids, [&](std::vector<AssetInfoRequestResult>& results) {
            // A request's callback must run at most once.
            EXPECT_FALSE(got.has_value()) << "called twice";
            got = std::move(results);
        });
        // The reply arrives only after RequestAssetInfo has returned, as it would from the HTTP
        // service.
        http.Reply(id, status, body);
        return got;
    }

    test::FakeHTTPService http;
    // A fixed URL so the request test can compare it; `http` is declared first, so it is made
    // before the client and destroyed after it.
    MasClient client{"https://mas.test/api/v2/media/"};
};

TEST_F(MasClientTest, RequestIsOnePostOfTheIds) {
    const unsigned id = client.RequestAssetInfo({"x"}, [](std::vector<AssetInfoRequestResult>&) {});
    const HTTPRequest& request = http.sent.at(id).request;
    EXPECT_EQ(request.GetMethod(), HTTPMethod::Post);
    EXPECT_EQ(request.GetUrl(), "https://mas.test/api/v2/media/");
    EXPECT_EQ(request.GetHeaders(), (HTTPHeaders{{"Content-Type", "application/json"}}));
    // The body is compact JSON ending in a newline.
    EXPECT_EQ(request.GetBody(), "{\"ids\":[\"x\"]}\n");

    const unsigned two = client.RequestAssetInfo({"a\"b", "c"}, [](std::vector<AssetInfoRequestResult>&) {});
    // A quote inside an id is escaped in the JSON body.
    EXPECT_EQ(http.sent.at(two).request.GetBody(), "{\"ids\":[\"a\\\"b\",\"c\"]}\n");
    // Both requests stay pending until answered or cancelled.
    EXPECT_EQ(client.GetPendingRequestCount(), 2u);

    client.CancelAllRequests();
    // Both pending ids are cancelled through the HTTP service and then forgotten.
    EXPECT_EQ(http.cancelled, (std::vector<unsigned>{id, two}));
    EXPECT_EQ(client.GetPendingRequestCount(), 0u);
    // The default URL takes its host from the engine configuration the tests run with.
    EXPECT_EQ(MasClient::DefaultServiceUrl(), "https://media-asset-service.invalid/api/v2/media/");
}

TEST_F(MasClientTest, ReadyItemsBecomeZebDescriptions) {
    LogCapture capture;
    // "a" is asked twice and "b" is never answered: both "a" slots get the one element's result,
    // and "b" is reported not found.
    auto results = Ask({"a", "b", "a"}, 200, Reply(Ready("a")));
    ASSERT_TRUE(results);
    EXPECT_EQ(Summarise(*results), (std::vector<Summary>{{"a", AssetStatus::ready, 100, true},
                                                         {"b", AssetStatus::errorAssetNotFound, 0, false},
                                                         {"a", AssetStatus::ready, 100, true}}));
    // Each duplicate slot gets its own description object.
    EXPECT_NE((*results)[0].assetInfo.get(), (*results)[2].assetInfo.get());
    const auto& zeb = static_cast<const ZEBAssetInfo&>(*(*results)[0].assetInfo);
    EXPECT_EQ(zeb.width, 1920);
    EXPECT_EQ(zeb.height, 1080);
    ASSERT_EQ(zeb.fileInfoList.size(), 2u);
    EXPECT_EQ(zeb.fileInfoList[0], (FileInfo{.url = "u0", .localPath = Path(Root::Default), .path = "a/0.zeb"}));
    EXPECT_EQ(zeb.fileInfoList[1], (FileInfo{.url = "u1", .localPath = Path(Root::Default), .path = "a/1.zeb"}));
    // A well-formed reply logs nothing.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(client.GetPendingRequestCount(), 0u);
}

TEST_F(MasClientTest, FirstElementForAMaidWins) {
    const std::string failed = R"({"mediaAssetId":"a","zeb":{"status":{"state":"failed","percentage":50}}})";
    // The failed element comes first, so it wins over the later ready one; "zzz" was never asked
    // and adds no result.
    auto results = Ask({"a"}, 200, Reply(failed + "," + Ready("a") + "," + Ready("zzz")));
    ASSERT_TRUE(results);
    // The unknown state resets the percentage 50 to 0.
    EXPECT_EQ(Summarise(*results), (std::vector<Summary>{{"a", AssetStatus::errorAssetConversionFailed, 0, false}}));
}

// One item case: the item JSON, the single result expected for "m", and the error lines expected.
struct ItemCase {
    const char* what;
    std::string item;
    Summary result;
    std::vector<std::string> errors;
};

TEST_F(MasClientTest, ItemStates) {
    // Each case is one item for maid "m". An item with no usable id leaves "m" not found. "in
    // progress with size" has no percentage, so its dimensions are validated and its progress
    // reads as 0.
    const ItemCase cases[] = {
        {"in progress", R"({"mediaAssetId":"m","zeb":{"status":{"state":"inprogress","percentage":42}}})",
         {"m", AssetStatus::processing, 42, false}, {}},
        {"in progress with size",
         R"({"mediaAssetId":"m","zeb":{"status":{"state":"inprogress"},"result":{"urls":[],"dimensions":{"width":1,"height":2}}}})",
         {"m", AssetStatus::processing, 0, true}, {}},
        {"in progress, bad size",
         R"({"mediaAssetId":"m","zeb":{"status":{"state":"inprogress"},"result":{"urls":[],"dimensions":{"width":1}}}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false},
         {"MatchObjectSchema: failed to match field: height (missing key)",
          "MasClient::ValidateZEBItemJson: \"inprogress\" zeb item failed to validate"}},
        {"ready without result", R"({"mediaAssetId":"m","zeb":{"status":{"state":"ready"}}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false},
         {"MatchObjectSchema: failed to match field: width (missing key)"}},
        {"ready, null summary", Ready("m", R"(,"error_summary":null)"), {"m", AssetStatus::ready, 100, true}, {}},
        {"ready, server error", Ready("m", R"(,"error_summary":"disk full")"), {"m", AssetStatus::errorAssetConversionFailed, 100, false},
         {"MasClient::ParseZEBItem: server side error for \"m\": \"disk full\""}},
        {"server error object", R"({"mediaAssetId":"m","zeb":{"status":{"state":"ready","error_summary":{"a":[1]}}}})",
         {"m", AssetStatus::errorAssetConversionFailed, 0, false},
         {"MasClient::ParseZEBItem: server side error for \"m\": \"{\"a\":[1]}\""}},
        {"other state", R"({"mediaAssetId":"m","zeb":{"status":{"state":"failed","percentage":70}}})",
         {"m", AssetStatus::errorAssetConversionFailed, 0, false}, {}},
        {"no zeb", R"({"mediaAssetId":"m"})", {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false},
         {"MatchObjectSchema: failed to match field: zeb (missing key)"}},
        {"zeb not an object", R"({"mediaAssetId":"m","zeb":[]})", {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false},
         {"MatchObjectSchema: failed to match field: zeb (invalid key)"}},
        {"result not an object", R"({"mediaAssetId":"m","zeb":{"status":{"state":"x"},"result":5}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false}, {"MatchObjectSchema: value is not an object"}},
        {"id not a string", R"({"mediaAssetId":[],"zeb":{}})", {"m", AssetStatus::errorAssetNotFound, 0, false},
         {"MatchObjectSchema: failed to match field: mediaAssetId (invalid key)"}},
        {"item not an object", R"(7)", {"m", AssetStatus::errorAssetNotFound, 0, false}, {"MatchObjectSchema: value is not an object"}},
        // Values validation lets through but nobody can read.
        {"string percentage", R"({"mediaAssetId":"m","zeb":{"status":{"state":"ready","percentage":"x"}}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false}, {"MatchObjectSchema: failed to match field: width (missing key)"}},
        {"huge width",
         R"({"mediaAssetId":"m","zeb":{"status":{"state":"ready"},"result":{"urls":[],"dimensions":{"width":1e300,"height":1}}}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false}, {"MasClient::ParseZEBItem: unreadable dimensions for \"m\""}},
        {"url object",
         R"({"mediaAssetId":"m","zeb":{"status":{"state":"ready"},"result":{"urls":[{}],"dimensions":{"width":1,"height":1}}}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false}, {"MasClient::ParseZEBItem: unreadable urls for \"m\""}},
        {"percentage out of float range",
         R"({"mediaAssetId":"m","zeb":{"status":{"state":"inprogress","percentage":1e300}}})",
         {"m", AssetStatus::errorNetworkCommunicationFailure, 0, false}, {"MasClient::ParseZEBItem: unreadable percentage for \"m\""}},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case, so each case's error lines are compared alone.
        LogCapture capture;
        auto results = Ask({"m"}, 200, Reply(c.item));
        ASSERT_TRUE(results);
        EXPECT_EQ(Summarise(*results), std::vector<Summary>{c.result});
        ExpectLines(capture.Messages(LogLevel::Error), c.errors);
    }
}

// One whole-reply case: the HTTP status and body, with the error lines it should log.
struct ReplyCase {
    const char* what;
    int32_t status;
    std::string body;
    std::vector<std::string> errors;
};

TEST_F(MasClientTest, UnusableRepliesFailEveryMaid) {
    // Every case fails both maids with errorNetworkCommunicationFailure. A bad status or
    // unparsable body logs one line. A body failing kResponseSchema logs the schema line and then
    // the parse line. A null body passes the object check and fails on its first field.
    const ReplyCase cases[] = {
        {"404", 404, Reply(Ready("a")), {"MasClient: Failed to parse MAS response"}},
        {"not json", 200, "<html>", {"MasClient: Failed to parse MAS response"}},
        {"only items", 200, R"({"items":[]})",
         {"MatchObjectSchema: failed to match field: firstIndex (missing key)", "MasClient: failed to parse response json"}},
        {"string index", 200, R"({"firstIndex":"1","count":1,"totalCount":1,"items":[]})",
         {"MatchObjectSchema: failed to match field: firstIndex (invalid key)", "MasClient: failed to parse response json"}},
        {"array", 200, "[1,2]", {"MatchObjectSchema: value is not an object", "MasClient: failed to parse response json"}},
        {"null", 200, "null", {"MatchObjectSchema: failed to match field: firstIndex (missing key)", "MasClient: failed to parse response json"}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        auto results = Ask({"a", "b"}, c.status, c.body);
        ASSERT_TRUE(results);
        EXPECT_EQ(Summarise(*results), (std::vector<Summary>{{"a", AssetStatus::errorNetworkCommunicationFailure, 0, false},
                                                             {"b", AssetStatus::errorNetworkCommunicationFailure, 0, false}}));
        ExpectLines(capture.Messages(LogLevel::Error), c.errors);
    }
    // A real index passes the int check.
    auto results = Ask({"a"}, 200, R"({"firstIndex":1.5,"count":1,"totalCount":1,"items":[]})");
    ASSERT_TRUE(results);
    EXPECT_EQ((*results)[0].status, AssetStatus::errorAssetNotFound);
}

TEST_F(MasClientTest, CancelledRequestsNeverCallBack) {
    bool called = false;
    const unsigned id = client.RequestAssetInfo({"a"}, [&](std::vector<AssetInfoRequestResult>&) { called = true; });
    // Cancelling forgets the request; the reply given afterwards must not reach the callback.
    client.CancelAllRequests();
    http.Reply(id, 200, Reply(Ready("a")));
    EXPECT_FALSE(called);
}

TEST_F(MasClientTest, WithoutAnHTTPServiceEveryMaidFailsAtOnce) {
    IHTTPService* const installed = GetHTTPService();
    // The service is removed only around the request and restored before any ASSERT can return
    // early, so later tests still have it.
    SetHTTPService(nullptr);
    LogCapture capture;
    std::optional<std::vector<AssetInfoRequestResult>> got;
    // The callback runs inside RequestAssetInfo, which returns 0 because nothing was sent.
    EXPECT_EQ(client.RequestAssetInfo({"a", "b"}, [&](std::vector<AssetInfoRequestResult>& results) { got = results; }),
              0u);
    SetHTTPService(installed);
    // Without this callback the caller would never hear about these ids.
    ASSERT_TRUE(got) << "the caller would wait for ever";
    EXPECT_EQ(Summarise(*got), (std::vector<Summary>{{"a", AssetStatus::errorNetworkCommunicationFailure, 0, false},
                                                     {"b", AssetStatus::errorNetworkCommunicationFailure, 0, false}}));
    ExpectLines(capture.Messages(LogLevel::Error), {"MasClient::RequestAssetInfo: no HTTP service"});
}

}  // namespace
}  // namespace talvo::mam
