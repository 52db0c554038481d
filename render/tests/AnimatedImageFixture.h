#pragma once
// The renderer on the offscreen GL device with the image jobs running, for the animated image
// resources' tests: frames run until a condition holds, each frame's end issuing jobs and uploads and
// their completions arriving between frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "foundation/config/EngineConfig.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/core/Renderer.h"
#include "render/core/RendererSettings.h"
#include "render/tests/ImageFiles.h"

namespace talvo::render {

class AnimatedImageGLTest : public ::testing::Test {
protected:
    AnimatedImageGLTest(const char* appName, int32_t maxFrames) : appName_(appName), maxFrames_(maxFrames) {}

    void SetUp() override {
        EngineConfig::Get().Clear();
        GetRendererSettings() = RendererSettings{};
        ASSERT_TRUE(platform::Init(appName_));
        ASSERT_TRUE(platform::GLDevice::Get().Init());
        ASSERT_TRUE(renderer.InitWithBackend(nullptr));
        jobs.Start();
    }
    void TearDown() override {
        GetImageResourceManager().DestroyAll();
        jobs.Stop();
        if (renderer.IsInitialized()) renderer.Shutdown();
        platform::GLDevice::Get().Shutdown();
        platform::Shutdown();
    }

    // `each` runs inside every frame, between its begin and end.
    bool RunFramesUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
        for (int32_t frame = 0; frame < maxFrames_ && !done(); ++frame) {
            renderer.BeginFrame();
            if (each) each();
            renderer.EndFrame();
            if (!jobs.Settle()) return false;
        }
        return done();
    }

    Renderer& renderer = Renderer::Get();
    test::ImageTestJobs jobs;

private:
    const char* appName_;
    int32_t maxFrames_;
};

}  // namespace talvo::render
