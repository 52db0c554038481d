// One frame's CPU cost on the render thread for a synthetic workload: rectangles, images, managed
// meshes and debug lines recorded through render contexts, then the end of the frame (managers,
// submission and the OpenGL replay). "per_item" is the time per drawn item, to compare against
// later changes. Runs headless (SDL's offscreen driver unless another is set).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/backend/StandardMeshes.h"
#include "render/core/Renderer.h"

namespace talvo::render {
namespace {

constexpr int32_t kTargetSide = 64;

class RendererFrame : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ready_ = platform::Init("talvo-render-bench") && platform::GLDevice::Get().Init() &&
                 Renderer::Get().InitWithBackend(nullptr);
        if (!ready_) {
            state.SkipWithError("no OpenGL renderer");
            return;
        }
        target_ = Renderer::Get().CreateRenderContextNamed("target", Size2i(kTargetSide), 0);
        image_ = Renderer::Get().CreateRenderContextNamed("image", Size2i(16), 0);
        // The image context holds a picture from the first frame on.
        Renderer::Get().BeginFrame();
        image_->FillRectOpaque(0, 0, 16, 16, Color(0.2f, 0.4f, 0.6f));
        Renderer::Get().EndFrame();
    }

    void TearDown(benchmark::State&) override {
        meshes_.clear();
        if (Renderer::Get().IsInitialized()) Renderer::Get().Shutdown();
        platform::GLDevice::Get().Shutdown();
        platform::Shutdown();
    }

protected:
    // Managed meshes of a few hundred bytes each, as small shapes and glyph runs are.
    void MakeMeshes(int32_t count) {
        const MeshData quads = BuildInstancedQuads(8);
        for (int32_t i = 0; i < count; ++i) {
            meshes_.push_back(GetMeshManager().CreateMesh(quads, nullptr, 0));
        }
    }

    void DrawMeshes() {
        RenderPass& pass = *target_->GetRenderPass();
        RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(kPipelineSolidFill);
        float matrix[16];
        RenderContext::RectMatrix(1, 1, 4, 4, 1.0f, Size2i(kTargetSide), matrix);
        const float color[8] = {0.1f, 0.8f, 0.3f, 1.0f, 1.0f, 0, 0, 0};
        for (GpuMesh* mesh : meshes_) {
            GetMeshManager().Touch(mesh);
            pass.SetPipeline(pipeline, PremultipliedAlphaState);
            pass.SetUniforms(matrix, sizeof(matrix), color, sizeof(color));
            pass.DrawMeshRange(mesh->vertexAllocation->buffer, mesh->vertexAllocation->offset,
                               mesh->indexAllocation->buffer, mesh->indexAllocation->offset, false,
                               PrimitiveKind::Triangles, 0, 0, 48);
        }
    }

    void DrawRects(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(i % 60);
            target_->FillRect(x, x * 0.5f, 4, 4, RectFill{0, Color(1, 0, 0, 0.5f)});
        }
    }

    void DrawImages(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(i % 60);
            target_->DrawImage(*image_, x, 60 - x, 4, 4, Cxform(0.8f));
        }
    }

    void DrawLines(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(i % 64);
            target_->AddDebugLine({x, 0}, {64 - x, 64}, Color(1, 1, 0));
        }
        target_->FlushDebugLines();
    }

    // Whole frames around `draw`; reports the time per item drawn.
    template <class Draw>
    static void RunFrames(benchmark::State& state, int64_t itemsPerFrame, Draw draw) {
        for (auto _ : state) {
            Renderer::Get().BeginFrame();
            draw();
            Renderer::Get().EndFrame();
        }
        state.counters["per_item"] = benchmark::Counter(static_cast<double>(itemsPerFrame),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    }

    bool ready_ = false;
    RenderContext* target_ = nullptr;
    RenderContext* image_ = nullptr;
    std::vector<GpuMesh*> meshes_;
};

BENCHMARK_DEFINE_F(RendererFrame, Rects)(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    RunFrames(state, count, [&] { DrawRects(count); });
}
BENCHMARK_REGISTER_F(RendererFrame, Rects)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(RendererFrame, Images)(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    RunFrames(state, count, [&] { DrawImages(count); });
}
BENCHMARK_REGISTER_F(RendererFrame, Images)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(RendererFrame, Meshes)(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    MakeMeshes(count);
    RunFrames(state, count, [&] { DrawMeshes(); });
}
BENCHMARK_REGISTER_F(RendererFrame, Meshes)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(RendererFrame, DebugLines)(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    RunFrames(state, count, [&] { DrawLines(count); });
}
BENCHMARK_REGISTER_F(RendererFrame, DebugLines)->Arg(5000)->Unit(benchmark::kMillisecond);

// A canvas-like mix: 2,000 rectangles, 2,000 images, 2,000 meshes and 1,000 lines per frame.
BENCHMARK_DEFINE_F(RendererFrame, Mixed)(benchmark::State& state) {
    MakeMeshes(2000);
    RunFrames(state, 7000, [&] {
        DrawRects(2000);
        DrawImages(2000);
        DrawMeshes();
        DrawLines(1000);
    });
}
BENCHMARK_REGISTER_F(RendererFrame, Mixed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvo::render
