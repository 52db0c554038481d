// talvo-viewer in a window (on the off-screen video driver): what it reports to a usage service on
// 127.0.0.1, what its text log says, and that it ends promptly when that service does not answer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/testing/TempFolder.h"
#include "host/tests/LoopbackHttpServer.h"
#include "host/tests/UsageService.h"
#include "host/tests/WindowRun.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::WindowRun;

TEST(WindowProgramTest, TheSessionFromTheCommandLineReachesTheUsageServiceAndTheLog) {
    test::TempFolder folder;
    const test::UsageService service(folder);
    WindowRun run(folder, {"--portable-talvo-sessionid=abc"});
    bool started = false;
    for (int i = 0; i < 1500 && !started; ++i) {
        std::this_thread::sleep_for(20ms);
        started = service.Bodies().find(R"("status":"started")") != std::string::npos;
    }
    std::chrono::milliseconds took{};
    EXPECT_EQ(run.Stop(30s, &took), 0);
    ASSERT_TRUE(started) << folder.ReadFile("log.txt");
    const std::string all = service.Bodies();
    EXPECT_NE(all.find(R"("session_id":"abc")"), std::string::npos);
    EXPECT_NE(all.find(R"("os_language":"de_DE")"), std::string::npos);
    EXPECT_EQ(all.find("\"title\""), std::string::npos);
    const std::string log = folder.ReadFile("data/talvo-viewer/logs/diagnostics.log");
    EXPECT_NE(log.find("[INFO, , "), std::string::npos) << log;
    EXPECT_NE(log.find("] Engine version: 1.0.0-build_1\n"), std::string::npos);
    EXPECT_NE(log.find("[INFO, talvo_log:default, "), std::string::npos);
    EXPECT_NE(folder.ReadFile("data/talvo-viewer/logs/graphics-report.txt").find("GL renderer: "), std::string::npos);
}

TEST(WindowProgramTest, AUsageServiceThatNeverAnswersDoesNotHoldUpTheEnd) {
    test::TempFolder folder;
    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{0, "", true}; });
    test::WriteUsageSettings(folder, server);
    WindowRun run(folder, {});
    for (int i = 0; i < 1500 && server.Requests().empty(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(server.Requests().empty()) << folder.ReadFile("log.txt");
    EXPECT_EQ(run.Stop(60s), 0);
    // The engine's own shutdown under the sanitizers on a busy machine takes what it takes; the
    // usage logger says how long it held the end up.
    const std::string log = folder.ReadFile("data/talvo-viewer/logs/diagnostics.log");
    const size_t at = log.find("PortableLogger::Stop: the upload ended after ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_LE(std::stol(log.substr(at + 45)), 2000);
}

}  // namespace
}  // namespace talvo::host
