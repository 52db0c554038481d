#pragma once
// The headless renderer with a render scene of its own, and helpers to build small canvas scenes,
// draw them into an offscreen context with a stencil buffer and read the pixels back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/canvas/CanvasRenderer.h"
#include "render/core/testing/HeadlessRenderer.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Scene.h"

namespace talvo::render::test {

class CanvasTest : public HeadlessRendererTest {
protected:
    using HeadlessRendererTest::HeadlessRendererTest;

    void SetUp() override {
        HeadlessRendererTest::SetUp();
        if (HasFatalFailure()) return;
        scene = renderer.CreateScene();
    }
    void TearDown() override {
        renderer.DestroyScene(scene);
        HeadlessRendererTest::TearDown();
    }

    // An offscreen context, with a stencil buffer unless told otherwise.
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

    // Draws the scene into a new `width` x `height` context until nothing drawn is pending any more
    // (at most 20 frames) and reads the last frame back.
    std::vector<RGBA> DrawSettled(int32_t width, int32_t height) {
        RenderContext* context = MakeCanvasContext(width, height);
        EXPECT_NE(context, nullptr);
        if (context == nullptr) return {};
        RenderSceneResult result{.contentPending = true};
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 20 && (result.contentPending || result.belowDesiredQuality); ++frame) {
            pixels = DrawScene(*context, &result);
        }
        renderer.DestroyRenderContext(context);
        return pixels;
    }

    Scene* scene = nullptr;
};

}  // namespace talvo::render::test
