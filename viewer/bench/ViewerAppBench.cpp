// The viewer application on a generated presentation of 2,000 objects (shapes, texts, images) and 30
// path steps, headless (SDL's offscreen driver unless another is set), in a 1280 x 720 window:
//  - Open: the time from opening the document to the first complete frame, next to reading the
//    document alone in the same iteration ("ratio" = first complete frame / reading).
//  - Flight: the frame's CPU time on the main thread while the camera flies from step to step, as a
//    fraction of the 16.67 ms slot (goal: at most 0.25 with the software renderer), and the peak
//    resident memory of the process.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "document/open/Document.h"
#include "engine/Engine.h"
#include "foundation/clock/Clock.h"
#include "foundation/log/Log.h"
#include "foundation/testing/TempFolder.h"
#include "mam/manager/MediaAssetManager.h"
#include "platform/GLWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/SDLRunLoop.h"
#include "render/core/RenderSystemService.h"
#include "viewer/app/ViewerApp.h"
#include "viewer/app/ViewerAppImpl.h"
#include "viewer/assets/paths/AssetPathGenerator.h"

namespace talvo::viewer {
namespace {

constexpr int kObjects = 2000;
constexpr int kSteps = 30;
// A multiple of the five kinds, so that every step is a frame.
constexpr int kStepStride = 65;
constexpr double kSlotMs = 1000.0 / 60.0;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string Placement(int i) {
    const int column = i % 50;
    const int row = i / 50;
    return "<localToWorld><transform2D x=\"" + std::to_string(column * 120) + "\" y=\"" + std::to_string(row * 120) +
           "\" rotation=\"" + std::to_string((i * 7) % 30) + "\" scale=\"1\"/></localToWorld><id><string value=\"o" +
           std::to_string(i) + "\"/></id>";
}

// Rectangle frames, circles, triangles, texts and images in turn on a 50-column grid; the path flies
// to every 65th object, a rectangle frame.
std::string GeneratedDocument() {
    std::string xml = "<talvo version=\"2\" xmlns=\"http://schema.talvo.invalid/schema/talvo/2\">"
                      // A presentation of frames on a path (not of topics), which the camera flies between.
                      "<xFields><xField name=\"talvoType\"><xEnum type=\"TalvoType\" "
                      "value=\"converted-from-moren\"/></xField></xFields>"
                      "<aspectRatio><aspectRatio value=\"16:9\"/></aspectRatio><path><array>";
    for (int s = 0; s < kSteps; ++s) {
        xml += "<flyToObject><target><ref value=\"o" + std::to_string(s * kStepStride) +
               "\"/></target></flyToObject>";
    }
    xml += "</array></path><zObjects><array>";
    for (int i = 0; i < kObjects; ++i) {
        switch (i % 5) {
            case 0:
                xml += "<zRectangleFrame>" + Placement(i) +
                       "<height><double value=\"60\"/></height><width><double value=\"100\"/></width></zRectangleFrame>";
                break;
            case 1:
                xml += "<zCircle>" + Placement(i) + "<radius><double value=\"40\"/></radius></zCircle>";
                break;
            case 2:
                xml += "<zTriangle>" + Placement(i) +
                       "<height><double value=\"60\"/></height><width><double value=\"60\"/></width></zTriangle>";
                break;
            case 3:
                xml += "<zText>" + Placement(i) +
                       "<text><text><width>100</width><p><span><![CDATA[Text " + std::to_string(i) +
                       "]]></span></p></text></text></zText>";
                break;
            default:
                xml += "<zImage>" + Placement(i) +
                       "<height><double value=\"64\"/></height><width><double value=\"64\"/></width></zImage>";
                break;
        }
    }
    return xml + "</array></zObjects></talvo>";
}

// The engine, a hidden 1280 x 720 window and the viewer application on it, once for the process.
class ViewerAppBench : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        log::SetMinLevel(log::LogLevel::Warn);
        xml_ = GeneratedDocument();
        ready_ = platform::Init("talvo-viewer-bench");
        if (ready_) {
            render::RegisterRenderSystem();
            // The saved viewer state and the caches go to a folder of the run's own.
            EngineInitParams params;
            params.foundation.data_folder = folder_.File("data");
            params.foundation.cache_folder = folder_.File("cache");
            params.foundation.temp_folder = folder_.File("temp");
            ready_ = Engine::Get().Init(params, &loop_);
            if (ready_) mediaAssets_ = mam::CreateMediaAssetManager(GetEngineScheduler());
        }
        if (ready_) {
            native_ = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            window_ = native_ != nullptr ? platform::CreateGLWindow(native_) : nullptr;
            ready_ = window_ != nullptr && app_.Init(window_.get());
        }
        if (!ready_) state.SkipWithError("no OpenGL renderer");
    }

    void TearDown(benchmark::State&) override {
        app_.Shutdown();
        mediaAssets_.reset();
        Engine::Get().Shutdown();
        if (window_ != nullptr) platform::DetachGLWindow(*window_);
        window_.reset();
        if (native_ != nullptr) SDL_DestroyWindow(native_);
        native_ = nullptr;
        platform::Shutdown();
    }

protected:
    LoadedPresentation& Presentation() { return app_.GetImpl().GetPresentation(); }
    // A key press along the path; false when the navigation neither flies nor moves on (an end).
    bool Step(bool forward) {
        INavigationSystem* navigation = app_.GetImpl().GetViewer().GetNavigationSystem();
        if (navigation == nullptr) return false;
        const ZObject* before = navigation->GetCurrentObject();
        // Pressed and let go: a held key would go on stepping by itself.
        platform::Event key{};
        key.type = platform::EventType::KeyDown;
        key.key.keyCode = forward ? platform::keys::Right : platform::keys::Left;
        app_.HandleEvent(key);
        key.type = platform::EventType::KeyUp;
        app_.HandleEvent(key);
        return navigation->IsInFlight() || navigation->GetCurrentObject() != before;
    }
    ViewerOpenResult Open() {
        const Path media(Root::None, folder_.File("media"));
        return app_.OpenFromMemory(xml_, "bench", "1", *mediaAssets_, 0, std::make_unique<AssetPathGenerator>(media, media));
    }
    bool IsCameraSettled() {
        INavigationSystem* navigation = app_.GetImpl().GetViewer().GetNavigationSystem();
        return navigation == nullptr || !navigation->IsInFlight();
    }

    // Frames until one was drawn complete and the camera rests; false after `limit` frames.
    bool RunUntilComplete(int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            loop_.RunOnce();
            if (Presentation().IsIdle()) return true;
        }
        return false;
    }

    test::TempFolder folder_;
    std::unique_ptr<mam::IMediaAssetManager> mediaAssets_;
    std::string xml_;
    bool ready_ = false;
    platform::SDLRunLoop loop_;
    SDL_Window* native_ = nullptr;
    std::unique_ptr<platform::GLWindow> window_;
    ViewerApp app_;
};

BENCHMARK_DEFINE_F(ViewerAppBench, Open)(benchmark::State& state) {
    double readMs = 0.0;
    double firstFrameMs = 0.0;
    for (auto _ : state) {
        const double readStart = Clock::NowMs();
        Document document;
        if (Document::OpenFromXml(xml_, &document) != Document::Opened) {
            state.SkipWithError("the generated document does not read");
            return;
        }
        readMs += Clock::NowMs() - readStart;

        const double openStart = Clock::NowMs();
        if (Open() != ViewerOpenResult::Opened || !RunUntilComplete()) {
            state.SkipWithError("no complete frame");
            return;
        }
        firstFrameMs += Clock::NowMs() - openStart;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["first_frame_ms"] = firstFrameMs / n;
    state.counters["ratio"] = firstFrameMs / readMs;
}
BENCHMARK_REGISTER_F(ViewerAppBench, Open)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_DEFINE_F(ViewerAppBench, Flight)(benchmark::State& state) {
    if (Open() != ViewerOpenResult::Opened || !RunUntilComplete()) {
        state.SkipWithError("no complete frame");
        return;
    }
    double cpuMs = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!Step(true)) {
            // Back to the start without timing it.
            state.PauseTiming();
            app_.GetImpl().GetViewer().GetNavigationSystem()->GoToStartPosition();
            RunUntilComplete();
            state.ResumeTiming();
            continue;
        }
        // The flight's frames until the camera rests at the step and the picture there is complete
        // (the flight itself may begin with the next frame).
        for (int i = 0; i < 600; ++i) {
            const double start = ThreadCpuMs();
            loop_.RunOnce();
            cpuMs += ThreadCpuMs() - start;
            ++frames;
            if (IsCameraSettled() && Presentation().IsIdle()) break;
        }
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frame_cpu_ms"] = frames > 0 ? cpuMs / static_cast<double>(frames) : 0.0;
    state.counters["slot_fraction"] = frames > 0 ? cpuMs / static_cast<double>(frames) / kSlotMs : 0.0;
    state.counters["peak_rss_mb"] = PeakResidentMB();
}
BENCHMARK_REGISTER_F(ViewerAppBench, Flight)->Unit(benchmark::kMillisecond)->Iterations(kSteps);

}  // namespace
}  // namespace talvo::viewer
BENCHMARK_MAIN();
