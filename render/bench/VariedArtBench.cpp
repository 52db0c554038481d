// Varied vector art (VariedArt.h: curved shapes, each with its own colour, a third solid and two
// thirds with gradients of their own, all stroked, each rotated and scaled its own way) through the
// whole road at 1280 x 720 on llvmpipe unless another driver is set, against Cairo drawing the same
// paths, fills and strokes into a 1280 x 720 image. Argument: the number of shapes.
//
// Each iteration is one pair, side by side under the same load: the program's first complete frame
// (from a file it has not read before and an empty cache: reading, conversion, merging, the XVG
// model and entities, tessellation, and frames up to glFinish until nothing is pending or below the
// quality wanted) and Cairo's whole picture (up to the surface flush). As in the program, a job system
// with one worker fewer than the machine has cores tessellates, and its completions run on the
// drawing thread in what is left of each 16.67 ms slot after the frame; the "workers" counter says
// how many there were. Printed: both times
// (median, min, max) and "first_to_cairo" (median of the paired ratios, with its min and max);
// "resting_slot_fraction": the median later frame while the camera rests, up to the end of
// glFinish, as a share of the 16.67 ms slot, and "resting_from_picture": the share of those frames
// that drew the art from its picture at rest (RestingPictures.h); "memory_to_tessellated": the
// process' resident memory grown over the load and frames, as a ratio to the tessellated meshes the
// shapes keep resident. That figure moves by tens of megabytes from pair to pair whatever the
// art (the heap the program's malloc settings keep, the driver's own), so two more show what the
// art itself holds while resting: "mesh_storage_to_tessellated", the storage the mesh pools hold
// beyond the renderer's own, and "picture_to_tessellated", the bytes the pictures kept at rest hold
// (their colour: nothing else stays), each over the same tessellated size, and
// "rest_memory_to_tessellated": what the art holds at rest, those two and the impostor's picture
// once loaded, all over the meshes' size once the art is complete and before it rests (where the
// picture outweighs the meshes, they are given back while it rests). "after_move_frames" and
// "after_move_ms": after the rest, the camera moves four pixels; the frames until the art is complete
// again and the time from the move to the end of that frame (jobs completing in each slot's rest), and
// "after_move_stand_ins" the frames of those that laid the last picture moved meanwhile. The shapes keep no CPU copy of a mesh once it is uploaded (but for dashed strokes in
// screen space, which this art has none of), so nothing else of theirs grows with the art. "frame_draws", "frame_gl_calls" and "frame_state_changes": what the first
// complete frame (the last of the load) asked of the driver, median over the pairs;
// "load_frame_draws": the median frame of the load. Where the first frame's time goes: "frames"
// drawn until it was complete, "frames_ms" spent inside them, "loaded_ms" when the file had loaded,
// "load_draws" the draw calls of all of them, and what the shapes hold once complete (models, levels
// ready, vertices, indices, draw ranges and megabytes of mesh data).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/jobs/JobSystem.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TempFolder.h"
#include "platform/GL.h"
#include "render/bench/GLCallCounter.h"
#include "render/bench/HeadlessCanvasFixture.h"
#include "render/bench/VariedArt.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/Renderer.h"
#include "render/gpu/MeshManager.h"
#include "render/models/ShapeModel.h"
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
constexpr int32_t kRestingFrames = 9;

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The storage of every mesh pool.
int64_t MeshStorageBytes() {
    int64_t bytes = 0;
    for (BufferKind kind : {BufferKind::Vertex, BufferKind::Index}) {
        for (int32_t poolClass = 0; poolClass < 2; ++poolClass) bytes += GetBufferManager().GetPool(kind, poolClass)->GetStorageBytes();
    }
    return bytes;
}

int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What the art's shape models hold on the GPU: their models, the levels ready and the bytes, vertices
// (positions of two floats, the layout of every mesh of this art) and indices of those levels.
struct ArtMeshes {
    double shapes = 0, levels = 0, vertexBytes = 0, indexBytes = 0, indices = 0, ranges = 0;
};

ArtMeshes CountArtMeshes(const XVGModelImpl& model) {
    ArtMeshes out;
    const xvg::FrameDef* frame = model.GetFrameDef();
    if (frame == nullptr) return out;
    for (const auto& [id, def] : frame->shapes) {
        ShapeModel* handle = model.FindShapeModel(id);
        const ShapeModelImpl* shape = handle != nullptr ? handle->GetImpl() : nullptr;
        if (shape == nullptr) continue;
        ++out.shapes;
        for (int32_t level = 0; level < kShapeLODCount; ++level) {
            if (!shape->IsLODReady(level)) continue;
            ++out.levels;
            for (const ShapeModelImpl::LODMesh& mesh : shape->GetLOD(level).GetMeshes()) {
                if (mesh.mesh == nullptr) continue;
                if (mesh.mesh->vertexAllocation != nullptr) out.vertexBytes += mesh.mesh->vertexAllocation->size;
                if (mesh.mesh->indexAllocation != nullptr) out.indexBytes += mesh.mesh->indexAllocation->size;
                for (const DrawRange& range : mesh.ranges) out.indices += range.indexCount;
                out.ranges += static_cast<double>(mesh.ranges.size());
            }
        }
    }
    return out;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

class VariedArtFrame : public HeadlessCanvasFixture {
public:
    void SetUp(benchmark::State& state) override {
        if (!StartCanvas(state, "talvo-varied-art-bench", Size2i(kWidth, kHeight))) return;
        vectors_ = std::make_unique<VectorDrawing>(Renderer::Get(), CanvasRenderer::Get());
        previousJobs_ = JobSystem::SetInstance(&jobs_);
        JobSystemParams params;
        params.number_of_workers = Workers();
        jobs_.Start(&main_, params);
        // The program draws its scene long before a file's content arrives: the first pair finds it
        // prepared, as every later one does.
        Frame(StageView());
        storageBaseline_ = MeshStorageBytes();
    }
    void TearDown(benchmark::State&) override {
        if (ready_) {
            jobs_.Stop();
            main_.Shutdown();
            JobSystem::SetInstance(previousJobs_ == &jobs_ ? nullptr : previousJobs_);
        }
        vectors_.reset();
        StopCanvas();
    }

    // The desktop host's choice: every core but the drawing thread's.
    static int32_t Workers() { return std::max(static_cast<int32_t>(std::thread::hardware_concurrency()) - 1, 1); }

protected:
    RenderSceneResult Frame(const ViewParams& view) {
        Renderer::Get().BeginFrame();
        target_->Clear();
        const RenderSceneResult result = CanvasRenderer::Get().RenderScene(*target_, *scene_->GetImpl(), view, false);
        Renderer::Get().EndFrame();
        glFinish();
        return result;
    }

    // The rest of the frame's slot, counted from `frameStart`: job completions run as they arrive,
    // as the program's frame loop runs due tasks until the next slot begins.
    void CompleteJobsUntilSlotEnds(double frameStart) {
        const double end = frameStart + kSlotMs * std::max(1.0, std::ceil((NowMs() - frameStart) / kSlotMs));
        for (double now = NowMs(); now < end; now = NowMs()) {
            if (main_.RunDueTasks(end - now) == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    // The stage seen four pixels further right.
    static ViewParams MovedView(const ViewParams& view) {
        ViewParams moved = view;
        moved.camera.SetOrthographic(4, kWidth + 4, kHeight, 0, -1, 1);
        return moved;
    }

    static ViewParams StageView() {
        ViewParams view;
        view.camera.SetOrthographic(0, kWidth, kHeight, 0, -1, 1);
        view.viewport = glm::vec4(0, 0, kWidth, kHeight);
        return view;
    }

    JobSystem jobs_;
    EngineScheduler main_;
    IJobSystem* previousJobs_ = nullptr;
    test::ScopedXVGServices services_;
    std::unique_ptr<VectorDrawing> vectors_;
    talvo::test::TempFolder folder_;
    // The renderer's own meshes: what each pair's art adds lies above it, once the pair before has gone.
    int64_t storageBaseline_ = 0;
};

BENCHMARK_DEFINE_F(VariedArtFrame, FirstFrameAgainstCairo)(benchmark::State& state) {
    if (!ready_) return;
    const auto count = static_cast<int32_t>(state.range(0));
    const bench::VariedArt art = bench::MakeVariedArt(count);
    const std::vector<uint8_t> bytes = bench::WriteVariedArtSwf(art);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(surface);
    const ViewParams view = StageView();
    std::vector<double> firstMs, cairoMs, ratios, restingMs, memoryRatios, storageRatios, pictureRatios, restRatios;
    std::vector<double> frameDraws, frameCalls, frameStates, loadDraws;
    std::vector<double> frames, frameMs, loadMs, allDraws;
    std::vector<double> afterMoveMs, afterMoveFrames, afterMoveStandIns;
    ArtMeshes meshes;
    int32_t restingFrames = 0, restingFromPicture = 0;
    int32_t run = 0;
    bool incomplete = false;
    for (auto _ : state) {
        // A file and a cache the program has not seen: the loader keeps what it read by path.
        const std::string name = "art-" + std::to_string(count) + "-" + std::to_string(run++);
        const std::string file = folder_.File(name + ".swf");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        const int64_t residentBefore = ResidentBytes();
        const int32_t meshBytesBefore = GetMeshManager().GetResidentBytes();

        const double start = NowMs();
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), nullptr, name.c_str(), Path(Root::None, file),
                                              Path(Root::None, folder_.File("cache-" + name)));
        ModelPtr<XVGModel> owned = GetModelManager().MakeOwned(model);
        XVGEntityImpl* entity = CreateXVGEntity(*scene_->GetImpl());
        entity->SetModel(model);
        XVGModelImpl::FromHandle(model)->Load();
        RenderSceneResult result{.contentPending = true};
        bench::GLCallCounts counts;
        std::vector<double> draws;
        int32_t framesDrawn = 0;
        double inFrames = 0.0, loaded = -1.0;
        for (int32_t frame = 0; frame < 100000; ++frame) {
            const double frameStart = NowMs();
            if (loaded < 0.0 && XVGModelImpl::FromHandle(model)->IsLoaded()) loaded = frameStart - start;
            bench::ResetGLCallCounts();
            result = Frame(view);
            counts = bench::GetGLCallCounts();
            draws.push_back(static_cast<double>(counts.draws));
            ++framesDrawn;
            inFrames += NowMs() - frameStart;
            if (!result.contentPending && !result.belowDesiredQuality) break;
            if (NowMs() - start > 600000.0) break;
            CompleteJobsUntilSlotEnds(frameStart);
        }
        const double first = NowMs() - start;
        frameDraws.push_back(static_cast<double>(counts.draws));
        frameCalls.push_back(static_cast<double>(counts.calls));
        frameStates.push_back(static_cast<double>(counts.stateChanges));
        loadDraws.push_back(Median(draws));
        frames.push_back(framesDrawn);
        frameMs.push_back(inFrames);
        loadMs.push_back(loaded);
        allDraws.push_back(std::accumulate(draws.begin(), draws.end(), 0.0));
        meshes = CountArtMeshes(*XVGModelImpl::FromHandle(model));
        incomplete = incomplete || result.contentPending || result.belowDesiredQuality;
        // The camera rests once what the load queued beyond the frame (coarse levels, the impostor's) is done.
        while (!jobs_.IsIdle() || !main_.IsIdle()) CompleteJobsUntilSlotEnds(NowMs());
        // The tessellated size: what the shapes' meshes take once complete, before anything rests.
        const double tessellated = GetMeshManager().GetResidentBytes() - meshBytesBefore;

        std::vector<double> resting;
        for (int32_t frame = 0; frame < kRestingFrames; ++frame) {
            const int32_t laidBefore = vectors_->GetRestingPictures().GetStatistics().picturesLaid;
            const double frameStart = NowMs();
            Frame(view);
            resting.push_back(NowMs() - frameStart);
            ++restingFrames;
            if (vectors_->GetRestingPictures().GetStatistics().picturesLaid > laidBefore) ++restingFromPicture;
        }
        memoryRatios.push_back(tessellated > 0 ? static_cast<double>(ResidentBytes() - residentBefore) / tessellated : 0.0);
        const double storageBytes = static_cast<double>(MeshStorageBytes() - storageBaseline_);
        const double pictureBytes = static_cast<double>(vectors_->GetRestingPictures().GetKeptBytes());
        pictureRatios.push_back(tessellated > 0 ? pictureBytes / tessellated : 0.0);
        const Size2i impostor = entity->IsImpostorLoaded() ? entity->GetImpostor()->GetBitmapSize() : Size2i();
        const double impostorBytes = 4.0 * impostor.width * impostor.height;
        restRatios.push_back(tessellated > 0 ? (storageBytes + pictureBytes + impostorBytes) / tessellated : 0.0);
        storageRatios.push_back(tessellated > 0 ? storageBytes / tessellated : 0.0);

        // A small move of the camera after the rest: the frames until the art is complete again at
        // the new place, and the time from the move to the end of that frame.
        const ViewParams moved = MovedView(view);
        const int32_t standInsBefore = vectors_->GetRestingPictures().GetStatistics().standInsLaid;
        const double moveStart = NowMs();
        int32_t moveFrames = 0;
        for (RenderSceneResult after{.contentPending = true};
             (after.contentPending || after.belowDesiredQuality) && NowMs() - moveStart < 600000.0;) {
            const double frameStart = NowMs();
            after = Frame(moved);
            ++moveFrames;
            if (after.contentPending || after.belowDesiredQuality) CompleteJobsUntilSlotEnds(frameStart);
        }
        afterMoveMs.push_back(NowMs() - moveStart);
        afterMoveFrames.push_back(moveFrames);
        afterMoveStandIns.push_back(vectors_->GetRestingPictures().GetStatistics().standInsLaid - standInsBefore);

        const double cairoStart = NowMs();
        bench::DrawVariedArtWithCairo(art, cairo);
        cairo_surface_flush(surface);
        const double cairoTime = NowMs() - cairoStart;

        firstMs.push_back(first);
        cairoMs.push_back(cairoTime);
        ratios.push_back(first / cairoTime);
        restingMs.push_back(Median(resting));

        // The next pair starts from an empty scene.
        Renderer::Get().DestroyScene(scene_);
        scene_ = Renderer::Get().CreateScene();
        owned = {};
        Frame(view);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    if (incomplete) state.SkipWithError("a first frame never completed");
    state.counters["first_ms"] = Median(firstMs);
    state.counters["first_ms_min"] = *std::min_element(firstMs.begin(), firstMs.end());
    state.counters["first_ms_max"] = *std::max_element(firstMs.begin(), firstMs.end());
    state.counters["cairo_ms"] = Median(cairoMs);
    state.counters["cairo_ms_min"] = *std::min_element(cairoMs.begin(), cairoMs.end());
    state.counters["cairo_ms_max"] = *std::max_element(cairoMs.begin(), cairoMs.end());
    state.counters["first_to_cairo"] = Median(ratios);
    state.counters["first_to_cairo_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["first_to_cairo_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["resting_slot_fraction"] = Median(restingMs) / kSlotMs;
    state.counters["resting_from_picture"] = restingFrames > 0 ? static_cast<double>(restingFromPicture) / restingFrames : 0.0;
    state.counters["memory_to_tessellated"] = Median(memoryRatios);
    state.counters["mesh_storage_to_tessellated"] = Median(storageRatios);
    state.counters["picture_to_tessellated"] = Median(pictureRatios);
    state.counters["rest_memory_to_tessellated"] = Median(restRatios);
    state.counters["after_move_frames"] = Median(afterMoveFrames);
    state.counters["after_move_ms"] = Median(afterMoveMs);
    state.counters["after_move_ms_max"] = *std::max_element(afterMoveMs.begin(), afterMoveMs.end());
    state.counters["after_move_stand_ins"] = Median(afterMoveStandIns);
    state.counters["workers"] = Workers();
    state.counters["frame_draws"] = Median(frameDraws);
    state.counters["frame_gl_calls"] = Median(frameCalls);
    state.counters["frame_state_changes"] = Median(frameStates);
    state.counters["load_frame_draws"] = Median(loadDraws);
    // Where the first frame's time goes: the frames drawn until it was complete, the time inside
    // them (the rest is the load and the tessellation the frames wait for), when the file had loaded,
    // and the draw calls of all of them.
    state.counters["frames"] = Median(frames);
    state.counters["frames_ms"] = Median(frameMs);
    state.counters["loaded_ms"] = Median(loadMs);
    state.counters["load_draws"] = Median(allDraws);
    // What the last pair's shapes hold on the GPU once complete.
    state.counters["shape_models"] = meshes.shapes;
    state.counters["levels_ready"] = meshes.levels;
    state.counters["vertices"] = meshes.vertexBytes / 8.0;
    state.counters["indices"] = meshes.indices;
    state.counters["mesh_mb"] = (meshes.vertexBytes + meshes.indexBytes) / (1024.0 * 1024.0);
    state.counters["draw_ranges"] = meshes.ranges;
}
BENCHMARK_REGISTER_F(VariedArtFrame, FirstFrameAgainstCairo)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace talvo::render
