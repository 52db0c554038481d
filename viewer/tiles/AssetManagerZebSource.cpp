/*
 * Passes each request of the animated-image loader's source interface straight to the viewer's
 * AssetManager, and reads the asset folder from that manager's media asset manager when it has
 * one.
 */
#include "viewer/tiles/AssetManagerZebSource.h"

#include <utility>

#include "mam/manager/IMediaAssetManager.h"
#include "viewer/assetmanager/AssetManager.h"

namespace talvo::viewer {

void AssetManagerZebSource::RequestAssetInfo(const std::string& assetId, InfoCallback callback) {
    // The caller's callback is moved into the wrapper and gets the manager's result unchanged.
    assets_.RequestAssetFileUrls(assetId, [callback = std::move(callback)](mam::AssetInfoRequestResult& result) {
        callback(result);
    });
}

AssetObserver AssetManagerZebSource::RequestZEBFile(const std::string& url, const Path& localPath,
                                                    AssetObserver::Callback callback) {
    return assets_.RequestZebFile(url, localPath, std::move(callback));
}

int32_t AssetManagerZebSource::GetFrameCounter() const { return assets_.GetFrameCounter(); }

const Path& AssetManagerZebSource::GetAssetFolder() const {
    // Static, so the returned reference outlives every call.
    static const Path kNoFolder(Root::None);
    const mam::IMediaAssetManager* media = assets_.GetMediaAssetManager();
    return media != nullptr ? media->GetAssetFolder() : kNoFolder;
}

}  // namespace talvo::viewer
