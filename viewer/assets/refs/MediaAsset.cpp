/*
 * Derives the local cache names of a media asset. The base name hashes all four identifying
 * strings, so assets that share an id still differ. The file and page names build on it, so any
 * change to the base renames every cached file and page.
 */
#include "viewer/assets/refs/MediaAsset.h"

#include "foundation/path/Path.h"
#include "viewer/assets/paths/SafeNames.h"
#include "viewer/assets/refs/Crc64.h"

namespace talvo::viewer {

std::string GetMediaAssetCacheName(const MediaAsset& asset) {
    const std::string& id =
        !asset.GetOnlineAssetId().empty() ? asset.GetOnlineAssetId() : asset.GetOfflineAssetId();
    std::string name;
    if (!id.empty() && IsSafeFileName(id)) {
        name = id + "-";
    }
    // The '|' separators keep field edges in the hash input: an online id 'ab' hashes differently
    // from online id 'a' with offline id 'b'.
    const std::string crcInput = asset.GetOnlineAssetId() + "|" + asset.GetOfflineAssetId() + "|" +
                                 asset.GetOnlineAssetUrl() + "|" + asset.GetSourceFilename();
    name += Crc64Hex(ComputeCrc64(crcInput));
    return name;
}

std::string GetMediaAssetCacheFileName(const MediaAsset& asset) {
    std::string name = GetMediaAssetCacheName(asset);
    // A non-empty URL wins even when it has no extension; then none is added, whatever the source
    // file name carries.
    const std::string& source =
        !asset.GetOnlineAssetUrl().empty() ? asset.GetOnlineAssetUrl() : asset.GetSourceFilename();
    if (source.empty()) {
        return name;
    }
    const std::string extension = Path(Root::Default, source).GetExtension();
    if (!extension.empty()) {
        name += "." + extension;
    }
    return name;
}

std::string GetMediaAssetPageCacheName(const MediaAsset& asset, int32_t page) {
    return GetMediaAssetCacheName(asset) + "_page_" + std::to_string(page);
}

}  // namespace talvo::viewer
