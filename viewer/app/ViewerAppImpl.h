#pragma once
// What does the work behind the viewer application: starts the presentation after the frame loop is
// up, opens documents from a file or from memory, runs the per-frame update and drawing, takes
// screenshots and thumbnails, and stops everything again. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/path/Path.h"
#include "mam/manager/IMediaAssetManager.h"
#include "platform/Events.h"
#include "text/fonts/FontManager.h"
#include "viewer/app/PerformanceReport.h"
#include "viewer/app/SavedViewerState.h"
#include "viewer/app/Screenshot.h"
#include "viewer/app/ThumbnailCaptures.h"
#include "viewer/app/Viewer.h"
#include "viewer/app/ViewerMetrics.h"
#include "viewer/app/ViewerOpenResult.h"
#include "viewer/app/ViewerSettings.h"
#include "viewer/assets/paths/IAssetPathGenerator.h"

namespace talvo::platform {
class Window;
}
namespace talvo::render {
class GlyphCaches;
class RenderContext;
}  // namespace talvo::render

namespace talvo::viewer::internal {

using ViewerOptions = std::map<std::string, std::string>;

class ViewerAppImpl {
public:
    explicit ViewerAppImpl(ViewerOptions options);
    ~ViewerAppImpl();
    ViewerAppImpl(const ViewerAppImpl&) = delete;
    ViewerAppImpl& operator=(const ViewerAppImpl&) = delete;

    // After the frame loop started graphics on the window.
    void Init(platform::Window* window);
    void Shutdown();

    // Every open takes the media asset manager of the presentation (which must outlive it) and the
    // logo code the host passes through. The local opens find the media beside the document, or in
    // the data folder with shared assets on.
    [[nodiscard]] ViewerOpenResult OpenFromFileLocal(const Path& xml, const std::string& oid,
                                                     const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                     int32_t logoType);
    [[nodiscard]] ViewerOpenResult OpenFromMemoryLocal(const std::string& xml, const std::string& oid,
                                                       const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                       int32_t logoType, const Path& folder);
    [[nodiscard]] ViewerOpenResult OpenFromFile(const Path& xml, const std::string& oid, const std::string& xmlRevision,
                                                mam::IMediaAssetManager& assets, int32_t logoType,
                                                std::unique_ptr<IAssetPathGenerator> generator);
    [[nodiscard]] ViewerOpenResult OpenFromMemory(const std::string& xml, const std::string& oid,
                                                  const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                  int32_t logoType, std::unique_ptr<IAssetPathGenerator> generator);

    void Update(double time);
    void Render(platform::Window& window, render::RenderContext& context);
    void OnResize(platform::Window& window);
    void SetReservedBottom(int32_t pixels);
    // Keyboard and mouse stepping along the path; false for events it does not use.
    bool HandleEvent(const platform::Event& event);

    [[nodiscard]] bool TakeScreenshot(const Path& path, std::function<void(bool)> done, double timeoutMs);
    // Logged and dropped, without a callback, for a position the path does not have.
    void GenerateThumbnail(const PathPosition& position, uint8_t* pixels, int32_t width, int32_t height,
                           std::function<void(bool)> done);

    LoadedPresentation& GetPresentation() { return viewer_.GetPresentation(); }
    Viewer& GetViewer() { return viewer_; }
    // A document is open and its path has `position`.
    bool HasPathPosition(const PathPosition& position) const;
    // Whether the viewer state is restored on open and saved on shutdown (on by default). One-shot
    // pictures turn it off, so that they always show what was asked for and leave nothing behind.
    void SetKeepsState(bool keepsState) { keepsState_ = keepsState; }
    text::FontManager& GetFontManager() { return fontManager_; }
    render::GlyphCaches* GetGlyphCaches() const { return glyphCaches_.get(); }
    const std::string& GetOid() const { return oid_; }
    const std::string& GetXmlRevision() const { return xmlRevision_; }
    // The presentation's input flag: while off, input events are not handled.
    bool GetInteractionFlag() { return GetPresentation().IsInputEnabled(); }
    void SetInteractionFlag(bool enabled) { GetPresentation().SetInputEnabled(enabled); }
    double GetCurrentFrameTime() const { return currentFrameTime_; }
    int32_t GetFrameCount() const { return frameCount_; }
    const ViewerSettings& GetSettings() const { return settings_; }

private:
    ViewerOpenResult OpenFromMemoryInternal(const std::string& xml, const std::string& oid,
                                            const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                            int32_t logoType, std::unique_ptr<IAssetPathGenerator> generator);
    // The folder the local opens take the media from.
    Path LocalAssetFolder(const Path& documentFolder) const;
    void MarkWindowDirty();
    void SaveState();
    // The navigation's cursor shown on the window.
    void ShowCursor();

    platform::Window* window_ = nullptr;
    // Rows at the window's bottom that the view leaves to the host's controls.
    int32_t reservedBottom_ = 0;
    ViewerStateSettings stateSettings_;
    ViewerOptions options_;
    text::FontManager fontManager_;
    // Made once graphics are up; outlives the renderer's shutdown (the text models use it).
    std::unique_ptr<render::GlyphCaches> glyphCaches_;
    ViewerSettings settings_;
    Viewer viewer_;
    bool keepsState_ = true;
    std::string oid_;
    std::string xmlRevision_;
    bool documentOpen_ = false;
    double currentFrameTime_ = -1.0;
    double previousFrameTime_ = -1.0;
    LoadingTimer assetsProcessing_{"assets_processing"};
    PerformanceReport performance_;
    bool lastRenderResult_ = false;
    int32_t frameCount_ = 0;
    Screenshot screenshot_;
    ThumbnailCaptures thumbnails_;
};

}  // namespace talvo::viewer::internal
