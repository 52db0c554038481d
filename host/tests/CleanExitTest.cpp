// What a run of talvo-viewer in a window leaves behind after the user closes it: its log and its
// cache, nothing of WebKit's sandbox and no debug-window settings.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/WebKitSandbox.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

// Every file and folder below `folder` whose name starts with `prefix`.
std::vector<std::string> Named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    }
    return found;
}

TEST(CleanExitTest, AClosedWindowLeavesNoSandboxFoldersAndNoDebugSettings) {
    test::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "Xvfb did not start";
    test::AllowNoSandboxWhereNamespacesAreMissing();
    // Without a runtime folder WebKit keeps its sandbox's notes in the cache folder, the test's own.
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = runtime != nullptr;
    const std::string savedRuntime = hadRuntime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    test::TempFolder folder;
    const std::string bundle = folder.File("bundle");
    std::filesystem::copy(kSample, bundle, std::filesystem::copy_options::recursive);
    {
        test::WindowRun run(folder, {bundle}, "x11");
        // The browser's pages are up once the program says the sound pages loaded (or gave up on them).
        for (int i = 0; i < 1500; ++i) {
            const std::string text = folder.ReadFile("data/talvo-viewer/logs/diagnostics.log");
            if (text.find("the sound pages are loaded") != std::string::npos) break;
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(2s);  // a few frames with the debug UI's contexts
        EXPECT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
    }
    if (hadRuntime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    EXPECT_EQ(Named(folder.Path(), "webkit-"), std::vector<std::string>{});
    EXPECT_EQ(Named(folder.Path(), "imgui.ini"), std::vector<std::string>{});
}

}  // namespace
}  // namespace talvo::host
