#pragma once
// The renderer on the OpenGL back end, headless (SDL's offscreen driver under test.sh), started from
// a cleared configuration with default settings, and the pixels of a render context read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "platform/testing/PlatformFixture.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/core/RendererSettings.h"
#include "render/gl/testing/GLFixture.h"

namespace talvo::render::test {

class HeadlessRendererTest : public platform::test::GPUTest {
protected:
    // The renderer is handed `fonts` for the tests that draw text; it must outlive TearDown.
    explicit HeadlessRendererTest(text::FontManager* fonts = nullptr) : fonts_(fonts) {}

    void SetUp() override {
        EngineConfig::Get().Clear();
        GetRendererSettings() = RendererSettings{};
        GPUTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(renderer.InitWithBackend(fonts_));
    }
    void TearDown() override {
        if (renderer.IsInitialized()) renderer.Shutdown();
        GPUTest::TearDown();
    }

    static std::vector<RGBA> Read(RenderContext& context) {
        const Size2i size = context.GetSize();
        std::vector<RGBA> pixels(static_cast<size_t>(size.width) * size.height);
        context.ReadPixels(Rect2i(0, 0, size.width, size.height), pixels.data());
        return pixels;
    }

    static RGBA At(const std::vector<RGBA>& pixels, int32_t width, int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y) * width + x];
    }

    Renderer& renderer = Renderer::Get();

private:
    text::FontManager* fonts_;
};

}  // namespace talvo::render::test
