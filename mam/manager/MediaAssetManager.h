#pragma once
// The media asset manager: answers from its SQLite asset registry, asks the media asset service
// for the ids the registry lacks, stores what the service reports as ready, and hands out ZEB
// file names as full paths in the asset folder.

#include <memory>

#include "mam/manager/IMediaAssetManager.h"
#include "mam/manager/QueryDispatcher.h"
#include "mam/registry/SQLiteAssetRegistry.h"

namespace talvo {
class IEngineScheduler;
}

namespace talvo::mam {

// Sets every file's local path to `assetFolder` joined with its relative name. A name that
// would leave the folder (absolute, "..", a drive) is replaced by its hashed form, logged.
void ResolveFilePaths(AssetInfo* info, const Path& assetFolder);

class MediaAssetManager final : public IMediaAssetManager {
public:
    // Answers taken from the registry reach their callbacks through `scheduler` (queue 1).
    MediaAssetManager(IEngineScheduler* scheduler, std::unique_ptr<IMasClient> client);
    // Cancels the service requests and closes the registry when Shutdown was skipped, so that
    // no answer can reach a deleted manager. Deferred queries are dropped uncalled.
    ~MediaAssetManager() override;
    MediaAssetManager(const MediaAssetManager&) = delete;
    MediaAssetManager& operator=(const MediaAssetManager&) = delete;

    ErrorCode Init(const Path& folder) override;
    void Shutdown() override;
    void QueryAssetInfo(const std::vector<std::string>& ids, AssetInfoResultCallback callback) override;
    std::vector<std::string> GetAssetIds() override;
    std::vector<std::unique_ptr<AssetInfo>> GetAssetInfos(const std::string& id) override;
    void RequestAssetInfos(const std::vector<std::string>& ids, AssetInfoResultCallback callback) override;
    void DispatchDeferredQueries() override;
    bool SaveAssetRegistrySnapshot(const Path& destination) override;

    const Path& GetAssetFolder() const override { return assetFolder_; }

private:
    struct PendingAnswer;
    void Answer(PendingAnswer& pending, std::vector<AssetInfoRequestResult>& serviceResults);
    // {id, ready, 1, info} from the registry, or {id, AssetStatus::errorNetworkCommunicationFailure, 0}.
    AssetInfoRequestResult ReadStored(const std::string& id);

    IEngineScheduler* scheduler_;
    std::unique_ptr<IMasClient> client_;
    QueryDispatcher dispatcher_;
    SQLiteAssetRegistry registry_;
    Path assetFolder_{Root::Default};
};

// A manager over a new MasClient, or over the given client.
std::unique_ptr<IMediaAssetManager> CreateMediaAssetManager(IEngineScheduler* scheduler);
std::unique_ptr<IMediaAssetManager> CreateMediaAssetManager(IEngineScheduler* scheduler,
                                                            std::unique_ptr<IMasClient> client);

}  // namespace talvo::mam
