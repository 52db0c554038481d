#include "viewer/assetmanager/AssetManager.h"

#include <algorithm>

#include "foundation/config/EngineConfig.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/FileDeleteJob.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "mam/manager/IMediaAssetManager.h"

namespace talvo::viewer {
namespace {

// The job runs to its end although nobody keeps its handle.
void StartFileDeleteJob(const Path& path) {
    IJobSystem* jobs = JobSystem::Get();
    JobHandle handle =
        jobs->Add<FileDeleteJob>(jobs->GetDefaultJobQueue(2), path, [path](int32_t, bool deleted) {
            if (!deleted) {
                log::Warn("AssetManager::StartFileDeleteJob: Couldn't delete removed asset: %s",
                          FileSystem::Get().ToNativePath(path));
            }
        });
    handle.Release();
}

}  // namespace

AssetManagerSettings AssetManagerSettings::FromConfig(const EngineConfig& config) {
    return AssetManagerSettings{
        .downloadsEnabled = !config.GetBool("viewer.assets.disable_download").value_or(false),
        .streamingEnabled = config.GetBool("viewer.assets.enable_streaming").value_or(false),
        .maxRetryCount = config.GetInt("viewer.assets.max_retry_count").value_or(10),
        .urlFlags = {.forceHttps = config.GetBool("viewer.assets.force_https").value_or(false),
                     .useCloudfront = config.GetBool("viewer.assets.use_cloudfront").value_or(false),
                     .useYoutubeProxy = config.GetBool("viewer.assets.use_youtube_proxy").value_or(false)},
        .hosts = AssetHosts::FromConfig(config),
    };
}

AssetManager::AssetDownloadItem::AssetDownloadItem(const std::string& key, const std::string& url, const Path& path,
                                                   AssetKind kind, uint64_t entrySerial)
    : asset(key, path, url, static_cast<int32_t>(kind), false),
      download("", "", Path(Root::Default), nullptr),
      serial(entrySerial) {}

AssetManager::AssetManager() = default;

AssetManager::~AssetManager() {
    // Entries go before the rest: their cancelled requests and detached observers must not
    // find a half-destroyed manager.
    downloadQueue_.clear();
    entries_.clear();
}

void AssetManager::Init(text::FontManager* fontManager, FontRegistry* fontRegistry,
                        mam::IMediaAssetManager& mediaAssetManager, std::unique_ptr<IAssetPathGenerator> pathGenerator,
                        const AssetManagerSettings& settings) {
    fontManager_ = fontManager;
    fontRegistry_ = fontRegistry;
    mediaAssetManager_ = &mediaAssetManager;
    pathGenerator_ = std::move(pathGenerator);
    settings_ = settings;
    frameCounter_ = 1;
    preparedCount_ = 0;
    ResetBackOff();
    downloadsInFlight_ = 0;
    lastInfoPollTime_ = -1.0;
    infoRequestCount_ = 0;
    infoAnswerCount_ = 0;
    // Questions of an earlier document never reach this one.
    pendingInfoRequests_.clear();
    documentToken_ = std::make_shared<const bool>(true);
}

void AssetManager::Clear() {
    retryList_.clear();
    downloadQueue_.clear();
    // Erasing cancels every request in flight, so none is in flight afterwards.
    entries_.clear();
    preparedCount_ = 0;
    downloadsInFlight_ = 0;
    fontUrls_.clear();
    pathGenerator_.reset();
    pendingInfoRequests_.clear();
    documentToken_.reset();
}

AssetManager::AssetDownloadItem* AssetManager::FindEntry(const std::string& key) {
    auto found = entries_.find(key);
    return found != entries_.end() ? &found->second : nullptr;
}

void AssetManager::EraseEntry(const std::string& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return;
    if (found->second.state == EntryState::kEntryPrepared) --preparedCount_;
    entries_.erase(found);
}

void AssetManager::ResetBackOff() {
    retryCount_ = 0;
    retryDelay_ = 1;
    lastRetryTime_ = 0.0;
}

AssetObserver AssetManager::RequestAsset(const std::string& key, const std::string& url, const Path& path,
                                         AssetKind kind, Callback callback) {
    if (AssetDownloadItem* existing = FindEntry(key)) {
        return AssetObserver(&existing->asset, std::move(callback));
    }
    auto [inserted, added] = entries_.try_emplace(key, key, url, path, kind, nextSerial_++);
    AssetDownloadItem& entry = inserted->second;
    const uint64_t serial = entry.serial;
    if (kind == AssetKind::VimeoThumbnail) {
        InitVimeoThumbnailDownload(key, entry);
    } else {
        InitFullAssetDownload(key, entry);
    }
    // The preparation cannot erase the entry (nobody holds it yet), but look again rather than trust that.
    AssetDownloadItem* current = FindEntry(key);
    if (current == nullptr || current->serial != serial) {
        return AssetObserver(nullptr, std::move(callback));
    }
    return AssetObserver(&current->asset, std::move(callback));
}

void AssetManager::CompletePreparation(const std::string& key, bool ok) {
    AssetDownloadItem* entry = FindEntry(key);
    if (entry == nullptr) {
        log::Error("AssetManager::CompletePreparation: couldn't find asset '%s'", key);
        return;
    }
    if (entry->asset.GetState() != AssetState::Pending) {
        log::Error("AssetManager::CompletePreparation: invalid state for asset '%s'", key);
        return;
    }
    if (ok) {
        ResetBackOff();
    } else {
        if (!entry->download.retryable) ResetBackOff();
        if (static_cast<AssetKind>(entry->asset.kind) != AssetKind::MipmapPackage && entry->download.retryable &&
            retryCount_ < settings_.maxRetryCount) {
            retryList_.push_back(key);
            entry->awaitingRetry = true;
            entry->state = EntryState::kEntryCreated;
            return;
        }
    }
    if (!ok) ReportMissingFile(*entry);
    const uint64_t serial = entry->serial;
    entry->state = EntryState::kEntryCompleting;
    // Observers may release this asset, request others, drop themselves or even clear the
    // document: the entry is looked up again afterwards.
    entry->asset.SetState(ok ? AssetState::Ready : AssetState::Failed);
    entry = FindEntry(key);
    if (entry == nullptr || entry->serial != serial) return;
    if (entry->state == EntryState::kEntryReleased) {
        EraseEntry(key);
        return;
    }
    entry->state = EntryState::kEntryPrepared;
    ++preparedCount_;
}

// An asset fails for good only when its file is not where it belongs: the message names that
// place, so a bundle made by hand can be mended (the URL stays out of the log).
void AssetManager::ReportMissingFile(const AssetDownloadItem& entry) {
    const Path& path = entry.asset.localPath;
    if (path.GetFileName().empty()) return;  // no file of its own to look for (a video without URL)
    log::Warn("AssetManager::CompletePreparation: the file \"%s\" is not in %s", path.GetFileName(),
              FileSystem::Get().ToNativePath(path.GetParent()));
}

void AssetManager::ReleaseAsset(Asset* asset) {
    if (asset == nullptr) return;
    const std::string key = asset->key;
    AssetDownloadItem* entry = FindEntry(key);
    if (entry == nullptr || &entry->asset != asset || entry->state == EntryState::kEntryReleased) return;
    switch (entry->state) {
        case EntryState::kEntryDownloading:
            --downloadsInFlight_;
            break;
        case EntryState::kEntryQueued: {
            auto found = std::find(downloadQueue_.begin(), downloadQueue_.end(), entry);
            if (found != downloadQueue_.end()) {
                *found = downloadQueue_.back();
                downloadQueue_.pop_back();
            }
            break;
        }
        case EntryState::kEntryPrepared:
            // Only a file this program downloaded into the cache is its to delete; one found in
            // the bundle belongs to the presentation.
            if (entry->downloadedHere) StartFileDeleteJob(entry->asset.localPath);
            break;
        case EntryState::kEntryCompleting:
            entry->state = EntryState::kEntryReleased;  // erased when its observers have been told
            return;
        default:
            break;
    }
    EraseEntry(key);
}

}  // namespace talvo::viewer
