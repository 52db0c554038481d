#pragma once
// What is known about media assets, each named by its media asset id (maid): answered from the
// asset registry of the media asset folder, and for the ids it lacks, from the media asset
// service. Every operation and every callback runs on the main thread; callbacks never run
// inside the call that asked.

#include <memory>
#include <string>
#include <vector>

#include "foundation/path/Path.h"
#include "mam/info/AssetInfo.h"
#include "mam/manager/ErrorCode.h"
#include "mam/service/IMasClient.h"

namespace talvo::mam {

class IMediaAssetManager {
public:
    virtual ~IMediaAssetManager() = default;
    // Opens the registry in `folder` and resolves stored file names against it.
    [[nodiscard]] virtual ErrorCode Init(const Path& folder) = 0;
    // Cancels the service requests in flight and closes the registry.
    virtual void Shutdown() = 0;
    // One result per id, in the order of `ids`; an empty list when the service's answer did not
    // hold one result per id asked of it.
    virtual void QueryAssetInfo(const std::vector<std::string>& ids, AssetInfoResultCallback callback) = 0;
    virtual std::vector<std::string> GetAssetIds() = 0;
    // The stored description with resolved paths as the one element, or nothing.
    virtual std::vector<std::unique_ptr<AssetInfo>> GetAssetInfos(const std::string& id) = 0;
    // Deferred until the next DispatchDeferredQueries, which sends them all as one query.
    virtual void RequestAssetInfos(const std::vector<std::string>& ids, AssetInfoResultCallback callback) = 0;
    virtual void DispatchDeferredQueries() = 0;
    // Copies the registry file; true when the copy succeeded and the registry opened again.
    [[nodiscard]] virtual bool SaveAssetRegistrySnapshot(const Path& destination) = 0;
    // The folder given to Init: the files the descriptions name lie in it.
    virtual const Path& GetAssetFolder() const = 0;
};

}  // namespace talvo::mam
