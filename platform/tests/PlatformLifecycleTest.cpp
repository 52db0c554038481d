/*
 * Runs the platform through two Inits, a Shutdown and a third Init. A second Init replaces the
 * application name, and one Shutdown still brings SDL video down. Display info gets filled in, and
 * Shutdown also stops a GLDevice left running.
 */
#include "platform/Platform.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/GLDevice.h"

namespace talvo::platform {
namespace {

TEST(PlatformLifecycleTest, StartsStopsAndAReplacedRecordHoldsSDLOnce) {
    ASSERT_TRUE(Init("first"));
    ASSERT_TRUE(Init("second"));
    EXPECT_TRUE(IsInitialized());
    EXPECT_EQ(GetApplicationName(), "second");
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    UpdateDisplayInfo();
    EXPECT_GT(GetDisplayInfo().desktopWidth, 0);
    EXPECT_GT(GetDisplayInfo().desktopHeight, 0);
    // Video memory is expected to stay 0.
    EXPECT_EQ(GetDisplayInfo().videoMemoryMB, 0);

    // A device still up when the platform stops is let go of with it.
    ASSERT_TRUE(GLDevice::Get().Init());
    Shutdown();
    EXPECT_FALSE(IsInitialized());
    EXPECT_FALSE(GLDevice::Get().IsInitialized());
    // One Shutdown takes SDL video down even though Init ran twice.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(GetApplicationName(), "");

    ASSERT_TRUE(Init("again"));
    ASSERT_TRUE(GLDevice::Get().Init());
    GLDevice::Get().Shutdown();
    Shutdown();
}

}  // namespace
}  // namespace talvo::platform
