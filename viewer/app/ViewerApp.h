#pragma once
// The one object through which a host runs the viewer: it starts the frame loop on the host's
// window, opens a presentation and answers the host's questions. It holds almost no state: every
// operation goes to its implementation (internal::ViewerAppImpl), which owns everything; the frame
// loop reaches it as its GraphicsAppDelegate. Main thread only; needs an initialised engine.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "mam/manager/IMediaAssetManager.h"
#include "viewer/assets/paths/IAssetPathGenerator.h"
#include "foundation/base/NonCopyable.h"
#include "foundation/path/Path.h"
#include "viewer/app/GraphicsApp.h"
#include "foundation/signal/Signal.h"
#include "viewer/app/LoadingStatus.h"
#include "viewer/app/ViewerOpenResult.h"
#include "viewer/navigation/INavigationSystem.h"
#include "viewer/navigation/PresentLogger.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {

namespace internal {
class ViewerAppImpl;
}

class ViewerApp final : public GraphicsAppDelegate, NonCopyable {
public:
    using Options = std::map<std::string, std::string>;

    explicit ViewerApp(Options options = {});
    // Shutdown comes first.
    ~ViewerApp() override;

    // Starts the frame loop (drawing only when something changed) and the viewer on the window.
    [[nodiscard]] bool Init(platform::Window* window);
    // Stops the viewer when it started, then the frame loop in every case.
    void Shutdown();

    // The open operations: `assets` is the presentation's media asset manager and must outlive the
    // presentation; `logoType` is passed through to the viewer.
    [[nodiscard]] ViewerOpenResult OpenFromFile(const Path& xml, const std::string& oid, const std::string& xmlRevision,
                                                mam::IMediaAssetManager& assets, int32_t logoType,
                                                std::unique_ptr<IAssetPathGenerator> generator);
    [[nodiscard]] ViewerOpenResult OpenFromFileLocal(const Path& xml, const std::string& oid,
                                                     const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                     int32_t logoType);
    [[nodiscard]] ViewerOpenResult OpenFromMemory(const std::string& xml, const std::string& oid,
                                                  const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                  int32_t logoType, std::unique_ptr<IAssetPathGenerator> generator);
    [[nodiscard]] ViewerOpenResult OpenFromMemoryLocal(const std::string& xml, const std::string& oid,
                                                       const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                       int32_t logoType, const Path& folder);
    // Always 0.
    int32_t ReservedQuery() const { return 0; }
    // While off, input events are not handled.
    void SetInteractionFlag(bool enabled);
    // 0 for a custom or no aspect ratio, else 4/3 or 16/9.
    float GetDocumentAspectRatio() const;
    // The aspect the view applies (0: the window's).
    float GetContentAspectRatio() const;
    void SetContentAspectRatio(float ratio);
    const std::string& GetOid() const;
    const std::string& GetXmlRevision() const;

    // The open presentation's navigation (one object behind both), null before a document is open.
    INavigator* GetNavigator();
    INavigationSystem* GetNavigationSystem();
    LoadingStatus GetLoadingStatus();
    float GetLoadingProgress();
    // The host subscribes here; the signals outlive every document.
    Signal<LoadingStatus>& GetLoadingStatusSignal();
    Signal<float>& GetLoadingProgressSignal();
    // Told whenever the user acts on the canvas.
    void SetUserActivityCallback(std::function<void(UserActivityType)> callback);
    // Receives navigation and link events; not owned, may be null.
    void SetPresentLogger(IPresentVitrelLogger* logger);
    // The master volume of every sound channel.
    void SetVolume(float volume);
    float GetVolume();
    // Whether the path's audio has been started; false before a document is open.
    bool GetPathAudioFlag();
    bool HasAudioAt(const PathPosition& position);

    void Pause();
    void Resume();
    // After the system woke from sleep: rendering starts again with a whole new frame, and the
    // video players reopen where they stood.
    void OnSystemResume();
    // Writes the current view at the window's size once everything visible has loaded; `done` gets
    // the outcome once. False (done never called) while another screenshot is pending.
    [[nodiscard]] bool TakeScreenshot(const Path& path, std::function<void(bool)> done, double timeoutMs);
    // The view of a path position at width x height into `pixels` (RGBA, top row first).
    void GenerateThumbnail(const PathPosition& position, uint8_t* pixels, int32_t width, int32_t height,
                           std::function<void(bool)> done);
    // Width / height of the window, 1 without one.
    float GetWindowAspectRatio() const;
    // The bottom `pixels` rows of the window belong to the host's controls: the view fits the area
    // above them (0, the default: the whole window).
    void SetReservedBottom(int32_t pixels);
    // A document is open and its path has `position`.
    bool HasPathPosition(const PathPosition& position) const;
    // Whether the viewer state is restored on open and saved on shutdown (on by default); a host
    // turns it off for one-shot pictures, which show what was asked for and leave nothing behind.
    void SetKeepsState(bool keepsState);
    // Whether frames are drawn into the window and presented (on by default); a host turns it off,
    // before Init, for one-shot pictures, which are drawn into the capture's own target.
    void SetShowsFrames(bool shows) { showsFrames_ = shows; }
    // For tests and benchmarks that look inside; a host uses the operations above.
    internal::ViewerAppImpl& GetImpl() { return *impl_; }

    // GraphicsAppDelegate.
    bool HandleEvent(const platform::Event& event) override;
    void Update(double time) override;
    void Render(platform::Window& window, render::RenderContext& context) override;
    void OnEndFrame() override {}
    void OnResize(platform::Window& window) override;

private:
    bool initialized_ = false;
    bool showsFrames_ = true;
    platform::Window* window_ = nullptr;
    std::unique_ptr<internal::ViewerAppImpl> impl_;
};

}  // namespace talvo::viewer
