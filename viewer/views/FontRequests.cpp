/*
 * Passes the key and callback straight to the asset manager's GetFont and returns the observer it
 * gives.
 */
#include "viewer/views/FontRequests.h"

#include "assets/viewer/AssetManager.h"

namespace talvo::viewer {

AssetObserver RequestFont(AssetManager& assets, const FontFaceId& key, AssetObserver::Callback callback) {
    return assets.GetFont(key, std::move(callback));
}

}  // namespace talvo::viewer
