#include "viewer/app/GraphicsApp.h"

#include "engine/Engine.h"
#include "engine/debugui/UIContext.h"
#include "foundation/clock/Clock.h"
#include "foundation/hotkeys/HotKeys.h"
#include "foundation/log/Log.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "render/core/RendererInterface.h"
#include "render/models/UIModel.h"

namespace talvo::viewer {

bool GraphicsAppDelegate::HandleEvent(const platform::Event&) { return false; }
void GraphicsAppDelegate::Update(double) {}
void GraphicsAppDelegate::OnBeginFrame() {}
void GraphicsAppDelegate::Render(platform::Window&, render::RenderContext&) {}
void GraphicsAppDelegate::OnEndFrame() {}
void GraphicsAppDelegate::OnResize(platform::Window&) {}
void GraphicsAppDelegate::OnGraphicsDeviceRecreated() {}

namespace {

EngineScheduler* Scheduler() { return static_cast<EngineScheduler*>(GetEngineScheduler()); }

Size2i PixelSize(glm::vec2 size, float scale) {
    return Size2i(static_cast<int32_t>(size.x * scale), static_cast<int32_t>(scale * size.y));
}

render::UIModel* UIModelOf(UIContext* context) {
    if (context == nullptr || context->GetUIModel() == nullptr) return nullptr;
    return render::UIModelImpl::FromInterface(context->GetUIModel())->GetHandle();
}

bool IsUIModelEmpty(UIContext* context) {
    return context == nullptr || context->GetUIModel() == nullptr ||
           render::UIModelImpl::FromInterface(context->GetUIModel())->IsEmpty();
}

}  // namespace

GraphicsApp& GraphicsApp::Get() {
    static GraphicsApp app;
    return app;
}

bool GraphicsApp::Init(GraphicsAppDelegate* delegate, platform::Window* window, const render::RenderContextDesc& desc,
                       text::FontManager* fontManager) {
    log::Info("======== GraphicsApp::Init ========");
    delegate_ = delegate;
    window_ = window;
    window->SetDelegate(this);
    if (!Engine::Get().InitGraphics(window, platform::GraphicsSettings{}, RendererOptions{.fontManager = fontManager})) {
        return false;
    }
    const Size2i pixels = PixelSize(window->GetSize(), window->GetScaleFactor());
    context_ = render::RendererInterface::Get().CreateRenderContextFromDesc(
        render::WindowContextDesc{.window = window, .width = pixels.width, .height = pixels.height, .desc = desc});
    if (context_ == nullptr) {
        log::Error("GraphicsApp::Init: no render context for the window");
        Shutdown();
        return false;
    }
    windowSize_ = window->GetSize();
    pixelRatio_ = windowSize_.x > 0.0f ? static_cast<float>(context_->GetSize().width) / windowSize_.x : 1.0f;
    context_->SetScale(pixelRatio_);
    uiContext_ = Engine::Get().GetUIManager().GetDefaultContext();
    RequestAnimationFrame();
    return true;
}

void GraphicsApp::Shutdown() {
    log::Info("======== GraphicsApp::Shutdown ========");
    if (context_ != nullptr) {
        render::RendererInterface::Get().DestroyRenderContext(context_);
        context_ = nullptr;
    }
    if (window_ != nullptr) {
        if (EngineScheduler* scheduler = Scheduler()) scheduler->CancelRedraw(window_);
        window_->SetDelegate(nullptr);
        window_ = nullptr;
    }
    uiContext_ = nullptr;
    delegate_ = nullptr;
    // A later Init starts its timing afresh.
    lastFrameStart_ = 0.0;
    predictedDisplayTime_ = 0.0;
    intervals_ = FrameIntervalWindow{};
    uiDrewLastFrame_ = false;
    Engine::Get().ShutdownGraphics();
}

void GraphicsApp::StopRendering() {
    if (EngineScheduler* scheduler = Scheduler(); scheduler != nullptr && window_ != nullptr) {
        scheduler->CancelRedraw(window_);
    }
}

Size2i GraphicsApp::GetRenderSize() const { return context_ != nullptr ? context_->GetSize() : Size2i(); }

void GraphicsApp::SetRenderSize(const Size2i& size) {
    if (context_ != nullptr) context_->SetSize(size);
}

void GraphicsApp::RequestAnimationFrame() {
    EngineScheduler* scheduler = Scheduler();
    if (scheduler == nullptr || window_ == nullptr) return;
    scheduler->RequestRedraw(window_, [this] { RunFrame(); });
}

void GraphicsApp::MarkDirty() {
    if (window_ != nullptr) window_->SetNeedsDisplay(true);
}

void GraphicsApp::RunFrame() {
    if (window_ == nullptr || context_ == nullptr) return;
    if (window_->IsDrawable()) CheckResize();

    const double nowMs = Clock::NowMs();
    const double now = nowMs / 1000.0;
    intervals_.Add(static_cast<float>(now - lastFrameStart_));
    lastFrameStart_ = now;
    predictedDisplayTime_ = PredictDisplayTime(predictedDisplayTime_, intervals_.Average(), now);
    frameStartMs_ = nowMs;

    if (uiContext_ != nullptr) {
        uiContext_->SetDisplaySize(windowSize_.x, windowSize_.y);
        uiContext_->SetScaleFactor(context_->GetScale());
        uiContext_->Render();
        // A closing UI gets one more frame to clear itself.
        const bool drawsNow = !IsUIModelEmpty(uiContext_);
        if (drawsNow || uiDrewLastFrame_) MarkDirty();
        uiDrewLastFrame_ = drawsNow;
    }

    if (delegate_ != nullptr) delegate_->Update(predictedDisplayTime_);
    Render();
    RequestAnimationFrame();
}

void GraphicsApp::CheckResize() {
    const glm::vec2 size = window_->GetSize();
    const float scale = window_->GetScaleFactor();
    if (resizeWithWindow_) {
        const Size2i pixels = PixelSize(size, scale);
        if (pixels != context_->GetSize()) {
            context_->SetSize(pixels);
            MarkDirty();
        }
    }
    const float ratio = size.x > 0.0f ? static_cast<float>(context_->GetSize().width) / size.x : pixelRatio_;
    if (context_->GetScale() != ratio) context_->SetScale(ratio);
    if (size != windowSize_ || ratio != pixelRatio_) {
        windowSize_ = size;
        pixelRatio_ = ratio;
        if (delegate_ != nullptr) delegate_->OnResize(*window_);
    }
}

void GraphicsApp::Render() {
    bool recreated = false;
    if (!Engine::Get().ValidateGraphicsDevice(&recreated)) return;
    if (recreated) {
        if (delegate_ != nullptr) delegate_->OnGraphicsDeviceRecreated();
        MarkDirty();
    }
    render::RendererInterface& renderer = render::RendererInterface::Get();
    // Pending captures run from the renderer's BeginFrame.
    renderer.BeginFrame();
    if (delegate_ != nullptr) delegate_->OnBeginFrame();

    bool drew = false;
    if (showsFrames_ && window_->IsDrawable() && (renderContinuously_ || window_->NeedsDisplay())) {
        const Size2i drawable = window_->GetDrawableSize();
        if (drawable.width > 0 || drawable.height > 0) {
            if (delegate_ != nullptr) delegate_->Render(*window_, *context_);
            const Size2i size = context_->GetSize();
            if (render::RenderPass* pass = context_->GetRenderPass()) pass->SetViewport(0, 0, size.width, size.height);
            context_->DrawUI(UIModelOf(uiContext_));
            context_->Submit();
        }
        window_->SetNeedsDisplay(false);
        drew = true;
    }
    renderer.EndFrame();
    if (delegate_ != nullptr) delegate_->OnEndFrame();
    if (drew && overlay_) overlay_(*window_);

    const double budgetMs = FrameTaskBudgetMs(Clock::NowMs() - frameStartMs_);
    if (EngineScheduler* scheduler = Scheduler(); scheduler != nullptr && budgetMs > 0.0) {
        scheduler->RunDueTasks(budgetMs);
    }
    if (drew) context_->Present();
}

bool GraphicsApp::HandleEvent(platform::Window& window, const platform::Event& event) {
    if (uiContext_ != nullptr && uiContext_->HandleEvent(event)) {
        MarkDirty();
        return true;
    }
    if (event.type == platform::EventType::KeyDown && !event.key.repeat &&
        HotKeys::Invoke(static_cast<int32_t>(event.key.keyCode))) {
        MarkDirty();
        return true;
    }
    static_cast<void>(window);
    return delegate_ != nullptr && delegate_->HandleEvent(event);
}

}  // namespace talvo::viewer
