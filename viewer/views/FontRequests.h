#pragma once
// A font file request through the asset manager, for views that cannot include the manager's
// header beside the scene objects' (both name a video type in this namespace).

#include "assets/fonts/FontRegistry.h"
#include "assets/observers/Asset.h"

namespace talvo::viewer {

class AssetManager;

[[nodiscard]] AssetObserver RequestFont(AssetManager& assets, const FontFaceId& key, AssetObserver::Callback callback);

}  // namespace talvo::viewer
