// GL windows on X11 and the page host's GTK thread share Xlib's one, process-wide error handler:
// GTK installs its own around each error trap and puts back what it found. Switching the GL
// context between windows must leave that handler alone; a switch that swapped it too could,
// interleaved with a trap on the GTK thread, leave the wrong handler behind, at worst Xlib's
// default one, which ends the program at the next harmless error GTK meant to trap.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

#include "host/tests/XvfbDisplay.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "platform/testing/PlatformFixture.h"

namespace talvo::host {
namespace {

int ProgramsHandler(Display*, XErrorEvent*) { return 0; }
int TrapHandler(Display*, XErrorEvent*) { return 0; }

TEST(GLOnX11Test, SwitchingTheContextBetweenWindowsLeavesTheXErrorHandlerAlone) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    ASSERT_TRUE(platform::Init("talvo-tests"));
    ASSERT_TRUE(platform::GLDevice::Get().Init());
    {
        platform::test::TestWindow first(64, 64);
        platform::test::TestWindow second(64, 64);
        const XErrorHandler before = XSetErrorHandler(&ProgramsHandler);

        // Another thread pushes and pops an error trap the way GTK does, as fast as it can.
        std::atomic<bool> stop{false};
        std::thread trapper([&stop] {
            while (!stop.load(std::memory_order_relaxed)) {
                const XErrorHandler found = XSetErrorHandler(&TrapHandler);
                XSetErrorHandler(found);
            }
        });
        bool switched = true;
        for (int i = 0; i < 400 && switched; ++i) {
            switched = platform::GLDevice::Get().MakeCurrent(first.native) &&
                       platform::GLDevice::Get().MakeCurrent(second.native);
        }
        stop = true;
        trapper.join();

        EXPECT_TRUE(switched);
        EXPECT_EQ(XSetErrorHandler(before), &ProgramsHandler);
    }
    platform::GLDevice::Get().Shutdown();
    platform::Shutdown();
}

}  // namespace
}  // namespace talvo::host
