#pragma once
// Collects deferred asset-information queries and sends them together: one QueryAssetInfo of
// every distinct id, after which each query gets its own results in the order of its own ids.

#include <string>
#include <vector>

#include "mam/service/IMasClient.h"

namespace talvo::mam {

class IMediaAssetManager;

class QueryDispatcher {
public:
    explicit QueryDispatcher(IMediaAssetManager* manager) : manager_(manager) {}

    void DeferQuery(const std::vector<std::string>& ids, AssetInfoResultCallback callback);
    // Nothing happens without deferred queries. An id the batch answer lacks (an answer that
    // did not hold one result per id) is given {id, AssetStatus::errorNetworkCommunicationFailure, 0}.
    void DispatchDeferredQuery();

    std::size_t GetDeferredQueryCount() const { return deferredQueries_.size(); }

private:
    struct DeferredQuery {
        std::vector<std::string> ids;
        AssetInfoResultCallback callback;
    };

    static void Deliver(std::vector<DeferredQuery>& queries, std::vector<AssetInfoRequestResult>& batch);

    IMediaAssetManager* manager_;
    std::vector<DeferredQuery> deferredQueries_;
};

}  // namespace talvo::mam
