#pragma once
// What the animated-image loader needs of the viewer's asset manager: the information of an asset
// id, a level file download, the frame counter that orders downloads, and the folder every
// downloaded file must lie in.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/path/Path.h"
#include "mam/info/AssetInfo.h"
#include "viewer/assets/observers/Asset.h"

namespace talvo::viewer {

class IZebAssetSource {
public:
    using InfoCallback = std::function<void(const mam::AssetInfoRequestResult& result)>;

    virtual ~IZebAssetSource() = default;
    // The callback runs later, on the main thread.
    virtual void RequestAssetInfo(const std::string& assetId, InfoCallback callback) = 0;
    // A download of the ZEB file at `url` to `localPath`; the observer's callback runs once the asset
    // is ready or has failed, or at once with null when the request yields no asset.
    virtual AssetObserver RequestZEBFile(const std::string& url, const Path& localPath,
                                         AssetObserver::Callback callback) = 0;
    // Stamping an asset with it puts the asset at the front of the download order.
    virtual int32_t GetFrameCounter() const = 0;
    virtual const Path& GetAssetFolder() const = 0;
};

}  // namespace talvo::viewer
