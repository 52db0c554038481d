// talvo-viewer in a window on a virtual X display walks the moren sample by timed autoplay: its first
// step speaks for 2.5 s, and autoplay leaves the step once that sound has played out and the
// interval has passed, instead of waiting for an end that has already come. The play button shows
// whether autoplay runs, also after a key the canvas takes has stopped it. The sound pages load in
// WebKit, which takes long on a loaded machine: the waits allow for it.

#include <gtest/gtest.h>

#include <json/value.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/serial/JsonText.h"
#include "foundation/testing/TempFolder.h"
#include "host/tests/WebKitSandbox.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"
#include "host/tests/window/ProgramWindow.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::Area;
using test::Rgb;

constexpr const char* kLog = "data/talvo-viewer/logs/diagnostics.log";
constexpr auto kRevealLimit = 2s + 15s + 60s;

TEST(AutoplayWindowTest, TimedAutoplayLeavesAStepOnceItsSoundHasPlayedOut) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    const std::string bundle = test::CopyOfBundle(folder, "examples/sample/contents.portable");
    {
        // Without voice-over the bar offers timed autoplay; the first step keeps its sound.
        const std::string json = "bundle/talvo.json";
        std::string text = folder.ReadFile(json);
        const std::string voiceOver = "\"has_voice_over\": true";
        ASSERT_NE(text.find(voiceOver), std::string::npos) << text;
        text.replace(text.find(voiceOver), voiceOver.size(), "\"has_voice_over\": false");
        std::ofstream(folder.File(json), std::ios::trunc) << text;
    }
    bool left = false;
    {
        test::WindowRun run(folder, {bundle}, "x11");
        test::ProgramWindow window;
        ASSERT_TRUE(window.Find("A walk through talvo", 60s)) << folder.ReadFile("log.txt");
        ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit)) << folder.ReadFile("log.txt");
        // Plain names, not a structured binding: clang 14 refuses a binding captured by a lambda.
        const std::pair<int, int> size = window.Size();
        const int width = size.first;
        const int height = size.second;
        window.MovePointer(width / 3, height / 3);
        // The bar's "previous" arrow is drawn in its normal ink once the path has left the first
        // step (the canvas itself changes as the presentation's pictures load).
        const Area previous{(width - 200) / 2, height - 36, 100, 36};
        const auto previousEnabled = [&] {
            return window.CountIn(previous, [](const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; }, 1) > 0;
        };
        ASSERT_FALSE(previousEnabled()) << "the path starts at the first step";
        // The interval button, then "4 sec" in the menu it opens above it.
        window.Click(width - 54, height - 18);
        ASSERT_TRUE(test::WaitUntil([&] { return window.Pixel(width - 86, height - 94) == Rgb{1, 1, 1}; }, 30s))
            << "the interval menu did not open";
        window.Click(width - 54, height - 94);
        window.MovePointer(width / 3, height / 3);
        // The step sound's page may take a minute and more to load; then 2.5 s of sound and the
        // 4 s interval.
        left = test::WaitUntil(previousEnabled, 200s);
        EXPECT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
    }
    if (folder.ReadFile(kLog).find("GTK did not start") != std::string::npos) {
        GTEST_SKIP() << "WebKit did not start on the virtual display";
    }
    Json::Value state;
    std::string error;
    ASSERT_TRUE(serial::ParseJsonStrict(folder.ReadFile("data/talvo-viewer/state.json"), state, error)) << error;
    const Json::Value& path = state["app"]["presentation_state"]["path"];
    EXPECT_TRUE(left) << "the path stayed at the first step\n" << state.toStyledString() << folder.ReadFile(kLog);
    EXPECT_GE(path["step"].asInt(), 1) << state.toStyledString();
}

// Home goes to the canvas, which stops autoplay itself: the play button shows it stopped, and one
// press starts it again.
TEST(AutoplayWindowTest, APlayButtonFollowsAStopTheCanvasMade) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    const std::string bundle = test::CopyOfBundle(folder, "examples/sample/contents.portable");
    test::WindowRun run(folder, {bundle}, "x11");
    test::ProgramWindow window;
    ASSERT_TRUE(window.Find("A walk through talvo", 60s)) << folder.ReadFile("log.txt");
    ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit)) << folder.ReadFile("log.txt");
    if (folder.ReadFile(kLog).find("GTK did not start") != std::string::npos) {
        GTEST_SKIP() << "WebKit did not start on the virtual display";
    }
    const int width = window.Size().first;
    const int height = window.Size().second;
    // The voice-over play button at the bar's left end, seen with the pointer away from it.
    const Area button{0, height - 36, 36, 36};
    const auto look = [&] {
        window.MovePointer(width / 3, height / 3);
        std::vector<Rgb> picture;
        static_cast<void>(window.Still(button, 500ms, 10s, picture));
        return picture;
    };
    const std::vector<Rgb> stopped = look();
    window.Click(18, height - 18);
    std::vector<Rgb> running;
    ASSERT_TRUE(test::WaitUntil([&] { return (running = look()) != stopped; }, 30s)) << "the button shows no pause";
    window.Press(XK_Home);
    EXPECT_TRUE(test::WaitUntil([&] { return look() == stopped; }, 30s)) << "the button still shows autoplay running";
    window.Click(18, height - 18);
    EXPECT_TRUE(test::WaitUntil([&] { return look() == running; }, 30s)) << "one press did not start autoplay again";
    EXPECT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
}

}  // namespace
}  // namespace talvo::host
