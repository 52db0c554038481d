/*
 * Each function forwards one asset request, with its callback moved along, to the matching
 * AssetManager method and returns that method's observer; only this file needs the AssetManager
 * header.
 */
#include "viewer/tiles/AssetRequests.h"

#include "viewer/assetmanager/AssetManager.h"

namespace talvo::viewer {

AssetObserver RequestFont(AssetManager& assets, const FontFaceId& key, AssetObserver::Callback callback) {
    return assets.GetFont(key, std::move(callback));
}

AssetObserver RequestImageAsset(AssetManager& assets, const MediaAsset& media, AssetObserver::Callback callback) {
    return assets.RequestImage(media, std::move(callback));
}

AssetObserver RequestSwfAsset(AssetManager& assets, const MediaAsset& media, AssetObserver::Callback callback) {
    return assets.RequestSwf(media, std::move(callback));
}

AssetObserver RequestPdfPageAsset(AssetManager& assets, const MediaAsset& media, int32_t page,
                                  AssetObserver::Callback callback) {
    // The page number is passed on as given; no range check is made here.
    return assets.RequestPdfPage(media, page, std::move(callback));
}

}  // namespace talvo::viewer
