#pragma once
// The kinds of media file the asset manager fetches, and the order in which it downloads them.

#include <cstdint>

namespace talvo::viewer {

enum class AssetKind : int32_t {
    Image = 0,
    MipmapPackage = 1,
    Video = 2,
    VideoThumbnail = 3,
    YouTubeThumbnail = 4,
    VimeoThumbnail = 5,
    Swf = 6,
    Sound = 7,
    Font = 8,
    ZebImage = 9,
};

// Lower ranks are downloaded first: fonts, then what a page needs to show (SWFs, images), and the
// streamable media last.
int32_t GetDownloadRank(AssetKind kind);

}  // namespace talvo::viewer
