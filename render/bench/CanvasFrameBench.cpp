// A canvas scene of 10,000 entities (solid and gradient shapes, images) drawn through the canvas
// walk at three zoom levels: the whole canvas, a typical part of it and a close-up. Prints the
// frame's CPU time on the render thread as a fraction of the 16.67 ms slot, and the GL calls, GL
// state changes and draws per entity drawn. Runs headless (SDL's offscreen driver unless another
// is set). "walk_fraction" is the canvas walk's share of the slot, recording only; the rest of
// "slot_fraction" is the end of the frame, where the pass is replayed into the GL driver.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/bench/GLCallCounter.h"
#include "render/bench/HeadlessCanvasFixture.h"
#include "render/bench/ThreadCpuTime.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/Scene.h"

namespace talvo::render {
namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kColumns = 100;  // 100 x 100 entities, 40 canvas units apart
constexpr double kSpacing = 40.0;
constexpr double kSlotMs = 1000.0 / 60.0;

class CanvasFrame : public HeadlessCanvasFixture {
public:
    void SetUp(benchmark::State& state) override {
        if (StartCanvas(state, "talvo-canvas-bench", Size2i(kSide))) BuildScene();
    }

    void TearDown(benchmark::State&) override { StopCanvas(); }

protected:
    // A third solid rectangles, a third gradient circles-as-polygons, a third images; a few
    // distinct models shared by many entities, as a document's repeated shapes and pictures are.
    void BuildScene() {
        std::vector<ShapeModel*> shapes;
        for (int kind = 0; kind < 4; ++kind) {
            auto shape = Shape2D::Create();
            shape->ClosePath();
            if (kind % 2 == 0) {
                shape->AddRect(0, 0, 30, 20);
                shape->SetStyle(FillStyle(Color(0.2f * kind, 0.5f, 0.8f, 1.0f)));
            } else {
                shape->AddRoundedRect(30, 30, 8);
                shape->SetStyle(CreateLinearGradient(0, 0, 1, 1, {{Color(1, 0, 0, 1), 0}, {Color(0, 0, 1, 1), 1}},
                                                     GradientSpread::Pad, GradientUnit::Ratio));
            }
            shapes.push_back(CreateShapeModel(GetModelManager(), GetMeshManager(), &GetMaterialManager(),
                                              std::move(shape), false));
        }
        std::vector<uint8_t> pixels(64 * 64 * 4, 200);
        DataImage* image = GetImageResourceManager().CreateDataImage("bench", pixels.data(), 64, 64,
                                                                     TextureFormat::RGBA8, false);
        ImageModel* imageModel = CreateImageModel(GetModelManager(), image);
        for (int32_t i = 0; i < kColumns * kColumns; ++i) {
            const glm::dvec2 at((i % kColumns) * kSpacing, (i / kColumns) * kSpacing);
            Entity* entity = nullptr;
            if (i % 3 == 2) {
                ImageEntity* picture = scene_->CreateImageEntity(imageModel);
                picture->SetTransform(Affine2D(glm::dmat2(0.5), at));
                entity = picture;
            } else {
                entity = scene_->CreateEntity(shapes[static_cast<size_t>(i % 4)]);
                entity->SetTransform(Affine2D(at));
            }
            (void)entity;
        }
    }

    // A camera over `width` canvas units from the canvas' top-left corner.
    static ViewParams View(double width) {
        ViewParams params;
        params.camera.SetOrthographic(0, width, width, 0, -1, 1);
        params.viewport = glm::vec4(0, 0, kSide, kSide);
        return params;
    }

    // One frame; adds the CPU seconds of the canvas walk alone (recording, before the replay).
    RenderSceneResult Frame(const ViewParams& view, double* walkSeconds = nullptr) {
        Renderer::Get().BeginFrame();
        target_->Clear();
        const double start = ThreadCpuSeconds();
        const RenderSceneResult result = CanvasRenderer::Get().RenderScene(*target_, *scene_->GetImpl(), view, false);
        if (walkSeconds != nullptr) *walkSeconds += ThreadCpuSeconds() - start;
        Renderer::Get().EndFrame();
        return result;
    }

};

// Argument: the canvas width the camera shows (4,000 is the whole canvas, 1,000 a typical part
// of about 600 entities, 250 a close-up).
BENCHMARK_DEFINE_F(CanvasFrame, TenThousandEntities)(benchmark::State& state) {
    const ViewParams view = View(static_cast<double>(state.range(0)));
    // Levels of detail and uploads settle in the first frames.
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        Frame(view);
        glFinish();
    }
    double cpuSeconds = 0;
    double walkSeconds = 0;
    int64_t frames = 0;
    bench::GLCallCounts counts;
    int64_t drawn = 0;
    for (auto _ : state) {
        CanvasRenderer::Get().ResetStatistics();
        bench::ResetGLCallCounts();
        const double start = ThreadCpuSeconds();
        Frame(view, &walkSeconds);
        cpuSeconds += ThreadCpuSeconds() - start;
        const bench::GLCallCounts frame = bench::GetGLCallCounts();
        counts.calls += frame.calls;
        counts.stateChanges += frame.stateChanges;
        counts.draws += frame.draws;
        drawn += CanvasRenderer::Get().GetStatistics().entitiesDrawn;
        ++frames;
        glFinish();
    }
    const double perEntity = drawn > 0 ? 1.0 / static_cast<double>(drawn) : 0.0;
    state.counters["slot_fraction"] = cpuSeconds * 1000.0 / static_cast<double>(frames) / kSlotMs;
    // The rest of the frame is the end of frame: the replay into the GL driver.
    state.counters["walk_fraction"] = walkSeconds * 1000.0 / static_cast<double>(frames) / kSlotMs;
    state.counters["entities_drawn"] = static_cast<double>(drawn) / static_cast<double>(frames);
    state.counters["gl_calls_per_entity"] = static_cast<double>(counts.calls) * perEntity;
    state.counters["state_changes_per_entity"] = static_cast<double>(counts.stateChanges) * perEntity;
    state.counters["gl_draws_per_entity"] = static_cast<double>(counts.draws) * perEntity;
}
BENCHMARK_REGISTER_F(CanvasFrame, TenThousandEntities)
    ->Arg(4000)
    ->Arg(1000)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace talvo::render
