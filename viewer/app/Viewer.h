#pragma once
// The document viewer: reads a presentation document and builds the presentation from it, and holds
// the services a presentation needs while it is shown (asset manager, sound manager, font registry).
// The application owns one; it opens every document through it, updates it every frame and closes it
// at the end. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "viewer/assets/fonts/FontRegistry.h"
#include "viewer/assets/paths/IAssetPathGenerator.h"
#include "viewer/assetmanager/AssetManager.h"
#include "foundation/path/Path.h"
#include "foundation/types/IntegerGeometry.h"
#include "viewer/app/LoadedPresentation.h"
#include "viewer/app/SavedViewerState.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/app/ViewerMetrics.h"
#include "viewer/app/ViewerOpenResult.h"
#include "viewer/app/ViewerSettings.h"
#include "viewer/tiles/MipmapServiceClient.h"
#include "viewer/tiles/TiledImageLoader.h"
#include "viewer/views/AudioManager.h"

namespace talvo::text {
class FontManager;
}
namespace talvo::mam {
class IMediaAssetManager;
}

namespace talvo::viewer {

class Viewer : public IViewerStateHolder {
public:
    Viewer();
    ~Viewer() override;
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Documents get their cache folders below `cacheFolder`; the presentation is drawn with `services`.
    void Init(const Rect2i& viewport, const ViewerSettings& settings, const Path& cacheFolder,
              const Path& resourcesFolder, text::FontManager* fontManager, const PresentationServices& services);

    // As Init, drawing with the process-wide renderer: its managers and a render scene of the viewer's
    // own, given back to the renderer at Close (before the renderer shuts down).
    // Text is drawn with `glyphs` (null: no text).
    void InitWithRenderer(const Rect2i& viewport, const ViewerSettings& settings, const Path& cacheFolder,
                          const Path& resourcesFolder, text::FontManager* fontManager, render::GlyphCaches* glyphs);

    // Reads the document file and opens it; a file that cannot be read leaves what is open as it is.
    [[nodiscard]] ViewerOpenResult OpenFromFile(const Path& xml, const std::string& oid,
                                                mam::IMediaAssetManager& mediaAssets, int32_t logoType,
                                                std::unique_ptr<IAssetPathGenerator> pathGenerator);
    // Drops what was open, then reads the text and builds its presentation.
    [[nodiscard]] ViewerOpenResult OpenFromMemory(const std::string& xml, const std::string& oid,
                                                  mam::IMediaAssetManager& mediaAssets, int32_t logoType,
                                                  std::unique_ptr<IAssetPathGenerator> pathGenerator);

    // Per frame, time in seconds; nothing while no presentation is loaded.
    void Update(double time);
    // Drops the presentation, its sounds, assets and fonts.
    void Reset();
    void Close();

    // IViewerStateHolder: the navigation system's saved state.
    void SaveState(Json::Value& app) override;
    bool CanRestoreState() const override { return presentation_.GetNavigationSystem() != nullptr; }
    void RestoreState(const Json::Value& app) override;

    LoadedPresentation& GetPresentation() { return presentation_; }
    const LoadedPresentation& GetPresentation() const { return presentation_; }
    INavigationSystem* GetNavigationSystem() const { return presentation_.GetNavigationSystem(); }
    LoadingStatus GetLoadingStatus() const { return presentation_.GetLoadingStatus(); }
    Signal<LoadingStatus>& GetLoadingStatusSignal() { return presentation_.GetLoadingStatusSignal(); }
    float GetLoadingProgress() const { return presentation_.GetLoadingProgress(); }
    Signal<float>& GetLoadingProgressSignal() { return presentation_.GetLoadingProgressSignal(); }
    SoundManager& GetSoundManager() { return soundManager_; }
    AssetManager& GetAssetManager() { return assetManager_; }
    TiledImageLoader& GetTiledImageLoader() { return tiledImageLoader_; }
    // Null unless "viewer.assets.use_mipmap_service" is on.
    MipmapServiceClient* GetMipmapServiceClient() const { return mipmapClient_.get(); }
    const ViewerSettings& GetSettings() const { return settings_; }
    const Path& GetCacheFolder() const { return cacheFolder_; }
    double GetCurrentTime() const { return currentTime_; }

private:
    // Finishes the download span once the loading status leaves "downloading".
    void WatchDownloads();
    void StopWatchingDownloads();

    ViewerSettings settings_;
    Path cacheFolder_;
    text::FontManager* fontManager_ = nullptr;
    FontRegistry fontRegistry_;
    AssetManager assetManager_;
    SoundManager soundManager_;
    // The loader asks the client until it is cleared: the client goes after it.
    std::unique_ptr<MipmapServiceClient> mipmapClient_;
    TiledImageLoader tiledImageLoader_;
    // The viewer starts no audio graph: on-canvas videos play silent.
    NullAudioManager audioManager_;
    LoadedPresentation presentation_{assetManager_, soundManager_};
    double currentTime_ = 0.0;
    LoadingTimer downloadTimer_{"assets_download"};
    std::optional<int32_t> downloadObserver_;
    // Made by InitWithRenderer.
    render::Scene* ownedRenderScene_ = nullptr;
};

}  // namespace talvo::viewer
