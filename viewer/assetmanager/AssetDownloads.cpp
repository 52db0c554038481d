// How an entry gets its file: the local file, streaming, or a download through the HTTP service
// (at most six at a time, in download order), retried with a growing delay when worth it.

#include <algorithm>

#include "foundation/fs/FileSystem.h"
#include "foundation/http/IHTTPService.h"
#include "foundation/log/Log.h"
#include "foundation/metrics/Metrics.h"
#include "mam/manager/IMediaAssetManager.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/assets/urls/VimeoMetadata.h"

namespace talvo::viewer {
namespace {

// A path without a file name (a video without URL gets the bare root) names a folder, not a file.
bool LocalFileExists(const Path& path) {
    return !path.GetFileName().empty() && FileSystem::Get().Exists(path);
}

bool IsStreamable(AssetKind kind) { return kind == AssetKind::Video || kind == AssetKind::Sound; }

}  // namespace

void AssetManager::InitFullAssetDownload(const std::string& key, AssetDownloadItem& entry) {
    Asset& asset = entry.asset;
    if (LocalFileExists(asset.localPath)) {
        CompletePreparation(key, true);
        return;
    }
    if (settings_.streamingEnabled && IsStreamable(static_cast<AssetKind>(asset.kind))) {
        asset.streamed = true;  // played from its URL
        CompletePreparation(key, true);
        return;
    }
    if (!settings_.downloadsEnabled) {
        CompletePreparation(key, false);
        return;
    }
    if (asset.url.empty()) {
        log::Error("AssetManager::InitFullAssetDownload: empty asset URL for asset %s", asset.localPath);
        CompletePreparation(key, false);
        return;
    }
    Enqueue(key, entry);
}

void AssetManager::Enqueue(const std::string& key, AssetDownloadItem& entry) {
    entry.download = DownloadItem(key, entry.asset.url, entry.asset.localPath,
                                  [this](unsigned requestId, const DownloadItem& download) {
                                      OnDownloadComplete(requestId, download);
                                  });
    entry.state = EntryState::kEntryQueued;
    downloadQueue_.push_back(&entry);
}

void AssetManager::InitVimeoThumbnailDownload(const std::string& key, AssetDownloadItem& entry) {
    if (LocalFileExists(entry.asset.localPath)) {
        CompletePreparation(key, true);
        return;
    }
    if (!settings_.downloadsEnabled) {
        CompletePreparation(key, false);
        return;
    }
    IHTTPService* service = GetHTTPService();
    if (service == nullptr) {
        log::Error("AssetManager::InitVimeoThumbnailDownload: no HTTP service for asset %s", entry.asset.localPath);
        CompletePreparation(key, false);
        return;
    }
    // Outside the download queue and its limit; the entry stays created until the reply.
    const uint64_t serial = entry.serial;
    const unsigned id = service->SendRequest(
        HTTPRequest(entry.asset.url, HTTPMethod::Get, {}, ""),
        JSONResponseCallback([this, key](unsigned requestId, HTTPResponseCode status, Json::Value& document,
                                         bool parsed) { OnVimeoMetadata(key, requestId, status, document, parsed); }));
    // A service that is not running answers inside the call; the entry may be finished already.
    AssetDownloadItem* current = FindEntry(key);
    if (current != nullptr && current->serial == serial && current->state == EntryState::kEntryCreated &&
        current->asset.GetState() == AssetState::Pending) {
        current->request.Reset(id);
    }
}

void AssetManager::OnVimeoMetadata(const std::string& key, unsigned, HTTPResponseCode status, const Json::Value& document,
                                   bool parsed) {
    AssetDownloadItem* entry = FindEntry(key);
    if (entry == nullptr || entry->state != EntryState::kEntryCreated || entry->asset.GetState() != AssetState::Pending) return;
    entry->request.Release();
    const std::optional<std::string> imageUrl =
        parsed && status == HTTPResponseCode::Ok ? ReadVimeoThumbnailUrl(document) : std::nullopt;
    if (imageUrl) {
        entry->asset.url = *imageUrl;
        InitFullAssetDownload(key, *entry);
        return;
    }
    log::Warn("Vimeo detail json request failed");
    CompletePreparation(key, false);
}

void AssetManager::Update(double now) {
    PollInfoRequests(now);
    if (mediaAssetManager_ != nullptr) mediaAssetManager_->DispatchDeferredQueries();
    if (!settings_.downloadsEnabled) return;
    RunRetryPass(now);
    if (downloadsInFlight_ < kMaxDownloadsInFlight && !downloadQueue_.empty()) {
        StartDownloads(std::min(kMaxDownloadsInFlight - downloadsInFlight_, static_cast<int32_t>(downloadQueue_.size())));
    }
    ++frameCounter_;
}

void AssetManager::RunRetryPass(double now) {
    if (retryList_.empty() || retryCount_ >= settings_.maxRetryCount ||
        now - lastRetryTime_ < static_cast<double>(retryDelay_)) {
        return;
    }
    lastRetryTime_ = now;
    ++retryCount_;
    // 2, 4, 8 ... seconds; a configured retry count beyond 30 stays at the largest delay an int holds.
    retryDelay_ = int32_t{1} << std::min(retryCount_, 30);
    for (const std::string& key : retryList_) {
        // A key released and requested again since its failure has a new entry of its own that
        // is not waiting for this pass (it may be queued already).
        AssetDownloadItem* entry = FindEntry(key);
        if (entry == nullptr || !entry->awaitingRetry || entry->state != EntryState::kEntryCreated) continue;
        entry->awaitingRetry = false;
        Enqueue(key, *entry);
    }
    retryList_.clear();
}

bool AssetManager::IsUrgent(const AssetDownloadItem& entry) const {
    return static_cast<AssetKind>(entry.asset.kind) == AssetKind::Font ||
           entry.asset.GetUsedFrame() == frameCounter_;
}

void AssetManager::StartDownloads(int32_t count) {
    // The last `count` positions get the entries that come first in download order.
    const auto goesLater = [this](const AssetDownloadItem* a, const AssetDownloadItem* b) {
        const bool urgentA = IsUrgent(*a);
        const bool urgentB = IsUrgent(*b);
        if (urgentA != urgentB) return urgentB;
        return GetDownloadRank(static_cast<AssetKind>(a->asset.kind)) >
               GetDownloadRank(static_cast<AssetKind>(b->asset.kind));
    };
    const auto split = downloadQueue_.end() - count;
    std::nth_element(downloadQueue_.begin(), split, downloadQueue_.end(), goesLater);
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (auto it = split; it != downloadQueue_.end(); ++it) {
        (*it)->state = EntryState::kEntryDownloading;
        ++downloadsInFlight_;
        keys.push_back((*it)->asset.key);
    }
    downloadQueue_.erase(split, downloadQueue_.end());

    // Completions and observer callbacks may run inside DownloadFile (a refused request) and
    // change any entry, so each is looked up by key.
    for (const std::string& key : keys) {
        AssetDownloadItem* entry = FindEntry(key);
        if (entry == nullptr || entry->state != EntryState::kEntryDownloading) continue;
        const uint64_t serial = entry->serial;
        const unsigned id = DownloadFile(entry->download);
        entry = FindEntry(key);
        if (entry == nullptr || entry->serial != serial || entry->state != EntryState::kEntryDownloading) continue;
        if (id != 0) {
            entry->request.Reset(id);
            continue;
        }
        // Refused without a completion (an empty target path, no HTTP service): a failure that
        // is not worth retrying, rather than a slot held for ever.
        log::Error("AssetManager::StartDownloads: download of asset %s was refused", entry->asset.localPath);
        --downloadsInFlight_;
        entry->download.failed = true;
        entry->download.retryable = false;
        CompletePreparation(key, false);
    }
}

void AssetManager::OnDownloadComplete(unsigned, const DownloadItem& download) {
    --downloadsInFlight_;
    const std::string key = download.key;  // the item lives in the entry, which may go below
    const bool failed = download.failed;
    if (AssetDownloadItem* entry = FindEntry(key)) {
        if (static_cast<AssetKind>(entry->asset.kind) == AssetKind::YouTubeThumbnail &&
            settings_.urlFlags.useYoutubeProxy) {
            SendMetric("youtube_thumbnail_download", "machine",
                       {{.name = "url", .value = download.url}, {.name = "success", .value = !failed}});
        }
        entry->request.Release();
        entry->downloadedHere = !failed;
    }
    CompletePreparation(key, !failed);
}

}  // namespace talvo::viewer
