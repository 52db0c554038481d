#pragma once
// One media reference of a presentation (image, sound, video, SWF, PDF, logo, background): the
// four strings that identify the media in the bundle, at the media asset service and on the
// web, and the local names derived from them.

#include <cstdint>
#include <string>

namespace talvo::viewer {

class MediaAsset {
public:
    MediaAsset() = default;
    // Note the order: online id before offline id, unlike the fields.
    MediaAsset(const std::string& assetSourceFilename, const std::string& onlineAssetId,
               const std::string& offlineAssetId, const std::string& onlineAssetUrl)
        : assetSourceFilename_(assetSourceFilename),
          offlineAssetId_(offlineAssetId),
          onlineAssetId_(onlineAssetId),
          onlineAssetUrl_(onlineAssetUrl) {}

    const std::string& GetSourceFilename() const { return assetSourceFilename_; }
    const std::string& GetOfflineAssetId() const { return offlineAssetId_; }
    const std::string& GetOnlineAssetId() const { return onlineAssetId_; }
    const std::string& GetOnlineAssetUrl() const { return onlineAssetUrl_; }

    bool operator==(const MediaAsset&) const = default;
    bool IsEmpty() const { return *this == MediaAsset(); }

private:
    std::string assetSourceFilename_;
    std::string offlineAssetId_;
    std::string onlineAssetId_;
    std::string onlineAssetUrl_;
};

// The name under which the asset is kept locally: its id (online, else offline) and "-" when the
// id can stand in a file name, then the CRC-64 of "online|offline|url|source" as 16 hex digits.
// An id that is not a safe file name (a separator, "..", too long) is left out: the CRC still
// tells such assets apart, and the name never leaves the folder it is put in.
std::string GetMediaAssetCacheName(const MediaAsset& asset);
// The cache name with the extension of the URL (else of the source file name), if any.
std::string GetMediaAssetCacheFileName(const MediaAsset& asset);
// The cache name, "_page_" and the page number, for one converted page of a PDF.
std::string GetMediaAssetPageCacheName(const MediaAsset& asset, int32_t page);

}  // namespace talvo::viewer
