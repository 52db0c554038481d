#pragma once
// The start and end every canvas frame benchmark shares: the platform, a headless GL device and
// the renderer, one stencilled render target of the given size and one scene. A fixture whose
// start fails is skipped with "no OpenGL renderer".

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/core/Renderer.h"
#include "render/scene/Scene.h"

namespace talvo::render {

class HeadlessCanvasFixture : public benchmark::Fixture {
protected:
    // False (and the benchmark skipped) when no renderer starts.
    bool StartCanvas(benchmark::State& state, const char* name, Size2i size) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ready_ = platform::Init(name) && platform::GLDevice::Get().Init() && Renderer::Get().InitWithBackend(nullptr);
        if (!ready_) {
            state.SkipWithError("no OpenGL renderer");
            return false;
        }
        RenderContextDesc desc;
        desc.name = "canvas";
        desc.stencil = true;
        target_ = Renderer::Get().CreateRenderContext(size, desc);
        scene_ = Renderer::Get().CreateScene();
        return true;
    }

    void StopCanvas() {
        if (!ready_) return;
        Renderer::Get().DestroyScene(scene_);
        Renderer::Get().Shutdown();
        platform::GLDevice::Get().Shutdown();
        platform::Shutdown();
        ready_ = false;
    }

    bool ready_ = false;
    RenderContext* target_ = nullptr;
    Scene* scene_ = nullptr;
};

}  // namespace talvo::render
