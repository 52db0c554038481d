/*
 * Drives one viewer through its life. Init takes the window, reads the settings, and starts the
 * viewer with its renderer. Each open hands the document to the viewer; on success it records the
 * oid and revision, restarts the asset timer and frame count, sizes the view and restores any
 * saved state. Update, Render, OnResize and HandleEvent then act on the loaded presentation and
 * ask the window to redraw when something changed. Screenshots and thumbnails render through the
 * presentation by callbacks set in the constructor, and Shutdown and the destructor cancel them.
 */
#include "viewer/app/ViewerAppImpl.h"

#include <algorithm>

#include "document/open/Document.h"
#include "foundation/config/EngineConfig.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "platform/Window.h"
#include "render/text/GlyphCaches.h"
#include "viewer/app/CacheManifest.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/input/InputEvent.h"
#include "viewer/navigation/PathCursor.h"

namespace talvo::viewer::internal {

namespace {

// The window less the rows the host keeps at its bottom (at least one row stays).
Rect2i ViewportOf(const platform::Window* window, int32_t reservedBottom = 0) {
    // Without a window the viewport is a default rectangle.
    if (window == nullptr) return Rect2i();
    const glm::vec2 size = window->GetSize();
    const auto height = static_cast<int32_t>(size.y);
    // Example: an 800x600 window with 100 rows reserved gives 800x500. With 700 reserved it gives
    // max(min(600,1), -100) = 1 row. A window 0 rows high stays at 0, because min(0,1) is 0.
    return Rect2i(0, 0, static_cast<int32_t>(size.x), std::max(std::min(height, 1), height - reservedBottom));
}

}  // namespace

// screenshot_ and thumbnails_ are declared after viewer_, so they are built after it and destroyed
// before it. Their callbacks reach the presentation only through this object. The screenshot
// callback renders with the flag set and reports what is still incomplete.
ViewerAppImpl::ViewerAppImpl(ViewerOptions options)
    : options_(std::move(options)),
      screenshot_([this](render::RenderContext& context) { return GetPresentation().Render(context, true); },
                  [this] { return GetPresentation().DescribeIncomplete(); }),
      thumbnails_(
          [this](render::RenderContext& context, const PathPosition& position, int32_t width, int32_t height) {
              return GetPresentation().RenderThumbnail(context, position, width, height, viewer_.GetCurrentTime(),
                                                       true);
          },
          [this] {
              INavigationSystem* navigation = viewer_.GetNavigationSystem();
              // A viewer with no navigation system counts as not in flight.
              return navigation != nullptr && navigation->IsInFlight();
          }) {}

ViewerAppImpl::~ViewerAppImpl() {
    // Pending captures are cancelled before the viewer closes, so none renders a closed
    // presentation.
    screenshot_.Cancel();
    thumbnails_.CancelAll();
    viewer_.Close();
}

void ViewerAppImpl::Init(platform::Window* window) {
    window_ = window;
    LogBuildInfo();
    IsCacheUpToDate(ViewerCacheFolder(), kCacheVersion);
    stateSettings_.Read(EngineConfig::Get());
    // The settings are reset to defaults before Read, because Read only overwrites keys that are
    // present; otherwise a second Init would keep values from the first.
    settings_ = ViewerSettings{};
    settings_.Read(EngineConfig::Get());
    // The glyph caches must exist before InitWithRenderer, which takes a pointer to them.
    glyphCaches_ = std::make_unique<render::GlyphCaches>(fontManager_);
    // The first viewport reserves nothing; each open and resize applies reservedBottom_
    // afterwards.
    viewer_.InitWithRenderer(ViewportOf(window), settings_, ViewerCacheFolder(), Path(Root::Resources),
                             &fontManager_, glyphCaches_.get());
    performance_.Clear();
}

void ViewerAppImpl::Shutdown() {
    assetsProcessing_.Reset();
    performance_.Report();
    // SaveState runs before the viewer closes and before documentOpen_ is cleared, since it saves
    // only while a document is open.
    SaveState();
    viewer_.Close();
    oid_.clear();
    xmlRevision_.clear();
    documentOpen_ = false;
    screenshot_.Cancel();
    thumbnails_.CancelAll();
}

Path ViewerAppImpl::LocalAssetFolder(const Path& documentFolder) const {
    // With shared assets on, media comes from the AppData root instead of the document's own
    // folder.
    return stateSettings_.useSharedAssets ? Path(Root::AppData) : documentFolder;
}

ViewerOpenResult ViewerAppImpl::OpenFromFileLocal(const Path& xml, const std::string& oid,
                                                  const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                  int32_t logoType) {
    const Path folder = xml.GetParent();
    return OpenFromFile(xml, oid, xmlRevision, assets, logoType,
                        std::make_unique<AssetPathGenerator>(folder, LocalAssetFolder(folder)));
}

ViewerOpenResult ViewerAppImpl::OpenFromMemoryLocal(const std::string& xml, const std::string& oid,
                                                    const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                    int32_t logoType, const Path& folder) {
    // Relative paths of the default root, the saved state among them, now lie in that folder.
    FileSystem::Get().SetDefaultRoot(folder);
    // The default root stays set to this folder after the call returns, whether or not the open
    // succeeds.
    return OpenFromMemory(xml, oid, xmlRevision, assets, logoType,
                          std::make_unique<AssetPathGenerator>(folder, LocalAssetFolder(folder)));
}

ViewerOpenResult ViewerAppImpl::OpenFromFile(const Path& xml, const std::string& oid, const std::string& xmlRevision,
                                             mam::IMediaAssetManager& assets, int32_t logoType,
                                             std::unique_ptr<IAssetPathGenerator> generator) {
    // The oversized file is refused with the same result as an unreadable one, so callers cannot
    // tell the two apart.
    log::Info("Opening Talvo from %s. Oid: \"%s\", xml_revision: %s", xml.GetString(), oid, xmlRevision);
    // A file larger than the reader takes is refused before it is read into memory.
    if (const int64_t fileSize = FileSystem::Get().GetFileSize(xml); fileSize > Document::GetMaxDocumentBytes()) {
        log::Error("ViewerAppImpl::OpenFromFile: document %s is too large (%s bytes, the limit is %s)", xml.GetString(),
                   fileSize, Document::GetMaxDocumentBytes());
        return ViewerOpenResult::FileUnreadable;
    }
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = FileSystem::Get().ReadFile(xml, size);
    if (bytes == nullptr) {
        log::Error("ViewerAppImpl::OpenFromFile: Couldn't open document file: %s", xml.GetString());
        return ViewerOpenResult::FileUnreadable;
    }
    // The text stops at the first zero byte.
    return OpenFromMemoryInternal(std::string(reinterpret_cast<const char*>(bytes.get())), oid, xmlRevision, assets,
                                  logoType, std::move(generator));
}

ViewerOpenResult ViewerAppImpl::OpenFromMemory(const std::string& xml, const std::string& oid,
                                               const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                               int32_t logoType, std::unique_ptr<IAssetPathGenerator> generator) {
    log::Info("Opening Talvo from memory. Oid: \"%s\", xml_revision: %s", oid, xmlRevision);
    return OpenFromMemoryInternal(xml, oid, xmlRevision, assets, logoType, std::move(generator));
}

ViewerOpenResult ViewerAppImpl::OpenFromMemoryInternal(const std::string& xml, const std::string& oid,
                                                       const std::string& xmlRevision, mam::IMediaAssetManager& assets,
                                                       int32_t logoType, std::unique_ptr<IAssetPathGenerator> generator) {
    // Thumbnails queued for the previous document are dropped before the new document replaces it.
    thumbnails_.CancelAll();
    const ViewerOpenResult result = viewer_.OpenFromMemory(xml, oid, assets, logoType, std::move(generator));
    if (result == ViewerOpenResult::Opened) {
        oid_ = oid;
        xmlRevision_ = xmlRevision;
        // Starting the count at 0 makes Update send "document_shown" on the second frame after
        // this open.
        frameCount_ = 0;
        documentOpen_ = true;
        assetsProcessing_.Reset();
        // Reset and then Start, so every successful open measures asset processing from now.
        assetsProcessing_.Start();
        // The new presentation gets the current window size less the reserved rows.
        GetPresentation().SetViewport(ViewportOf(window_, reservedBottom_));
        // The result of the restore is ignored; a document without saved state opens as is.
        if (keepsState_) static_cast<void>(SavedViewerState(stateSettings_).Restore(viewer_, oid, xmlRevision));
        MarkWindowDirty();
    } else {
        // A failed open keeps the old oid_ and xmlRevision_, but with documentOpen_ false,
        // SaveState and HandleEvent do nothing.
        documentOpen_ = false;
    }
    return result;
}

void ViewerAppImpl::Update(double time) {
    // On the first call currentFrameTime_ is still -1, so the previous time equals the current one
    // and the first sample is 0 ms.
    previousFrameTime_ = currentFrameTime_ < 0.0 ? time : currentFrameTime_;
    currentFrameTime_ = time;
    // Sent in the second frame after an open: the first one has been shown by then.
    if (frameCount_++ == 1 && documentOpen_) SendLoadingStatus("document_shown");
    // The frame time is sent in milliseconds: frames at 1.000 s and 1.016 s give 16 ms. The render
    // result comes from the Render call before.
    if (performance_.AddSample((currentFrameTime_ - previousFrameTime_) * 1000.0, lastRenderResult_)) {
        performance_.Report();
    }
    screenshot_.OnFrame(currentFrameTime_);
    viewer_.Update(currentFrameTime_);
    ShowCursor();
    // The window keeps redrawing for as long as the presentation is animating or loading.
    if (!GetPresentation().IsIdle()) MarkWindowDirty();
}

void ViewerAppImpl::Render(platform::Window&, render::RenderContext& context) {
    // Kept for the next Update's performance sample.
    lastRenderResult_ = GetPresentation().Render(context, false);
}

void ViewerAppImpl::OnResize(platform::Window& window) {
    GetPresentation().SetViewport(ViewportOf(&window, reservedBottom_));
    MarkWindowDirty();
}

void ViewerAppImpl::SetReservedBottom(int32_t pixels) {
    // The check runs before clamping, so -5 against a stored 0 goes on, is stored as 0 and
    // reapplies the same viewport.
    if (pixels == reservedBottom_) return;
    reservedBottom_ = std::max(pixels, 0);
    // Before Init there is no window; the value is kept and applied by the next open or resize.
    if (window_ == nullptr) return;
    GetPresentation().SetViewport(ViewportOf(window_, reservedBottom_));
    MarkWindowDirty();
}

bool ViewerAppImpl::HandleEvent(const platform::Event& event) {
    // Without a document every event is reported as unused.
    if (!documentOpen_) return false;
    if (!GetPresentation().HandleEvent(FromPlatformEvent(event))) return false;
    MarkWindowDirty();
    return true;
}

bool ViewerAppImpl::HasPathPosition(const PathPosition& position) const {
    return documentOpen_ && IsValidPathPosition(viewer_.GetPresentation().GetPath(), position);
}

void ViewerAppImpl::ShowCursor() {
    if (window_ == nullptr) return;
    const platform::CursorKind cursor = GetPresentation().GetCursor();
    // The cursor is set only when it changed.
    if (window_->GetCursor() != cursor) window_->SetCursor(cursor);
}

void ViewerAppImpl::SaveState() {
    if (documentOpen_ && keepsState_) SavedViewerState(stateSettings_).Save(viewer_, oid_, xmlRevision_);
}

bool ViewerAppImpl::TakeScreenshot(const Path& path, std::function<void(bool)> done, double timeoutMs) {
    // The screenshot uses the whole window, ignoring reservedBottom_.
    const Rect2i viewport = ViewportOf(window_);
    return screenshot_.Take(path, std::move(done), timeoutMs, Size2i(viewport.width, viewport.height));
}

void ViewerAppImpl::GenerateThumbnail(const PathPosition& position, uint8_t* pixels, int32_t width, int32_t height,
                                      std::function<void(bool)> done) {
    // A position that is missing, or any request with no document open, ends here and `done` is
    // never called.
    if (!HasPathPosition(position)) {
        log::Error("Viewer::GenerateThumbnail: path position %s is invalid", position);
        return;
    }
    thumbnails_.Request(position, pixels, width, height, std::move(done));
}

void ViewerAppImpl::MarkWindowDirty() {
    if (window_ != nullptr) window_->SetNeedsDisplay(true);
}

}  // namespace talvo::viewer::internal
