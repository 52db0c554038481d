/*
 * Checks that Init registers a HostInterface service, reachable through both GetService and
 * GetHostInterface, and that Shutdown removes it. In between, UTF-8 text goes through the
 * clipboard and back byte for byte, and setting an empty string leaves HasClipboardData false
 * without any logged error.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/PlatformFixture.h"
#include "foundation/host/HostInterface.h"
#include "foundation/log/LogCapture.h"

namespace talvo::platform {
namespace {

TEST(HostServiceTest, InitRegistersTheHostServiceAndShutdownLetsItGo) {
    EXPECT_EQ(GetService<HostInterface>(), nullptr);
    ASSERT_TRUE(Init("host"));
    std::shared_ptr<HostInterface> host = GetService<HostInterface>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, GetHostInterface());
    EXPECT_STREQ(host->GetDeviceType(), "WINDOWS_DEVICE");

    // The clipboard goes through SDL, bytes unchanged.
    log::LogCapture capture;
    host->SetClipboardData("h\xC3\xA9llo");
    EXPECT_EQ(host->GetClipboardData(), "h\xC3\xA9llo");
    EXPECT_TRUE(host->HasClipboardData());
    host->SetClipboardData("");
    EXPECT_FALSE(host->HasClipboardData());
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty());

    // Drop the local shared_ptr first, so the null checks after Shutdown see only what the
    // platform still holds.
    host.reset();
    Shutdown();
    EXPECT_EQ(GetHostInterface(), nullptr);
    EXPECT_EQ(GetService<HostInterface>(), nullptr);
}

}  // namespace
}  // namespace talvo::platform
