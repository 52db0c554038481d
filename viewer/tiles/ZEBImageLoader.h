#pragma once
// Connects animated ZEB images to the media asset service: for an asset id it asks the asset
// manager for the asset's information, tells the image its size and number of levels, requests
// every level file as a download and hands each downloaded file to the image as its level's path.
// While an image waits for its first frame, the smallest level still missing is moved to the
// front of the downloads. Requests can be cancelled at any time; main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/path/Path.h"
#include "mam/info/AssetInfo.h"
#include "viewer/assets/observers/Asset.h"

namespace talvo::render {
class RendererInterface;
class ZEBImage;
}  // namespace talvo::render

namespace talvo::viewer {

class IZebAssetSource;

class ZEBImageLoader {
public:
    using Callback = std::function<void(render::ZEBImage* image, mam::AssetStatus status)>;

    void Init(IZebAssetSource* assets, render::RendererInterface* renderer);
    // Returns the request id; the callback runs at most once: (image, ready) when the level
    // downloads have started, (null, status) when the information failed.
    int32_t Load(render::ZEBImage* image, const std::string& assetId, Callback callback);
    // Forgets the request and its downloads; an unknown id does nothing.
    void Cancel(int32_t requestId);
    void Update(double frameTime);
    void Clear();
    void OnAnimImageMASResponse(int32_t requestId, const mam::AssetInfoRequestResult& result);

    size_t GetRequestCount() const { return requests_.size(); }

private:
    struct Request {
        std::string assetId;
        int32_t id = 0;
        render::ZEBImage* image = nullptr;
        std::vector<AssetObserver> downloads;
        Callback callback;
    };

    void OnLevelFile(Asset* asset, int32_t requestId, int32_t level, const Path& path);
    int32_t CurrentRenderFrame() const;

    IZebAssetSource* assets_ = nullptr;
    render::RendererInterface* renderer_ = nullptr;
    int32_t nextRequestId_ = 1;
    std::list<Request> requests_;
    std::unordered_map<int32_t, std::list<Request>::iterator> byId_;
    std::unordered_set<int32_t> awaitingInfo_;
};

// The file lies below the folder (same root, no step outside it).
bool LiesInsideFolder(const Path& folder, const Path& file);

}  // namespace talvo::viewer
