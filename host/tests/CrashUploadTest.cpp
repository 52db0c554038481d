// Crash reports of earlier runs go to the crash service named in the settings, and only there; a
// report the service took is removed, one it refused stays for the next start.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/testing/TempFolder.h"
#include "host/cli/HostSettings.h"
#include "host/crash/CrashUpload.h"
#include "host/tests/LoopbackHttpServer.h"

namespace talvo::host {
namespace {

TEST(CrashUploadTest, ReportsGoToTheServiceWithTheKeyAndLeaveOnceTaken) {
    test::TempFolder folder;
    folder.WriteFile("talvo-crash-1-100.txt", "report one\nsignal 11 (SIGSEGV)\n");
    folder.WriteFile("talvo-crash-2-200.txt", "report two\n");
    folder.WriteFile("other.txt", "not a report");
    const std::string outside = folder.WriteFile("outside/secret.txt", "not to be sent");
    std::filesystem::create_symlink(outside, folder.File("talvo-crash-3-300.txt"));
    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{200, "{}"}; });
    std::atomic<bool> cancel{false};
    auto transport = MakeCurlTransport();
    EXPECT_EQ(UploadCrashReports(folder.Path(), server.Url("/api/7/minidump/"), kDefaultCrashServiceKey, *transport,
                                 &cancel),
              2);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, std::string("/api/7/minidump/?sentry_key=") + kDefaultCrashServiceKey);
    EXPECT_NE(requests[0].body.find("name=\"upload_file_minidump\""), std::string::npos);
    EXPECT_NE(requests[0].body.find("report one"), std::string::npos);
    EXPECT_NE(requests[1].body.find("report two"), std::string::npos);
    for (const auto& request : requests) EXPECT_EQ(request.body.find("not to be sent"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.File("talvo-crash-1-100.txt")));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("talvo-crash-3-300.txt")));
}

TEST(CrashUploadTest, ARefusedReportStaysAndNoAddressSendsNothing) {
    test::TempFolder folder;
    folder.WriteFile("talvo-crash-1-100.txt", "report");
    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{500, ""}; });
    auto transport = MakeCurlTransport();
    EXPECT_EQ(UploadCrashReports(folder.Path(), server.Url("/up"), "abc", *transport, nullptr), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File("talvo-crash-1-100.txt")));
    EXPECT_EQ(UploadCrashReports(folder.Path(), "", "abc", *transport, nullptr), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CrashUploadTest, TheUploadAddressTakesOnlyAPlainKey) {
    EXPECT_EQ(CrashUploadAddress("https://crash.example/api/1/minidump/", "ab12"),
              "https://crash.example/api/1/minidump/?sentry_key=ab12");
    EXPECT_EQ(CrashUploadAddress("https://crash.example/x?a=1", "ab12"), "https://crash.example/x?a=1&sentry_key=ab12");
    EXPECT_EQ(CrashUploadAddress("https://crash.example/x", "ab&x=1"), "");
    EXPECT_EQ(CrashUploadAddress("file:///tmp/x", "ab12"), "");
}

TEST(HostSettingsTest, AddressesComeFromTheFileAndBadValuesKeepTheirDefaults) {
    test::TempFolder folder;
    EXPECT_EQ(ReadHostSettings(folder.File("absent.json")).crash_service_key, kDefaultCrashServiceKey);
    const HostSettings read = ReadHostSettings(folder.WriteFile(
        "a.json", R"({"usage.batch_url":"https://u.example/log/json/", "usage.token_url":"javascript:x",
                      // comments are allowed in a hand-written file
                      "crash.upload_url":"http://127.0.0.1:1/up", "crash.service_key":"k1"})"));
    EXPECT_EQ(read.usage_batch_url, "https://u.example/log/json/");
    EXPECT_EQ(read.usage_token_url, "");
    EXPECT_EQ(read.crash_upload_url, "http://127.0.0.1:1/up");
    EXPECT_EQ(read.crash_service_key, "k1");
    const HostSettings broken = ReadHostSettings(folder.WriteFile("b.json", R"({"usage.batch_url":)"));
    EXPECT_EQ(broken.usage_batch_url, "");
    EXPECT_EQ(broken.crash_service_key, kDefaultCrashServiceKey);
}

}  // namespace
}  // namespace talvo::host
