#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/GLWindow.h"
#include "platform/Platform.h"

namespace talvo::platform::test {

// The platform started on SDL's driver for the test run (offscreen under test.sh).
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Init("talvo-tests")); }
    void TearDown() override { Shutdown(); }
};

// The platform and the OpenGL device.
class GPUTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(GLDevice::Get().Init());
    }
    void TearDown() override {
        GLDevice::Get().Shutdown();
        PlatformTest::TearDown();
    }
};

// An SDL window made for OpenGL with a GLWindow attached; detached and destroyed at the end.
struct TestWindow {
    TestWindow(int width, int height, uint32_t flags = 0);
    ~TestWindow();

    SDL_Window* native = nullptr;
    std::unique_ptr<GLWindow> window;
};

struct RGBA {
    uint8_t r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

// An RGBA8 texture filled from `pixels`, first row on top; null pixels leave it undefined.
GLuint MakeTexture(GLenum internalFormat, GLenum format, int width, int height, const void* pixels);
// Rows of the texture, top row first.
std::vector<RGBA> ReadTexture(GLuint texture, int width, int height);
// Rows of a window's framebuffer 0, top row first.
std::vector<RGBA> ReadWindowFramebuffer(int width, int height);

}  // namespace talvo::platform::test
