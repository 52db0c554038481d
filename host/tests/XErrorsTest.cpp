// An X error never ends talvo-viewer: not while SDL's video runs (SDL's own handler falls back on
// the one it found), and not once the platform has ended and SDL has put that handler back, when
// the page host's GTK thread may still be taking its windows down. Xlib's default handler would end
// the process with exit code 1 at the first failed request.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

#include "host/tests/XvfbDisplay.h"
#include "platform/Platform.h"

namespace talvo::host {
namespace {

// A request that fails: destroying a window nobody made.
void FailARequest(Display* display) {
    XDestroyWindow(display, 0x3ffffff);
    XSync(display, False);
}

TEST(XErrorsTest, AFailedXRequestIsLoggedWhileThePlatformRunsAndAfterItEnded) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the log's lines, where the check reads
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr) std::_Exit(3);
            if (!platform::Init("talvo-test")) std::_Exit(2);
            FailARequest(display);
            platform::Shutdown();
            FailARequest(display);
            XCloseDisplay(display);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "passed over: BadWindow.*passed over: BadWindow");
}

}  // namespace
}  // namespace talvo::host
