// One 1280 x 720 frame of a 3D scene: 1,000 textured cards with drop shadows on a wall turned
// aside before a perspective camera, 16 pictures shared among them. The shadows are blurred once in
// the warm-up frames and drawn from their pictures afterwards, as in any steady frame. Prints the
// frame's CPU time on the render thread as a fraction of the 16.67 ms slot ("slot_fraction",
// recording and replay; "record_fraction" is the scene's recording alone) and the GL calls, state
// changes and draws per card, and the render thread's CPU time of the first frame, which blurs
// every shadow. Runs headless (SDL's offscreen driver unless another is set).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/bench/GLCallCounter.h"
#include "render/bench/ThreadCpuTime.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/Renderer.h"
#include "render/models/ImageResource.h"
#include "render/scene3d/Scene3DRenderer.h"

namespace talvo::render {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kColumns = 40;
constexpr int32_t kRows = 25;
constexpr int32_t kPictures = 16;
constexpr double kSlotMs = 1000.0 / 60.0;

class Scene3DFrame : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ready_ = platform::Init("talvo-scene3d-bench") && platform::GLDevice::Get().Init() &&
                 Renderer::Get().InitWithBackend(nullptr);
        if (!ready_) {
            state.SkipWithError("no OpenGL renderer");
            return;
        }
        scenes_ = &Scene3DRenderer::Get();
        RenderContextDesc desc;
        desc.name = "3d";
        desc.depth = true;
        desc.stencil = true;
        target_ = Renderer::Get().CreateRenderContext(Size2i(kWidth, kHeight), desc);
        scene_ = static_cast<Scene3D*>(Renderer::Get().CreateScene3D());
        BuildScene();
    }

    void TearDown(benchmark::State&) override {
        if (!ready_) return;
        Renderer::Get().DestroyScene3D(scene_);
        Renderer::Get().Shutdown();
        platform::GLDevice::Get().Shutdown();
        platform::Shutdown();
        ready_ = false;
    }

protected:
    void BuildScene() {
        std::vector<DataImage*> pictures;
        for (int32_t i = 0; i < kPictures; ++i) {
            std::vector<uint8_t> pixels(64 * 48 * 4);
            for (size_t p = 0; p < pixels.size(); p += 4) {
                pixels[p] = static_cast<uint8_t>(16 * i);
                pixels[p + 1] = static_cast<uint8_t>(p / 64);
                pixels[p + 2] = 200;
                pixels[p + 3] = 255;
            }
            pictures.push_back(GetImageResourceManager().CreateDataImage("card" + std::to_string(i), pixels.data(), 64,
                                                                         48, TextureFormat::RGBA8, false));
        }
        // A wall of cards 100 units apart (their shadows clear of their neighbours), turned 25
        // degrees about y, its centre 3,200 units in front of the camera: every card is in view.
        const glm::mat4 wall = glm::translate(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 3200)),
                                                          glm::radians(25.0f), glm::vec3(0, 1, 0)),
                                              glm::vec3(-kColumns * 50.0f, -kRows * 50.0f, 0));
        for (int32_t i = 0; i < kColumns * kRows; ++i) {
            IEntity3D* card = scene_->CreateEntityFromDataImage(pictures[static_cast<size_t>(i % kPictures)]);
            const glm::mat4 at = glm::translate(wall, glm::vec3((i % kColumns) * 100.0f, (i / kColumns) * 100.0f, 0));
            card->SetTransform(glm::value_ptr(at));
            card->SetShadow(6, 6, 1.0f, 4.0f, 0.6f, 0, 0, 0);
        }
    }

    static ViewParams View() {
        ViewParams params;
        params.camera.SetPerspective(static_cast<double>(kWidth) / kHeight, 30.0, 10.0, 10000.0);
        params.viewport = glm::vec4(0, 0, kWidth, kHeight);
        return params;
    }

    RenderSceneResult Frame(double* recordSeconds = nullptr) {
        Renderer::Get().BeginFrame();
        target_->Clear();
        const double start = ThreadCpuSeconds();
        const RenderSceneResult result = scenes_->RenderScene3D(*target_, *scene_, View());
        if (recordSeconds != nullptr) *recordSeconds += ThreadCpuSeconds() - start;
        Renderer::Get().EndFrame();
        return result;
    }

    bool ready_ = false;
    Scene3DRenderer* scenes_ = nullptr;
    RenderContext* target_ = nullptr;
    Scene3D* scene_ = nullptr;
};

BENCHMARK_DEFINE_F(Scene3DFrame, ThousandShadowedCards)(benchmark::State& state) {
    // The first frame blurs every shadow once.
    const double firstStart = ThreadCpuSeconds();
    Frame();
    glFinish();
    const double firstFrameMs = (ThreadCpuSeconds() - firstStart) * 1000.0;
    for (int32_t warmUp = 0; warmUp < 10; ++warmUp) {
        Frame();
        glFinish();
    }
    double cpuSeconds = 0;
    double recordSeconds = 0;
    int64_t frames = 0;
    int64_t cards = 0;
    int64_t shadowsRendered = 0;
    bench::GLCallCounts counts;
    for (auto _ : state) {
        scenes_->ResetStatistics();
        bench::ResetGLCallCounts();
        const double start = ThreadCpuSeconds();
        Frame(&recordSeconds);
        cpuSeconds += ThreadCpuSeconds() - start;
        const bench::GLCallCounts frame = bench::GetGLCallCounts();
        counts.calls += frame.calls;
        counts.stateChanges += frame.stateChanges;
        counts.draws += frame.draws;
        cards += static_cast<int64_t>(scenes_->GetBlendedList().size());
        shadowsRendered += scenes_->GetStatistics().shadowsRendered;
        ++frames;
        glFinish();
    }
    const double perCard = cards > 0 ? 1.0 / static_cast<double>(cards) : 0.0;
    state.counters["slot_fraction"] = cpuSeconds * 1000.0 / static_cast<double>(frames) / kSlotMs;
    state.counters["record_fraction"] = recordSeconds * 1000.0 / static_cast<double>(frames) / kSlotMs;
    state.counters["first_frame_cpu_ms"] = firstFrameMs;
    state.counters["cards_drawn"] = static_cast<double>(cards) / static_cast<double>(frames);
    state.counters["shadows_blurred"] = static_cast<double>(shadowsRendered) / static_cast<double>(frames);
    state.counters["gl_calls_per_card"] = static_cast<double>(counts.calls) * perCard;
    state.counters["state_changes_per_card"] = static_cast<double>(counts.stateChanges) * perCard;
    state.counters["gl_draws_per_card"] = static_cast<double>(counts.draws) * perCard;
}
BENCHMARK_REGISTER_F(Scene3DFrame, ThousandShadowedCards)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvo::render
