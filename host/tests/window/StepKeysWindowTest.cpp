// talvo-viewer in a window on a virtual X display, with the kesto sample: a held step key steps at
// the canvas's pace (at once, after 0.4 s, then every 0.3 s), not at the system's key repeat, and
// each step it takes is one usage event.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/testing/TempFolder.h"
#include "host/tests/UsageService.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"
#include "host/tests/window/ProgramWindow.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

constexpr auto kRevealLimit = 2s + 15s + 60s;

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(StepKeysWindowTest, AHeldKeyStepsAtItsOwnPaceWithOneUsageEventPerStep) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::TempFolder folder;
    const test::UsageService service(folder);
    std::chrono::duration<double> held{};
    {
        test::WindowRun run(folder, {test::CopyOfBundle(folder, "examples/kesto-sample/contents.portable")}, "x11");
        test::ProgramWindow window;
        ASSERT_TRUE(window.Find("A journey in three places", 60s)) << folder.ReadFile("log.txt");
        ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit)) << folder.ReadFile("log.txt");
        static_cast<void>(window.Settled(10s));
        // Right held for 1.2 s with a repeat every 25 ms: 48 presses the system would send.
        const auto start = std::chrono::steady_clock::now();
        window.Hold(XK_Right, 1200ms, 25ms);
        held = std::chrono::steady_clock::now() - start;
        // A step still due after the key went up would come now.
        std::this_thread::sleep_for(1s);
        ASSERT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
    }
    const size_t steps = CountOf(service.Bodies(), "\"next_step\"");
    // Steps at 0, 0.4, 0.7 and 1.0 s of the hold; a loaded machine may hold it longer, or draw late.
    const auto paced = static_cast<size_t>(2 + (held.count() - 0.4) / 0.3);
    EXPECT_GE(steps, 2u) << "a held key steps more than once";
    EXPECT_LE(steps, paced) << "held for " << held.count() << " s";
}

}  // namespace
}  // namespace talvo::host
