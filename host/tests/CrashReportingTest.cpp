/*
 * Checks the crash handler from the outside: each test forks a child that points reports at a
 * temporary folder, installs the handler and then crashes or checks itself, while the parent waits
 * and reads the result. The parent checks that the child died of the very signal it would have
 * died of anyway, and that it left exactly one report holding the reason, pid, parameters, stack,
 * maps and attachments. Further tests have two threads fail at once, plant symlinks at the names a
 * report would take, and check the order of the parameter table. The last test covers
 * SignalSafeWriter's number formatting and its refusal to overflow a buffer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/testing/TempFolder.h"
#include "host/crash/CrashReporting.h"
#include "host/crash/SignalSafeWriter.h"

namespace talvo::host {
namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    // Lists only the folder's top level, as full paths, in whatever order the directory gives;
    // callers check only the count or the single entry.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().string());
    return files;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last two kinds both end in SIGABRT; the instantiation below tells them apart by the report's
// reason line.
enum class Crash { BadWrite, StackOverflow, RaiseBus, RaiseFpe, RaiseIll, Abort, UncaughtException };

// Recurses until the stack runs out; the handler then runs on its own stack.
int Recurse(int depth) {
    volatile char block[1024];
    block[0] = static_cast<char>(depth);
    if (depth < 0) return 0;  // never: only keeps the compiler from calling the recursion endless
    // Adding block[0] after the call keeps this from being a tail call, so each frame stays on the
    // stack until it runs out.
    return Recurse(depth + 1) + block[0];
}

[[noreturn]] void CrashNow(Crash crash) {
    switch (crash) {
        // Writing to address 16 faults with SIGSEGV at a known address, which the report must give
        // as "address: 0x10".
        case Crash::BadWrite: *reinterpret_cast<volatile int*>(uintptr_t{16}) = 1; break;
        case Crash::StackOverflow: (void)Recurse(0); break;
        case Crash::RaiseBus: std::raise(SIGBUS); break;
        case Crash::RaiseFpe: std::raise(SIGFPE); break;
        case Crash::RaiseIll: std::raise(SIGILL); break;
        // abort does not return, so no break is needed.
        case Crash::Abort: std::abort();
        case Crash::UncaughtException: {
            // What the runtime does with an exception nobody catches.
            try {
                throw std::runtime_error("lost");
            } catch (...) {
                // With no terminate handler set, terminate aborts, so the child dies of SIGABRT
                // while the report's reason reads "terminate".
                std::terminate();
            }
        }
    }
    ::_exit(3);  // not reached when the crash happens
}

// The crash to cause, the signal the child must die of, and the text its report's reason line must
// start with.
struct CrashCase {
    Crash crash;
    int signal;
    const char* reason;
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

// A child process installs the handler and crashes; it must die of the signal it would have died
// of anyway and leave one whole report behind.
TEST_P(CrashReportTest, ChildLeavesAWholeReportAndDiesOfItsSignal) {
    const CrashCase& c = GetParam();
    test::TempFolder folder;
    // The log lives in its own folder so that the report folder holds nothing but the report.
    test::TempFolder logs;
    const std::string log = logs.WriteFile("diagnostics.log", "[INFO, , then] an earlier run\n");
    // Only the child installs the handler and crashes; the test process survives to inspect the
    // result.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetCrashReportFolder(folder.Path());
        AddCrashAttachment("talvo.json", R"({"oid":"o"})");
        AddCrashAttachment("talvo.json", "later");  // the first text stays
        SetCrashLog("talvo.log", log);
        // The log is 30 bytes before this run starts, so only the 23-byte line appended next
        // belongs to this run and goes into the report.
        SetCrashLogRunStart(static_cast<int64_t>(std::filesystem::file_size(log)));
        std::ofstream(log, std::ios::app) << "[INFO, , now] this run\n";
        // The newline in the oid must come out as "?" so that no parameter can add a line of its
        // own to the report.
        if (!InitCrashReporting(CrashProcessKind::Main, "oid\nwith a break", "lid-1", "session-1")) ::_exit(2);
        CrashNow(c.crash);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit means init failed (code 2) or the crash returned.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const std::vector<std::string> files = FilesIn(folder.Path());
    ASSERT_EQ(files.size(), 1u);
    // rfind(..., 0) == 0 checks that the name begins with "talvo-crash-<pid>-".
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string().rfind("talvo-crash-" + std::to_string(child) + "-", 0),
              0u);
    const std::string report = ReadAll(files[0]);
    EXPECT_EQ(report.rfind(std::string("talvo crash report\nreason: ") + c.reason, 0), 0u) << report;
    EXPECT_NE(report.find("pid: " + std::to_string(child) + "\n"), std::string::npos);
    // No category is passed here, yet the report must carry this value.
    EXPECT_NE(report.find("  category: talvo_windows_portable\n"), std::string::npos);
    EXPECT_NE(report.find("  oid: oid?with a break\n  lid: lid-1\n  sessionid: session-1\n"), std::string::npos);
    EXPECT_NE(report.find("  ver: 1.0.0.0\nstack:\n  #0 0x"), std::string::npos);
    // Frame #3 existing means the stack holds at least four frames.
    EXPECT_NE(report.find("\n  #3 0x"), std::string::npos) << "the handler and the crashing code are on the stack";
    EXPECT_NE(report.find("maps:\n"), std::string::npos);
    EXPECT_NE(report.find("[stack]"), std::string::npos);
    // What this run knew, written with the report: never what a later run finds on disk.
    EXPECT_TRUE(report.ends_with("\nattachment talvo.json 11\n{\"oid\":\"o\"}\n"
                                 "attachment talvo.log 23\n[INFO, , now] this run\n\nend of report\n"))
        << report.substr(report.size() > 200 ? report.size() - 200 : 0);
    EXPECT_EQ(report.find("an earlier run"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    // The report is readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only the bad write has a real fault address; the raised signals have none to check.
    if (c.crash == Crash::BadWrite) {
        EXPECT_NE(report.find("address: 0x10\n"), std::string::npos);
        EXPECT_NE(report.find("instruction: 0x"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(CrashCase{Crash::BadWrite, SIGSEGV, "signal 11 (SIGSEGV)"},
                      CrashCase{Crash::StackOverflow, SIGSEGV, "signal 11 (SIGSEGV)"},
                      CrashCase{Crash::RaiseBus, SIGBUS, "signal 7 (SIGBUS)"},
                      CrashCase{Crash::RaiseFpe, SIGFPE, "signal 8 (SIGFPE)"},
                      CrashCase{Crash::RaiseIll, SIGILL, "signal 4 (SIGILL)"},
                      CrashCase{Crash::Abort, SIGABRT, "signal 6 (SIGABRT)"},
                      CrashCase{Crash::UncaughtException, SIGABRT, "terminate\n"}));

// Two threads failing at once: one writes the report, the other waits for it to be whole before
// the process ends.
TEST(CrashReportingTest, TwoThreadsFailingAtOnceLeaveOneWholeReport) {
    test::TempFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetCrashReportFolder(folder.Path());
        if (!InitCrashReporting(CrashProcessKind::Main, "o", "l", "s")) ::_exit(2);
        // The other thread fails as soon as the report has been started.
        static std::atomic<bool> watching{false};
        std::thread other([&folder] {
            watching.store(true);
            // Spins until the report file appears, then raises a second signal while the first
            // thread is still writing.
            while (std::filesystem::is_empty(folder.Path())) {
            }
            std::raise(SIGABRT);
        });
        while (!watching.load()) {
        }
        CrashNow(Crash::BadWrite);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> files = FilesIn(folder.Path());
    ASSERT_EQ(files.size(), 1u);
    // The closing line shows that the second failure waited and did not cut the report short.
    EXPECT_TRUE(ReadAll(files[0]).ends_with("\nend of report\n"));
}

// A report never writes through a name made beforehand in a shared folder.
TEST(CrashReportingTest, ALinkInTheReportsPlaceIsNotWrittenThrough) {
    test::TempFolder folder;
    const std::string victim = folder.WriteFile("victim.txt", "keep me");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetCrashReportFolder(folder.Path());
        if (!InitCrashReporting(CrashProcessKind::Main, "o", "l", "s")) ::_exit(2);
        // The names the next few seconds would give.
        const auto now = ::time(nullptr);
        for (int i = 0; i < 5; ++i) {
            const std::string name =
                folder.File("talvo-crash-" + std::to_string(::getpid()) + "-" + std::to_string(now + i) + ".txt");
            if (::symlink(victim.c_str(), name.c_str()) != 0) ::_exit(3);
        }
        CrashNow(Crash::BadWrite);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The victim still holds its text, so no report was written through any of the links.
    EXPECT_EQ(folder.ReadFile("victim.txt"), "keep me");
}

TEST(CrashReportingTest, ParametersKeepTheirOrderAndTakeTheLatestCategory) {
    // In a child, so the test process keeps no handler.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!InitCrashReporting(CrashProcessKind::BrowserProcess, "o", "l", "s")) ::_exit(2);
        // Installing with a category after init replaces the one init set, so row 6 must hold this
        // one.
        if (!InstallCrashHandler(kCrashCategoryGraphicsCheck)) ::_exit(3);
        const CrashTable parameters = GetCrashParameters();
        std::vector<std::string> keys;
        for (const auto& row : parameters) keys.push_back(row.first);
        const std::vector<std::string> expected = {"appid", "application", "sentry[tags][configuration]",
                                                   "sentry[release]", "platform", "debug", "category", "oid",
                                                   "lid", "sessionid", "channel", "ver"};
        // Each distinct exit code names the check that failed for the parent.
        if (keys != expected) ::_exit(4);
        if (parameters[6].second != kCrashCategoryGraphicsCheck || parameters[7].second != "o") ::_exit(5);
        // The appid row must be exactly 38 characters long.
        if (parameters[0].second.size() != 38) ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SignalSafeWriterTest, FormatsNumbersAndRefusesToOverflow) {
    char buffer[64];
    SignalSafeWriter writer(buffer, sizeof(buffer));
    // Zero still prints one digit.
    writer.AppendDecimal(0);
    writer.Append(" ");
    // INT64_MIN has no positive counterpart in int64, yet it must print in full.
    writer.AppendDecimal(INT64_MIN);
    writer.Append(" ");
    writer.AppendHex(0);
    writer.Append(" ");
    writer.AppendHex(0xdeadbeef);
    ASSERT_TRUE(writer.Terminate());
    EXPECT_STREQ(buffer, "0 -9223372036854775808 0x0 0xdeadbeef");

    char small[8];
    SignalSafeWriter cut(small, sizeof(small));
    cut.Append("/a/long/path");
    EXPECT_FALSE(cut.Terminate());
    // The 8-byte buffer holds 7 characters and the terminator; Terminate still terminates the text
    // but returns false because it was cut.
    EXPECT_STREQ(small, "/a/long");
}

}  // namespace
}  // namespace talvo::host
