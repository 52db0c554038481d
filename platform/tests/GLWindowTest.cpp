/*
 * Exercises GLWindow against a live GPU context, with a fresh 64x48 test window for each test in
 * the fixture. The tests create, resize and release the back-buffer surface. They draw into it,
 * present it and read back the window framebuffer. They also check that recreating the device
 * drops the surface, and they time WaitForVerticalBlank with and without a surface. The last test
 * hands CreateGLWindow a plain SDL window and expects it to be refused with a logged error.
 */
#include "platform/GLWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/testing/PlatformFixture.h"
#include "foundation/log/LogCapture.h"

namespace talvo::platform {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::GPUTest;
using test::ReadTexture;
using test::ReadWindowFramebuffer;
using test::RGBA;
using test::TestWindow;

class GLWindowTest : public GPUTest {
protected:
    void SetUp() override {
        GPUTest::SetUp();
        // Made only after GPUTest::SetUp, so the window exists only while the GPU fixture is up.
        test_ = std::make_unique<TestWindow>(64, 48);
        window_ = test_->window.get();
    }
    void TearDown() override {
        // Reset before GPUTest::TearDown, so the window goes away while the fixture it was made
        // under still stands.
        test_.reset();
        GPUTest::TearDown();
    }

    std::unique_ptr<TestWindow> test_;
    // Non-owning: points into test_ and dangles once test_ is reset.
    GLWindow* window_ = nullptr;
};

// Elapsed wall time in fractional milliseconds, e.g. about 16.7 after one 60 Hz frame.
double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(GLWindowTest, SurfaceIsCreatedResizedAndDestroyed) {
    // Before CreateSurface there is no drawable, while the window size still reports the 64x48 it
    // was made with.
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(0, 0));
    EXPECT_EQ(window_->GetSize(), glm::vec2(64, 48));
    EXPECT_FLOAT_EQ(window_->GetScaleFactor(), 1.0f);
    EXPECT_TRUE(window_->IsDrawable());

    // A swap interval of -1 is expected to read back as 1.
    ASSERT_TRUE(window_->CreateSurface(Size2i(32, 16), -1));
    EXPECT_EQ(window_->GetSwapInterval(), 1);
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(32, 16));
    EXPECT_NE(window_->GetBackBufferFramebuffer(), 0u);

    EXPECT_TRUE(window_->SetDrawableSize(Size2i(0, 10)));  // a minimised window keeps its buffers
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(32, 16));
    // A real size is taken as given.
    EXPECT_TRUE(window_->SetDrawableSize(Size2i(40, 20)));
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(40, 20));

    window_->ReleaseSurface();
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(0, 0));
    // Without a surface a resize is refused.
    EXPECT_FALSE(window_->SetDrawableSize(Size2i(8, 8)));

    ASSERT_TRUE(window_->CreateSurface(Size2i(0, 0), 0));  // no size: the window's drawable size
    EXPECT_EQ(window_->GetSwapInterval(), 0);
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(64, 48));
}

TEST_F(GLWindowTest, PresentShowsTheBackBufferWithItsTopRowOnTop) {
    ASSERT_TRUE(window_->CreateSurface(Size2i(64, 48), 1));
    // Row 0 is the top: the first 24 rows are red, the rest green.
    glBindFramebuffer(GL_FRAMEBUFFER, window_->GetBackBufferFramebuffer());
    glViewport(0, 0, 64, 48);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Limits the red clear to GL rows 0 to 23, so rows 24 to 47 keep the green.
    glScissor(0, 0, 64, 24);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const RGBA red{255, 0, 0, 255};
    const RGBA green{0, 255, 0, 255};
    // Checked before presenting, so a failure here points at the drawing and not at Present.
    ASSERT_EQ(ReadTexture(window_->GetBackBuffer(), 64, 48)[0], red);

    LogCapture capture;
    window_->Present();
    // Present must log nothing.
    EXPECT_TRUE(capture.Lines().empty());
    const std::vector<RGBA> shown = ReadWindowFramebuffer(64, 48);
    // Index is row * 64 + column, e.g. 23 * 64 + 63 = 1535 is the last pixel of row 23; red above
    // row 24 and green from it shows the image was not flipped.
    EXPECT_EQ(shown[0], red);
    EXPECT_EQ(shown[23 * 64 + 63], red);
    EXPECT_EQ(shown[24 * 64], green);
    EXPECT_EQ(shown[47 * 64 + 63], green);
}

TEST_F(GLWindowTest, ARecreatedDeviceLeavesTheWindowToMakeItsSurfaceAgain) {
    ASSERT_TRUE(window_->CreateSurface(Size2i(16, 16), 1));
    GLDevice::Get().SimulateDeviceLoss();
    ASSERT_TRUE(GLDevice::Get().RecreateDevice());
    // After a simulated loss and recreation the surface is gone: no drawable size and no
    // back-buffer framebuffer.
    EXPECT_EQ(window_->GetDrawableSize(), Size2i(0, 0));
    EXPECT_EQ(window_->GetBackBufferFramebuffer(), 0u);
    LogCapture capture;
    // Present and ReleaseSurface on a surfaceless window must stay silent.
    window_->Present();
    window_->ReleaseSurface();
    EXPECT_TRUE(capture.Lines().empty());
    // The window makes its surface again only when asked.
    ASSERT_TRUE(window_->CreateSurface(Size2i(16, 16), 1));
    window_->Present();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(GLWindowTest, WithoutVerticalBlankFramesArePacedToSixtyPerSecond) {
    auto start = std::chrono::steady_clock::now();
    window_->WaitForVerticalBlank();
    // With no surface the wait still sleeps about one frame.
    EXPECT_GE(MsSince(start), 16.0) << "without a surface";

    ASSERT_TRUE(window_->CreateSurface(Size2i(8, 8), 1));
    window_->WaitForVerticalBlank();  // opens the first slot
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        window_->Present();
        window_->WaitForVerticalBlank();
    }
    // Five frames at 60 per second is 5 * 1000 / 60 = 83.3 ms; 1 ms of slack gives a floor of 82.3
    // ms.
    EXPECT_GE(MsSince(start), 5 * 1000.0 / 60.0 - 1.0);
}

// Uses the bare GPUTest fixture because this test makes its own window.
TEST_F(GPUTest, OnlyOpenGLWindowsCanBeAttached) {
    // Only SDL_WINDOW_HIDDEN is set, so the window lacks SDL_WINDOW_OPENGL.
    SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr) << SDL_GetError();
    LogCapture capture;
    std::unique_ptr<GLWindow> window = CreateGLWindow(plain);
    // An object still comes back, but it holds no SDL window, logs exactly one error, and can
    // neither draw nor make a surface.
    EXPECT_EQ(window->GetSDLWindow(), nullptr);
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{"Window class is incorrect"});
    EXPECT_FALSE(window->IsDrawable());
    EXPECT_FALSE(window->CreateSurface(Size2i(8, 8), 1));
    // The GLWindow is released before the SDL window it was handed.
    window.reset();
    SDL_DestroyWindow(plain);
}

}  // namespace
}  // namespace talvo::platform
