// Analytics events: only edition exports produce them, the body keeps its order, and the codes turn
// into their names. The viewer wrapper answers 0 and does nothing before a document is open.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <json/value.h>

#include "foundation/serial/JsonText.h"
#include "host/analytics/Vitrel.h"
#include "host/app/ViewerAppWrapper.h"
#include "host/tests/ScriptedTransport.h"

namespace talvo::host {
namespace {

// Wires a scripted transport, a usage logger and a Vitrel together for one test. The exporter and
// oid chosen decide whether events are produced and which id they carry.
struct AnalyticsRun {
    // Every request gets a 200 answer with an empty JSON object, so each batch is taken as
    // delivered.
    std::shared_ptr<test::ScriptedTransport> transport =
        std::make_shared<test::ScriptedTransport>([](const HttpRequest&) { return test::Reply(200, "{}"); });
    std::shared_ptr<PortableLogger> logger;
    std::unique_ptr<Vitrel> vitrel;

    explicit AnalyticsRun(const std::string& exporter, const std::string& oid = "oid-9") {
        UsageSource source;
        source.info.exporter = exporter;
        source.info.oid = oid;
        source.info.lid = "lid-9";
        source.sessionId = "s";
        PortableLogger::Timing timing;
        // A short pass interval lets the first batch go out soon after the events are given.
        timing.passInterval = std::chrono::milliseconds(20);
        logger = std::make_shared<PortableLogger>(source, UsageSettings{"http://127.0.0.1:9/log/json/", ""}, transport,
                                                  timing);
        vitrel = std::make_unique<Vitrel>(source.info, logger);
    }
    // The texts of the first batch after all events were given.
    std::vector<std::string> Sent(size_t count) {
        // Waits until at least one request is recorded, then stops the logger so nothing further
        // is sent while the body is read.
        EXPECT_TRUE(transport->WaitFor([](const std::vector<HttpRequest>& r) { return !r.empty(); }));
        logger->Stop();
        const std::string body = transport->Requests().at(0).body;
        Json::Value batch;
        std::string error;
        EXPECT_TRUE(serial::ParseJsonStrict(body, batch, error)) << error;
        // The batch must be a JSON array holding exactly `count` events.
        EXPECT_EQ(batch.size(), count);
        std::vector<std::string> texts;
        // Split at the top level: each text begins with {"body":.
        for (size_t at = body.find("{\"body\""); at != std::string::npos;) {
            // Example: for [{"body":A},{"body":B}], the first text runs from index 1 up to the
            // comma before the second; the last text ends one byte short of the body, dropping the
            // closing "]". Starting at next + 1 skips that comma.
            const size_t next = body.find(",{\"body\"", at + 1);
            texts.push_back(body.substr(at, (next == std::string::npos ? body.size() - 1 : next) - at));
            at = next == std::string::npos ? next : next + 1;
        }
        return texts;
    }
};

TEST(AnalyticsTest, AnEditionExportSendsNavigationWithItsBodyInOrder) {
    // Three events given in order must come back as three texts in the same order.
    AnalyticsRun run("XKestoY");
    run.vitrel->LogNavigate(NavigationTrigger::GoToPath, 7, 2, 1);
    run.vitrel->LogLoadedViewer();
    run.vitrel->LogEvent("https://a.example/", "obj", 12);
    const std::vector<std::string> texts = run.Sent(3);
    ASSERT_EQ(texts.size(), 3u);
    // The body's keys appear in a fixed order, and "core" follows the body.
    EXPECT_TRUE(texts[0].starts_with(
        R"({"body":{"talvo_oid":"oid-9","total_step_number":7,"navigation_type":"GO_TO_PATH","step_index":2,)"
        R"("action_index":1,"event_name":"NavigateTalvoDesktopPortableWin"},"core":{"client_time":)"))
        << texts[0];
    EXPECT_NE(texts[0].find(R"("event_type":"NavigateTalvo")"), std::string::npos);
    EXPECT_NE(texts[0].find(R"("schema_id":7325)"), std::string::npos);
    EXPECT_NE(texts[0].find(R"("user":{"session_id":"s"})"), std::string::npos);
    // With no right or owner known, the loaded-viewer body carries "UNKNOWN" and 0.
    EXPECT_TRUE(texts[1].starts_with(R"({"body":{"talvo_oid":"oid-9","presentation_user_right":"UNKNOWN","owner_id":0,)"
                                     R"("event_name":"LoadedViewerDesktopPortableWin"})"))
        << texts[1];
    EXPECT_NE(texts[2].find(R"("object_type":"URL")"), std::string::npos);
}

// An oid of "none" makes the local id fill talvo_oid.
TEST(AnalyticsTest, WithoutAnObjectIdTheLocalIdStandsForThePresentation) {
    AnalyticsRun run("vandor", "none");
    run.vitrel->LogLoadedViewer();
    EXPECT_NE(run.Sent(1).at(0).find(R"("talvo_oid":"lid-9")"), std::string::npos);
}

// With this exporter nothing is queued, so stopping the logger leaves no request at all.
TEST(AnalyticsTest, AnyOtherExporterSendsNothing) {
    AnalyticsRun run("none");
    run.vitrel->LogNavigate(NavigationTrigger::Pan, 3, 0, 0);
    run.vitrel->LogLoadedViewer();
    run.vitrel->LogEvent("u", "o", 1);
    EXPECT_EQ(run.logger->PendingAnalytics(), 0u);
    run.logger->Stop();
    EXPECT_TRUE(run.transport->Requests().empty());
}

// Checks the tables' ends: navigation codes 4 and 15 have names while 16 and -1 do not, and object
// types run from 0 to 30.
TEST(AnalyticsTest, CodesOutsideTheTablesAreUndefined) {
    EXPECT_STREQ(NavigationTriggerName(4), "GO_TO_PATH");
    EXPECT_STREQ(NavigationTriggerName(15), "GO_TO_OVERVIEW");
    EXPECT_STREQ(NavigationTriggerName(16), "UNDEFINED");
    EXPECT_STREQ(NavigationTriggerName(-1), "UNDEFINED");
    EXPECT_STREQ(AnalyticsObjectTypeName(0), "TOPIC");
    EXPECT_STREQ(AnalyticsObjectTypeName(30), "FORMULA");
    EXPECT_STREQ(AnalyticsObjectTypeName(31), "UNDEFINED");
}

// A wrapper made with nullptr must take every call without effect and report zero counts and false
// states.
TEST(ViewerAppWrapperTest, BeforeADocumentIsOpenEverythingIsQuiet) {
    ViewerAppWrapper wrapper(nullptr);
    wrapper.NextStep();
    wrapper.PreviousStep();
    wrapper.GoToPosition({3, 1});
    wrapper.StartAutoPlay(4000);
    wrapper.LogNavigation(NavigationTrigger::GoToPath);
    EXPECT_EQ(wrapper.GetStepCount(), 0);
    EXPECT_EQ(wrapper.GetNavigablePositionCount(), 0);
    EXPECT_FALSE(wrapper.IsAtLastStep());
    EXPECT_FALSE(wrapper.IsAutoPlaying());
}

TEST(ViewerAppWrapperTest, ActivitiesBecomeNavigationTriggers) {
    using viewer::UserActivityType;
    using Trigger = std::optional<NavigationTrigger>;
    // Each activity paired with its expected trigger; None maps to no trigger at all.
    const std::vector<std::pair<UserActivityType, Trigger>> cases = {
        {UserActivityType::DragPan, NavigationTrigger::Pan},
        {UserActivityType::Zoom, NavigationTrigger::Zoom},
        {UserActivityType::StepForward, NavigationTrigger::ForwardKeyboard},
        {UserActivityType::StepBackward, NavigationTrigger::BackwardKeyboard},
        {UserActivityType::GoUp, NavigationTrigger::GoUp},
        {UserActivityType::VideoActivity2, NavigationTrigger::StartVideo},
        {UserActivityType::FlyToObject, NavigationTrigger::ClickToObject},
        {UserActivityType::SmartNavigation, NavigationTrigger::ScrollToObject},
        {UserActivityType::None, std::nullopt}};
    for (const auto& [activity, trigger] : cases) {
        // The activity's number is printed when a pair fails.
        EXPECT_EQ(ViewerAppWrapper::TriggerForActivity(activity), trigger) << static_cast<int>(activity);
    }
}

}  // namespace
}  // namespace talvo::host
