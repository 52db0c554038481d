/*
 * Tests the OpenGL device singleton: a start, a refused second start, a stop and a restart, each
 * with its exact log lines. Also covers how multisample counts fall back by halving, and whether
 * the driver thread variable is set only when the environment leaves it unset.
 */
#include "platform/GLDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DriverThread.h"
#include "platform/testing/PlatformFixture.h"
#include "foundation/log/LogCapture.h"

namespace talvo::platform {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::GPUTest;
using test::PlatformTest;

// rfind from position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(PlatformTest, DeviceStartsOnceStopsAndStartsAgain) {
    GLDevice& device = GLDevice::Get();
    LogCapture capture;
    ASSERT_TRUE(device.Init());
    EXPECT_TRUE(device.IsInitialized());
    EXPECT_TRUE(device.GetMajorVersion() > 3 || (device.GetMajorVersion() == 3 && device.GetMinorVersion() >= 3));
    // The generation is kept to show that a restart gives a new, larger one.
    const uint64_t generation = device.GetGeneration();

    // A second Init while the device is running fails and logs one error, the third of the seven
    // lines.
    EXPECT_FALSE(device.Init());
    device.Shutdown();
    EXPECT_FALSE(device.IsInitialized());
    ASSERT_TRUE(device.Init());
    EXPECT_GT(device.GetGeneration(), generation);
    device.Shutdown();

    const std::vector<std::string> lines = capture.Messages();
    // Seven lines in all: a created line and a description line for each start, the one error, and
    // a shutdown line after each stop.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(StartsWith(lines[0], "Created OpenGL context ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "Device description: ")) << lines[1];
    // The description after its prefix is expected to be at most 128 characters.
    EXPECT_LE(lines[1].size(), std::string("Device description: ").size() + 128);
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{"GLDevice::Init: Already initialized"});
    EXPECT_EQ(lines[3], "Shutting down OpenGL");
    EXPECT_TRUE(StartsWith(lines[4], "Created OpenGL context ")) << lines[4];
    EXPECT_EQ(lines[6], "Shutting down OpenGL");
}

TEST_F(PlatformTest, DeviceNeedsThePlatform) {
    // Stops the fixture's platform first, so Init has nothing to create the device on. The
    // platform is started again at the end so that TearDown's Shutdown has one to stop.
    Shutdown();
    LogCapture capture;
    EXPECT_FALSE(GLDevice::Get().Init());
    ASSERT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(capture.Messages(LogLevel::Error)[0].find("Failed to create device"), std::string::npos);
    ASSERT_TRUE(Init("talvo-tests"));
}

TEST_F(GPUTest, MultisampleCountHalvesUntilSupported) {
    struct Case {
        GLenum format;
        int32_t requested;
        bool found;
        int32_t count;
        std::vector<std::string> warnings;
        std::string error;
    };
    const std::string halving = "GLDevice::GetBestMultisampleOptions: Requested sample count ";
    // Halving is integer division: 6 gives 3, then 1, and each step logs one warning. A request of
    // 0 finds nothing.
    const std::vector<Case> cases = {
        {GL_RGBA8, 4, true, 4, {}, ""},
        // No driver offers 6 or 3 samples.
        {GL_RGBA8, 6, true, 1, {halving + "6 not supported, attempting 3", halving + "3 not supported, attempting 1"}, ""},
        {GL_RGBA8, 0, false, 0, {}, "Failed to initialize SampleDesc"},
        // A format that cannot be rendered to has no single-sample target either; there is
        // nothing to halve to.
        {GL_RGB9_E5, 1, false, 0, {}, "Failed to initialize SampleDesc"},
        {0x1234, 1, false, 0, {}, "GL error 0x500: Failed to check msaa quality level"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        SampleDesc desc;
        EXPECT_EQ(GLDevice::Get().GetBestMultisampleOptions(c.format, c.requested, &desc), c.found) << c.requested;
        EXPECT_EQ(desc.count, c.count) << c.requested;
        // Quality stays 0 in every case, whether a count was found or not.
        EXPECT_EQ(desc.quality, 0);
        EXPECT_EQ(capture.Messages(LogLevel::Warn), c.warnings) << c.requested;
        const std::vector<std::string> errors = capture.Messages(LogLevel::Error);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << c.requested;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.requested;
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        }
    }
}

}  // namespace
}  // namespace talvo::platform

namespace talvo::platform {
namespace {

// The driver thread is asked for only where the environment has not decided; the user's value,
// either way, stays.
TEST(DriverThreadTest, AskedForUnlessTheEnvironmentSays) {
    const char* before = std::getenv(kDriverThreadVariable);
    // The value is copied before the cases change the variable, since the pointer from getenv may
    // not survive setenv.
    const std::string saved = before != nullptr ? before : "";
    struct Case {
        const char* set;  // null: unset
        const char* after;
        bool requested;
    };
    // Only the unset case gets a value written, true. Every value already given stays, and 1 and
    // true both count as requested.
    for (const Case& c : std::vector<Case>{{nullptr, "true", true}, {"false", "false", false}, {"0", "0", false},
                                           {"1", "1", true}, {"true", "true", true}}) {
        if (c.set != nullptr) {
            setenv(kDriverThreadVariable, c.set, 1);
        } else {
            unsetenv(kDriverThreadVariable);
        }
        RequestDriverThread();
        EXPECT_STREQ(std::getenv(kDriverThreadVariable), c.after) << (c.set != nullptr ? c.set : "unset");
        EXPECT_EQ(DriverThreadRequested(), c.requested) << (c.set != nullptr ? c.set : "unset");
    }
    if (before != nullptr) {
        setenv(kDriverThreadVariable, saved.c_str(), 1);
    } else {
        unsetenv(kDriverThreadVariable);
    }
}

// On Mesa the device runs with the driver thread the platform asked for, and says so.
TEST_F(GPUTest, MesaDeviceQueuesCommandsForItsDriverThread) {
    // The version string identifies Mesa, whose device is the only one this check covers.
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version.find("Mesa") == std::string::npos || !DriverThreadRequested()) {
        GTEST_SKIP() << "not Mesa, or the environment turned the driver thread off";
    }
    EXPECT_TRUE(GLDevice::Get().QueuesCommands());
}

}  // namespace
}  // namespace talvo::platform
