// Crash reports of earlier runs go to the crash service named in the settings, and only there; a
// report the service took is removed, one it refused stays for the next start.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/cli/HostSettings.h"
#include "host/crash/CrashReporting.h"
#include "host/crash/CrashUpload.h"
#include "host/tests/LoopbackHttpServer.h"

namespace talvo::host {
namespace {

TEST(CrashUploadTest, ReportsGoToTheServiceWithTheKeyAndLeaveOnceTaken) {
    test::TempFolder folder;
    // Three files carry the report name pattern; only the two regular ones may be sent.
    folder.WriteFile("talvo-crash-1-100.txt", "report one\nsignal 11 (SIGSEGV)\n");
    folder.WriteFile("talvo-crash-2-200.txt", "report two\n");
    folder.WriteFile("other.txt", "not a report");
    const std::string outside = folder.WriteFile("outside/secret.txt", "not to be sent");
    // A link named like a report but leading outside the folder must be neither read nor removed.
    std::filesystem::create_symlink(outside, folder.File("talvo-crash-3-300.txt"));
    // The server accepts every request with a 200.
    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{200, "{}"}; });
    std::atomic<bool> cancel{false};
    auto transport = MakeCurlTransport();
    // The return value counts reports the service accepted: two here.
    EXPECT_EQ(UploadCrashReports(folder.Path(), server.Url("/api/7/minidump/"), kDefaultCrashServiceKey, *transport,
                                 &cancel),
              2);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The key travels as a sentry_key query parameter on the upload address.
    EXPECT_EQ(requests[0].target, std::string("/api/7/minidump/?sentry_key=") + kDefaultCrashServiceKey);
    // The report goes as the multipart field upload_file_minidump.
    EXPECT_NE(requests[0].body.find("name=\"upload_file_minidump\""), std::string::npos);
    EXPECT_NE(requests[0].body.find("report one"), std::string::npos);
    EXPECT_NE(requests[1].body.find("report two"), std::string::npos);
    for (const auto& request : requests) EXPECT_EQ(request.body.find("not to be sent"), std::string::npos);
    // A report the service accepted is deleted from the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.File("talvo-crash-1-100.txt")));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("talvo-crash-3-300.txt")));
}

TEST(CrashUploadTest, ARefusedReportStaysAndNoAddressSendsNothing) {
    test::TempFolder folder;
    folder.WriteFile("talvo-crash-1-100.txt", "report");
    // Every request gets a 500, so none counts as accepted.
    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{500, ""}; });
    auto transport = MakeCurlTransport();
    // The cancel flag may be null.
    EXPECT_EQ(UploadCrashReports(folder.Path(), server.Url("/up"), "abc", *transport, nullptr), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File("talvo-crash-1-100.txt")));
    // An empty address sends nothing: the server's count stays at the one request of the first
    // call.
    EXPECT_EQ(UploadCrashReports(folder.Path(), "", "abc", *transport, nullptr), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CrashUploadTest, TheUploadAddressTakesOnlyAPlainKey) {
    // With no query yet, the key is added with "?".
    EXPECT_EQ(CrashUploadAddress("https://crash.example/api/1/minidump/", "ab12"),
              "https://crash.example/api/1/minidump/?sentry_key=ab12");
    // An address that already has a query gets the key after "&".
    EXPECT_EQ(CrashUploadAddress("https://crash.example/x?a=1", "ab12"), "https://crash.example/x?a=1&sentry_key=ab12");
    // A key holding "&" or "=" would add parameters of its own, so the address comes out empty.
    EXPECT_EQ(CrashUploadAddress("https://crash.example/x", "ab&x=1"), "");
    // A file: address also gives an empty result.
    EXPECT_EQ(CrashUploadAddress("file:///tmp/x", "ab12"), "");
}

// The multipart part of field `name`: what follows its headers up to the next boundary.
std::string FormPart(const std::string& body, const std::string& name) {
    // Matches the first part whose name is exactly this, quotes included; "(none)" keeps a missing
    // part from equalling any expected text.
    const size_t header = body.find("name=\"" + name + "\"");
    if (header == std::string::npos) return "(none)";
    // The part's content starts after the blank line (CRLF CRLF) that closes its headers.
    const size_t start = body.find("\r\n\r\n", header) + 4;
    return body.substr(start, body.find("\r\n--", start) - start);
}

// A report goes up with what the run that crashed knew: its presentation, its session, its presentation
// info and its own lines of the log, never the uploading run's.
TEST(CrashUploadTest, AReportGoesWithItsOwnRunsParametersAndAttachments) {
    test::TempFolder folder;
    test::TempFolder logs;
    const std::string log = logs.WriteFile("diagnostics.log", "an earlier run\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetCrashReportFolder(folder.Path());
        AddCrashAttachment("talvo.json", R"({"oid":"crashed"})");
        SetCrashLog("talvo.log", log);
        // "an earlier run\n" is 15 bytes, so the crashed run's lines start just after it.
        SetCrashLogRunStart(15);
        std::ofstream(log, std::ios::app) << "the crashed run\n";
        if (!InitCrashReporting(CrashProcessKind::Main, "oid-crashed", "lid-crashed", "session-crashed")) ::_exit(2);
        std::raise(SIGSEGV);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Appended after the crash, this line must not reach the upload, which sends only what the
    // report itself holds.
    std::ofstream(log, std::ios::app) << "the uploading run\n";

    test::LoopbackHttpServer server([](const test::RecordedRequest&) { return test::CannedReply{200, "{}"}; });
    auto transport = MakeCurlTransport();
    EXPECT_EQ(UploadCrashReports(folder.Path(), server.Url("/up"), "k", *transport, nullptr), 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    EXPECT_EQ(FormPart(body, "oid"), "oid-crashed");
    EXPECT_EQ(FormPart(body, "sessionid"), "session-crashed");
    // The crashed run passed no category and still reports the default.
    EXPECT_EQ(FormPart(body, "category"), "talvo_windows_portable");
    EXPECT_EQ(FormPart(body, "talvo.json"), R"({"oid":"crashed"})");
    // Only the bytes from offset 15 up to the crash are sent as the log.
    EXPECT_EQ(FormPart(body, "talvo.log"), "the crashed run\n");
    const std::string minidump = FormPart(body, "upload_file_minidump");
    EXPECT_TRUE(minidump.starts_with("talvo crash report\nreason: signal 11")) << minidump.substr(0, 100);
    EXPECT_TRUE(minidump.ends_with("\nend of report\n"));
    // Attachment text goes as separate form fields, never inside the report body.
    EXPECT_EQ(minidump.find("crashed\"}"), std::string::npos) << "attachments go as their own files";
}

TEST(CrashUploadTest, TheFolderIsPrivateAndKeepsTheNewestFive) {
    test::TempFolder folder;
    // The report folder is the base folder's crash-reports subfolder.
    const std::string reports = CrashReportFolder(folder.Path());
    EXPECT_EQ(reports, folder.File("crash-reports"));
    for (int i = 0; i < 7; ++i) {
        // i = 0 writes talvo-crash-9 with the oldest time (1000) and i = 6 writes talvo-crash-3
        // with the newest (1006), so names and times run in opposite orders.
        const std::string path = folder.WriteFile("crash-reports/talvo-crash-" + std::to_string(9 - i) + ".txt", "r");
        const timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};  // written in that order
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    folder.WriteFile("crash-reports/notes.txt", "not a report");
    // Keeps the five newest by modification time, removing talvo-crash-9 and talvo-crash-8, whose
    // times are 1000 and 1001.
    PrepareCrashReportFolder(reports);
    std::vector<std::string> names;
    for (const std::string& path : FindCrashReports(reports)) names.push_back(std::filesystem::path(path).filename());
    // Newest first, by time and not by name.
    EXPECT_EQ(names, (std::vector<std::string>{"talvo-crash-7.txt", "talvo-crash-6.txt", "talvo-crash-5.txt",
                                               "talvo-crash-4.txt", "talvo-crash-3.txt"}));
    // Files not named like reports are left alone.
    EXPECT_TRUE(std::filesystem::exists(folder.File("crash-reports/notes.txt")));
    struct stat info {};
    ASSERT_EQ(::stat(reports.c_str(), &info), 0);
    // The folder is made private to its owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(CrashUploadTest, ABrokenAttachmentCountKeepsTheRestAsTheReport) {
    test::TempFolder folder;
    const std::string path = folder.WriteFile(
        "talvo-crash-1.txt", "talvo crash report\nparameters:\n  oid: o\nmaps:\n00-01 r\nattachment a 3\nabc\n"
                             "attachment b 999\nshort\nend of report\n");
    CrashReportContents contents;
    // Indented lines under "parameters:" become the table; "attachment a 3" takes the next three
    // bytes.
    ASSERT_TRUE(ReadCrashReport(path, contents));
    EXPECT_EQ(contents.parameters, (CrashTable{{"oid", "o"}}));
    EXPECT_EQ(contents.attachments, (CrashTable{{"a", "abc"}}));
    EXPECT_EQ(contents.body, "talvo crash report\nparameters:\n  oid: o\nmaps:\n00-01 r\n"
                             "attachment b 999\nshort\nend of report\n");
    // A missing file reads as false.
    EXPECT_FALSE(ReadCrashReport(folder.File("absent.txt"), contents));
}

TEST(HostSettingsTest, AddressesComeFromTheFileAndBadValuesKeepTheirDefaults) {
    test::TempFolder folder;
    // A missing settings file yields the defaults.
    EXPECT_EQ(ReadHostSettings(folder.File("absent.json")).crash_service_key, kDefaultCrashServiceKey);
    const HostSettings read = ReadHostSettings(folder.WriteFile(
        "a.json", R"({"usage.batch_url":"https://u.example/log/json/", "usage.token_url":"javascript:x",
                      // comments are allowed in a hand-written file
                      "crash.upload_url":"http://127.0.0.1:1/up", "crash.service_key":"k1"})"));
    EXPECT_EQ(read.usage_batch_url, "https://u.example/log/json/");
    // A javascript: token address is refused and left empty.
    EXPECT_EQ(read.usage_token_url, "");
    EXPECT_EQ(read.crash_upload_url, "http://127.0.0.1:1/up");
    EXPECT_EQ(read.crash_service_key, "k1");
    // Cut-off JSON keeps every default.
    const HostSettings broken = ReadHostSettings(folder.WriteFile("b.json", R"({"usage.batch_url":)"));
    EXPECT_EQ(broken.usage_batch_url, "");
    EXPECT_EQ(broken.crash_service_key, kDefaultCrashServiceKey);
}

}  // namespace
}  // namespace talvo::host
