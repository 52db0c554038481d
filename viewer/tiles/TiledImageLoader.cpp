/*
 * Tracks each tiled image being loaded in an entry keyed by its pointer, holding its media asset,
 * a state (empty, an original-image download or a service load) and a serial renewed with every
 * state. Load queues the image, and Update sends the queue as one service request. The answer
 * sends misses to LoadFromOriginalImage and pyramids to LoadFromServiceResponse, which hands over
 * cached tiles or downloads packages whose unzips then hand over their levels. Service failures go
 * through FallbackToOriginalImage. Every completion checks both the image and the serial through
 * FindEntry, and checks a weak copy of aliveToken_, before it does anything.
 */
#include "viewer/tiles/TiledImageLoader.h"

#include <algorithm>
#include <utility>

#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/UnzipJob.h"
#include "foundation/log/Log.h"
#include "foundation/url/URLCoding.h"
#include "image/tiles/TilePaths.h"
#include "render/core/RendererInterface.h"
#include "render/models/TiledImage.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/tiles/MipmapServiceEvents.h"

namespace talvo::viewer {
namespace {

constexpr int32_t kUnzipJobPriority = 1;

// The first level of the list with a tile file missing from the folder, or -1.
int32_t FirstLevelWithMissingTile(const std::vector<image::TileLayout>& layouts, const std::vector<int32_t>& levels,
                                  const Path& folder, image::ImageFileFormat format) {
    FileSystem& fs = FileSystem::Get();
    for (int32_t level : levels) {
        // Every listed level must index into layouts. Levels are checked in the order given, so
        // for levels {2, 0} with a tile of level 2 missing the result is 2 and level 0 is never
        // looked at.
        const int32_t count = layouts[static_cast<size_t>(level)].GetTileCount();
        for (int32_t tile = 0; tile < count; ++tile) {
            if (!fs.Exists(image::TileFilePath(folder, level, tile, format))) return level;
        }
    }
    return -1;
}

}  // namespace

bool AreAllTilesCached(const std::vector<image::TileLayout>& layouts, const Path& folder,
                       image::ImageFileFormat format) {
    // Lists every level 0..n-1 so the whole pyramid is checked; with no layouts nothing can be
    // missing and the result is true.
    std::vector<int32_t> levels(layouts.size());
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<int32_t>(i);
    return FirstLevelWithMissingTile(layouts, levels, folder, format) < 0;
}

Path GetPackagePath(const Path& folder, int32_t index) {
    Path path = folder;
    // Index 3 gives the name "3.zip" inside the folder; the index is the package's position in
    // data.packages.
    path.Append(std::to_string(index) + ".zip");
    return path;
}

// The only strong owner of the token: once the loader is destroyed every callback's weak copy
// fails to lock and the callback returns at once.
TiledImageLoader::TiledImageLoader() : aliveToken_(std::make_shared<const bool>(true)) {}

TiledImageLoader::~TiledImageLoader() {
    Clear();
}

void TiledImageLoader::Init(AssetManager* assets, render::RendererInterface* renderer, MipmapServiceClient* client) {
    assets_ = assets;
    renderer_ = renderer;
    client_ = client;
}

TiledImageLoader::ImageEntry* TiledImageLoader::FindEntry(const render::TiledImage* image) {
    auto found = images_.find(image);
    return found != images_.end() ? &found->second : nullptr;
}

TiledImageLoader::ImageEntry* TiledImageLoader::FindEntry(const render::TiledImage* image, uint64_t serial) {
    ImageEntry* entry = FindEntry(image);
    // Matching the serial as well as the pointer rejects completions from an earlier state, or
    // from an earlier entry for the same image pointer.
    return entry != nullptr && entry->serial == serial ? entry : nullptr;
}

template <class State>
State& TiledImageLoader::EnterState(ImageEntry& entry, State state) {
    // Serials come from the same counter as Load's, so each state of each image gets its own.
    entry.serial = nextSerial_++;
    return entry.state.template emplace<State>(std::move(state));
}

void TiledImageLoader::Load(render::TiledImage* image, const MediaAsset& asset) {
    // A null image or one already tracked is ignored, so a second Load cannot restart a running
    // load.
    if (image == nullptr || images_.contains(image)) return;
    const uint64_t serial = nextSerial_++;
    images_.emplace(image, ImageEntry{.asset = asset, .state = {}, .serial = serial});
    std::weak_ptr<const bool> alive = aliveToken_;
    // The callback erases the entry on any state change of the image, whatever the reported flag.
    image->AddStateCallback([this, alive, image](bool) {
        if (alive.lock()) OnImageStateChanged(image);
    });
    // An image that had already finished dropped its entry just now.
    if (FindEntry(image, serial) == nullptr) return;
    image->Touch();
    // With a service client the image waits for the next Update's batched request; without one it
    // goes straight to its original file.
    if (client_ != nullptr) {
        pending_.push_back(image);
    } else {
        LoadFromOriginalImage(image);
    }
}

void TiledImageLoader::Update() {
    if (!pending_.empty() && client_ != nullptr) SendMipmapCacheRequests();
    if (renderer_ == nullptr || assets_ == nullptr) return;

    const int32_t frame = renderer_->GetFrameNumber();
    const int32_t assetFrame = assets_->GetFrameCounter();
    for (auto& [image, entry] : images_) {
        const render::TiledImageUsage& usage = image->GetUsage();
        if (usage.lastUsedFrame != frame) continue;
        if (auto* original = std::get_if<OriginalImageLoad>(&entry.state)) {
            if (Asset* download = original->download.GetAsset()) download->SetUsedFrame(assetFrame);
        } else if (auto* service = std::get_if<ServiceLoad>(&entry.state)) {
            const size_t levels = std::min(usage.levelLastUsedFrames.size(), service->data.levelPackages.size());
            for (size_t level = 0; level < levels; ++level) {
                if (usage.levelLastUsedFrames[level] != frame) continue;
                // A level drawn this frame raises its package: the unzip job moves to the front of
                // its queue and the download is stamped with the asset manager's frame counter.
                const auto package = static_cast<size_t>(service->data.levelPackages[level]);
                if (package < service->unzipJobs.size()) service->unzipJobs[package].MoveToFront();
                if (package < service->packageDownloads.size()) {
                    if (Asset* download = service->packageDownloads[package].GetAsset()) {
                        download->SetUsedFrame(assetFrame);
                    }
                }
            }
        }
    }
}

void TiledImageLoader::SendMipmapCacheRequests() {
    std::vector<MipmapServiceRequest> requests;
    requests.reserve(pending_.size());
    for (render::TiledImage* image : pending_) {
        const ImageEntry* entry = FindEntry(image);
        if (entry == nullptr) continue;
        MipmapServiceRequest request{.url = assets_->GetAssetUrl(entry->asset), .make_pot = false};
        // Targets are grouped by request, so images whose assets share a URL all wait on one key
        // and are all served by its answer.
        std::vector<RequestTarget>& targets = requests_[request];
        const bool known = std::any_of(targets.begin(), targets.end(),
                                       [&](const RequestTarget& t) { return t.image == image; });
        // An image is listed once per request, with the serial of its entry at the time.
        if (!known) targets.push_back({.image = image, .serial = entry->serial});
        requests.push_back(std::move(request));
    }
    pending_.clear();
    std::weak_ptr<const bool> alive = aliveToken_;
    client_->GetCacheInfoAsync(requests, [this, alive](MipmapServiceResponse response, bool) {
        if (alive.lock()) OnMipmapCacheResponse(response);
    });
}

// Moving the targets out and erasing the key means each target is acted on by at most one answer.
std::vector<TiledImageLoader::RequestTarget> TiledImageLoader::TakeRequestTargets(const MipmapServiceRequest& request) {
    auto found = requests_.find(request);
    if (found == requests_.end()) return {};
    std::vector<RequestTarget> targets = std::move(found->second);
    requests_.erase(found);
    return targets;
}

void TiledImageLoader::OnMipmapCacheResponse(const MipmapServiceResponse& response) {
    SendMipmapServiceStats(static_cast<int32_t>(response.packaged.size()), static_cast<int32_t>(response.misses.size()));
    // Only images still waiting for this answer act on it; the others were removed, cleared or
    // already served by an earlier answer for the same URL.
    for (const MipmapServiceRequest& miss : response.misses) {
        for (const RequestTarget& target : TakeRequestTargets(miss)) {
            if (FindEntry(target.image, target.serial) != nullptr) LoadFromOriginalImage(target.image);
        }
    }
    for (const PackagedMipmapData& data : response.packaged) {
        // The key is rebuilt from the pyramid's url and make_pot, so it finds the targets only
        // when these echo what was sent.
        for (const RequestTarget& target : TakeRequestTargets({.url = data.url, .make_pot = data.make_pot})) {
            if (FindEntry(target.image, target.serial) != nullptr) LoadFromServiceResponse(target.image, data);
        }
    }
}

void TiledImageLoader::LoadFromServiceResponse(render::TiledImage* image, const PackagedMipmapData& data) {
    ImageEntry* entry = FindEntry(image);
    if (entry == nullptr) return;
    // Renewing the serial here makes every completion of an earlier state be ignored from now on.
    ServiceLoad& load = EnterState(*entry, ServiceLoad{.data = data, .packageDownloads = {}, .unzipJobs = {}});
    // One slot per package lets unzip handles be stored by package index as unzips start in any
    // order; downloads are appended in package order.
    load.unzipJobs.resize(data.packages.size());
    load.packageDownloads.reserve(data.packages.size());
    const uint64_t serial = entry->serial;

    // Level 0's layout gives the full image size; the layouts are taken to hold at least that
    // level.
    const image::TileLayout& first = data.layouts.front();
    image->BeginMipmap(first.width, first.height, data.layouts);
    if (image->GetImpl()->GetLevelCount() != static_cast<int32_t>(data.layouts.size())) {
        FallbackToOriginalImage(image);  // the image refused the levels (logged)
        return;
    }
    const Path folder = image->GetCacheFolder();
    if (AreAllTilesCached(data.layouts, folder, data.format)) {
        // Handing over the last level may finish the image, which drops its entry.
        for (int32_t level = 0; level < static_cast<int32_t>(data.layouts.size()); ++level) {
            LoadLevelFromCache(image, data, level);
        }
        // The empty state holds nothing to release or prioritise; it is entered only if the entry
        // still carries this load's serial.
        if (ImageEntry* current = FindEntry(image, serial)) EnterState(*current, std::monostate());
        return;
    }
    if (!FileSystem::Get().CreateDirectories(folder)) {
        log::Error("TiledImageLoader::LoadFromServiceResponse: couldn't create the tile folder %s", folder.GetString());
        FallbackToOriginalImage(image);
        return;
    }
    std::weak_ptr<const bool> alive = aliveToken_;
    for (int32_t j = 0; j < static_cast<int32_t>(data.packages.size()); ++j) {
        AssetObserver download = assets_->RequestMipmapPackage(
            data.packages[static_cast<size_t>(j)].url, GetPackagePath(folder, j),
            [this, alive, image, serial, j](Asset* asset) {
                if (alive.lock()) OnLODPackageDownloaded(image, serial, asset, j);
            });
        // A package that was already there (or failed at once) has been handled inside the request,
        // and may have ended this state.
        ImageEntry* current = FindEntry(image, serial);
        if (current == nullptr) return;
        // An unchanged serial means the state is still this ServiceLoad, so std::get finds that
        // alternative.
        std::get<ServiceLoad>(current->state).packageDownloads.push_back(std::move(download));
    }
}

void TiledImageLoader::OnLODPackageDownloaded(render::TiledImage* image, uint64_t serial, Asset* asset,
                                              int32_t package) {
    ImageEntry* entry = FindEntry(image, serial);
    if (entry == nullptr) return;
    ServiceLoad& load = std::get<ServiceLoad>(entry->state);
    if (IsAssetReady(asset)) {
        std::weak_ptr<const bool> alive = aliveToken_;
        IJobSystem* jobs = JobSystem::Get();
        // The zip is unpacked into the image's cache folder, where the level tile paths point, and
        // deleted afterwards.
        JobHandle job = jobs->Add<UnzipJob>(
            jobs->GetDefaultJobQueue(kUnzipJobPriority),
            UnzipJobInput{.zipFile = asset->localPath, .targetFolder = image->GetCacheFolder(), .deleteAfter = true,
                          .viaMemory = false},
            [this, alive, image, serial, package](int32_t, bool ok) {
                if (alive.lock()) OnPackageUnzipped(image, serial, package, ok);
            });
        if (job.IsValid()) {
            load.unzipJobs[static_cast<size_t>(package)] = std::move(job);
            return;
        }
        // A job that was not queued would never report back: the image must not wait for it.
        log::Error("TiledImageLoader::OnLODPackageDownloaded: couldn't queue the unzip of %s",
                   asset->localPath.GetString());
        SendMipmapPackageFailure(load.data.packages[static_cast<size_t>(package)].url, "unzip");
        // The asset is passed on because a download that finished inside RequestMipmapPackage gets
        // here before its observer is stored in packageDownloads.
        FallbackToOriginalImage(image, asset);
        return;
    }
    SendMipmapPackageFailure(load.data.packages[static_cast<size_t>(package)].url, "download");
    FallbackToOriginalImage(image, asset);
}

void TiledImageLoader::OnPackageUnzipped(render::TiledImage* image, uint64_t serial, int32_t package, bool ok) {
    ImageEntry* entry = FindEntry(image, serial);
    if (entry == nullptr) return;
    // Handing over levels may finish the image and drop the entry: work on a copy.
    const PackagedMipmapData data = std::get<ServiceLoad>(entry->state).data;
    const PackageInfo& info = data.packages[static_cast<size_t>(package)];
    if (ok) {
        // A package is the service's word for what it holds: a level handed over must be complete.
        const int32_t missing = FirstLevelWithMissingTile(data.layouts, info.levels, image->GetCacheFolder(), data.format);
        if (missing >= 0) {
            log::Warn("TiledImageLoader::OnPackageUnzipped: package %s lacks tiles of level %d", UrlForLog(info.url),
                      missing);
            ok = false;
        }
    }
    if (!ok) {
        SendMipmapPackageFailure(info.url, "unzip");
        FallbackToOriginalImage(image);
        return;
    }
    // Levels go over in the package's listed order; the loop runs on the copy even if a handover
    // drops the entry.
    for (int32_t level : info.levels) LoadLevelFromCache(image, data, level);
}

void TiledImageLoader::FallbackToOriginalImage(render::TiledImage* image, Asset* failed) {
    ImageEntry* entry = FindEntry(image);
    if (entry == nullptr) return;
    // Only a service load has downloads and jobs to give back; any other state is simply replaced
    // by LoadFromOriginalImage.
    if (auto* load = std::get_if<ServiceLoad>(&entry->state)) {
        log::Info("TiledImageLoader::FallbackToOriginalImage: %s", UrlForLog(load->data.url));
        ReleaseServiceLoad(*load, failed);
    }
    LoadFromOriginalImage(image);
}

void TiledImageLoader::ReleaseServiceLoad(ServiceLoad& load, Asset* failed) {
    for (JobHandle& job : load.unzipJobs) job.Cancel();
    std::vector<Asset*> assets;
    for (AssetObserver& download : load.packageDownloads) {
        if (Asset* asset = download.GetAsset()) assets.push_back(asset);
    }
    // The failed asset is added only when no observer already holds it, so no asset is given back
    // twice.
    if (failed != nullptr && std::find(assets.begin(), assets.end(), failed) == assets.end()) assets.push_back(failed);
    // Detached first: giving an asset back must not call into this state.
    load.packageDownloads.clear();
    if (assets_ != nullptr) {
        for (Asset* asset : assets) assets_->ReleaseAsset(asset);
    }
}

void TiledImageLoader::LoadFromOriginalImage(render::TiledImage* image) {
    ImageEntry* entry = FindEntry(image);
    if (entry == nullptr) return;
    // The state is entered before the request so the serial the callback captures is this state's.
    EnterState(*entry, OriginalImageLoad());
    const uint64_t serial = entry->serial;
    const MediaAsset asset = entry->asset;  // the request may drop the entry before it returns
    std::weak_ptr<const bool> alive = aliveToken_;
    AssetObserver download = assets_->RequestImage(asset, [this, alive, image, serial](Asset* original) {
        if (alive.lock()) OnOriginalImageDownloaded(image, serial, original);
    });
    // A file that was there already, or no file to get, has been handled inside the request.
    if (ImageEntry* current = FindEntry(image, serial)) {
        // The observer is kept only if the request did not already finish, drop or replace this
        // state.
        std::get<OriginalImageLoad>(current->state).download = std::move(download);
    }
}

void TiledImageLoader::OnOriginalImageDownloaded(render::TiledImage* image, uint64_t serial, Asset* asset) {
    if (FindEntry(image, serial) == nullptr) return;
    if (IsAssetReady(asset)) {
        image->LoadFromSourceImage(asset->localPath, false);
    } else {
        image->MarkFailed();
    }
}

void TiledImageLoader::LoadLevelFromCache(render::TiledImage* image, const PackagedMipmapData& data, int32_t level) {
    const int32_t count = data.layouts[static_cast<size_t>(level)].GetTileCount();
    const Path& folder = image->GetCacheFolder();
    // scratchTiles_ is reused across calls and cleared first, so it holds just this level's paths,
    // tile 0 to count-1.
    scratchTiles_.clear();
    for (int32_t tile = 0; tile < count; ++tile) {
        scratchTiles_.push_back(image::TileFilePath(folder, level, tile, data.format));
    }
    image->SetLevelFiles(level, scratchTiles_);
}

void TiledImageLoader::OnImageStateChanged(const render::TiledImage* image) {
    // Whatever state the image reports, its entry goes, so every pending completion for it then
    // fails FindEntry.
    images_.erase(image);
}

void TiledImageLoader::Clear() {
    for (auto& [image, entry] : images_) {
        // Service loads give back their downloads and jobs before the entries holding them are
        // destroyed.
        if (auto* load = std::get_if<ServiceLoad>(&entry.state)) ReleaseServiceLoad(*load, nullptr);
    }
    images_.clear();
    pending_.clear();
}

}  // namespace talvo::viewer
