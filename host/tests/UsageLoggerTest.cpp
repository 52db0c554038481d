// The usage logger against a server on 127.0.0.1 and against a scripted transport: event texts,
// batches, replies that are refused, hostile token replies, and a bounded stop.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <json/value.h>

#include "foundation/serial/JsonText.h"
#include "host/usage/EventQueue.h"
#include "host/usage/PortableLogger.h"
#include "host/usage/SystemIdentity.h"
#include "host/tests/LoopbackHttpServer.h"
#include "host/tests/ScriptedTransport.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

UsageSource TestSource() {
    UsageSource source;
    source.info.oid = "oid-1";
    source.info.lid = "lid-1";
    source.sessionId = "session-1";
    source.system = SystemIdentity{"6.1-x86_64", "en_US", "1234"};
    return source;
}

// Passes come every 20 ms so queued texts go out within a few polling rounds, and a request that
// hangs gives up after 1000 ms; the stop test raises the timeout so only Stop can end its request.
PortableLogger::Timing FastTiming() {
    PortableLogger::Timing timing;
    timing.passInterval = 20ms;
    timing.requestTimeoutMs = 1000;
    return timing;
}

using test::Reply;
using test::ScriptedTransport;

// A text that fails the strict parse only records a non-fatal failure, showing the parser's error
// beside the text, and then hands back the untouched default value, so the rest of the test still
// runs.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(serial::ParseJsonStrict(text, value, error)) << error << ": " << text;
    return value;
}

// The token reply names the batch address on this same server. batchUrl is set only after the
// server exists, because Url needs its port; the handler captures it by reference and so reads the
// filled value once requests arrive.
TEST(UsageLoggerTest, FirstEventReachesALoopbackServiceAsCompactSortedJsonWithTheToken) {
    std::string batchUrl;
    test::LoopbackHttpServer server([&](const test::RecordedRequest& request) -> test::CannedReply {
        if (request.target == "/api/token/log/json/") {
            return {200, R"({"header":"Bearer t0k","method":"POST","url":")" + batchUrl + R"("})"};
        }
        return {200, R"({"success":true})"};
    });
    batchUrl = server.Url("/structured/");
    {
        // The first setting is empty, so only the structured path has an address. The inner scope
        // destroys the logger before the recorded requests are read.
        PortableLogger logger(TestSource(), UsageSettings{"", server.Url("/api/token/log/json/")}, MakeCurlTransport(),
                              FastTiming());
        logger.LogEvent("load", "portable_talvo", "machine", {StringLogField("status", "started")});
        // Polls for up to 250 × 20 ms = 5 s until both the token request and the batch have been
        // recorded.
        for (int i = 0; i < 250 && server.Requests().size() < 2; ++i) std::this_thread::sleep_for(20ms);
    }
    const std::vector<test::RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/token/log/json/");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/structured/");
    // The header search uses lower-case text, so it passes only if the recorded header block is
    // stored in lower case.
    EXPECT_NE(requests[1].headers.find("authorization: bearer t0k"), std::string::npos);
    EXPECT_NE(requests[1].headers.find("content-type: text/plain; charset=utf-8"), std::string::npos);
    const std::string& body = requests[1].body;
    // The category gets "_structured" appended to the one passed in, and the underscore-prefixed
    // keys sort first in the compact text.
    ASSERT_TRUE(body.starts_with(R"([{"_action":"load","_category":"portable_talvo_structured",)")) << body;
    EXPECT_TRUE(body.ends_with(R"("trigger":"machine"}])")) << body;
    EXPECT_NE(body.find(R"("status":"started")"), std::string::npos);
    EXPECT_NE(body.find(R"("session_id":"session-1")"), std::string::npos);
    // The one space allowed is the date's own: "client_datetime" is 15 characters, the `":"` after
    // it adds 3, and a ten-character date such as 2024-01-31 adds 10, so the space sits 15 + 3 +
    // 10 = 28 characters after the key's start.
    EXPECT_EQ(body.find_first_of(" \n"), body.find("client_datetime") + 28) << "only the date's own space";
    // Keys in ascending order.
    const Json::Value event = Parse(body)[0];
    std::string previous;
    // A strictly rising order also rules out duplicate keys; the empty starting string sorts below
    // any non-empty key.
    for (const std::string& key : event.getMemberNames()) {
        EXPECT_LT(previous, key);
        previous = key;
    }
}

// A field named "platform" takes the place of the event's own member of that name, while members
// that no field names, such as talvo_oid, stay as the source set them.
TEST(UsageLoggerTest, AFieldNamedLikeAMemberReplacesIt) {
    const Json::Value event = Parse(BuildStructuredEvent(TestSource(), "a", "o", "t",
                                                         {StringLogField("platform", "other"), IntLogField("n", 7),
                                                          LongLogField("big", 1LL << 40), BoolLogField("b", true),
                                                          DoubleLogField("d", 1.5)},
                                                         0));
    EXPECT_EQ(event["platform"].asString(), "other");
    EXPECT_EQ(event["n"].asInt(), 7);
    // 1 << 40 does not fit in 32 bits, so this shows that a long field keeps its full 64-bit
    // value.
    EXPECT_EQ(event["big"].asInt64(), 1LL << 40);
    EXPECT_TRUE(event["b"].asBool());
    EXPECT_EQ(event["d"].asDouble(), 1.5);
    EXPECT_EQ(event["talvo_oid"].asString(), "oid-1");
}

TEST(UsageLoggerTest, AFullQueueDropsTheNewTextAndKeepsTheOrder) {
    EventQueue queue;
    // The queue holds 1000 texts: pushes 0 to 999 succeed, and "1000" is refused and not kept.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.Push(std::to_string(i)));
    EXPECT_FALSE(queue.Push("1000"));
    const std::vector<std::string> first = queue.PopUpTo(3);
    EXPECT_EQ(first, (std::vector<std::string>{"0", "1", "2"}));
    // After three pops there is room for three more: a, b and c go in and d is dropped. The 1
    // returned matches the one text that did not fit, while the size goes back to 1000.
    EXPECT_EQ(queue.PushAll({"a", "b", "c", "d"}), 1u);
    EXPECT_EQ(queue.Size(), 1000u);
    // Asking for 2000 returns all 1000 texts, oldest first, so the last one is the last text
    // accepted.
    EXPECT_TRUE(queue.PopUpTo(2000).back() == "c");
}

TEST(UsageLoggerTest, BatchesAreJsonArraysAndOnlyARefusedStructuredBatchGoesBack) {
    // Every batch gets 200 with {"success":false}: analytics counts that as delivered, structured not.
    auto transport = std::make_shared<ScriptedTransport>([](const HttpRequest& request) {
        if (request.url.ends_with("/token")) {
            return Reply(200, R"({"header":"h","method":"PUT","url":"https://usage.example/structured"})");
        }
        return Reply(200, R"({"success":false})");
    });
    PortableLogger logger(TestSource(), UsageSettings{"http://127.0.0.1:9/log/json/", "http://127.0.0.1:9/token"},
                          transport, FastTiming());
    // All three analytics texts arrive before the first pass, so they leave as one batch of three.
    // The wait ends once the refused structured batch has been sent a second time.
    for (int i = 0; i < 3; ++i) logger.LogAnalyticsEvent("E", 1, "EName", {{"i", i}});
    logger.LogEvent("a", "o", "t");
    ASSERT_TRUE(transport->WaitFor([](const std::vector<HttpRequest>& requests) {
        int structured = 0;
        for (const HttpRequest& r : requests) structured += r.url.ends_with("/structured") ? 1 : 0;
        return structured >= 2;
    }));
    const std::vector<HttpRequest> requests = transport->Requests();
    int analytics = 0;
    for (const HttpRequest& request : requests) {
        if (!request.url.ends_with("/log/json/")) continue;
        ++analytics;
        const Json::Value batch = Parse(request.body);
        ASSERT_EQ(batch.size(), 3u);
        EXPECT_EQ(request.body.find_first_of(" \n"), std::string::npos) << "texts joined by a bare comma";
        // Analytics batches carry no headers, so the token's header and method apply only to the
        // structured path.
        EXPECT_TRUE(request.headers.empty());
    }
    EXPECT_EQ(analytics, 1) << "a delivered analytics batch is not sent again";
    for (const HttpRequest& request : requests) {
        if (!request.url.ends_with("/structured")) continue;
        // The structured batch uses the method and header value the token reply gave.
        EXPECT_EQ(request.method, "PUT");
        ASSERT_EQ(request.headers.size(), 1u);
        EXPECT_EQ(request.headers[0].second, "h");
    }
}

TEST(UsageLoggerTest, ATokenReplyWithoutAnAddressDropsTheStructuredBatch) {
    auto transport = std::make_shared<ScriptedTransport>([](const HttpRequest& request) {
        if (request.url.ends_with("/token")) return Reply(200, R"({"header":"h","method":"POST"})");
        return Reply(200, R"({"success":true})");
    });
    PortableLogger logger(TestSource(), UsageSettings{"", "http://127.0.0.1:9/token"}, transport, FastTiming());
    logger.LogEvent("a", "o", "t");
    // After the first request, 100 ms of further passes show that the batch was dropped rather
    // than kept, and that no batch was ever sent without an address.
    ASSERT_TRUE(transport->WaitFor([](const std::vector<HttpRequest>& r) { return !r.empty(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(logger.PendingStructured(), 0u);
    for (const HttpRequest& request : transport->Requests()) EXPECT_TRUE(request.url.ends_with("/token"));
}

// Accepted here: an https address on any host, or the token endpoint's own origin. Refused:
// another http host or port, another scheme, user info, GET, CR/LF in the header or method, a
// non-string or empty header, an array, and truncated JSON.
TEST(UsageLoggerTest, HostileTokenRepliesAreRefused) {
    const std::string endpoint = "http://127.0.0.1:8080/api/token/log/json/";
    struct Case {
        const char* reply;
        bool accepted;
    };
    for (const Case& c : {
             Case{R"({"header":"h","method":"POST","url":"https://usage.example/log"})", true},
             Case{R"({"header":"h","method":"PUT","url":"http://127.0.0.1:8080/other"})", true},
             Case{R"({"header":"h","method":"POST","url":"http://evil.example/log"})", false},
             Case{R"({"header":"h","method":"POST","url":"http://127.0.0.1:8081/log"})", false},
             Case{R"({"header":"h","method":"POST","url":"ftp://usage.example/log"})", false},
             Case{R"({"header":"h","method":"POST","url":"https://user@usage.example/log"})", false},
             Case{R"({"header":"h","method":"GET","url":"https://usage.example/log"})", false},
             Case{R"({"header":"h\r\nX-Injected: 1","method":"POST","url":"https://usage.example/log"})", false},
             Case{R"({"header":"h","method":"POST\r\n","url":"https://usage.example/log"})", false},
             Case{R"({"header":5,"method":"POST","url":"https://usage.example/log"})", false},
             Case{R"({"header":"","method":"POST","url":"https://usage.example/log"})", false},
             Case{R"(["header","method","url"])", false},
             Case{R"({"header":"h","method":"POST","url":"https://usage.example/log")", false},
         }) {
        LogToken token;
        std::string error;
        // The parser's error is streamed next to the reply, so a case that fails shows why it was
        // refused.
        EXPECT_EQ(ParseLogTokenReply(c.reply, endpoint, token, error), c.accepted) << c.reply << " " << error;
    }
    EXPECT_TRUE(IsAcceptedBatchReply(R"({"success":true})"));
    // Only a boolean true counts as accepted; the string "true" and text that is not JSON are both
    // refused.
    EXPECT_FALSE(IsAcceptedBatchReply(R"({"success":"true"})"));
    EXPECT_FALSE(IsAcceptedBatchReply("not json"));
}

TEST(UsageLoggerTest, StopWithAServiceThatNeverAnswersEndsWithinTwoSeconds) {
    // The handler's reply is the one the test name describes as never answering, so each request
    // stays open until the logger ends it.
    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{0, "", true}; });
    PortableLogger::Timing timing = FastTiming();
    timing.requestTimeoutMs = 60000;  // only the stop may end the request
    PortableLogger logger(TestSource(), UsageSettings{server.Url("/log/json/"), server.Url("/token")},
                          MakeCurlTransport(), timing);
    // Fifty events of each kind make sure both queues still hold texts when Stop is called.
    for (int i = 0; i < 50; ++i) {
        logger.LogEvent("a", "o", "t");
        logger.LogAnalyticsEvent("E", 1, "N", {});
    }
    // Waits up to 100 × 20 ms = 2 s for a request to reach the server, so Stop meets a request
    // already in flight.
    for (int i = 0; i < 100 && server.Requests().empty(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(server.Requests().empty());
    const auto start = std::chrono::steady_clock::now();
    logger.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Texts that cannot be delivered during the stop are dropped, so nothing is left pending
    // afterwards.
    EXPECT_EQ(logger.PendingStructured() + logger.PendingAnalytics(), 0u);
}

TEST(UsageLoggerTest, RefusedConnectionsEndTheStopOnceTheQueuesAreTried) {
    // Port 9 on the loopback refuses at once: the pending batches are tried once more and dropped.
    PortableLogger logger(TestSource(), UsageSettings{"http://127.0.0.1:9/log/json/", "http://127.0.0.1:9/token"},
                          MakeCurlTransport(), FastTiming());
    for (int i = 0; i < 20; ++i) logger.LogEvent("a", "o", "t");
    const auto start = std::chrono::steady_clock::now();
    logger.Stop();
    // Each batch is refused at once, so the stop takes only as long as these quick failed
    // attempts.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(UsageLoggerTest, WithoutAnAddressNothingIsKeptOrSent) {
    auto transport = std::make_shared<ScriptedTransport>([](const HttpRequest&) { return Reply(200, "{}"); });
    // Default settings carry no address. Events are then neither queued nor sent, and Stop returns
    // in well under 100 ms.
    PortableLogger logger(TestSource(), UsageSettings{}, transport, FastTiming());
    logger.LogEvent("a", "o", "t");
    logger.LogAnalyticsEvent("E", 1, "N", {});
    EXPECT_EQ(logger.PendingStructured() + logger.PendingAnalytics(), 0u);
    const auto start = std::chrono::steady_clock::now();
    logger.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(transport->Requests().empty());
}

TEST(UrlOriginTest, OriginsAreComparableAndOddAddressesHaveNone) {
    struct Case {
        const char* url;
        const char* origin;
    };
    // The scheme and host are lower-cased, the scheme's default port (443 or 80) and any path or
    // query are dropped, and IPv6 brackets are kept. User info, a non-http scheme, a space, a bad
    // port or a missing scheme gives an empty origin.
    for (const Case& c : {Case{"HTTPS://Usage.Example:443/a?b", "https://usage.example"},
                          Case{"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
                          Case{"http://[::1]:80/", "http://[::1]"}, Case{"https://a.example", "https://a.example"},
                          Case{"https://u:p@a.example/", ""}, Case{"file:///etc/passwd", ""},
                          Case{"https://a.example /x", ""}, Case{"https://a.example:8x/", ""}, Case{"a.example/x", ""}}) {
        EXPECT_EQ(UrlOrigin(c.url), c.origin) << c.url;
    }
}

TEST(SystemIdentityTest, LanguageAndDeviceNumber) {
    // Text after '.' or '@' is cut off, '-' becomes '_', and "C" or an empty string gives "none".
    EXPECT_EQ(LocaleLanguage("en_US.UTF-8"), "en_US");
    EXPECT_EQ(LocaleLanguage("de-DE@euro"), "de_DE");
    EXPECT_EQ(LocaleLanguage("C"), "none");
    EXPECT_EQ(LocaleLanguage(""), "none");
    // 0x0001 + 0x0002 + 0xFFFF + 0 + ... wraps at 65536.
    EXPECT_EQ(DeviceIdFromRegisters(0x00020001u, 0xFFFFu, 0, 0), "2");
    // Each 32-bit register is split into its low and high 16-bit halves; the halves are summed and
    // the total is taken modulo 65536. A zero half, such as the top of 0x0000000D, adds nothing.
    EXPECT_EQ(DeviceIdFromRegisters(0x0000000Du, 0x756E6547u, 0x6C65746Eu, 0x49656E69u),
              std::to_string((0xD + 0x6547 + 0x756E + 0x746E + 0x6C65 + 0x6E69 + 0x4965) % 65536));
    // The id is 36 characters of lower-case hex digits and dashes, and two calls give different
    // ids.
    const std::string id = NewUuid();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    EXPECT_NE(id, NewUuid());
}

}  // namespace
}  // namespace talvo::host
