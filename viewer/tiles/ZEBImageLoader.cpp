/*
 * Keeps each ZEB request in a list, found by id through a map of list iterators that stay valid as
 * other requests are erased, plus a set of ids still waiting for asset information. The
 * information answer acts only while its id is in that set: it sizes the image and starts one
 * download per level. Each finished download hands its file to the image while the request exists.
 * Update raises one pending download per drawn image.
 */
#include "viewer/tiles/ZEBImageLoader.h"

#include "foundation/log/Log.h"
#include "render/core/RendererInterface.h"
#include "render/core/animated/ZEBImage.h"
#include "viewer/tiles/ZebAssetSource.h"

namespace talvo::viewer {

// For folder a/b, file a/b/c.zeb passes on to the StaysUnderRoot check of c.zeb, while a/bc/d
// fails on the character after the prefix and a/b/ fails on length. An empty folder path sends the
// whole file path to that check.
bool LiesInsideFolder(const Path& folder, const Path& file) {
    if (file.GetRoot() != folder.GetRoot()) return false;
    const std::string& base = folder.GetString();
    const std::string& full = file.GetString();
    if (base.empty()) return StaysUnderRoot(full);
    if (full.size() <= base.size() + 1 || full.compare(0, base.size(), base) != 0 || full[base.size()] != '/') {
        return false;
    }
    return StaysUnderRoot(std::string_view(full).substr(base.size() + 1));
}

void ZEBImageLoader::Init(IZebAssetSource* assets, render::RendererInterface* renderer) {
    assets_ = assets;
    renderer_ = renderer;
}

int32_t ZEBImageLoader::Load(render::ZEBImage* image, const std::string& assetId, Callback callback) {
    const int32_t id = nextRequestId_++;
    requests_.push_back(Request{.assetId = assetId, .id = id, .image = image, .downloads = {}, .callback = std::move(callback)});
    byId_[id] = std::prev(requests_.end());
    awaitingInfo_.insert(id);
    // Without an asset source no information is asked for, so the id stays in awaitingInfo_ until
    // cancelled or cleared.
    if (assets_ != nullptr) {
        assets_->RequestAssetInfo(assetId, [this, id](const mam::AssetInfoRequestResult& result) {
            OnAnimImageMASResponse(id, result);
        });
    }
    return id;
}

void ZEBImageLoader::OnAnimImageMASResponse(int32_t requestId, const mam::AssetInfoRequestResult& result) {
    // An id that Cancel or Clear removed is no longer in the set, so its late answer is dropped
    // here.
    if (awaitingInfo_.erase(requestId) == 0) {
        log::Info("ZEBImageLoader::OnAnimImageMASResponse: request was cancelled before server response.");
        return;
    }
    Request& request = *byId_.at(requestId);
    if (mam::IsErrorStatus(result.status)) {
        log::Error("AssetInfo query has failed: %s", request.assetId);
        // The callback is taken out before it runs, which keeps it to one call.
        if (request.callback) std::exchange(request.callback, nullptr)(nullptr, result.status);
        return;
    }
    const auto* info = result.assetInfo != nullptr && result.assetInfo->type == mam::AssetType::ZEB
                           ? static_cast<const mam::ZEBAssetInfo*>(result.assetInfo.get())
                           : nullptr;
    if (info == nullptr) {
        log::Error("ZEBImageLoader::OnAnimImageMASResponse: asset type is not ZEB!");
        if (request.callback) std::exchange(request.callback, nullptr)(nullptr, mam::AssetStatus::errorNetworkCommunicationFailure);
        return;
    }
    request.image->SetInfo(info->width, info->height, static_cast<int32_t>(info->fileInfoList.size()));
    for (size_t i = 0; i < info->fileInfoList.size(); ++i) {
        const mam::FileInfo& file = info->fileInfoList[i];
        const int32_t level = static_cast<int32_t>(i);
        // The service names where each level is saved: nothing may be written outside the asset folder.
        if (!LiesInsideFolder(assets_->GetAssetFolder(), file.localPath)) {
            log::Error("ZEBImageLoader::OnAnimImageMASResponse: level %d of %s would be saved outside the asset folder: %s",
                       level, request.assetId, file.localPath);
            // A null observer keeps downloads indexed by level.
            request.downloads.emplace_back(nullptr, nullptr);
            continue;
        }
        const Path path = file.localPath;
        request.downloads.push_back(assets_->RequestZEBFile(
            file.url, path, [this, requestId, level, path](Asset* asset) { OnLevelFile(asset, requestId, level, path); }));
    }
    // Ready is reported once the downloads have been asked for, even when some levels were
    // refused.
    if (request.callback) std::exchange(request.callback, nullptr)(request.image, mam::AssetStatus::ready);
}

void ZEBImageLoader::OnLevelFile(Asset* asset, int32_t requestId, int32_t level, const Path& path) {
    if (asset == nullptr) {
        log::Error("ZEBImageLoader: Failed to download zeb: %s", path);
        return;
    }
    const auto found = byId_.find(requestId);
    if (found == byId_.end()) {
        log::Info("ZEBImageLoader: GetZebFile callback: request was cancelled.");
        return;
    }
    found->second->image->SetLevelPath(level, path);
}

int32_t ZEBImageLoader::CurrentRenderFrame() const { return renderer_ != nullptr ? renderer_->GetFrameNumber() : 0; }

void ZEBImageLoader::Update(double) {
    if (assets_ == nullptr) return;
    const int32_t frame = CurrentRenderFrame();
    for (Request& request : requests_) {
        if (request.image == nullptr || request.image->GetLastUsedFrame() != frame) continue;
        // The smallest level still missing goes first.
        for (auto it = request.downloads.rbegin(); it != request.downloads.rend(); ++it) {
            Asset* asset = it->GetAsset();
            if (asset != nullptr && !IsAssetReady(asset)) {
                asset->SetUsedFrame(assets_->GetFrameCounter());
                break;
            }
        }
    }
}

void ZEBImageLoader::Cancel(int32_t requestId) {
    const auto found = byId_.find(requestId);
    if (found == byId_.end()) return;
    awaitingInfo_.erase(requestId);
    // Erasing the list element destroys its download observers; the set entry goes too, so a late
    // information answer is ignored.
    requests_.erase(found->second);
    byId_.erase(found);
}

void ZEBImageLoader::Clear() {
    requests_.clear();
    byId_.clear();
    awaitingInfo_.clear();
    // Sources are forgotten too: Update then does nothing and Load asks for no information until
    // Init runs again.
    assets_ = nullptr;
    renderer_ = nullptr;
}

}  // namespace talvo::viewer
