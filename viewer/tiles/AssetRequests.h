#pragma once
// Asset requests through the asset manager, for views that cannot include the manager's header
// beside the scene objects' (both name a video type in this namespace).

#include "viewer/assets/fonts/FontRegistry.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::viewer {

class AssetManager;

[[nodiscard]] AssetObserver RequestFont(AssetManager& assets, const FontFaceId& key, AssetObserver::Callback callback);
[[nodiscard]] AssetObserver RequestImageAsset(AssetManager& assets, const MediaAsset& media,
                                              AssetObserver::Callback callback);
// A SWF file, or a document page converted to SWF.
[[nodiscard]] AssetObserver RequestSwfAsset(AssetManager& assets, const MediaAsset& media,
                                            AssetObserver::Callback callback);
[[nodiscard]] AssetObserver RequestPdfPageAsset(AssetManager& assets, const MediaAsset& media, int32_t page,
                                                AssetObserver::Callback callback);

}  // namespace talvo::viewer
