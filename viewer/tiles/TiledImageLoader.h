#pragma once
// Decides where the mip levels of each tiled image of a presentation come from. With a mipmap
// service client, images queued during a frame are asked about in one service request at the next
// Update; a ready-made pyramid is taken from the image's tile cache folder when every tile is
// there, otherwise its zip packages are downloaded and unzipped into that folder. Whatever the
// service cannot serve (a miss, a failed download or unzip) falls back to the original image, which
// the tiled image then cuts into levels itself; without a client that is the only road.
// Main thread only; downloads, answers and unzip completions arrive as main-thread operations, or
// at once inside the call that asked when the asset is already finished.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/tiles/ITiledImageLoader.h"
#include "viewer/tiles/MipmapServiceClient.h"
#include "viewer/tiles/PackagedMipmapData.h"

namespace talvo::render {
class RendererInterface;
class TiledImage;
}  // namespace talvo::render

namespace talvo::viewer {

class AssetManager;

class TiledImageLoader final : public ITiledImageLoader {
public:
    TiledImageLoader();
    // Clear, then nothing that was asked calls back into this loader.
    ~TiledImageLoader() override;
    TiledImageLoader(const TiledImageLoader&) = delete;
    TiledImageLoader& operator=(const TiledImageLoader&) = delete;

    // The client may be null: then every image takes its original file. None of the three is owned.
    void Init(AssetManager* assets, render::RendererInterface* renderer, MipmapServiceClient* client);
    // Starts loading the image's levels; an image already being loaded is left as it is.
    void Load(render::TiledImage* image, const MediaAsset& asset) override;
    // Once per frame: sends the queued service request, then puts the downloads and unzip jobs of
    // what this frame drew first.
    void Update();
    // Drops every image: downloads are given back, unzip jobs cancelled, late completions ignored.
    void Clear();

    bool IsLoading(const render::TiledImage* image) const { return images_.contains(image); }
    size_t GetImageCount() const { return images_.size(); }

private:
    struct OriginalImageLoad {
        AssetObserver download{nullptr, AssetObserver::Callback()};
    };
    struct ServiceLoad {
        PackagedMipmapData data;
        std::vector<AssetObserver> packageDownloads;  // package order
        std::vector<JobHandle> unzipJobs;             // by package index
    };
    struct ImageEntry {
        MediaAsset asset;
        std::variant<std::monostate, OriginalImageLoad, ServiceLoad> state;
        uint64_t serial = 0;  // renewed with every state: tells late completions from current ones
    };
    // An image a service request was sent for, as its entry was then.
    struct RequestTarget {
        render::TiledImage* image = nullptr;
        uint64_t serial = 0;
    };

    ImageEntry* FindEntry(const render::TiledImage* image);
    // The entry only while its state is still the one of `serial`: a completion that ran in
    // between may have dropped the entry or put another state in its place.
    ImageEntry* FindEntry(const render::TiledImage* image, uint64_t serial);
    // Replaces the entry's state (dropping the old one) and renews its serial.
    template <class State>
    State& EnterState(ImageEntry& entry, State state);

    void SendMipmapCacheRequests();
    void OnMipmapCacheResponse(const MipmapServiceResponse& response);
    std::vector<RequestTarget> TakeRequestTargets(const MipmapServiceRequest& request);
    void LoadFromServiceResponse(render::TiledImage* image, const PackagedMipmapData& data);
    void LoadFromOriginalImage(render::TiledImage* image);
    void OnOriginalImageDownloaded(render::TiledImage* image, uint64_t serial, Asset* asset);
    void OnLODPackageDownloaded(render::TiledImage* image, uint64_t serial, Asset* asset, int32_t package);
    void OnPackageUnzipped(render::TiledImage* image, uint64_t serial, int32_t package, bool ok);
    // `failed`: the asset whose failure led here, given back too when the state does not hold it yet.
    void FallbackToOriginalImage(render::TiledImage* image, Asset* failed = nullptr);
    void LoadLevelFromCache(render::TiledImage* image, const PackagedMipmapData& data, int32_t level);
    void OnImageStateChanged(const render::TiledImage* image);
    // Cancels the unzip jobs and gives the package downloads back to the asset manager.
    void ReleaseServiceLoad(ServiceLoad& load, Asset* failed);

    AssetManager* assets_ = nullptr;
    render::RendererInterface* renderer_ = nullptr;
    MipmapServiceClient* client_ = nullptr;
    std::unordered_map<const render::TiledImage*, ImageEntry> images_;
    std::vector<render::TiledImage*> pending_;
    // Several images may share one source URL: each gets the answer.
    std::unordered_map<MipmapServiceRequest, std::vector<RequestTarget>, MipmapServiceRequest::Hash> requests_;
    std::vector<Path> scratchTiles_;
    uint64_t nextSerial_ = 1;
    // Answers hold a weak copy, so one arriving after the loader is gone does nothing.
    std::shared_ptr<const bool> aliveToken_;
};

// The tile files all exist for every level, in the tile cache layout.
bool AreAllTilesCached(const std::vector<image::TileLayout>& layouts, const Path& folder,
                       image::ImageFileFormat format);
// The download target of package `index` in the image's tile cache folder: "<index>.zip".
Path GetPackagePath(const Path& folder, int32_t index);

}  // namespace talvo::viewer
