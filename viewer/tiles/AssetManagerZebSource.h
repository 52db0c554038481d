#pragma once
// The animated-image loader's view of the viewer's asset manager: information questions, level
// file downloads and the download order go to the asset manager, and the level files must lie in
// the folder of the document's media asset manager.

#include "viewer/tiles/ZebAssetSource.h"

namespace talvo::viewer {

class AssetManager;

class AssetManagerZebSource final : public IZebAssetSource {
public:
    explicit AssetManagerZebSource(AssetManager& assets) : assets_(assets) {}

    void RequestAssetInfo(const std::string& assetId, InfoCallback callback) override;
    AssetObserver RequestZEBFile(const std::string& url, const Path& localPath,
                                 AssetObserver::Callback callback) override;
    int32_t GetFrameCounter() const override;
    // No folder (nothing lies inside it) before a media asset manager was given.
    const Path& GetAssetFolder() const override;

private:
    AssetManager& assets_;
};

}  // namespace talvo::viewer
