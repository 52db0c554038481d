// The mipmap service client over the engine's HTTP service and a fake transport: the request as it
// goes on the wire, and every kind of failed or partly wrong answer ending in misses.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "foundation/log/LogCapture.h"
#include "foundation/serial/JsonText.h"
#include "viewer/tests/MipmapServiceFixture.h"
#include "viewer/tiles/MipmapServiceClient.h"

namespace talvo::viewer {
namespace {

// The search URL is the base URL from SetUp followed by "v1/mipmapcache/search/"; every search is
// posted there, and routes in the fake transport are keyed by this exact string.
constexpr const char* kSearchUrl = "https://mipmaps.invalid/api/v1/mipmapcache/search/";
const MipmapServiceRequest kA{.url = "https://img.invalid/a.png", .make_pot = false};
const MipmapServiceRequest kB{.url = "https://img.invalid/b.png", .make_pot = false};

// Holds the response and ok flag from the latest callback, and counts callbacks so each test can
// check the client answered exactly once.
struct Answer {
    MipmapServiceResponse response;
    bool ok = false;
    int calls = 0;

    // Sorted so that comparisons do not depend on the order in which the client lists its misses.
    std::vector<std::string> MissUrls() const {
        std::vector<std::string> urls;
        for (const MipmapServiceRequest& miss : response.misses) urls.push_back(miss.url);
        std::sort(urls.begin(), urls.end());
        return urls;
    }
};

class MipmapServiceClientTest : public testing::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        client.SetBaseUrl("https://mipmaps.invalid/api/");
    }
    // Each callback overwrites the recorded answer, so tests that ask more than once reset
    // `answer` first.
    void Ask(const std::vector<MipmapServiceRequest>& requests) {
        client.GetCacheInfoAsync(requests, [this](MipmapServiceResponse response, bool ok) {
            answer.response = std::move(response);
            answer.ok = ok;
            ++answer.calls;
        });
    }
    // Asks for a and b and answers with `status` and `body`.
    void AskAndAnswer(int32_t status, const std::string& body) {
        // The route is set before asking, so the reply comes from it when Serve answers the
        // outstanding call and flushes the main scheduler. The ASSERT only ends this helper; the
        // calling test goes on.
        transport.routes[kSearchUrl] = {.status = status, .body = body};
        Ask({kA, kB});
        Serve();
        ASSERT_EQ(answer.calls, 1);
    }
    // The fixture's answer item for a, with `edit` applied to it.
    static Json::Value Item(const std::function<void(Json::Value&)>& edit = nullptr) {
        Json::Value answer;
        std::string error;
        EXPECT_TRUE(serial::ParseJsonStrict(testing::ReadFixture("answer.json"), answer, error));
        Json::Value item = answer[0];
        if (edit) edit(item);
        return item;
    }
    static std::string Body(const std::vector<Json::Value>& items) {
        Json::Value array(Json::arrayValue);
        for (const Json::Value& item : items) array.append(item);
        return serial::PrintJsonCompact(array);
    }

    MipmapServiceClient client;
    Answer answer;
};

TEST_F(MipmapServiceClientTest, SendsOneSearchForTheDistinctRequests) {
    // Three requests with only two distinct ones: the second kA is dropped. The body lists a then
    // b, each with mipmap_version 1 added, and the quotes in b's URL escaped.
    Ask({kA, {.url = "https://img.invalid/b.png?x=\"1\"", .make_pot = true}, kA});
    ASSERT_EQ(transport.sent.size(), 1u);
    const HTTPRequest& request = transport.sent[0];
    EXPECT_EQ(request.GetMethod(), HTTPMethod::Post);
    EXPECT_EQ(request.GetUrl(), kSearchUrl);
    EXPECT_EQ(request.GetBody(),
              "[{\"make_pot\":false,\"mipmap_version\":1,\"url\":\"https://img.invalid/a.png\"},"
              "{\"make_pot\":true,\"mipmap_version\":1,\"url\":\"https://img.invalid/b.png?x=\\\"1\\\"\"}]\n");
    EXPECT_EQ(request.GetHeaders(), (HTTPHeaders{{"Content-Type", "application/json"},
                                                 {"X-csrftoken", "QuillPaperMosaicLanternBird"},
                                                 {"Cookie", "csrftoken=QuillPaperMosaicLanternBird"}}));
    // No route was set, so the fake transport answers 404.
    Serve();  // 404: both distinct requests come back as misses, once each
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.response.misses.size(), 2u);
}

// The token read from the config goes into both the header and the cookie. The 500 body echoes it,
// yet no captured message may contain it. An empty config then brings back the default token.
TEST_F(MipmapServiceClientTest, TheTokenIsASettingThatNoLogLineShows) {
    EngineConfig config;
    ASSERT_TRUE(config.LoadString(R"({"viewer.assets.mipmap_service_csrf_token": "Tok3nFromConfig"})"));
    client.ReadCsrfToken(config);
    log::LogCapture capture;
    AskAndAnswer(500, "token Tok3nFromConfig rejected");
    EXPECT_EQ(transport.sent[0].GetHeaders().at("X-csrftoken"), "Tok3nFromConfig");
    EXPECT_EQ(transport.sent[0].GetHeaders().at("Cookie"), "csrftoken=Tok3nFromConfig");
    ASSERT_FALSE(capture.Messages().empty());
    for (const std::string& line : capture.Messages()) EXPECT_EQ(line.find("Tok3n"), std::string::npos) << line;

    EngineConfig empty;
    client.ReadCsrfToken(empty);
    Ask({kA});
    EXPECT_EQ(transport.sent.back().GetHeaders().at("X-csrftoken"), kDefaultMipmapServiceCsrfToken);
}

// With nothing to ask, the callback runs at once inside Ask, with ok true and both lists empty,
// and no request reaches the transport.
TEST_F(MipmapServiceClientTest, AnEmptyListIsAnsweredAtOnceWithoutASearch) {
    Ask({});
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.ok);
    EXPECT_TRUE(answer.response.packaged.empty());
    EXPECT_TRUE(answer.response.misses.empty());
    EXPECT_TRUE(transport.sent.empty());
}

// Whatever goes wrong with the whole answer, every request is a miss and one event says why.
TEST_F(MipmapServiceClientTest, AFailedAnswerMakesEveryRequestAMiss) {
    const std::string service = "https://mipmaps.invalid/api/v1/mipmapcache/search/";
    const struct {
        int32_t status;
        std::string body;
        bool ok;
        std::string warning;
        std::vector<std::string> events;
    } cases[] = {
        {404, "", false,
         "MipmapServiceClient::GetCacheInfo: failed, HTTP error: 404. Cache misses for every requested image.",
         {"mipmap_cache_failure service_url=" + service + " error_type=http"}},
        {200, "<html>", false, "MipmapServiceClient::GetCacheInfo: parsing json response failed.",
         {"mipmap_cache_failure service_url=" + service + " error_type=parse_json"}},
        {200, "{}", true, "MipmapServiceClient CreateResponse: response json is not an array",
         {"mipmap_cache_failure service_url=" + service + " error_type=protocol"}},
        {200, "[5]", true, "MipmapServiceClient CreateResponse: invalid json for image: ",
         {"mipmap_cache_failure service_url=" + service + " error_type=protocol"}},
        {200, "[]", true, "", {}},
    };
    // Answer and events are reset for each case. 404 and "<html>" give ok false. "{}" and "[5]"
    // give ok true with a protocol event. "[]" gives ok true with no warning or event. In every
    // case both a and b are misses.
    for (const auto& c : cases) {
        answer = Answer();
        events.clear();
        log::LogCapture capture;
        AskAndAnswer(c.status, c.body);
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_TRUE(answer.response.packaged.empty()) << c.body;
        EXPECT_EQ(answer.MissUrls(), (std::vector<std::string>{kA.url, kB.url})) << c.body;
        EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.body;
        EXPECT_EQ(events, c.events) << c.body;
    }
}

// The fixture's answer has one item, for a, with three layouts. It packages a only, b stays a
// miss, and no failure event is sent.
TEST_F(MipmapServiceClientTest, APackagedItemAnswersItsRequestOnly) {
    AskAndAnswer(200, testing::ReadFixture("answer.json"));
    EXPECT_TRUE(answer.ok);
    ASSERT_EQ(answer.response.packaged.size(), 1u);
    EXPECT_EQ(answer.response.packaged[0].url, kA.url);
    EXPECT_EQ(answer.response.packaged[0].layouts.size(), 3u);
    EXPECT_EQ(answer.MissUrls(), std::vector<std::string>{kB.url});
    EXPECT_TRUE(events.empty());
}

// Faulty items are skipped one by one, the good ones kept, and the response reported once.
TEST_F(MipmapServiceClientTest, FaultyItemsAreMissesAndReportedOnce) {
    const Json::Value good = Item();
    const Json::Value version2 = Item([](Json::Value& item) {
        item["key_data"]["url"] = kB.url;
        item["key_data"]["mipmap_version"] = 2;
    });
    const Json::Value unasked = Item([](Json::Value& item) { item["key_data"]["url"] = "https://img.invalid/c.png?s=1"; });
    const Json::Value otherFlag = Item([](Json::Value& item) { item["key_data"]["make_pot"] = true; });
    const Json::Value badData = Item([](Json::Value& item) {
        item["key_data"]["url"] = kB.url;
        item["data"]["mipmap_desc"] = "[]";
    });
    const Json::Value keyArray = Item([](Json::Value& item) { item["key_data"] = Json::Value(Json::arrayValue); });
    log::LogCapture capture;
    // Warnings follow the item order. The second good item is skipped as unexpected, since a is
    // already answered. otherFlag is skipped as {a, 1}, the flag being part of the key. badData
    // logs two lines and keyArray one with an empty URL.
    AskAndAnswer(200, Body({version2, unasked, good, good, otherFlag, badData, keyArray}));
    EXPECT_TRUE(answer.ok);
    ASSERT_EQ(answer.response.packaged.size(), 1u);
    EXPECT_EQ(answer.response.packaged[0].url, kA.url);
    EXPECT_EQ(answer.MissUrls(), std::vector<std::string>{kB.url});
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{
                  "MipmapServiceClient CreateResponse: Unexpected mipmap version (2) for image: https://img.invalid/b.png",
                  "MipmapServiceClient CreateResponse: Skipping unexpected item in response: {https://img.invalid/c.png, 0}",
                  "MipmapServiceClient CreateResponse: Skipping unexpected item in response: {https://img.invalid/a.png, 0}",
                  "MipmapServiceClient CreateResponse: Skipping unexpected item in response: {https://img.invalid/a.png, 1}",
                  "CacheDataParser::ParseMetadata: invalid metadata format in response for item: https://img.invalid/b.png",
                  "MipmapServiceClient CreateResponse: invalid response for image: https://img.invalid/b.png",
                  "MipmapServiceClient CreateResponse: invalid json for image: ",
              }));
    // Several faulty items still give exactly one protocol event for the whole response.
    EXPECT_EQ(events, std::vector<std::string>{"mipmap_cache_failure service_url=" + std::string(kSearchUrl) +
                                               " error_type=protocol"});
}

// With the service switched on and nothing to carry the request, images must not wait for ever.
TEST_F(MipmapServiceClientTest, WithoutATransportOrServiceEveryRequestFailsAtOnce) {
    // With no backend, the failure comes through the main scheduler, so the flush is needed before
    // the callback has run.
    SwapHTTPServiceBackend(nullptr);
    Ask({kA});
    main.Flush();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.MissUrls(), std::vector<std::string>{kA.url});
    SwapHTTPServiceBackend(&transport);

    answer = Answer();
    IHTTPService* service = GetHTTPService();
    // With no HTTP service at all, the failure is reported inside Ask itself: the checks below
    // need no flush.
    SetHTTPService(nullptr);
    Ask({kA, kB});
    SetHTTPService(service);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.MissUrls(), (std::vector<std::string>{kA.url, kB.url}));
}

// The client is destroyed while its search is outstanding. Its destructor cancels the call, so
// Serve has nothing to answer and the callback never runs.
TEST_F(MipmapServiceClientTest, AClientThatIsGoneHearsNothing) {
    transport.routes[kSearchUrl] = {.status = 200, .body = "[]"};
    {
        MipmapServiceClient shortLived;
        shortLived.SetBaseUrl("https://mipmaps.invalid/api/");
        shortLived.GetCacheInfoAsync({kA}, [this](MipmapServiceResponse, bool) { ++answer.calls; });
    }
    EXPECT_TRUE(transport.outstanding.empty());  // cancelled
    Serve();
    EXPECT_EQ(answer.calls, 0);
}

// Only the URL's bytes are hashed, by the test's name; the empty URL mixes in no byte, so its
// result is the FNV-1a starting value.
TEST(MipmapServiceRequestTest, HashIsFnv1aOfTheUrl) {
    const MipmapServiceRequest::Hash hash;
    EXPECT_EQ(hash({.url = "", .make_pot = false}), 0x811c9dc5u);
    EXPECT_EQ(hash({.url = "a", .make_pot = true}), 0xe40c292cu);
    EXPECT_EQ(hash({.url = "foobar", .make_pot = false}), 0xbf9cf968u);
}

}  // namespace
}  // namespace talvo::viewer
