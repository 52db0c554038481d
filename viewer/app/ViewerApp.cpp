/*
 * Forwards the host's calls to the implementation object, which owns the viewer and the
 * presentation. Init starts the shared GraphicsApp frame loop with this object as its delegate,
 * then initialises the implementation on the window; Shutdown stops the implementation only if
 * Init got that far, then always shuts the frame loop down. Loading, navigation, volume and aspect
 * queries reach the Viewer through the implementation, and the frame callbacks pass straight
 * through.
 */
#include "viewer/app/ViewerApp.h"

#include "engine/Engine.h"
#include "foundation/log/Log.h"
#include "platform/Window.h"
#include "viewer/app/ViewerAppImpl.h"

namespace talvo::viewer {

// The implementation is made here, so impl_ is set for the object's whole life.
ViewerApp::ViewerApp(Options options) : impl_(std::make_unique<internal::ViewerAppImpl>(std::move(options))) {}

ViewerApp::~ViewerApp() = default;

bool ViewerApp::Init(platform::Window* window) {
    // Stencil and multisampling for the canvas, no depth.
    const render::RenderContextDesc desc("Talvo Viewer app window", 1);
    // Frames are drawn only on demand; showsFrames_ takes effect only when set before this call.
    GraphicsApp& graphics = GraphicsApp::Get();
    graphics.SetRenderContinuously(false);
    graphics.SetShowsFrames(showsFrames_);
    // The implementation's font manager goes to graphics; on failure window_ and initialized_ stay
    // unset, so Shutdown skips the implementation.
    if (!graphics.Init(this, window, desc, &impl_->GetFontManager())) {
        log::Error("ViewerApp::Init: graphics initialization failed");
        return false;
    }
    window_ = window;
    impl_->Init(window);
    initialized_ = true;
    return true;
}

void ViewerApp::Shutdown() {
    // The flag lets a failed Init, or a second Shutdown, skip the implementation's shutdown.
    if (initialized_) {
        impl_->Shutdown();
        initialized_ = false;
    }
    GraphicsApp::Get().Shutdown();
    window_ = nullptr;
}

ViewerOpenResult ViewerApp::OpenFromFile(const Path& xml, const std::string& oid, const std::string& xmlRevision,
                                         mam::IMediaAssetManager& assets, int32_t logoType,
                                         std::unique_ptr<IAssetPathGenerator> generator) {
    // The open operations differ in source, file or memory; the Local variants take no path
    // generator, and all forward unchanged.
    return impl_->OpenFromFile(xml, oid, xmlRevision, assets, logoType, std::move(generator));
}

ViewerOpenResult ViewerApp::OpenFromFileLocal(const Path& xml, const std::string& oid, const std::string& xmlRevision,
                                              mam::IMediaAssetManager& assets, int32_t logoType) {
    return impl_->OpenFromFileLocal(xml, oid, xmlRevision, assets, logoType);
}

ViewerOpenResult ViewerApp::OpenFromMemory(const std::string& xml, const std::string& oid,
                                           const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                           int32_t logoType, std::unique_ptr<IAssetPathGenerator> generator) {
    return impl_->OpenFromMemory(xml, oid, xmlRevision, assets, logoType, std::move(generator));
}

ViewerOpenResult ViewerApp::OpenFromMemoryLocal(const std::string& xml, const std::string& oid,
                                                const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                int32_t logoType, const Path& folder) {
    return impl_->OpenFromMemoryLocal(xml, oid, xmlRevision, assets, logoType, folder);
}

void ViewerApp::SetInteractionFlag(bool enabled) { impl_->SetInteractionFlag(enabled); }

// The navigator is the navigation system itself, so both are null before a document is open.
INavigator* ViewerApp::GetNavigator() { return GetNavigationSystem(); }

INavigationSystem* ViewerApp::GetNavigationSystem() { return impl_->GetViewer().GetNavigationSystem(); }

LoadingStatus ViewerApp::GetLoadingStatus() { return impl_->GetViewer().GetLoadingStatus(); }

float ViewerApp::GetLoadingProgress() { return impl_->GetViewer().GetLoadingProgress(); }

Signal<LoadingStatus>& ViewerApp::GetLoadingStatusSignal() { return impl_->GetViewer().GetLoadingStatusSignal(); }

Signal<float>& ViewerApp::GetLoadingProgressSignal() { return impl_->GetViewer().GetLoadingProgressSignal(); }

void ViewerApp::SetUserActivityCallback(std::function<void(UserActivityType)> callback) {
    // The callback and the logger both live on the presentation's present logger.
    impl_->GetPresentation().GetPresentLogger().SetUserActivityCallback(std::move(callback));
}

void ViewerApp::SetPresentLogger(IPresentVitrelLogger* logger) {
    impl_->GetPresentation().GetPresentLogger().SetLogger(logger);
}

// The volume goes to the viewer's sound manager as its master volume.
void ViewerApp::SetVolume(float volume) { impl_->GetViewer().GetSoundManager().SetMasterVolume(volume); }

float ViewerApp::GetVolume() { return impl_->GetViewer().GetSoundManager().GetMasterVolume(); }

bool ViewerApp::GetPathAudioFlag() {
    INavigationSystem* navigation = GetNavigationSystem();
    // Without an open document the answer is false and no navigation call is made.
    return navigation != nullptr && navigation->IsAudioPlaybackStarted();
}

bool ViewerApp::HasAudioAt(const PathPosition& position) {
    INavigationSystem* navigation = GetNavigationSystem();
    return navigation != nullptr && navigation->HasAudioAt(position);
}

// The document aspect comes from the document; the content aspect is the one the view applies and
// can be set.
float ViewerApp::GetDocumentAspectRatio() const { return impl_->GetPresentation().GetDocumentAspectRatio(); }

float ViewerApp::GetContentAspectRatio() const { return impl_->GetPresentation().GetAspectRatio(); }

void ViewerApp::SetContentAspectRatio(float ratio) { impl_->GetPresentation().SetAspectRatio(ratio); }
void ViewerApp::SetReservedBottom(int32_t pixels) { impl_->SetReservedBottom(pixels); }

const std::string& ViewerApp::GetOid() const { return impl_->GetOid(); }

const std::string& ViewerApp::GetXmlRevision() const { return impl_->GetXmlRevision(); }

// Pause only stops rendering; Resume starts it again.
void ViewerApp::Pause() { GraphicsApp::Get().StopRendering(); }

void ViewerApp::Resume() { GraphicsApp::Get().StartRendering(); }

void ViewerApp::OnSystemResume() {
    log::Info("ViewerApp: the system woke from sleep");
    // A draw is requested before rendering resumes, so the first frame after sleep is a whole new
    // one; the engine then recovers its media.
    GraphicsApp::Get().RequestDraw();
    GraphicsApp::Get().StartRendering();
    Engine::Get().RecoverMedia();
}

bool ViewerApp::TakeScreenshot(const Path& path, std::function<void(bool)> done, double timeoutMs) {
    return impl_->TakeScreenshot(path, std::move(done), timeoutMs);
}

void ViewerApp::GenerateThumbnail(const PathPosition& position, uint8_t* pixels, int32_t width, int32_t height,
                                  std::function<void(bool)> done) {
    impl_->GenerateThumbnail(position, pixels, width, height, std::move(done));
}

float ViewerApp::GetWindowAspectRatio() const {
    // Without a window, or with zero height, the ratio is 1; e.g. 1280 x 720 gives about 1.78.
    if (window_ == nullptr) return 1.0f;
    const glm::vec2 size = window_->GetSize();
    return size.y > 0.0f ? size.x / size.y : 1.0f;
}

bool ViewerApp::HasPathPosition(const PathPosition& position) const { return impl_->HasPathPosition(position); }

void ViewerApp::SetKeepsState(bool keepsState) { impl_->SetKeepsState(keepsState); }

bool ViewerApp::HandleEvent(const platform::Event& event) { return impl_->HandleEvent(event); }

// The frame loop's callbacks pass to the implementation unchanged.
void ViewerApp::Update(double time) { impl_->Update(time); }

void ViewerApp::Render(platform::Window& window, render::RenderContext& context) { impl_->Render(window, context); }

void ViewerApp::OnResize(platform::Window& window) { impl_->OnResize(window); }

}  // namespace talvo::viewer
