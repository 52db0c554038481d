// talvo-viewer in a window on a virtual display, zoomed out with the mouse wheel until the sample's
// vector graphic is smaller on screen than its picture would be: the window program renders that
// picture into its cache, as the one-shot pictures do, so both roads draw with the same services.

#include <gtest/gtest.h>
// After gtest: Xlib defines None as a macro.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/testing/TempFolder.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

std::string FindImpostor(const test::TempFolder& folder) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder.File("cache"), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "impostor-v16.png") return it->path().string();
    }
    return {};
}

TEST(WindowImpostorTest, ZoomingTheSamplesGraphicBelowItsPictureSizeWritesThePicture) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::TempFolder folder;
    // The sample beside the program; its cache goes to the test's folder.
    test::WindowRun run(folder, {}, "x11");
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // At 1280 x 720 the graphic is as large on screen as its picture (256 x 192): vectors. Each
    // wheel step down shows 5 % more of the canvas; the pointer stays over the window's centre.
    std::string impostor;
    for (int step = 0; step < 600 && impostor.empty(); ++step) {
        if (step >= 50 && step % 5 == 0 && step <= 150) {
            XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 640, 360);
            XTestFakeButtonEvent(x, 5, True, CurrentTime);
            XTestFakeButtonEvent(x, 5, False, CurrentTime);
            XFlush(x);
        }
        std::this_thread::sleep_for(100ms);
        impostor = FindImpostor(folder);
    }
    XCloseDisplay(x);
    EXPECT_EQ(run.Stop(30s), 0);
    const std::string log = folder.ReadFile("data/talvo-viewer/logs/diagnostics.log");
    EXPECT_FALSE(impostor.empty()) << "no picture of the graphic in " << folder.File("cache") << "\n" << log;
    EXPECT_EQ(log.find("no 3D scene drawing is installed"), std::string::npos) << log;
}

}  // namespace
}  // namespace talvo::host
