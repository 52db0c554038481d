#pragma once
// The local folders of a presentation's media: images, sounds, videos and SWFs under the media
// root; fonts and symbol-library SWFs under the shared root (which may be the media root).
// Every file name that comes from outside is made safe first (see SafeNames.h), so a result
// always lies inside its kind's folder; a result that a symbolic link would lead out of its root
// is refused (logged) and comes back as the empty path.

#include "viewer/assets/paths/IAssetPathGenerator.h"

namespace talvo::viewer {

class AssetPathGenerator final : public IAssetPathGenerator {
public:
    AssetPathGenerator(Path mediaRoot, Path sharedRoot)
        : mediaRoot_(std::move(mediaRoot)), sharedRoot_(std::move(sharedRoot)) {}
    AssetPathGenerator(const AssetPathGenerator&) = delete;
    AssetPathGenerator& operator=(const AssetPathGenerator&) = delete;

    // A font file name may hold subfolders; one that would leave "fonts" is hashed.
    Path GetFontPath(const std::string& fontFile) const override;
    // "m4a" for "audio/mp4a-latm", "mp3" for "audio/mpeg", else the cache file name's extension.
    Path GetSoundPath(const MediaAsset& asset, const std::string& mimeType) const override;
    Path GetImagePath(const MediaAsset& asset) const override;
    // The URL's file name; the empty path of root 1 without a URL.
    Path GetVideoPath(const MediaAsset& asset) const override;
    // "thumb_<id>.jpg" for YouTube and Vimeo, "thumb_<URL file name>.jpg" for a video file.
    Path GetVideoPathForFormat(const MediaAsset& asset, AssetVideoType videoType) const override;
    Path GetSwfSymbolPath(const MediaAsset& asset) const override;
    Path GetSwfPath(const MediaAsset& asset, int32_t page) const override;

private:
    static Path Make(const Path& root, const char* folder, const std::string& fileName);

    Path mediaRoot_;
    Path sharedRoot_;
};

}  // namespace talvo::viewer
