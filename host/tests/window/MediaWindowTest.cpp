// talvo-viewer in a window on a virtual X display, with its videos played by the browser's pages: a
// topic presentation's video file plays from the bundle on its page; an online video without a network
// says so on its page and in the log. A shown page leaves the bar free, and Escape or an arrow key
// brings the canvas back. Skips, saying so, where Xvfb or WebKit cannot start.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/VideoBundle.h"
#include "host/tests/WebKitSandbox.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"
#include "host/tests/window/ProgramWindow.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::Rgb;

constexpr const char* kLog = "data/talvo-viewer/logs/diagnostics.log";
// The splash time, the sound pages' longest wait and a margin for a loaded machine.
constexpr auto kRevealLimit = 2s + 15s + 60s;

// Whether the browser ran in the program: its sound pages loaded (true), or it could not start
// (false, the test skips). Waits for one or the other.
bool SoundPagesLoaded(const test::TempFolder& folder) {
    const auto logHas = [&folder](const char* text) { return folder.ReadFile(kLog).find(text) != std::string::npos; };
    static_cast<void>(test::WaitUntil([&] { return logHas("the sound pages are loaded") || logHas("GTK did not start"); },
                                      180s));
    return logHas("the sound pages are loaded");
}

// How many lines of the diagnostics log hold `text`.
int LogLines(const test::TempFolder& folder, const std::string& text) {
    const std::string log = folder.ReadFile(kLog);
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

constexpr int kBar = 47;

// A video page shown in the window: it takes the window above the bar, which stays with its buttons.
::testing::AssertionResult PageAboveTheBar(const test::ProgramWindow& window) {
    const std::optional<test::Area> page = window.ShownChild();
    if (!page) return ::testing::AssertionFailure() << "no page is shown";
    const auto [width, height] = window.Size();
    if (page->x != 0 || page->y != 0 || page->width != width || page->height != height - kBar) {
        return ::testing::AssertionFailure() << "the page lies at " << page->x << "," << page->y << " "
                                             << page->width << "x" << page->height << " in " << width << "x" << height;
    }
    if (!window.Revealed()) return ::testing::AssertionFailure() << "the bar is covered";
    // The full-screen button at the bar's right end is drawn.
    if (window.CountIn({width - 36, height - 36, 36, 36}, [](const Rgb& p) { return !(p == Rgb{1, 1, 1}); }, 1) == 0) {
        return ::testing::AssertionFailure() << "the bar's buttons are gone";
    }
    return ::testing::AssertionSuccess();
}

// The video bundle in a window, revealed, settled on its page with the pointer away from the
// controls; skips where the browser cannot run.
class VideoWindowTest : public ::testing::Test {
protected:
    void Start(bool online, test::Network network) {
        if (!xvfb_.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
        test::AllowNoSandboxWhereNamespacesAreMissing();
        const std::string bundle = folder_.File("bundle");
        ASSERT_TRUE(WriteVideoBundle(bundle, false, online));
        run_ = std::make_unique<test::WindowRun>(folder_, std::vector<std::string>{bundle}, "x11", network);
        ASSERT_TRUE(window_.Find("A video on the canvas", 60s)) << folder_.ReadFile("log.txt");
        if (!SoundPagesLoaded(folder_)) GTEST_SKIP() << "WebKit did not start on the virtual display";
        ASSERT_TRUE(test::WaitUntil([&] { return window_.Revealed(); }, kRevealLimit)) << folder_.ReadFile(kLog);
        window_.MovePointer(window_.Size().first / 3, window_.Size().second / 3);
        static_cast<void>(window_.Settled(10s));
        ASSERT_FALSE(window_.ShownChild()) << "a page shows before the video was reached";
    }

    test::XvfbDisplay xvfb_;
    test::TempFolder folder_;
    std::unique_ptr<test::WindowRun> run_;
    test::ProgramWindow window_;
};

// The clip is plain blue: its page plays the bundle's own file above the bar, and Escape takes the
// page away.
TEST_F(VideoWindowTest, ATopicPresentationsVideoFilePlaysFromTheBundleAboveTheBar) {
    if (!HasFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is missing";
    Start(false, test::Network::Kept);
    if (IsSkipped() || HasFatalFailure()) return;
    const auto blue = [](const Rgb& p) {
        return std::abs(p.r - kClipRed) < 24 && std::abs(p.g - kClipGreen) < 24 && std::abs(p.b - kClipBlue) < 24;
    };
    // Plain names, not a structured binding: clang 14 refuses a binding captured by a lambda.
    const std::pair<int, int> size = window_.Size();
    const int width = size.first;
    const int height = size.second;
    const test::Area canvas{0, 0, width, height - kBar};
    window_.Press(XK_Right);  // the step's action zooms to the video, whose page plays it
    EXPECT_TRUE(test::WaitUntil([&] { return window_.CountIn(canvas, blue) > (width / 4) * (height / 4) / 2; }, 60s))
        << "the clip does not play\n"
        << folder_.ReadFile(kLog);
    EXPECT_TRUE(PageAboveTheBar(window_));
    EXPECT_EQ(LogLines(folder_, "could not play"), 0) << folder_.ReadFile(kLog);
    window_.Press(XK_Escape);
    EXPECT_TRUE(test::WaitUntil([&] { return !window_.ShownChild(); }, 30s)) << "Escape left the page";
    EXPECT_TRUE(test::WaitUntil([&] { return window_.CountIn(canvas, blue) == 0; }, 30s));
    EXPECT_EQ(run_->Stop(60s), 0) << folder_.ReadFile("log.txt");
}

// Without a network an online video cannot play: its page says so above the bar and the log says so
// in one line each time; Escape, and an arrow key, take the page away.
TEST_F(VideoWindowTest, AnOnlineVideoWithoutANetworkSaysSoAndTheKeysTakeItAway) {
    if (!test::NetworkCanBeCut()) GTEST_SKIP() << "this system cannot run the program without a network";
    Start(true, test::Network::Cut);
    if (IsSkipped() || HasFatalFailure()) return;
    // The page's message, light grey on black.
    const auto said = [](const Rgb& p) { return p.r > 150 && p.r == p.g && p.g == p.b; };
    int failures = 0;
    for (const KeySym away : {XK_Escape, XK_Left}) {
        window_.Press(XK_Right);
        ++failures;
        ASSERT_TRUE(test::WaitUntil([&] { return LogLines(folder_, "the youtube page could not play") == failures; },
                                    90s))
            << folder_.ReadFile(kLog);
        ASSERT_TRUE(test::WaitUntil([&] { return window_.ShownChild().has_value(); }, 30s));
        const test::Area page = *window_.ShownChild();
        EXPECT_TRUE(test::WaitUntil([&] { return window_.CountIn(page, said) > 20; }, 30s))
            << "the page does not say why it shows nothing";
        EXPECT_TRUE(PageAboveTheBar(window_));
        window_.Press(away);
        EXPECT_TRUE(test::WaitUntil([&] { return !window_.ShownChild(); }, 30s)) << "the key left the page: " << away;
        // Back to the page's first position for the next round.
        if (away == XK_Escape) window_.Press(XK_Left);
        static_cast<void>(window_.Settled(10s));
    }
    EXPECT_EQ(LogLines(folder_, "could not play"), 2) << folder_.ReadFile(kLog);
    EXPECT_EQ(run_->Stop(60s), 0) << folder_.ReadFile("log.txt");
}

}  // namespace
}  // namespace talvo::host
