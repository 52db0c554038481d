// talvo-viewer ended by a fatal signal, in a window and taking a picture: each run leaves one report
// of its own in the user's data folder, private to the user, carrying that run's session and
// presentation info.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/WindowRun.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

TEST(CrashReportProgramTest, EveryRunReportsItsOwnCrashInTheDataFolder) {
    struct Case {
        const char* name;
        bool window;
    };
    for (const Case& c : {Case{"window", true}, Case{"picture", false}}) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string bundle = folder.File("bundle");
        std::filesystem::copy(kSample, bundle, std::filesystem::copy_options::recursive);
        std::vector<std::string> arguments{"--portable-talvo-sessionid=run-" + std::string(c.name)};
        if (!c.window) {
            for (const std::string& argument : {std::string("--screenshot"), folder.File("shot.png"), std::string("--size"),
                                                std::string("1920x1080")}) {
                arguments.push_back(argument);
            }
        }
        arguments.push_back(bundle);
        const std::string reports = folder.File("data/talvo-viewer/crash-reports");
        // An earlier run's report stays as it was.
        folder.WriteFile("data/talvo-viewer/crash-reports/talvo-crash-1-1.txt", "earlier");
        test::WindowRun run(folder, arguments);
        // The program makes the folder private right before it installs its handler.
        // In a window, the text log goes with reports once its first line is written.
        const auto ready = [&] {
            struct stat info {};
            if (::stat(reports.c_str(), &info) != 0 || (info.st_mode & 0777) != 0700) return false;
            return !c.window ||
                   folder.ReadFile("data/talvo-viewer/logs/diagnostics.log").find("Engine version") != std::string::npos;
        };
        for (int i = 0; i < 3000 && !ready() && run.Running(); ++i) std::this_thread::sleep_for(10ms);
        if (run.Running()) std::this_thread::sleep_for(200ms);
        ASSERT_EQ(run.SignalAndWait(SIGSEGV), SIGSEGV) << "the run ended before its crash: " << folder.ReadFile("log.txt");
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(reports)) {
            if (entry.path().filename() != "talvo-crash-1-1.txt") written.push_back(entry.path());
        }
        ASSERT_EQ(written.size(), 1u) << folder.ReadFile("log.txt");
        struct stat info {};
        ASSERT_EQ(::stat(written[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::ifstream in(written[0], std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(report.find("  sessionid: run-" + std::string(c.name) + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\nattachment talvo.json "), std::string::npos);
        // A picture's run keeps its log where a window's does, and its report carries it too.
        EXPECT_NE(report.find("\nattachment talvo.log "), std::string::npos);
        EXPECT_EQ(folder.ReadFile("data/talvo-viewer/crash-reports/talvo-crash-1-1.txt"), "earlier");
    }
}

}  // namespace
}  // namespace talvo::host
