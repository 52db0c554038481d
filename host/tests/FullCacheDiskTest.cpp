// talvo-viewer with its cache folder on a disk that is full, or under a file-size limit: the
// driver's shader cache must not bring it down, headless or in a window.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "host/tests/XvfbDisplay.h"

namespace talvo::host {
namespace {

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

// The rest of the command runs with the cache folder on a small file system filled to the last
// block (a tmpfs in a mount namespace of its own), or with files limited to 512 KB.
enum class CacheTrouble { FullDisk, FileSizeLimit };

std::string Prefix(CacheTrouble trouble, const std::string& cache) {
    if (trouble == CacheTrouble::FileSizeLimit) return "sh -c 'ulimit -f 1024 && exec \"$@\"' sh ";
    return "unshare -rm sh -c 'mount -t tmpfs -o size=256k tmpfs \"$0\" && { cat /dev/zero >\"$0/fill\" 2>/dev/null; "
           "exec \"$@\"; }' \"" + cache + "\" ";
}

bool MountNamespacesWork() { return std::system("unshare -rm true >/dev/null 2>&1") == 0; }

// The exit status, or 128 + the signal that ended it. The user has no runtime folder, so the
// browser's sandbox would keep its notes in the cache folder too.
int RunWithCacheTrouble(const test::TempFolder& folder, CacheTrouble trouble, const std::string& command) {
    const std::string cache = folder.File("cache");
    std::filesystem::create_directories(cache);
    const std::string line = "cd \"" + folder.Path() + "\" && unset XDG_RUNTIME_DIR && XDG_DATA_HOME=\"" + folder.File("data") +
                             "\" XDG_CACHE_HOME=\"" + cache + "\" " + Prefix(trouble, cache) + command + " >>\"" +
                             folder.File("log.txt") + "\" 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class FullCacheDiskTest : public ::testing::TestWithParam<CacheTrouble> {
protected:
    void SetUp() override {
        if (GetParam() == CacheTrouble::FullDisk && !MountNamespacesWork()) {
            GTEST_SKIP() << "no mount namespace to make a small file system in";
        }
    }
};

TEST_P(FullCacheDiskTest, AScreenshotIsStillTaken) {
    test::TempFolder folder;
    const std::string shot = folder.File("shot.png");
    const int status = RunWithCacheTrouble(folder, GetParam(),
                           "timeout -s KILL 120 \"" TALVO_VIEWER_PROGRAM "\" --screenshot \"" + shot +
                               "\" --size 320x180 \"" + kSample + "\"");
    const std::string log = folder.ReadFile("log.txt") + ReadProgramLog(folder);
    EXPECT_EQ(status, 0) << log;
    EXPECT_TRUE(std::filesystem::exists(shot)) << log;
    EXPECT_NE(log.find("shader cache is off for this run"), std::string::npos) << log;
}

TEST_P(FullCacheDiskTest, TheWindowRunsUntilItIsClosed) {
    test::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "Xvfb did not start";
    test::TempFolder folder;
    // A copy: the program writes what it learns of the media into the bundle.
    const std::string bundle = folder.File("bundle");
    std::filesystem::copy(kSample, bundle, std::filesystem::copy_options::recursive);
    // Long enough for the first frames' shaders; the end is the session closing it (SIGTERM).
    const int status = RunWithCacheTrouble(folder, GetParam(),
                           "timeout --preserve-status -s TERM 15 \"" TALVO_VIEWER_PROGRAM "\" \"" + bundle + "\"");
    const std::string output = folder.ReadFile("log.txt");
    EXPECT_EQ(status, 0) << output;
    if (GetParam() == CacheTrouble::FullDisk) {
        // The pages' sandbox keeps its notes in the program's own temporary folder instead.
        EXPECT_EQ(output.find("No space left"), std::string::npos) << output;
        EXPECT_NE(folder.ReadFile("data/talvo-viewer/logs/diagnostics.log").find("the browser keeps its notes in"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Troubles, FullCacheDiskTest,
                         ::testing::Values(CacheTrouble::FullDisk, CacheTrouble::FileSizeLimit),
                         [](const auto& info) {
                             return info.param == CacheTrouble::FullDisk ? "FullDisk" : "FileSizeLimit";
                         });

}  // namespace
}  // namespace talvo::host
