#pragma once
// The renderer on the OpenGL back end, headless, with helpers to build small canvas scenes, draw
// them into an offscreen context with a stencil buffer and read the pixels back.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/Renderer.h"
#include "render/gl/testing/GLFixture.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Scene.h"
#include "render/tests/ImageFiles.h"

namespace talvo::render::test {

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig::Get().Clear();
        GetRendererSettings() = RendererSettings{};
        ASSERT_TRUE(platform::Init("talvo-canvas-tests"));
        ASSERT_TRUE(platform::GLDevice::Get().Init());
        ASSERT_TRUE(renderer.InitWithBackend(nullptr));
        scene = renderer.CreateScene();
    }
    void TearDown() override {
        renderer.DestroyScene(scene);
        if (renderer.IsInitialized()) renderer.Shutdown();
        platform::GLDevice::Get().Shutdown();
        platform::Shutdown();
    }

    // An offscreen context with a stencil buffer, `size` pixels square unless given.
    RenderContext* MakeCanvasContext(int32_t width, int32_t height, bool stencil = true) {
        RenderContextDesc desc;
        desc.name = "canvas";
        desc.stencil = stencil;
        return renderer.CreateRenderContext(Size2i(width, height), desc);
    }

    // A camera that shows canvas units 1:1 with y running down from the top-left corner.
    static ViewParams PixelView(int32_t width, int32_t height) {
        ViewParams params;
        params.camera.SetOrthographic(0, width, height, 0, -1, 1);
        params.viewport = glm::vec4(0, 0, width, height);
        return params;
    }

    ShapeModel* MakeShape(std::unique_ptr<Shape2D> shape) {
        return CreateShapeModel(GetModelManager(), GetMeshManager(), &GetMaterialManager(), std::move(shape), false);
    }

    static std::unique_ptr<Shape2D> Rect(double x0, double y0, double x1, double y1, const FillStyle& fill) {
        auto s = Shape2D::Create();
        s->ClosePath();
        s->AddRect(glm::dvec2(x0, y0), glm::dvec2(x1, y1));
        s->SetStyle(fill);
        return s;
    }

    static std::unique_ptr<Shape2D> Circle(double cx, double cy, double r, const FillStyle& fill) {
        auto s = Shape2D::Create();
        constexpr int kSteps = 96;
        s->ClosePath();  // the contour that follows is closed
        s->MoveTo(cx + r, cy);
        for (int i = 1; i < kSteps; ++i) {
            const double a = 2.0 * M_PI * i / kSteps;
            s->LineTo(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        s->SetStyle(fill);
        return s;
    }

    // Draws the scene in one frame into a cleared context and reads it back.
    std::vector<RGBA> DrawScene(RenderContext& context, RenderSceneResult* result = nullptr) {
        const Size2i size = context.GetSize();
        renderer.BeginFrame();
        context.Clear();
        const RenderSceneResult r =
            CanvasRenderer::Get().RenderScene(context, *scene->GetImpl(), PixelView(size.width, size.height), false);
        if (result != nullptr) *result = r;
        renderer.EndFrame();
        return Read(context);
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
    Scene* scene = nullptr;
};

// The same with the image jobs running, for images that load over a few frames.
class CanvasWithJobsTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        jobs.Start();
    }
    void TearDown() override {
        // Loads still in flight finish before the renderer lets go of their image.
        jobs.Settle();
        CanvasTest::TearDown();
        jobs.Stop();
    }

    ImageTestJobs jobs;
};

}  // namespace talvo::render::test
