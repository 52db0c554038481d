#pragma once
// Where each kind of media file of a presentation lives locally: where the asset manager looks
// for it and where it stores a download.

#include <cstdint>
#include <string>

#include "foundation/path/Path.h"
#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::viewer {

// The video kinds of a video reference.
enum class AssetVideoType : int32_t {
    YouTube = 0,
    File = 1,
    Vimeo = 2,
};

class IAssetPathGenerator {
public:
    virtual ~IAssetPathGenerator() = default;
    virtual Path GetFontPath(const std::string& fontFile) const = 0;
    virtual Path GetSoundPath(const MediaAsset& asset, const std::string& mimeType) const = 0;
    virtual Path GetImagePath(const MediaAsset& asset) const = 0;
    virtual Path GetVideoPath(const MediaAsset& asset) const = 0;
    virtual Path GetVideoPathForFormat(const MediaAsset& asset, AssetVideoType videoType) const = 0;
    virtual Path GetSwfSymbolPath(const MediaAsset& asset) const = 0;
    virtual Path GetSwfPath(const MediaAsset& asset, int32_t page) const = 0;
};

}  // namespace talvo::viewer
