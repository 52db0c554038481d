/*
 * Queues deferred queries until DispatchDeferredQuery merges their ids, without duplicates, into
 * one QueryAssetInfo call on the manager. The queue moves into a list shared with the reply
 * callback, so queries deferred meanwhile start a new batch. Deliver answers each query by maid
 * lookup, in its own id order.
 */
#include "mam/manager/QueryDispatcher.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "mam/manager/IMediaAssetManager.h"

namespace talvo::mam {

void QueryDispatcher::DeferQuery(const std::vector<std::string>& ids, AssetInfoResultCallback callback) {
    deferredQueries_.push_back(DeferredQuery{ids, std::move(callback)});
}

void QueryDispatcher::DispatchDeferredQuery() {
    if (deferredQueries_.empty()) {
        return;
    }
    // The set removes duplicates across queries; its order is unspecified, which is harmless
    // because Deliver matches results by maid, not by position.
    std::unordered_set<std::string> distinct;
    for (const DeferredQuery& query : deferredQueries_) {
        distinct.insert(query.ids.begin(), query.ids.end());
    }
    const std::vector<std::string> ids(distinct.begin(), distinct.end());
    // Shared, so that the callback stays copyable as std::function requires.
    auto queries = std::make_shared<std::vector<DeferredQuery>>(std::move(deferredQueries_));
    // A moved-from vector is valid but unspecified, so clear makes the queue empty for later
    // DeferQuery calls.
    deferredQueries_.clear();
    manager_->QueryAssetInfo(ids, [queries](std::vector<AssetInfoRequestResult>& batch) { Deliver(*queries, batch); });
}

void QueryDispatcher::Deliver(std::vector<DeferredQuery>& queries, std::vector<AssetInfoRequestResult>& batch) {
    std::unordered_map<std::string, std::size_t> byMaid;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        byMaid[batch[i].maid] = i;  // the later of two equal maids wins
    }
    for (DeferredQuery& query : queries) {
        std::vector<AssetInfoRequestResult> results;
        results.reserve(query.ids.size());
        for (const std::string& id : query.ids) {
            auto found = byMaid.find(id);
            if (found != byMaid.end()) {
                results.push_back(batch[found->second]);  // a deep copy
            } else {
                results.emplace_back(id, AssetStatus::errorNetworkCommunicationFailure, 0.0f, nullptr);
            }
        }
        if (query.callback) {
            query.callback(results);
        }
    }
    // All callbacks have run; clearing releases them and their captures.
    queries.clear();
}

}  // namespace talvo::mam
