// Asset-information questions of the ZEB image loader: forwarded to the media asset manager and
// asked again about once a second while the answer is "processing".

#include "foundation/log/Log.h"
#include "mam/manager/IMediaAssetManager.h"
#include "viewer/assetmanager/AssetManager.h"

namespace talvo::viewer {

void AssetManager::RequestAssetFileUrls(const std::string& assetId, InfoCallback callback) {
    if (mediaAssetManager_ == nullptr || !documentToken_) {
        log::Error("AssetManager::RequestAssetFileUrls: no document is open, question for %s dropped", assetId);
        return;
    }
    ++infoRequestCount_;
    AskMediaAssetManager(assetId, std::move(callback));
}

// Only called while a document is open: Clear empties the pending list with the token.
void AssetManager::AskMediaAssetManager(const std::string& assetId, InfoCallback callback) {
    std::weak_ptr<const bool> document = documentToken_;
    mediaAssetManager_->RequestAssetInfos(
        {assetId}, [this, document, assetId, callback = std::move(callback)](
                       std::vector<mam::AssetInfoRequestResult>& results) mutable {
            if (document.expired()) return;  // its document is closed
            if (results.empty()) {
                // The service answered with the wrong number of results; end the question
                // rather than leave the loading status waiting for it.
                log::Error("AssetManager::RequestAssetFileUrls: no result for %s", assetId);
                mam::AssetInfoRequestResult failed(assetId, mam::AssetStatus::errorNetworkCommunicationFailure, 0.0f, nullptr);
                HandleAssetInfoResult(failed, std::move(callback));
                return;
            }
            HandleAssetInfoResult(results.front(), std::move(callback));
        });
}

void AssetManager::HandleAssetInfoResult(mam::AssetInfoRequestResult& result, InfoCallback callback) {
    if (result.status == mam::AssetStatus::processing) {
        pendingInfoRequests_.push_back(PendingInfoRequest{.assetId = result.maid, .callback = std::move(callback)});
        return;
    }
    ++infoAnswerCount_;
    if (callback) callback(result);
}

void AssetManager::PollInfoRequests(double now) {
    if (pendingInfoRequests_.empty()) return;
    if (lastInfoPollTime_ >= 0.0 && now - lastInfoPollTime_ <= kInfoPollInterval) return;
    std::vector<PendingInfoRequest> pending = std::move(pendingInfoRequests_);
    pendingInfoRequests_.clear();
    for (PendingInfoRequest& request : pending) AskMediaAssetManager(request.assetId, std::move(request.callback));
    lastInfoPollTime_ = now;
}

}  // namespace talvo::viewer
