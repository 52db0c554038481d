// What the on-screen controls cost a frame on this machine's OpenGL (llvmpipe in CI): the bottom
// bar with its buttons and strip, the side and overlay buttons and the thumb blended over a
// 1280 x 720 frame. "idle" changes nothing (no picture is painted or uploaded, the frame only blends
// the textures); "hover" repaints and uploads one button each frame. Each prints its share of a
// 60 Hz frame slot (16.67 ms), the budget the frame loop paces to, measured against the same frame
// without controls in the same run. Run with --benchmark_repetitions=5 on a busy machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "host/controls/ControlCompositor.h"
#include "host/controls/ControlLayer.h"
#include "host/controls/Controls.h"
#include "host/controls/Pictures.h"
#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"

namespace {

using namespace talvo;
using namespace talvo::host;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr double kFrameSlotMs = 1000.0 / 60.0;

struct ControlSet {
    ControlLayer layer;
    std::vector<std::unique_ptr<Control>> controls;

    ControlSet() {
        auto add = [this](std::unique_ptr<Control> control, ControlRect rect, int32_t alpha) {
            control->SetRect(rect);
            control->SetAlpha(alpha);
            layer.Add(*control);
            controls.push_back(std::move(control));
        };
        add(std::make_unique<Panel>(0x010101), {0, kHeight - 47, kWidth, 47}, 255);
        add(std::make_unique<BitmapButton>(std::array<Painter, 6>{pictures::StepArrow(false, 0xE3E3E6)}),
            {540, kHeight - 36, 100, 36}, 255);
        add(std::make_unique<BitmapButton>(std::array<Painter, 6>{pictures::StepArrow(true, 0xE3E3E6)}),
            {640, kHeight - 36, 100, 36}, 255);
        add(std::make_unique<BitmapButton>(std::array<Painter, 6>{pictures::FullScreen(false, 0xE3E3E6)}),
            {kWidth - 36, kHeight - 36, 36, 36}, 255);
        add(std::make_unique<BitmapButton>(std::array<Painter, 6>{pictures::Clock(0xE3E3E6)}),
            {kWidth - 72, kHeight - 36, 36, 36}, 255);
        add(std::make_unique<Panel>(0xE3E3E6), {0, kHeight - 46, kWidth, 10}, 255);
        add(std::make_unique<AlphaButton>(19, 19, 255, pictures::RoundButton('o')), {300, kHeight - 51, 19, 19}, 255);
        for (int32_t i = 0; i < 3; ++i) {
            add(std::make_unique<AlphaButton>(32, 32, 153, pictures::RoundButton('+')),
                {kWidth - 64, kHeight / 2 - 72 + 40 * i, 32, 32}, 153);
        }
        for (int32_t i = 0; i < 2; ++i) {
            add(std::make_unique<AlphaButton>(32, 32, 204, pictures::RoundButton('^')),
                {kWidth - 56, kHeight / 2 - 50 + 44 * i, 32, 32}, 204);
        }
    }
};

struct Target {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    Target() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~Target() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
};

enum class Load { None, Idle, Hover };

void Run(benchmark::State& state, Load load) {
    if (!platform::Init("talvo-bench") || !platform::GLDevice::Get().Init()) {
        state.SkipWithError("no OpenGL");
        return;
    }
    {
        ControlSet set;
        Target target;
        ControlCompositor compositor;
        compositor.Composite(set.layer, target.framebuffer, kWidth, kHeight, 1.0f);
        glFinish();
        int32_t frame = 0;
        for (auto _ : state) {
            // The frame itself: the canvas's target cleared, as every drawn frame does.
            glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
            glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            if (load == Load::Hover) set.controls[1 + (frame++ % 4)]->Invalidate();
            if (load != Load::None) compositor.Composite(set.layer, target.framebuffer, kWidth, kHeight, 1.0f);
            glFinish();
        }
        state.counters["uploads"] = static_cast<double>(compositor.GetUploadCount());
        compositor.Release();
    }
    platform::GLDevice::Get().Shutdown();
    platform::Shutdown();
}

void FrameWithoutControls(benchmark::State& state) { Run(state, Load::None); }
void ControlsIdle(benchmark::State& state) { Run(state, Load::Idle); }
void ControlsHover(benchmark::State& state) { Run(state, Load::Hover); }

}  // namespace

BENCHMARK(FrameWithoutControls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ControlsIdle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ControlsHover)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The controls' share of a frame slot: what a frame with them takes beyond the same frame
    // without them (measured side by side in this run), over 16.67 ms.
    class ShareReporter : public benchmark::ConsoleReporter {
    public:
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs) {
                // With repetitions, the medians speak for the runs.
                if (!run.aggregate_name.empty() && run.aggregate_name != "median") continue;
                const double ms = run.GetAdjustedRealTime();  // in the benchmark's unit, ms
                if (run.benchmark_name().starts_with("FrameWithoutControls")) {
                    baseline_ = ms;
                    continue;
                }
                std::printf("%s: %.3f ms per frame, %.3f ms above the frame without controls = %.2f%% of a 60 Hz "
                            "frame slot\n",
                            run.benchmark_name().c_str(), ms, ms - baseline_, 100.0 * (ms - baseline_) / kFrameSlotMs);
            }
        }

    private:
        double baseline_ = 0.0;
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
