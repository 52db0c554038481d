// talvo-viewer in a window on a virtual X display, as a user starts it: each sample presentation
// leaves its splash once loaded and steps on a key, whether it carries media or only text and frames.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"
#include "host/tests/window/ProgramWindow.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::Rgb;

struct Sample {
    const char* name;
    const char* bundle;
    const char* title;
};

// The splash time, the sound pages' longest wait and a margin for a loaded machine.
constexpr auto kRevealLimit = 2s + 15s + 60s;

class SampleWindowTest : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleWindowTest, LeavesTheSplashWithinItsTimeAndSteps) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::TempFolder folder;
    // A copy: the program keeps what it learns of the media in the bundle.
    const std::string bundle = test::CopyOfBundle(folder, GetParam().bundle);
    test::WindowRun run(folder, {bundle}, "x11");
    test::ProgramWindow window;
    ASSERT_TRUE(window.Find(GetParam().title, 60s)) << folder.ReadFile("log.txt");
    ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit))
        << "still behind the splash\n"
        << folder.ReadFile("data/talvo-viewer/logs/diagnostics.log");
    // The camera settles, then a step moves it.
    const std::vector<Rgb> before = window.Settled(10s);
    window.Press(XK_Right);
    EXPECT_TRUE(test::WaitUntil([&] { return window.Canvas() != before; }, 60s)) << "the step key did nothing";
    EXPECT_EQ(run.Stop(30s), 0) << folder.ReadFile("log.txt");
    // The terminal keeps to what the user needs: Mesa does not report the program's own settings.
    EXPECT_EQ(folder.ReadFile("log.txt").find("overridden"), std::string::npos) << folder.ReadFile("log.txt");
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleWindowTest,
                         ::testing::Values(Sample{"Moren", "examples/sample/contents.portable", "A walk through talvo"},
                                           Sample{"Kesto", "examples/kesto-sample/contents.portable",
                                                  "A journey in three places"}),
                         [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

// A started kesto sample in the default window, revealed and settled.
class KestoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
        run_ = std::make_unique<test::WindowRun>(
            folder_, std::vector<std::string>{test::CopyOfBundle(folder_, "examples/kesto-sample/contents.portable")},
            "x11");
        ASSERT_TRUE(window_.Find("A journey in three places", 60s)) << folder_.ReadFile("log.txt");
        ASSERT_TRUE(test::WaitUntil([&] { return window_.Revealed(); }, kRevealLimit)) << folder_.ReadFile("log.txt");
        window_.MovePointer(window_.Size().first / 3, window_.Size().second / 3);
        static_cast<void>(window_.Settled(10s));
    }

    test::XvfbDisplay xvfb_;
    test::TempFolder folder_;
    std::unique_ptr<test::WindowRun> run_;
    test::ProgramWindow window_;
};

// The 16:9 presentation in the 1280 x 720 window fits the area above the bar's own band: the view
// is narrower than the window, centred, with the same margin at both sides.
TEST_F(KestoWindowTest, TheViewFitsTheAreaAboveTheBottomBar) {
    const auto [width, height] = window_.Size();
    ASSERT_EQ(std::pair(width, height), std::pair(1280, 720));
    const int middle = (height - 47) / 2;
    const Rgb margin = window_.Pixel(3, middle);
    EXPECT_EQ(window_.Pixel(width - 4, middle), margin) << "the same margin at the right";
    // 673 rows of 16:9 are 1196 columns wide: 42 columns of margin at each side.
    EXPECT_EQ(window_.Pixel(38, middle), margin);
    EXPECT_NE(window_.Pixel(48, middle), margin) << "the view starts 42 columns in";
}

// Full screen fills the display even without a window manager; the bar hides after 3 s, and
// Escape brings the window back with every button of its bar.
TEST_F(KestoWindowTest, FullScreenFillsTheDisplayAndLeavingItBringsTheBarBack) {
    // Plain names, not a structured binding: clang 14 refuses a binding captured by a lambda.
    const std::pair<int, int> size = window_.Size();
    const int width = size.first;
    const int height = size.second;
    int grabbed = 0;
    int rows = 0;
    const auto buttonShows = [&](int right) {
        const std::vector<Rgb> all = window_.Grab(grabbed, rows);
        if (all.empty()) return false;
        // Some pixel of the 36 x 36 button differs from the bar under it.
        for (int y = rows - 36; y < rows; ++y) {
            for (int x = grabbed - right; x < grabbed - right + 36; ++x) {
                if (!(all[static_cast<size_t>(y) * grabbed + x] == Rgb{1, 1, 1})) return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(buttonShows(36)) << "the full-screen button";
    window_.Click(width - 18, height - 18);
    EXPECT_TRUE(test::WaitUntil([&] {
        return window_.Size() == std::pair(window_.ScreenWidth(), window_.ScreenHeight());
    }, 60s)) << window_.Size().first << "x" << window_.Size().second;
    // Still, away from the bar: after 3 s the bar and its buttons go.
    window_.MovePointer(window_.Size().first / 3, window_.Size().second / 3);
    std::this_thread::sleep_for(5s);
    window_.Press(XK_Escape);
    EXPECT_TRUE(test::WaitUntil([&] { return window_.Size() == std::pair(width, height); }, 60s));
    EXPECT_TRUE(test::WaitUntil([&] { return buttonShows(36); }, 60s)) << "the full-screen button is back";
    EXPECT_TRUE(buttonShows(36 + 36)) << "the interval button is back";
}

}  // namespace
}  // namespace talvo::host
