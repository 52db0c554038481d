/*
 * Implements the manager over a SQLiteAssetRegistry, an IMasClient and a QueryDispatcher that
 * calls back into it. QueryAssetInfo splits the asked ids into those the registry holds and those
 * it lacks. When none are lacking, the stored answers are posted through the scheduler; otherwise
 * the lacking ids go to the service, and Answer runs when it replies. Answer stores the ready
 * service results, rereads the stored ones and merges both back into the caller's order. Every
 * description handed out passes through ResolveFilePaths against the folder that Init keeps.
 */
#include "mam/manager/MediaAssetManager.h"

#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "mam/service/MasClient.h"
#include "viewer/assets/paths/SafeNames.h"

namespace talvo::mam {
namespace {

// Queue given to PostTask for answers built wholly from the registry.
constexpr int32_t kCallbackQueue = 1;

// Hands a finished result list to its callback on the main thread.
class MAMCallbackOperation final : public Operation {
public:
    // Owns both the callback and the results, so the queued task outlives the QueryAssetInfo call
    // that posted it.
    MAMCallbackOperation(AssetInfoResultCallback callback, std::vector<AssetInfoRequestResult> results)
        : callback_(std::move(callback)), results_(std::move(results)) {}
    void Execute() override { callback_(results_); }

private:
    AssetInfoResultCallback callback_;
    std::vector<AssetInfoRequestResult> results_;
};

}  // namespace

void ResolveFilePaths(AssetInfo* info, const Path& assetFolder) {
    // Null and non-ZEB descriptions are left untouched; the static_cast below relies on type ZEB
    // meaning the object is a ZEBAssetInfo.
    if (info == nullptr || info->type != AssetType::ZEB) {
        return;
    }
    for (FileInfo& file : static_cast<ZEBAssetInfo*>(info)->fileInfoList) {
        const std::string name = viewer::SafeRelativePath(file.path);
        // A SafeRelativePath result that differs from the normalised name means the name was
        // replaced; the replacement is logged and still used.
        if (name != Path::Normalize(file.path)) {
            log::Warn("ResolveFilePaths: file name \"%s\" would leave the asset folder, using \"%s\"", file.path, name);
        }
        // Assigned afresh each time, so resolving the same description twice gives the same path.
        file.localPath = assetFolder;
        file.localPath.Append(name);
    }
}

// Everything Answer needs once the service replies: the caller's callback, the ids sent to the
// service in order, and for the stored ids both their positions in the caller's list and the ids
// themselves, each in ascending order.
struct MediaAssetManager::PendingAnswer {
    AssetInfoResultCallback callback;
    std::vector<std::string> missingIds;
    std::vector<std::size_t> foundPositions;
    std::vector<std::string> foundIds;
};

MediaAssetManager::MediaAssetManager(IEngineScheduler* scheduler, std::unique_ptr<IMasClient> client)
    : scheduler_(scheduler), client_(std::move(client)), dispatcher_(this) {}

MediaAssetManager::~MediaAssetManager() {
    // Both are no-ops after Shutdown.
    client_->CancelAllRequests();
    registry_.Close();
}

// The client is started and the folder kept only after the registry opened, so a failed Init
// leaves assetFolder_ as it was.
ErrorCode MediaAssetManager::Init(const Path& folder) {
    log::Info("MediaAssetManager::Init() version: %s", GetComponentVersion());
    if (ErrorCode code = registry_.Init(folder); code != ErrorCode::kNoError) {
        return code;
    }
    client_->Init();
    assetFolder_ = folder;
    return ErrorCode::kNoError;
}

void MediaAssetManager::Shutdown() {
    log::Info("MediaAssetManager::Shutdown()");
    client_->CancelAllRequests();
    registry_.Close();
}

AssetInfoRequestResult MediaAssetManager::ReadStored(const std::string& id) {
    std::unique_ptr<AssetInfo> info = registry_.GetAssetInfo(id);
    // A stored id that cannot be read back still yields a failure result with progress 0 rather
    // than being dropped, so the result count matches the ids.
    if (!info) {
        return AssetInfoRequestResult(id, AssetStatus::errorNetworkCommunicationFailure, 0.0f, nullptr);
    }
    ResolveFilePaths(info.get(), assetFolder_);
    return AssetInfoRequestResult(id, AssetStatus::ready, 1.0f, std::move(info));
}

void MediaAssetManager::QueryAssetInfo(const std::vector<std::string>& ids, AssetInfoResultCallback callback) {
    PendingAnswer pending;
    // Each id is classed by ContainsAssetInfo. Duplicate ids are classed one by one, each keeping
    // its own slot, and the recorded positions let Answer put stored results back where they were
    // asked.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (registry_.ContainsAssetInfo(ids[i])) {
            pending.foundPositions.push_back(i);
            pending.foundIds.push_back(ids[i]);
        } else {
            pending.missingIds.push_back(ids[i]);
        }
    }

    // Also taken for an empty ids list: the callback then gets an empty result list, still posted
    // rather than called inline.
    if (pending.missingIds.empty()) {
        std::vector<AssetInfoRequestResult> results;
        results.reserve(pending.foundIds.size());
        for (const std::string& id : pending.foundIds) {
            results.push_back(ReadStored(id));
        }
        if (callback) {
            scheduler_->PostTask(std::make_unique<MAMCallbackOperation>(std::move(callback), std::move(results)),
                                 kCallbackQueue);
        }
        return;
    }

    pending.callback = std::move(callback);
    // Copied before the move, because the request needs the ids while pending is moved into the
    // shared object.
    const std::vector<std::string> missing = pending.missingIds;
    // Shared, so the lambda stays copyable and the pending state lives until the service calls
    // back.
    auto shared = std::make_shared<PendingAnswer>(std::move(pending));
    (void)client_->RequestAssetInfo(missing, [this, shared](std::vector<AssetInfoRequestResult>& serviceResults) {
        Answer(*shared, serviceResults);
    });
}

void MediaAssetManager::Answer(PendingAnswer& pending, std::vector<AssetInfoRequestResult>& serviceResults) {
    // A reply of a different length cannot be matched to ids by position, so nothing is stored and
    // the callback gets an empty list. This path and the merged answer both call the callback
    // directly from the service's callback, not through the scheduler.
    if (serviceResults.size() != pending.missingIds.size()) {
        log::Error("MediaAssetManager: unexpected number of results: %d/%d.",
                   static_cast<unsigned>(serviceResults.size()), static_cast<unsigned>(pending.missingIds.size()));
        if (pending.callback) {
            std::vector<AssetInfoRequestResult> empty;
            pending.callback(empty);
        }
        return;
    }
    for (std::size_t i = 0; i < serviceResults.size(); ++i) {
        // Only ready results that carry a description are stored; the others are passed on to the
        // caller unstored.
        if (serviceResults[i].status == AssetStatus::ready && serviceResults[i].assetInfo) {
            registry_.InsertAssetInfo(pending.missingIds[i], *serviceResults[i].assetInfo);
        }
    }
    std::vector<AssetInfoRequestResult> found;
    found.reserve(pending.foundIds.size());
    // Stored ids are read now, when the service replies, rather than when they were asked.
    for (const std::string& id : pending.foundIds) {
        found.push_back(ReadStored(id));
    }

    std::vector<AssetInfoRequestResult> merged;
    const std::size_t total = found.size() + serviceResults.size();
    merged.reserve(total);
    std::size_t nextFound = 0;
    std::size_t nextService = 0;
    // Walks the caller's positions in order. For ids {a, b, c} with a and c stored, foundPositions
    // is {0, 2}: k=0 takes found[0], k=1 takes serviceResults[0] and k=2 takes found[1].
    for (std::size_t k = 0; k < total; ++k) {
        if (nextFound < pending.foundPositions.size() && pending.foundPositions[nextFound] == k) {
            merged.push_back(std::move(found[nextFound++]));
        } else {
            merged.push_back(std::move(serviceResults[nextService++]));
        }
    }
    // Service results get their local paths here; the stored ones, already resolved by ReadStored,
    // are resolved again to the same paths.
    for (AssetInfoRequestResult& result : merged) {
        ResolveFilePaths(result.assetInfo.get(), assetFolder_);
    }
    if (pending.callback) {
        pending.callback(merged);
    }
}

std::vector<std::string> MediaAssetManager::GetAssetIds() {
    return registry_.GetAssetIds();
}

std::vector<std::unique_ptr<AssetInfo>> MediaAssetManager::GetAssetInfos(const std::string& id) {
    std::vector<std::unique_ptr<AssetInfo>> infos;
    if (std::unique_ptr<AssetInfo> info = registry_.GetAssetInfo(id)) {
        ResolveFilePaths(info.get(), assetFolder_);
        infos.push_back(std::move(info));
    }
    return infos;
}

void MediaAssetManager::RequestAssetInfos(const std::vector<std::string>& ids, AssetInfoResultCallback callback) {
    dispatcher_.DeferQuery(ids, std::move(callback));
}

void MediaAssetManager::DispatchDeferredQueries() {
    dispatcher_.DispatchDeferredQuery();
}

bool MediaAssetManager::SaveAssetRegistrySnapshot(const Path& destination) {
    log::Info("MediaAssetManager::SaveAssetRegistrySnapshot: exporting db to %s", destination);
    // The registry is closed around the copy and reopened through Init, so the manager keeps
    // working afterwards. The file name matches the one SQLiteAssetRegistry opens in the folder. A
    // failed reopen returns false even when the copy succeeded.
    registry_.Close();
    Path source = assetFolder_;
    source.Append("assetRegistry.db");
    const bool copied = FileSystem::Get().CopyFile(source, destination);
    if (!copied) {
        log::Error("MediaAssetManager::SaveAssetRegistrySnapshot: Failed to copy %s to %s", source, destination);
    }
    if (ErrorCode code = registry_.Init(assetFolder_); code != ErrorCode::kNoError) {
        log::Error("MediaAssetManager::SaveAssetRegistrySnapshot: Failed to reopen the registry in %s: %s",
                   assetFolder_, ErrorCodeToString(code));
        return false;
    }
    return copied;
}

std::unique_ptr<IMediaAssetManager> CreateMediaAssetManager(IEngineScheduler* scheduler) {
    // The one-argument form builds a fresh MasClient; the two-argument form accepts any
    // IMasClient.
    return CreateMediaAssetManager(scheduler, std::make_unique<MasClient>());
}

std::unique_ptr<IMediaAssetManager> CreateMediaAssetManager(IEngineScheduler* scheduler,
                                                            std::unique_ptr<IMasClient> client) {
    return std::make_unique<MediaAssetManager>(scheduler, std::move(client));
}

}  // namespace talvo::mam
