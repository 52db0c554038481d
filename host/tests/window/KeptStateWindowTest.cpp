// talvo-viewer in a window on a virtual X display, over two runs: where the user stood survives a
// later run that is killed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"
#include "host/tests/window/ProgramWindow.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::Rgb;

constexpr auto kRevealLimit = 2s + 15s + 60s;

// Where the program keeps the position between runs.
std::string StateFile(const test::TempFolder& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("data"))) {
        if (entry.path().filename() == "state.json") return entry.path().string();
    }
    return {};
}

TEST(KeptStateTest, ThePositionSurvivesALaterRunThatIsKilled) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::TempFolder folder;
    const std::string bundle = test::CopyOfBundle(folder, "examples/kesto-sample/contents.portable");
    std::string saved;
    {
        test::WindowRun run(folder, {bundle}, "x11");
        test::ProgramWindow window;
        ASSERT_TRUE(window.Find("A journey in three places", 60s)) << folder.ReadFile("log.txt");
        ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit)) << folder.ReadFile("log.txt");
        for (int i = 0; i < 2; ++i) {
            const std::vector<Rgb> before = window.Settled(10s);
            window.Press(XK_Right);
            ASSERT_TRUE(test::WaitUntil([&] { return window.Canvas() != before; }, 60s));
        }
        static_cast<void>(window.Settled(10s));
        ASSERT_EQ(run.Stop(60s), 0);
        ASSERT_FALSE(StateFile(folder).empty()) << "the run saved where the user stood";
        saved = folder.ReadFile(std::filesystem::relative(StateFile(folder), folder.Path()).string());
    }
    {
        // The next run puts the user back there, and is killed before it saves again.
        test::WindowRun run(folder, {bundle}, "x11");
        test::ProgramWindow window;
        ASSERT_TRUE(window.Find("A journey in three places", 60s));
        ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit));
        run.Kill();
    }
    ASSERT_FALSE(StateFile(folder).empty()) << "the killed run lost the saved position";
    EXPECT_EQ(folder.ReadFile(std::filesystem::relative(StateFile(folder), folder.Path()).string()), saved);
}

}  // namespace
}  // namespace talvo::host
