// SWF frames drawn every frame at 1280 x 720 through the whole road (reading, conversion, merging,
// the XVG model and entities, the canvas walk and the GL replay), on llvmpipe unless another driver
// is set: a generated file of 10,000 shapes (rectangles, one placement each), the largest outside
// render case and an outside case of 230 gradient fills when ../shared/testdata is there. Prints the
// frame's share of the 16.67 ms slot (render-thread CPU time and wall time, both up to the end of
// glFinish; the wall time includes llvmpipe's rasterising threads) and the GL calls, draws, calls
// that answer (each a wait for the driver thread) and read-backs per frame. The filter case
// draws the outside drop-shadow case with its filters and without them, frame by frame side by
// side, and prints the extra time per filtered object; the effect-kind case does the same with the
// case's filtered objects given one other effect each (a colour matrix, a blend mode that reads the
// colour below, an erase cutting into its parent as a layer).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/bench/GLCallCounter.h"
#include "render/bench/HeadlessCanvasFixture.h"
#include "render/bench/SwfBits.h"
#include "render/bench/ThreadCpuTime.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/Renderer.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/EntityKind.h"
#include "render/scene/Scene.h"
#include "render/scene/SceneImpl.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "render/vector/testing/XVGTestServices.h"

namespace talvo::render {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr double kSlotMs = 1000.0 / 60.0;
constexpr int32_t kShapes = 10000;

// 10,000 rectangles of 10 x 8 pixels in a 100 x 100 grid over the 1280 x 720 stage in `colours`
// colours, each its own definition and placement, neighbours alike in runs: the merger bakes runs of
// them into large shapes, which draw one range per run of one colour.
std::vector<uint8_t> TenThousandShapes(int32_t colours) {
    using bench::BitWriter;
    using bench::Tag;
    std::vector<uint8_t> tags;
    Tag(tags, 9, {255, 255, 255});  // background
    for (int32_t i = 0; i < kShapes; ++i) {
        BitWriter s;
        s.U16(static_cast<uint16_t>(i + 1));
        s.Rect(0, 200, 0, 160);
        s.U8(1);  // one solid fill
        s.U8(0);
        const int32_t colour = static_cast<int32_t>(int64_t{i} * colours / kShapes);
        s.U8(static_cast<uint8_t>(colour * 37 % 256));
        s.U8(static_cast<uint8_t>(colour * 11 % 256));
        s.U8(static_cast<uint8_t>(colour * 6 % 256));
        s.U8(0);  // no lines
        s.Bits(1, 4);
        s.Bits(0, 4);
        s.Bits(0b000101, 6);  // style change: fill 1, move to
        s.Bits(1, 5);
        s.Signed(0, 1);
        s.Signed(0, 1);
        s.Bits(1, 1);
        for (auto [dx, dy] : {std::pair{200, 0}, std::pair{0, 160}, std::pair{-200, 0}, std::pair{0, -160}}) {
            s.Bits(0b11, 2);  // straight edge
            s.Bits(10 - 2, 4);
            s.Bits(1, 1);  // general line
            s.Signed(dx, 10);
            s.Signed(dy, 10);
        }
        s.Bits(0, 6);  // end of shape
        Tag(tags, 2, s.bytes);
    }
    for (int32_t i = 0; i < kShapes; ++i) {
        BitWriter p;
        p.U8(0x06);  // character and matrix
        p.U16(static_cast<uint16_t>(i + 1));
        p.U16(static_cast<uint16_t>(i + 1));
        p.Bits(0, 2);
        p.Bits(16, 5);
        p.Signed(i % 100 * 256, 16);
        p.Signed(i / 100 * 144, 16);
        Tag(tags, 26, p.bytes);
    }
    Tag(tags, 1, {});
    Tag(tags, 0, {});
    return bench::SwfFile(tags, kWidth, kHeight);
}

std::string OutsideCase(const char* name) {
    const char* custom = std::getenv("TALVO_TESTDATA");
    return (custom != nullptr ? std::string(custom) : std::string(TALVO_SOURCE_DIR "/../shared/testdata")) +
           "/swf/render/" + name + "/test.swf";
}

class VectorFrame : public HeadlessCanvasFixture {
public:
    void SetUp(benchmark::State& state) override {
        StartCanvas(state, "talvo-vector-bench", Size2i(kWidth, kHeight));
        vectors_ = std::make_unique<VectorDrawing>(Renderer::Get(), CanvasRenderer::Get());
    }

    void TearDown(benchmark::State&) override {
        if (ready_) model_.reset();  // before the renderer it belongs to
        vectors_.reset();
        StopCanvas();
    }

protected:
    // The file's stage fitted into the frame; false when the file is missing or does not load.
    bool Show(const std::string& file, TBounds2D<float>& stage) {
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), nullptr, "bench", Path(Root::None, file),
                                              Path(Root::None, folder_.File("cache")));
        model_ = GetModelManager().MakeOwned(model);
        XVGEntityImpl* entity = CreateXVGEntity(*scene_->GetImpl());
        entity->SetModel(model);
        XVGModelImpl::FromHandle(model)->Load();
        model->GetBounds(stage);
        return model->IsLoaded();
    }

    RenderSceneResult Frame(const ViewParams& view) {
        Renderer::Get().BeginFrame();
        target_->Clear();
        const RenderSceneResult result = CanvasRenderer::Get().RenderScene(*target_, *scene_->GetImpl(), view, false);
        Renderer::Get().EndFrame();
        return result;
    }

    static ViewParams StageView(const TBounds2D<float>& stage) {
        ViewParams view;
        view.camera.SetOrthographic(stage.min.x, stage.max.x, stage.max.y, stage.min.y, -1, 1);
        view.viewport = glm::vec4(0, 0, kWidth, kHeight);
        return view;
    }

    // Tessellation and uploads settle in the first frames.
    RenderSceneResult Settle(const ViewParams& view) {
        RenderSceneResult result{.contentPending = true};
        for (int warmUp = 0; warmUp < 200 && (warmUp < 10 || result.contentPending || result.belowDesiredQuality); ++warmUp) {
            result = Frame(view);
            glFinish();
        }
        return result;
    }

    // Shows the generated file of 10,000 shapes in state.range(0) colours, written under a name of
    // its own: the fixture, its folder and its loader serve every argument. False, the benchmark
    // skipped saying why, where it does not load.
    bool ShowTenThousandShapes(benchmark::State& state, const std::string& prefix) {
        const std::string file = folder_.File(prefix + std::to_string(state.range(0)) + ".swf");
        const std::vector<uint8_t> bytes = TenThousandShapes(static_cast<int32_t>(state.range(0)));
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        TBounds2D<float> stage;
        if (Show(file, stage)) return true;
        state.SkipWithError("the generated file did not load");
        return false;
    }

    // Shows an outside render case; false, the benchmark skipped saying why, where the test data is absent.
    bool ShowOutsideCase(benchmark::State& state, const char* name, TBounds2D<float>& stage) {
        const std::string file = OutsideCase(name);
        if (std::filesystem::exists(file) && Show(file, stage)) return true;
        state.SkipWithError("../shared/testdata/swf/render is absent");
        return false;
    }

    struct PairedFrameTimes {
        double plainSeconds = 0;
        double effectSeconds = 0;
        int64_t frames = 0;
    };

    // Each iteration draws the frame without the effect drawer and then with it, each timed up to
    // glFinish, so that both see the same machine load.
    PairedFrameTimes TimePlainAndEffectFrames(benchmark::State& state, const ViewParams& view, EffectCompositor& effects) {
        CanvasRenderer& canvas = CanvasRenderer::Get();
        PairedFrameTimes times;
        for (auto _ : state) {
            canvas.SetEffectDrawer(nullptr);
            auto wall = std::chrono::steady_clock::now();
            Frame(view);
            glFinish();
            times.plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
            canvas.SetEffectDrawer(&effects);
            effects.ResetStatistics();
            wall = std::chrono::steady_clock::now();
            Frame(view);
            glFinish();
            times.effectSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
            ++times.frames;
        }
        return times;
    }

    // Every frame timed up to the end of glFinish: what the driver runs on this thread when it must
    // answer is the frame's work too. The GL counts are the frame's own, without the finish.
    void Measure(benchmark::State& state, const TBounds2D<float>& stage) {
        const ViewParams view = StageView(stage);
        const RenderSceneResult result = Settle(view);
        std::vector<double> cpuMs, wallMs;
        bench::GLCallCounts counts;
        std::map<std::string, bench::GLAnswers> answers;
        for (auto _ : state) {
            bench::ResetGLCallCounts();
            const auto wall = std::chrono::steady_clock::now();
            const double start = ThreadCpuSeconds();
            Frame(view);
            const bench::GLCallCounts frame = bench::GetGLCallCounts();
            for (const auto& [name, calls] : bench::GetGLAnswersByName()) {
                answers[name].calls += calls.calls;
                answers[name].seconds += calls.seconds;
            }
            glFinish();
            cpuMs.push_back((ThreadCpuSeconds() - start) * 1000.0);
            wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count());
            counts.calls += frame.calls;
            counts.draws += frame.draws;
            counts.answers += frame.answers;
            counts.readBacks += frame.readBacks;
        }
        const auto n = static_cast<double>(cpuMs.size());
        std::sort(cpuMs.begin(), cpuMs.end());
        std::sort(wallMs.begin(), wallMs.end());
        state.counters["slot_fraction_cpu"] = cpuMs[cpuMs.size() / 2] / kSlotMs;
        state.counters["slot_fraction_cpu_min"] = cpuMs.front() / kSlotMs;
        state.counters["slot_fraction_cpu_max"] = cpuMs.back() / kSlotMs;
        state.counters["slot_fraction_wall"] = wallMs[wallMs.size() / 2] / kSlotMs;
        state.counters["gl_calls"] = static_cast<double>(counts.calls) / n;
        state.counters["gl_draws"] = static_cast<double>(counts.draws) / n;
        state.counters["gl_answers"] = static_cast<double>(counts.answers) / n;
        state.counters["gl_read_backs"] = static_cast<double>(counts.readBacks) / n;
        // Each answering entry point: calls and milliseconds per frame.
        for (const auto& [name, calls] : answers) {
            state.counters["answer_" + name] = static_cast<double>(calls.calls) / n;
            state.counters["answer_ms_" + name] = calls.seconds * 1000.0 / n;
        }
        state.counters["pending"] = result.contentPending ? 1 : 0;
    }

    test::ScopedXVGServices services_;
    std::unique_ptr<VectorDrawing> vectors_;
    talvo::test::TempFolder folder_;
    ModelPtr<XVGModel> model_;
};

// Slot fractions: median with min and max over the frames.
BENCHMARK_DEFINE_F(VectorFrame, TenThousandShapeSwf)(benchmark::State& state) {
    if (!ShowTenThousandShapes(state, "shapes-")) return;
    Measure(state, TBounds2D<float>(glm::vec2(0.0f), glm::vec2(kWidth, kHeight)));
}
// Argument: the number of colours (40 runs of 250 rectangles; 10,000, one a rectangle).
BENCHMARK_REGISTER_F(VectorFrame, TenThousandShapeSwf)->Arg(40)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Flights that start from rest: each iteration rests the camera on the stage until the art is drawn
// from its picture and its meshes are given back, then pans 4 pixels a frame for kFlightFrames
// frames, each timed up to the end of glFinish. Printed: the first moving frame's wall time and GL
// calls, the flight's median frame, the most GL calls of any of its frames and the read-backs of the
// whole flight, and those calls against the resting frame's ("first_move_to_rest_calls").
BENCHMARK_DEFINE_F(VectorFrame, TenThousandShapeSwfStartsToMove)(benchmark::State& state) {
    constexpr int32_t kFlightFrames = 30;
    if (!ShowTenThousandShapes(state, "moving-")) return;
    const ViewParams rest = StageView(TBounds2D<float>(glm::vec2(0.0f), glm::vec2(kWidth, kHeight)));
    std::vector<double> firstMs, flightMs;
    double restCalls = 0;
    int64_t firstCalls = 0, maxCalls = 0, readBacks = 0, flights = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Settle(rest);
        for (int32_t frame = 0; frame < 4; ++frame) Frame(rest);  // the picture rests, the meshes go
        glFinish();
        bench::ResetGLCallCounts();
        Frame(rest);
        restCalls += static_cast<double>(bench::GetGLCallCounts().calls);
        glFinish();
        state.ResumeTiming();
        for (int32_t frame = 1; frame <= kFlightFrames; ++frame) {
            ViewParams view = rest;
            view.camera.SetOrthographic(4.0f * frame, kWidth + 4.0f * frame, kHeight, 0.0f, -1, 1);
            bench::ResetGLCallCounts();
            const auto wall = std::chrono::steady_clock::now();
            Frame(view);
            const bench::GLCallCounts counts = bench::GetGLCallCounts();
            glFinish();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
            (frame == 1 ? firstMs : flightMs).push_back(ms);
            if (frame == 1) firstCalls += counts.calls;
            maxCalls = std::max(maxCalls, counts.calls);
            readBacks += counts.readBacks;
        }
        ++flights;
    }
    std::sort(firstMs.begin(), firstMs.end());
    std::sort(flightMs.begin(), flightMs.end());
    const auto n = static_cast<double>(flights);
    state.counters["first_move_slot_fraction"] = firstMs[firstMs.size() / 2] / kSlotMs;
    state.counters["first_move_slot_fraction_max"] = firstMs.back() / kSlotMs;
    state.counters["flight_slot_fraction"] = flightMs[flightMs.size() / 2] / kSlotMs;
    state.counters["first_move_gl_calls"] = static_cast<double>(firstCalls) / n;
    state.counters["first_move_to_rest_calls"] = static_cast<double>(firstCalls) / restCalls;
    state.counters["flight_gl_calls_max"] = static_cast<double>(maxCalls);
    state.counters["flight_read_backs"] = static_cast<double>(readBacks) / n;
}
BENCHMARK_REGISTER_F(VectorFrame, TenThousandShapeSwfStartsToMove)
    ->Arg(40)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK_DEFINE_F(VectorFrame, HeavyTessellationCase)(benchmark::State& state) {
    TBounds2D<float> stage;
    if (!ShowOutsideCase(state, "simple_shapes_heavy_tesselation", stage)) return;
    Measure(state, stage);
}
BENCHMARK_REGISTER_F(VectorFrame, HeavyTessellationCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// 230 reflected gradient fills in one shape, each drawn from its colour ramp.
BENCHMARK_DEFINE_F(VectorFrame, GradientFillsCase)(benchmark::State& state) {
    TBounds2D<float> stage;
    if (!ShowOutsideCase(state, "simple_shapes_gradients_radial", stage)) return;
    Measure(state, stage);
}
BENCHMARK_REGISTER_F(VectorFrame, GradientFillsCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall time per iteration covers both frames; the counters split it.
BENCHMARK_DEFINE_F(VectorFrame, FilteredObjectsCase)(benchmark::State& state) {
    TBounds2D<float> stage;
    if (!ShowOutsideCase(state, "filters_drop_shadow", stage)) return;
    CanvasRenderer& canvas = CanvasRenderer::Get();
    EffectCompositor& effects = vectors_->GetEffectCompositor();
    const ViewParams view = StageView(stage);
    canvas.SetEffectDrawer(nullptr);
    Settle(view);
    canvas.SetEffectDrawer(&effects);
    Settle(view);
    const PairedFrameTimes times = TimePlainAndEffectFrames(state, view, effects);
    const int32_t objects = effects.GetStatistics().entitiesDrawn;
    const auto n = static_cast<double>(times.frames);
    state.counters["plain_ms"] = times.plainSeconds * 1000.0 / n;
    state.counters["filtered_ms"] = times.effectSeconds * 1000.0 / n;
    state.counters["ratio"] = times.effectSeconds / times.plainSeconds;
    state.counters["objects"] = objects;
    state.counters["extra_ms_per_object"] =
        objects > 0 ? (times.effectSeconds - times.plainSeconds) * 1000.0 / n / objects : 0.0;
}
BENCHMARK_REGISTER_F(VectorFrame, FilteredObjectsCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The entities under `entity` that carry effects.
void CollectWithEffects(EntityImpl& entity, std::vector<EntityImpl*>& out) {
    if (entity.GetEffects() != nullptr) out.push_back(&entity);
    if (!HasChildList(entity.GetKind())) return;
    auto& group = static_cast<EntityGroupImpl&>(entity);
    for (IntrusiveListNode* node = group.GetChildList()->next; node != group.GetChildList(); node = node->next) {
        CollectWithEffects(*EntityImpl::FromSiblingNode(node), out);
    }
}

// Argument: 0 a colour matrix, 1 difference, 2 overlay, 3 erase inside a layer, 4 a gradient glow,
// 5 a gradient bevel, 6 a 3 x 3 sharpening convolution. The gradient filters take the blur, offset
// and three-colour ramps that authoring tools give them by default.
BENCHMARK_DEFINE_F(VectorFrame, EffectKindCase)(benchmark::State& state) {
    TBounds2D<float> stage;
    if (!ShowOutsideCase(state, "filters_drop_shadow", stage)) return;
    CanvasRenderer& canvas = CanvasRenderer::Get();
    EffectCompositor& effects = vectors_->GetEffectCompositor();
    const ViewParams view = StageView(stage);
    canvas.SetEffectDrawer(nullptr);
    Settle(view);
    std::vector<EntityImpl*> objects;
    CollectWithEffects(*scene_->GetImpl()->GetRoot(), objects);
    Filter matrix;
    matrix.kind = FilterKind::ColorMatrix;
    matrix.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    Filter glow;
    glow.kind = FilterKind::GradientGlow;
    glow.stops = {{Color(1.0f, 1.0f, 1.0f, 0.0f), 0.0f},
                  {Color(1.0f, 0.5f, 0.0f, 1.0f), 0.5f},
                  {Color(1.0f, 0.0f, 0.0f, 1.0f), 1.0f}};
    glow.blurX = glow.blurY = 4.0f;
    glow.distance = 4.0f;
    glow.angle = 0.785f;
    Filter bevel = glow;
    bevel.kind = FilterKind::GradientBevel;
    bevel.stops = {{Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f},
                   {Color(1.0f, 1.0f, 1.0f, 0.0f), 0.5f},
                   {Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f}};
    Filter sharpen;
    sharpen.kind = FilterKind::Convolution;
    sharpen.kernelWidth = sharpen.kernelHeight = 3;
    sharpen.kernel = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    for (EntityImpl* object : objects) {
        switch (state.range(0)) {
            case 0: object->SetEffects(EntityEffects{{matrix}, BlendMode::Normal}); break;
            case 1: object->SetEffects(EntityEffects{{}, BlendMode::Difference}); break;
            case 2: object->SetEffects(EntityEffects{{}, BlendMode::Overlay}); break;
            case 4: object->SetEffects(EntityEffects{{glow}, BlendMode::Normal}); break;
            case 5: object->SetEffects(EntityEffects{{bevel}, BlendMode::Normal}); break;
            case 6: object->SetEffects(EntityEffects{{sharpen}, BlendMode::Normal}); break;
            default:
                object->SetEffects(EntityEffects{{}, BlendMode::Erase});
                if (EntityImpl* parent = object->GetParent()) parent->SetEffects(EntityEffects{{}, BlendMode::Layer});
                break;
        }
    }
    canvas.SetEffectDrawer(&effects);
    Settle(view);
    const PairedFrameTimes times = TimePlainAndEffectFrames(state, view, effects);
    const auto n = static_cast<double>(times.frames);
    const auto count = static_cast<double>(objects.size());
    state.counters["plain_ms"] = times.plainSeconds * 1000.0 / n;
    state.counters["effect_ms"] = times.effectSeconds * 1000.0 / n;
    state.counters["objects"] = count;
    state.counters["extra_ms_per_object"] =
        count > 0 ? (times.effectSeconds - times.plainSeconds) * 1000.0 / n / count : 0.0;
}
BENCHMARK_REGISTER_F(VectorFrame, EffectKindCase)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvo::render
