#pragma once
// The frame loop: turns a platform window into a paced sequence of frames. It owns the application's
// render context on the window, keeps one redraw request pending with the engine scheduler, and in
// each redraw runs one frame: follow resizes, predict the display time, run the debug UI, let the
// application update and draw, spend what is left of the frame slot on scheduled engine tasks, and
// present. Input events of the window pass the debug UI and the global hot keys before they reach
// the application. One per process; main thread only.

#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "platform/Window.h"
#include "render/core/RenderContext.h"
#include "viewer/app/FrameTiming.h"

namespace talvo {
class UIContext;
}
namespace talvo::text {
class FontManager;
}

namespace talvo::viewer {

// What the frame loop calls on the application; every operation does nothing by default.
class GraphicsAppDelegate {
public:
    virtual ~GraphicsAppDelegate() = default;
    virtual bool HandleEvent(const platform::Event& event);
    // `time`: the predicted display time of the frame, seconds.
    virtual void Update(double time);
    virtual void OnBeginFrame();
    virtual void Render(platform::Window& window, render::RenderContext& context);
    virtual void OnEndFrame();
    virtual void OnResize(platform::Window& window);
    virtual void OnGraphicsDeviceRecreated();
};

class IGraphicsApp : NonCopyable {
public:
    virtual ~IGraphicsApp() = default;
    [[nodiscard]] virtual bool Init(GraphicsAppDelegate* delegate, platform::Window* window,
                                    const render::RenderContextDesc& desc, text::FontManager* fontManager) = 0;
    virtual void Shutdown() = 0;
    // Drops the pending frame request: no frame runs until StartRendering.
    virtual void StopRendering() = 0;
    virtual void StartRendering() = 0;
    virtual void RunFrame() = 0;
    // Off: a frame draws only when the window is marked dirty.
    virtual void SetRenderContinuously(bool continuously) = 0;
    virtual platform::Window* GetWindow() const = 0;
    virtual Size2i GetRenderSize() const = 0;
    virtual void SetRenderSize(const Size2i& size) = 0;
    // On: the render context follows the window's pixel size.
    virtual void SetResizeWithWindow(bool resize) = 0;
    // The predicted display time of the current frame, seconds.
    virtual double GetNextFrameTime() const = 0;
};

class GraphicsApp final : public IGraphicsApp, public platform::WindowDelegate {
public:
    // The process's frame loop, made on first use.
    static GraphicsApp& Get();

    GraphicsApp() = default;
    ~GraphicsApp() override = default;

    [[nodiscard]] bool Init(GraphicsAppDelegate* delegate, platform::Window* window,
                            const render::RenderContextDesc& desc, text::FontManager* fontManager) override;
    void Shutdown() override;
    void StopRendering() override;
    void StartRendering() override { RequestAnimationFrame(); }
    void RunFrame() override;
    void SetRenderContinuously(bool continuously) override { renderContinuously_ = continuously; }
    platform::Window* GetWindow() const override { return window_; }
    Size2i GetRenderSize() const override;
    void SetRenderSize(const Size2i& size) override;
    void SetResizeWithWindow(bool resize) override { resizeWithWindow_ = resize; }
    double GetNextFrameTime() const override { return predictedDisplayTime_; }

    bool HandleEvent(platform::Window& window, const platform::Event& event) override;

    render::RenderContext* GetRenderContext() const { return context_; }

    // Drawn over every frame that drew, after the scene and before it is presented, with the
    // engine's context current (the host's on-screen controls). Empty: nothing.
    using OverlayPainter = std::function<void(platform::Window& window)>;
    void SetOverlayPainter(OverlayPainter painter) { overlay_ = std::move(painter); }
    // A frame draws at the next turn even though the scene did not change.
    void RequestDraw() { MarkDirty(); }
    // Off for one-shot pictures, where nobody watches the window: frames still update the viewer
    // and run the renderer's captures, but draw nothing into the window and present nothing.
    void SetShowsFrames(bool shows) { showsFrames_ = shows; }

private:
    void RequestAnimationFrame();
    void CheckResize();
    void Render();
    void MarkDirty();

    GraphicsAppDelegate* delegate_ = nullptr;
    bool renderContinuously_ = true;
    bool resizeWithWindow_ = true;
    bool showsFrames_ = true;
    platform::Window* window_ = nullptr;
    glm::vec2 windowSize_{0.0f};
    float pixelRatio_ = 0.0f;
    render::RenderContext* context_ = nullptr;
    double lastFrameStart_ = 0.0;
    double predictedDisplayTime_ = 0.0;
    FrameIntervalWindow intervals_;
    double frameStartMs_ = 0.0;
    bool uiDrewLastFrame_ = false;
    UIContext* uiContext_ = nullptr;
    OverlayPainter overlay_;
};

}  // namespace talvo::viewer
