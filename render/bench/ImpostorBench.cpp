// One impostor picture as the generator makes it (the entity's tree detached and drawn into the
// 256 x 256 multisampled target, then read back), against drawing the same tree over the same view
// into a multisampled context of the picture's size: both measured in one run, alternately, on
// llvmpipe unless another driver is set, over the largest outside render cases. Prints the
// picture's time, the drawing's, and what the picture costs beyond its drawing as a share of the
// 16.67 ms frame slot. The PNG is written on a worker and is not counted.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/testing/TempFolder.h"
#include "image/data/ImageData.h"
#include "platform/GL.h"
#include "render/bench/HeadlessCanvasFixture.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RenderContext.h"
#include "render/scene/SceneImpl.h"
#include "render/vector/ImpostorRenderer.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "render/vector/testing/XVGTestServices.h"
#include "vector/impostor/ImpostorGeometry.h"

namespace talvo::render {
namespace {

// One frame at 60 Hz, 16.67 ms; the extra cost of the picture is given in these slots.
constexpr double kSlotMs = 1000.0 / 60.0;

// The test file of one outside case. TALVO_TESTDATA, when set, replaces the default data root:
// "acid-clip" becomes <root>/swf/render/acid-clip/test.swf.
std::string OutsideCase(const std::string& name) {
    const char* custom = std::getenv("TALVO_TESTDATA");
    return (custom != nullptr ? std::string(custom) : std::string(TALVO_SOURCE_DIR "/../shared/testdata")) +
           "/swf/render/" + name + "/test.swf";
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Indexed by state.range(0), so the DenseRange(0, 2) in the registration must cover exactly these
// three entries.
const char* const kCases[] = {"simple_shapes_heavy_tesselation", "acid-clip", "acid-text-3"};

class ImpostorPicture : public HeadlessCanvasFixture {
public:
    // The shared target is the impostor generator's largest size. vectors_ is made even when
    // StartCanvas failed and the run will be skipped.
    void SetUp(benchmark::State& state) override {
        StartCanvas(state, "talvo-impostor-bench", Size2i(xvg::kImpostorMaxPixels, xvg::kImpostorMaxPixels));
        vectors_ = std::make_unique<VectorDrawing>(Renderer::Get(), CanvasRenderer::Get());
    }
    // The model and the drawing context are released before StopCanvas shuts the renderer down.
    // This happens only when the start succeeded, since otherwise none of them exist.
    void TearDown(benchmark::State&) override {
        if (ready_) {
            model_.reset();
            if (drawing_ != nullptr) Renderer::Get().DestroyRenderContext(drawing_);
        }
        vectors_.reset();
        StopCanvas();
    }

protected:
    test::ScopedXVGServices services_;
    std::unique_ptr<VectorDrawing> vectors_;
    talvo::test::TempFolder folder_;
    ModelPtr<XVGModel> model_;
    RenderContext* drawing_ = nullptr;
};

BENCHMARK_DEFINE_F(ImpostorPicture, BeyondItsDrawing)(benchmark::State& state) {
    // SetUp has already marked the run as skipped.
    if (!ready_) return;
    const std::string name = kCases[state.range(0)];
    const std::string file = OutsideCase(name);
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("../shared/testdata/swf/render is absent");
        return;
    }
    state.SetLabel(name);
    XVGModel* model = CreateXVGModelNamed(GetModelManager(), nullptr, name, Path(Root::None, file),
                                          Path(Root::None, folder_.File("cache")));
    // Owned by the fixture so that TearDown releases it before the renderer stops.
    model_ = GetModelManager().MakeOwned(model);
    XVGEntityImpl* entity = CreateXVGEntity(*scene_->GetImpl());
    entity->SetModel(model);
    XVGModelImpl::FromHandle(model)->Load();
    TBounds2D<float> bounds;
    model->GetBounds(bounds);
    // The picture's pixel size and view rect come from the model's bounds. The drawing context
    // below gets the same pixel size, so both paths produce the same number of pixels.
    const xvg::ImpostorGeometry geometry = xvg::ComputeImpostorGeometry(bounds);
    const TBounds2D<float> view = xvg::ImpostorViewRect(bounds.GetCenter(), geometry.size);
    image::ImageDataPtr pixels =
        image::ImageDataPtr::Create(geometry.pixelSize.x, geometry.pixelSize.y, 4, image::ImageAllocPadding::Exact);

    ViewParams params;
    params.camera.SetOrthographic(view.min.x, view.max.x, view.max.y, view.min.y, -1, 1);
    params.viewport = glm::vec4(0, 0, geometry.pixelSize.x, geometry.pixelSize.y);
    drawing_ = Renderer::Get().CreateRenderContext(Size2i(geometry.pixelSize.x, geometry.pixelSize.y),
                                                   RenderContextDesc("drawing", 1));
    ImpostorRenderer impostors(CanvasRenderer::Get(), *vectors_);
    // With impostors off, draw() renders the entity's tree itself rather than a cached picture.
    // They are switched back on after the timed loop.
    vectors_->SetImpostorsEnabled(false);
    // glFinish keeps the driver's queued work inside the timed span. The result is true only for a
    // complete frame at full quality.
    const auto draw = [&] {
        Renderer::Get().BeginFrame();
        drawing_->Clear();
        const RenderSceneResult r = CanvasRenderer::Get().RenderScene(*drawing_, *scene_->GetImpl(), params, false);
        Renderer::Get().EndFrame();
        glFinish();
        return !r.contentPending && !r.belowDesiredQuality;
    };
    const auto picture = [&] {
        Renderer::Get().BeginFrame();
        xvg::RowOrder order = xvg::RowOrder::TopDown;
        const xvg::RenderOutcome outcome = impostors.Render(*entity, view, *pixels, order);
        Renderer::Get().EndFrame();
        glFinish();
        return outcome == xvg::RenderOutcome::Rendered;
    };
    // Tessellation and uploads settle first, for both.
    bool settled = false;
    // The loop runs at most 300 rounds. picture() runs only in rounds where draw() settled,
    // because && short-circuits. It stops at the first round where both report finished work.
    for (int warmUp = 0; warmUp < 300 && !settled; ++warmUp) settled = draw() && picture();
    if (!settled) {
        state.SkipWithError("the content never settled");
        return;
    }
    double drawMs = 0.0, pictureMs = 0.0;
    int64_t n = 0;
    // The two alternate within each iteration, so both run under about the same load. The outcomes
    // are ignored here.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        draw();
        drawMs += MsSince(start);
        start = std::chrono::steady_clock::now();
        picture();
        pictureMs += MsSince(start);
        ++n;
    }
    vectors_->SetImpostorsEnabled(true);
    state.counters["picture_ms"] = pictureMs / static_cast<double>(n);
    state.counters["drawing_ms"] = drawMs / static_cast<double>(n);
    // For example, a picture at 12 ms and a drawing at 8 ms give (12 − 8) / 16.67 ≈ 0.24 slots. A
    // negative value means the picture was cheaper than the drawing.
    state.counters["beyond_drawing_slots"] = (pictureMs - drawMs) / static_cast<double>(n) / kSlotMs;
}
// Real time is used because glFinish waits on the driver, and the thread's CPU time would miss
// that wait.
BENCHMARK_REGISTER_F(ImpostorPicture, BeyondItsDrawing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvo::render
