/*
 * Builds a presentation from document XML and keeps the viewer's services around it. Init hands
 * the presentation the host's services, with the viewer's own tiled-image loader and, when none is
 * given, its silent audio manager; InitWithRenderer fills those services in from the process-wide
 * renderer. Each open first resets everything, sets up the asset manager, parses and then loads
 * the presentation; while assets download, a signal observer times the download. Update drives
 * presentation, assets and tiles each frame, and only once a navigation system exists.
 */
#include "viewer/app/Viewer.h"

#include <cstring>
#include <utility>

#include "engine/Engine.h"
#include "engine/debugui/UIManager.h"
#include "foundation/config/EngineConfig.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "render/core/RendererInterface.h"
#include "viewer/views/ModelMaps.h"

namespace talvo::viewer {

// Text for logs; a value outside the enumeration prints its number, e.g. ViewerOpenResult(7).
std::ostream& operator<<(std::ostream& out, ViewerOpenResult result) {
    switch (result) {
        case ViewerOpenResult::Opened:
            return out << "opened";
        case ViewerOpenResult::FileUnreadable:
            return out << "document file unreadable";
        case ViewerOpenResult::NotDocumentXml:
            return out << "not document XML";
        case ViewerOpenResult::UnknownElement:
            return out << "unknown element";
        case ViewerOpenResult::UnsupportedType:
            return out << "unsupported document type";
    }
    return out << "ViewerOpenResult(" << static_cast<int32_t>(result) << ")";
}

Viewer::Viewer() = default;

Viewer::~Viewer() {
    StopWatchingDownloads();
    // The presentation's views hold assets of the manager: they go first.
    presentation_.Reset();
}

void Viewer::Init(const Rect2i& viewport, const ViewerSettings& settings, const Path& cacheFolder,
                  const Path& resourcesFolder, text::FontManager* fontManager, const PresentationServices& services) {
    settings_ = settings;
    cacheFolder_ = cacheFolder;
    // A copy, so the caller's services stay as given; tiled images always come from the viewer's
    // own loader.
    PresentationServices withLoader = services;
    withLoader.tiledImages = &tiledImageLoader_;
    if (withLoader.audio == nullptr) withLoader.audio = &audioManager_;
    presentation_.Init(viewport, withLoader, resourcesFolder);
    fontManager_ = fontManager;
    // The loader is cleared before the old client is dropped, so it never asks a client that is
    // gone.
    tiledImageLoader_.Clear();
    mipmapClient_.reset();
    if (settings_.useMipmapService) {
        log::Info("Using mipmap service on: %s", settings_.mipmapServiceUrl);
        mipmapClient_ = std::make_unique<MipmapServiceClient>();
        mipmapClient_->SetBaseUrl(settings_.mipmapServiceUrl);
        mipmapClient_->ReadCsrfToken(EngineConfig::Get());
    }
    // The loader gets the new client, or null when the mipmap service is off.
    tiledImageLoader_.Init(&assetManager_, services.renderer, mipmapClient_.get());
}

void Viewer::InitWithRenderer(const Rect2i& viewport, const ViewerSettings& settings, const Path& cacheFolder,
                              const Path& resourcesFolder, text::FontManager* fontManager,
                              render::GlyphCaches* glyphs) {
    render::RendererInterface& renderer = render::RendererInterface::Get();
    // The scene is made on the first call and reused by later calls until Close gives it back.
    if (ownedRenderScene_ == nullptr) ownedRenderScene_ = renderer.CreateScene();
    // On-canvas videos draw their controls with the engine's UI manager once graphics started it.
    UIManager& ui = Engine::Get().GetUIManager();
    // The UI manager is passed only when it has a default context; otherwise the presentation gets
    // null.
    Init(viewport, settings, cacheFolder, resourcesFolder, fontManager,
         PresentationServices{.renderScene = ownedRenderScene_,
                              .models = ShapeModelMaker::FromRenderer(),
                              .images = renderer.GetImageResourceManager(),
                              .renderer = &renderer,
                              .glyphs = glyphs,
                              .ui = ui.GetDefaultContext() != nullptr ? &ui : nullptr});
}

ViewerOpenResult Viewer::OpenFromFile(const Path& xml, const std::string& oid, mam::IMediaAssetManager& mediaAssets,
                                      int32_t logoType, std::unique_ptr<IAssetPathGenerator> pathGenerator) {
    FileSystem& fs = FileSystem::Get();
    const int64_t fileSize = fs.GetFileSize(xml);
    // A file above the document limit is refused before it is read, and whatever is open stays
    // open.
    if (fileSize > Document::GetMaxDocumentBytes()) {
        log::Error("ViewerAppImpl::OpenFromFile: document file %s is too large (%s bytes)", xml, fileSize);
        return ViewerOpenResult::NotDocumentXml;
    }
    int32_t size = 0;
    const std::unique_ptr<uint8_t[]> data = fs.ReadFile(xml, size);
    if (data == nullptr || size < 0) {
        log::Error("ViewerAppImpl::OpenFromFile: Couldn't open document file: %s", xml);
        return ViewerOpenResult::FileUnreadable;
    }
    // The text ends at the first zero byte, like the text of a file read as a C string.
    const char* text = reinterpret_cast<const char*>(data.get());
    // strnlen bounds the scan by the bytes read, so a file with no zero byte is taken whole.
    return OpenFromMemory(std::string(text, ::strnlen(text, static_cast<size_t>(size))), oid, mediaAssets, logoType,
                          std::move(pathGenerator));
}

ViewerOpenResult Viewer::OpenFromMemory(const std::string& xml, const std::string& oid,
                                        mam::IMediaAssetManager& mediaAssets, int32_t logoType,
                                        std::unique_ptr<IAssetPathGenerator> pathGenerator) {
    // Resetting first means any failure below leaves no document open.
    Reset();
    assetManager_.Init(fontManager_, &fontRegistry_, mediaAssets, std::move(pathGenerator), settings_.assets);

    LoadingTimer parseTimer("document_load_zdom");
    LoadingTimer buildTimer("document_load");
    parseTimer.Start();
    Document document;
    // Unknown items count as failure: the document is not loaded and UnknownElement is returned.
    switch (Document::OpenFromXml(xml, &document)) {
        case Document::Opened:
            break;
        case Document::OpenedWithUnknownItems:
            return ViewerOpenResult::UnknownElement;
        default:
            return ViewerOpenResult::NotDocumentXml;
    }
    parseTimer.Finish();
    buildTimer.Start();

    // The audio setting is applied before the presentation is built from the document.
    soundManager_.SetAudioEnabled(settings_.enableAudioPlayback);
    const Path documentFolder = common::DocumentCacheFolder(cacheFolder_, oid);
    if (!presentation_.Load(std::move(document), documentFolder, settings_, logoType)) {
        return ViewerOpenResult::UnsupportedType;
    }
    buildTimer.Finish();
    // Only a presentation still downloading assets is timed.
    if (presentation_.GetLoadingStatus() == LoadingStatus::DownloadingAssets) WatchDownloads();
    return ViewerOpenResult::Opened;
}

void Viewer::WatchDownloads() {
    downloadTimer_.Start();
    downloadObserver_ = presentation_.GetLoadingStatusSignal().Connect(
        MakeObserver<LoadingStatus>([this](const LoadingStatus& status) {
            // Other statuses are ignored; once the status turns to LoadingAssets the timer
            // finishes and the elapsed span is sent.
            if (status != LoadingStatus::LoadingAssets) return;
            downloadTimer_.Finish();
            SendDownloadStats(downloadTimer_.Elapsed());
        }),
        false);
}

void Viewer::StopWatchingDownloads() {
    // A reset of the presentation has dropped the observer already; an unknown id is ignored.
    if (downloadObserver_) presentation_.GetLoadingStatusSignal().Disconnect(*downloadObserver_);
    // Clearing the optional keeps a second call from disconnecting again.
    downloadObserver_.reset();
}

void Viewer::Update(double time) {
    currentTime_ = time;
    // Without a navigation system nothing is loaded, so assets and tiles are not updated either;
    // only the time is kept.
    if (presentation_.GetNavigationSystem() == nullptr) return;
    presentation_.Update(time);
    assetManager_.Update(time);
    tiledImageLoader_.Update();
}

void Viewer::Reset() {
    // The observer is dropped before the presentation resets, and the presentation goes before the
    // asset manager and fonts its views use.
    StopWatchingDownloads();
    presentation_.Reset();
    downloadTimer_.Reset();
    tiledImageLoader_.Clear();
    soundManager_.Clear();
    assetManager_.Clear();
    fontRegistry_.Clear();
}

void Viewer::Close() {
    Reset();
    downloadTimer_.Reset();
    // The scene exists only after InitWithRenderer; it is given back to the renderer here.
    if (ownedRenderScene_ != nullptr) {
        render::RendererInterface::Get().DestroyScene(ownedRenderScene_);
        ownedRenderScene_ = nullptr;
    }
}

// Both forward to the presentation, which holds the navigation system's state.
void Viewer::SaveState(Json::Value& app) { presentation_.SaveState(app); }

void Viewer::RestoreState(const Json::Value& app) { presentation_.RestoreState(app); }

}  // namespace talvo::viewer
