// talvo-viewer in a window on a virtual X display, in the window and in full screen: the pointer over
// the place of the hidden overlay buttons (a path presentation never shows them) leaves that place
// as it was, and a click on the zoom-out side button above them zooms out. What the click did is
// read from the position the program keeps when it ends, not from pixels a loaded machine may not
// have drawn yet.

#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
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

constexpr auto kRevealLimit = 2s + 15s + 60s;

// How many pixels of two pictures of one area differ by more than rounding and dithering would.
int Differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    if (a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()));
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int most = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        count += most > 40 ? 1 : 0;
    }
    return count;
}

struct Mode {
    const char* name;
    bool fullScreen;
};
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class SideButtonsWindowTest : public ::testing::TestWithParam<Mode> {};

TEST_P(SideButtonsWindowTest, HiddenOverlaysNeitherShowNorTakeThePointerAndZoomOutZoomsOut) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    {
        test::WindowRun run(folder, {test::CopyOfBundle(folder, "examples/sample/contents.portable")}, "x11");
        test::ProgramWindow window;
        ASSERT_TRUE(window.Find("A walk through talvo", 60s)) << folder.ReadFile("log.txt");
        ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit)) << folder.ReadFile("log.txt");
        if (GetParam().fullScreen) {
            window.Click(window.Size().first - 18, window.Size().second - 18);
            ASSERT_TRUE(test::WaitUntil([&] {
                return window.Size() == std::pair(window.ScreenWidth(), window.ScreenHeight());
            }, 60s)) << "full screen";
        }
        const auto [width, height] = window.Size();
        const int middle = height / 2;
        // The side column at the right: zoom-out at the middle, the two overlay buttons 40 and 80
        // below it, each 32 wide at 64 from the right edge.
        const Area overlays{width - 64, middle + 40, 32, 72};
        const Area column{width - 64, middle - 72, 32, 104};
        // The pointer in the column's area beside the overlays: the column fades in, and the view
        // comes to rest after the start (and the change to full screen).
        window.MovePointer(width - 90, middle + 56);
        std::vector<Rgb> beside;
        std::vector<Rgb> shown;
        ASSERT_TRUE(window.Still(column, 1500ms, 60s, shown)) << "the side column never came to rest";
        ASSERT_TRUE(window.Still(overlays, 1500ms, 60s, beside)) << "the view never came to rest";
        for (const int y : {middle + 56, middle + 96}) {
            window.MovePointer(width - 48, y);
            std::this_thread::sleep_for(1s);
            std::vector<Rgb> over;
            static_cast<void>(window.Still(overlays, 1s, 30s, over));
            EXPECT_LE(Differing(over, beside), 16) << "a hidden overlay button shows under the pointer at y " << y;
        }
        window.Click(width - 48, middle + 16);
        window.MovePointer(width / 3, height / 3);
        std::vector<Rgb> view;
        EXPECT_TRUE(window.Still({0, 0, width / 2, height / 2}, 1500ms, 60s, view)) << "the zoom never ended";
        ASSERT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
    }
    Json::Value state;
    std::string error;
    ASSERT_TRUE(serial::ParseJsonStrict(folder.ReadFile("data/talvo-viewer/state.json"), state, error)) << error;
    // The first step shows its 800 x 450 frame; one click on zoom-out shows 1.4 times as much (no
    // hidden button took the click, and it was not taken for a zoom in).
    const Json::Value& size = state["app"]["presentation_state"]["camera_state"]["camera"]["size"];
    EXPECT_NEAR(size["x"].asDouble(), 800 * 1.4, 800 * 0.05) << state.toStyledString();
    EXPECT_NEAR(size["y"].asDouble(), 450 * 1.4, 450 * 0.05) << state.toStyledString();
}

INSTANTIATE_TEST_SUITE_P(Modes, SideButtonsWindowTest,
                         ::testing::Values(Mode{"Window", false}, Mode{"FullScreen", true}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvo::host
