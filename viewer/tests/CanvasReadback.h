#pragma once
// The renderer on the OpenGL back end, headless: a render scene of the renderer's, drawn with canvas
// units 1:1 (y down from the top-left corner) into an offscreen context and read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/Renderer.h"
#include "render/scene/Scene.h"
#include "text/fonts/FontManager.h"

namespace talvo::viewer::testing {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class CanvasReadbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig::Get().Clear();
        render::GetRendererSettings() = render::RendererSettings{};
        ASSERT_TRUE(platform::Init("talvo-viewer-readback"));
        ASSERT_TRUE(platform::GLDevice::Get().Init());
        ASSERT_TRUE(renderer.InitWithBackend(&fonts));
        scene = renderer.CreateScene();
    }
    void TearDown() override {
        renderer.DestroyScene(scene);
        if (renderer.IsInitialized()) renderer.Shutdown();
        platform::GLDevice::Get().Shutdown();
        platform::Shutdown();
    }

    // Draws frames until nothing drawn is pending any more (at most 20), then reads back.
    std::vector<Pixel> Draw(int32_t width, int32_t height) {
        render::RenderContextDesc desc;
        desc.name = "readback";
        desc.stencil = true;
        render::RenderContext* context = renderer.CreateRenderContext(Size2i(width, height), desc);
        EXPECT_NE(context, nullptr);
        if (context == nullptr) return {};
        render::ViewParams view;
        view.camera.SetOrthographic(0, width, height, 0, -1, 1);
        view.viewport = glm::vec4(0, 0, width, height);
        render::RenderSceneResult result{.contentPending = true};
        for (int32_t frame = 0; frame < 20 && (result.contentPending || result.belowDesiredQuality); ++frame) {
            renderer.BeginFrame();
            context->Clear();
            result = render::CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), view, false);
            renderer.EndFrame();
        }
        std::vector<Pixel> pixels(static_cast<size_t>(width) * height);
        context->ReadPixels(Rect2i(0, 0, width, height), pixels.data());
        renderer.DestroyRenderContext(context);
        return pixels;
    }

    text::FontManager fonts;
    render::Renderer& renderer = render::Renderer::Get();
    render::Scene* scene = nullptr;
};

}  // namespace talvo::viewer::testing
