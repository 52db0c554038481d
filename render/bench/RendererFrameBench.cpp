// One frame's CPU cost on the render thread for a synthetic workload: rectangles, images, managed
// meshes and debug lines recorded through render contexts, then the end of the frame (managers,
// submission and the OpenGL replay). "per_item" is the time per drawn item, to compare against
// later changes. Runs headless (SDL's offscreen driver unless another is set).
//
// The GL path: the "Calls" benchmarks count the OpenGL calls of the frame (GLCallCounter.h) for
// three workloads (one mesh drawn over and over; 1,000 distinct meshes, all at one place or each
// at its own; images alternating between two textures) and print GL calls and uniform bytes per recorded draw and GL draws per item, each
// next to the figure before the leaner frame path ("*_before") and as a ratio to it. "TenThousand"
// is a frame of 10,000 items (3,000 rectangles, images and meshes each and 1,000 lines) up to the
// GPU's finish, as a fraction of the 16.67 ms slot, next to the earlier 260 %.
//
// "VariedCanvas" draws the same 10,000 items over a 1280 x 720 target twice per iteration, side by side:
// uniform (one colour, one texture, every mesh at one place) and varied (colours of their own, 32
// textures, every mesh at its own place). It prints the varied frame's time as a ratio to the
// uniform one's, the varied frame's GL draws and calls, and the main thread's CPU time per varied
// frame up to the end of glFinish as a share of the 16.67 ms slot; "varied_draw_call_cpu_ms" is the part of it spent inside
// the driver's draw calls (on llvmpipe: shading, clipping and binning the vertices) and
// "varied_cpu_slot_fraction_outside_draws" the share of the slot left for everything else.
// "varied_process_cpu_ms" is the CPU time of all the process' threads over the varied frame, up
// to the GPU's finish: the driver's own threads (its command thread, the rasteriser's) included.
// "varied_gl_answers" counts the varied frame's GL calls that answer (sync objects, errors,
// queries, mappings), each a wait for the driver thread when it is on.
// Mesa's driver thread is on unless the environment sets mesa_glthread=false.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock/Clock.h"
#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/backend/StandardMeshes.h"
#include "render/bench/GLCallCounter.h"
#include "render/bench/ThreadCpuTime.h"
#include "render/core/Renderer.h"
#include "render/gl/RenderBackendGL.h"

namespace talvo::render {
namespace {

constexpr int32_t kTargetSide = 64;
constexpr double kSlotMs = 1000.0 / 60.0;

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
        otherImage_ = Renderer::Get().CreateRenderContextNamed("other image", Size2i(16), 0);
        // The image contexts hold a picture from the first frame on.
        Renderer::Get().BeginFrame();
        image_->FillRectOpaque(0, 0, 16, 16, Color(0.2f, 0.4f, 0.6f));
        otherImage_->FillRectOpaque(0, 0, 16, 16, Color(0.6f, 0.4f, 0.2f));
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

    // Every managed mesh once, all at one place, or each at a place of its own.
    void DrawMeshes(bool placed = false) {
        float matrix[16];
        RenderContext::RectMatrix(1, 1, 4, 4, 1.0f, Size2i(kTargetSide), matrix);
        for (size_t i = 0; i < meshes_.size(); ++i) {
            if (placed) RenderContext::RectMatrix(static_cast<float>(i % 60), 1, 4, 4, 1.0f, Size2i(kTargetSide), matrix);
            DrawMesh(*meshes_[i], matrix);
        }
    }

    // One mesh drawn `count` times at different places.
    void DrawOneMesh(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            float matrix[16];
            RenderContext::RectMatrix(static_cast<float>(i % 60), 1, 4, 4, 1.0f, Size2i(kTargetSide), matrix);
            DrawMesh(*meshes_.front(), matrix);
        }
    }

    void DrawMesh(GpuMesh& mesh, const float (&matrix)[16]) {
        static constexpr float kColor[8] = {0.1f, 0.8f, 0.3f, 1.0f, 1.0f, 0, 0, 0};
        RenderPass& pass = *target_->GetRenderPass();
        GetMeshManager().Touch(&mesh);
        pass.SetPipeline(GetPipelineTable().GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
        pass.SetUniforms(matrix, sizeof(matrix), kColor, sizeof(kColor));
        pass.DrawMeshRange(mesh.vertexAllocation->buffer, mesh.vertexAllocation->offset, mesh.indexAllocation->buffer,
                           mesh.indexAllocation->offset, false, PrimitiveKind::Triangles, 0, 0, 48);
    }

    void DrawAlternatingImages(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(i % 60);
            target_->DrawImage(i % 2 == 0 ? *image_ : *otherImage_, x, 60 - x, 4, 4, Cxform(0.8f));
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
        // The driver builds its code for each new state on first use: not part of a frame's cost.
        for (int warmUp = 0; warmUp < 3; ++warmUp) {
            Renderer::Get().BeginFrame();
            draw();
            Renderer::Get().EndFrame();
        }
        bench::ResetGLCallCounts();
        for (auto _ : state) {
            Renderer::Get().BeginFrame();
            draw();
            Renderer::Get().EndFrame();
        }
        state.counters["per_item"] = benchmark::Counter(static_cast<double>(itemsPerFrame),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    }

    // Whole frames around `draw` with the GL calls counted: calls and uniform bytes per recorded
    // draw and GL draws per item, each beside the figure before the leaner GL path.
    template <class Draw>
    static void CountFrames(benchmark::State& state, int64_t items, double callsBefore, Draw draw) {
        RunFrames(state, items, draw);
        const bench::GLCallCounts counts = bench::GetGLCallCounts();
        const double perDraw = 1.0 / (static_cast<double>(items) * static_cast<double>(state.iterations()));
        const double calls = static_cast<double>(counts.calls) * perDraw;
        const double bytes = static_cast<double>(counts.uniformBytes) * perDraw;
        state.counters["calls_per_draw"] = calls;
        state.counters["calls_per_draw_before"] = callsBefore;
        state.counters["calls_ratio"] = calls / callsBefore;
        state.counters["gl_draws_per_item"] = static_cast<double>(counts.draws) * perDraw;
        state.counters["uniform_bytes_per_draw"] = bytes;
        state.counters["uniform_bytes_before"] = 512;
        state.counters["uniform_bytes_ratio"] = bytes / 512;
    }

    bool ready_ = false;
    RenderContext* target_ = nullptr;
    RenderContext* image_ = nullptr;
    RenderContext* otherImage_ = nullptr;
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

BENCHMARK_DEFINE_F(RendererFrame, CallsOneMesh)(benchmark::State& state) {
    MakeMeshes(1);
    CountFrames(state, 1000, 4, [&] { DrawOneMesh(1000); });
}
BENCHMARK_REGISTER_F(RendererFrame, CallsOneMesh)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(RendererFrame, CallsDistinctMeshes)(benchmark::State& state) {
    MakeMeshes(1000);
    CountFrames(state, 1000, 8, [&] { DrawMeshes(); });
}
BENCHMARK_REGISTER_F(RendererFrame, CallsDistinctMeshes)->Unit(benchmark::kMillisecond);

// The same meshes each at a place of its own: no two draws share a vertex block.
BENCHMARK_DEFINE_F(RendererFrame, CallsDistinctPlacedMeshes)(benchmark::State& state) {
    MakeMeshes(1000);
    CountFrames(state, 1000, 8, [&] { DrawMeshes(true); });
}
BENCHMARK_REGISTER_F(RendererFrame, CallsDistinctPlacedMeshes)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(RendererFrame, CallsAlternatingTextures)(benchmark::State& state) {
    CountFrames(state, 1000, 8, [&] { DrawAlternatingImages(1000); });
}
BENCHMARK_REGISTER_F(RendererFrame, CallsAlternatingTextures)->Unit(benchmark::kMillisecond);

// 10,000 items up to the GPU's finish, as a share of the frame slot.
// Argument 1: draws merged in the GL back end (the default); 0: every draw a draw call of its own.
BENCHMARK_DEFINE_F(RendererFrame, TenThousand)(benchmark::State& state) {
    static_cast<RenderBackendGL*>(Renderer::Get().GetBackend())->SetMergeDraws(state.range(0) != 0);
    MakeMeshes(3000);
    double totalMs = 0;
    int64_t frames = 0;
    int64_t draws = 0;
    auto frame = [&] {
        bench::ResetGLCallCounts();
        const double start = Clock::NowMs();
        Renderer::Get().BeginFrame();
        DrawRects(3000);
        DrawImages(3000);
        DrawMeshes();
        DrawLines(1000);
        Renderer::Get().EndFrame();
        glFinish();
        return Clock::NowMs() - start;
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) frame();
    for (auto _ : state) {
        totalMs += frame();
        draws += bench::GetGLCallCounts().draws;
        ++frames;
    }
    state.counters["slot_fraction"] = totalMs / static_cast<double>(frames) / kSlotMs;
    state.counters["slot_fraction_before"] = 2.60;
    state.counters["gl_draws"] = static_cast<double>(draws) / static_cast<double>(frames);
}
BENCHMARK_REGISTER_F(RendererFrame, TenThousand)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 items on a 1280 x 720 canvas, uniform and varied frames alternating.
class VariedCanvas : public RendererFrame {
public:
    static constexpr int32_t kWidth = 1280;
    static constexpr int32_t kHeight = 720;
    static constexpr int32_t kTextures = 32;

    void SetUp(benchmark::State& state) override {
        RendererFrame::SetUp(state);
        textures_.clear();  // the fixture is reused for each argument, after the renderer restarted
        if (!ready_) return;
        canvas_ = Renderer::Get().CreateRenderContextNamed("canvas", Size2i(kWidth, kHeight), 0);
        Renderer::Get().BeginFrame();
        for (int32_t i = 0; i < kTextures; ++i) {
            RenderContext* texture = Renderer::Get().CreateRenderContextNamed("texture", Size2i(16), 0);
            const float shade = static_cast<float>(i) / kTextures;
            texture->FillRectOpaque(0, 0, 16, 16, Color(shade, 1.0f - shade, 0.5f));
            textures_.push_back(texture);
        }
        Renderer::Get().EndFrame();
        MakeMeshes(3000);
    }

    // Where item i of a kind sits: a grid over the whole canvas.
    static float X(int32_t i) { return static_cast<float>((i * 37) % (kWidth - 24)); }
    static float Y(int32_t i) { return static_cast<float>((i * 23) % (kHeight - 24)); }

    void DrawFrame(bool varied) {
        RenderContext& canvas = *canvas_;
        for (int32_t i = 0; i < 3000; ++i) {
            const float t = varied ? static_cast<float>(i % 97) / 97.0f : 0.5f;
            canvas.FillRect(X(i), Y(i), 16, 16, RectFill{0, Color(t, 1.0f - t, 0.3f, 0.5f + 0.5f * t)});
        }
        for (int32_t i = 0; i < 3000; ++i) {
            RenderContext& image = *textures_[varied ? static_cast<size_t>(i % kTextures) : 0];
            canvas.DrawImage(image, Y(i), X(i) * 0.5f, 16, 16, Cxform(varied ? 0.5f + 0.5f * (i % 7) / 7.0f : 0.8f));
        }
        static constexpr float kColor[8] = {0.1f, 0.8f, 0.3f, 1.0f, 1.0f, 0, 0, 0};
        RenderPass& pass = *canvas.GetRenderPass();
        for (size_t i = 0; i < meshes_.size(); ++i) {
            const auto n = static_cast<int32_t>(i);
            float matrix[16];
            RenderContext::RectMatrix(varied ? X(n * 7) : 100, varied ? Y(n * 7) : 100, 12, 12, 1.0f,
                                      Size2i(kWidth, kHeight), matrix);
            GetMeshManager().Touch(meshes_[i]);
            pass.SetPipeline(GetPipelineTable().GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            pass.SetUniforms(matrix, sizeof(matrix), kColor, sizeof(kColor));
            pass.DrawMeshRange(meshes_[i]->vertexAllocation->buffer, meshes_[i]->vertexAllocation->offset,
                               meshes_[i]->indexAllocation->buffer, meshes_[i]->indexAllocation->offset, false,
                               PrimitiveKind::Triangles, 0, 0, 48);
        }
        for (int32_t i = 0; i < 1000; ++i) {
            const float x = X(i);
            canvas.AddDebugLine({x, 0}, {kWidth - x, kHeight}, Color(1, 1, 0));
        }
        canvas.FlushDebugLines();
    }

    // One frame up to the GPU's finish: wall and main-thread CPU milliseconds (both up to the end
    // of glFinish), GL draws and calls.
    struct FrameCost {
        double wallMs = 0;
        double cpuMs = 0;
        double recordCpuMs = 0;  // of cpuMs, drawing into the contexts before the end of the frame
        double processCpuMs = 0;  // all threads, up to the GPU's finish
        bench::GLCallCounts gl;
        std::map<std::string, bench::GLAnswers> answers;
    };
    FrameCost Frame(bool varied) {
        bench::ResetGLCallCounts();
        const double start = Clock::NowMs();
        const double cpuStart = ThreadCpuSeconds();
        const double processStart = ProcessCpuSeconds();
        Renderer::Get().BeginFrame();
        DrawFrame(varied);
        const double recordCpuMs = (ThreadCpuSeconds() - cpuStart) * 1000.0;
        Renderer::Get().EndFrame();
        const bench::GLCallCounts gl = bench::GetGLCallCounts();  // the frame's own calls, not the finish
        std::map<std::string, bench::GLAnswers> answers = bench::GetGLAnswersByName();
        // The clocks stop after the finish: a driver that runs queued work on the calling thread
        // when it must answer does it here, and that is the frame's work too.
        glFinish();
        const double cpuMs = (ThreadCpuSeconds() - cpuStart) * 1000.0;
        return FrameCost{Clock::NowMs() - start, cpuMs, recordCpuMs, (ProcessCpuSeconds() - processStart) * 1000.0, gl,
                         std::move(answers)};
    }

protected:
    RenderContext* canvas_ = nullptr;
    std::vector<RenderContext*> textures_;
};

// Argument: draws merged in the GL back end (1, the default) or each a draw call of its own (0).
BENCHMARK_DEFINE_F(VariedCanvas, UniformAndVaried)(benchmark::State& state) {
    static_cast<RenderBackendGL*>(Renderer::Get().GetBackend())->SetMergeDraws(state.range(0) != 0);
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        Frame(false);
        Frame(true);
    }
    std::vector<double> uniformMs, variedMs, variedCpuMs, variedRecordMs, uniformCpuMs, variedDrawCpuMs, variedOutsideMs,
        variedProcessMs;
    bench::GLCallCounts varied;
    std::map<std::string, bench::GLAnswers> variedAnswers;
    for (auto _ : state) {
        const FrameCost uniform = Frame(false);
        uniformMs.push_back(uniform.wallMs);
        uniformCpuMs.push_back(uniform.cpuMs);
        const FrameCost cost = Frame(true);
        variedMs.push_back(cost.wallMs);
        variedCpuMs.push_back(cost.cpuMs);
        variedRecordMs.push_back(cost.recordCpuMs);
        variedProcessMs.push_back(cost.processCpuMs);
        variedDrawCpuMs.push_back(cost.gl.drawCpuSeconds * 1000.0);
        variedOutsideMs.push_back(cost.cpuMs - cost.gl.drawCpuSeconds * 1000.0);
        varied = cost.gl;
        variedAnswers = cost.answers;
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["uniform_ms"] = median(uniformMs);
    state.counters["varied_ms"] = median(variedMs);
    state.counters["varied_ms_min"] = *std::min_element(variedMs.begin(), variedMs.end());
    state.counters["varied_ms_max"] = *std::max_element(variedMs.begin(), variedMs.end());
    state.counters["varied_to_uniform"] = median(variedMs) / median(uniformMs);
    state.counters["varied_cpu_slot_fraction"] = median(variedCpuMs) / kSlotMs;
    state.counters["varied_record_cpu_ms"] = median(variedRecordMs);
    state.counters["varied_draw_call_cpu_ms"] = median(variedDrawCpuMs);
    state.counters["varied_process_cpu_ms"] = median(variedProcessMs);
    state.counters["varied_cpu_slot_fraction_outside_draws"] = median(variedOutsideMs) / kSlotMs;
    state.counters["uniform_cpu_slot_fraction"] = median(uniformCpuMs) / kSlotMs;
    state.counters["varied_gl_draws"] = static_cast<double>(varied.draws);
    state.counters["varied_gl_calls"] = static_cast<double>(varied.calls);
    state.counters["varied_gl_answers"] = static_cast<double>(varied.answers);
    // The last varied frame's answering calls by entry point, with their wall time.
    for (const auto& [name, answers] : variedAnswers) {
        state.counters["varied_answer_" + name] = static_cast<double>(answers.calls);
        state.counters["varied_answer_ms_" + name] = answers.seconds * 1000.0;
    }
}
BENCHMARK_REGISTER_F(VariedCanvas, UniformAndVaried)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);

}  // namespace
}  // namespace talvo::render
