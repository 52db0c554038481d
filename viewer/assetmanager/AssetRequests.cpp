// The typed requests: each derives the key, the download URL and the local path of one kind of
// media and ends in RequestAsset.

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "viewer/assetmanager/AssetManager.h"

namespace talvo::viewer {
namespace {

// How a user recognises the media in a message: the name it was uploaded under, else an id.
const std::string& MediaName(const MediaAsset& media) {
    // Checked in order, source filename then offline id; the online id is returned without a
    // check, so it may be empty.
    if (!media.GetSourceFilename().empty()) return media.GetSourceFilename();
    if (!media.GetOfflineAssetId().empty()) return media.GetOfflineAssetId();
    return media.GetOnlineAssetId();
}

}  // namespace

// Images and sounds are asked for only with an online URL, even when their file is in the bundle:
// a hand-made bundle that leaves the URL out is told which file went unused.
void AssetManager::ReportWithoutUrl(const char* where, const MediaAsset& media, const Path& path) {
    // Only the file name and the native form of its folder are printed, never the media's URL.
    log::Warn("%s: \"%s\" has no onlineAssetUrl, so its file \"%s\" in %s is not used", where, MediaName(media),
              path.GetFileName(), FileSystem::Get().ToNativePath(path.GetParent()));
}

void AssetManager::RewriteUrl(std::string& url) const {
    // Uses the hosts and flags of the settings given to Init, so one URL can be rewritten
    // differently for another document.
    url = RewriteAssetUrl(settings_.hosts, settings_.urlFlags, url);
}

std::string AssetManager::GetAssetUrl(const MediaAsset& media) const {
    std::string url = media.GetOnlineAssetUrl();
    // An empty URL is not rewritten and comes back empty, which the image and sound requests take
    // as having no online URL.
    if (!url.empty()) RewriteUrl(url);
    return url;
}

std::string AssetManager::MakeAssetId(const MediaAsset& media, int32_t index, bool thumbnail) {
    // Fields are joined even when empty, so the position tells them apart: online id "a" alone
    // gives "a|||", source file "a" alone gives "|||a". The raw online URL is used, not the
    // rewritten one.
    std::string id = media.GetOnlineAssetId() + "|" + media.GetOnlineAssetUrl() + "|" + media.GetOfflineAssetId() +
                     "|" + media.GetSourceFilename();
    // Index -1 adds nothing; page 3 gives "...|3", and a thumbnail suffix follows the index when
    // both are set.
    if (index >= 0) id += "|" + std::to_string(index);
    if (thumbnail) id += "|thumbnail";
    return id;
}

AssetObserver AssetManager::RequestImage(const MediaAsset& media, Callback callback) {
    const std::string url = GetAssetUrl(media);
    // Before Init or after Clear there is no path generator: the observer holds a null asset and
    // no entry is made.
    if (pathGenerator_ == nullptr) return AssetObserver(nullptr, std::move(callback));
    if (url.empty()) {
        // The path is computed here only so the warning can name the unused file.
        ReportWithoutUrl("AssetManager::RequestImage", media, pathGenerator_->GetImagePath(media));
        return AssetObserver(nullptr, std::move(callback));
    }
    return RequestAsset(MakeAssetId(media, -1, false), url, pathGenerator_->GetImagePath(media), AssetKind::Image,
                        std::move(callback));
}

AssetObserver AssetManager::RequestSound(const MediaAsset& media, const std::string& audioType, Callback callback) {
    const std::string url = GetAssetUrl(media);
    if (pathGenerator_ == nullptr) return AssetObserver(nullptr, std::move(callback));
    if (url.empty()) {
        ReportWithoutUrl("AssetManager::RequestSound", media, pathGenerator_->GetSoundPath(media, audioType));
        return AssetObserver(nullptr, std::move(callback));
    }
    // The key ignores audioType, so the same media asked for with two audio types shares the
    // entry, and the path, of the first request.
    return RequestAsset(MakeAssetId(media, -1, false), url, pathGenerator_->GetSoundPath(media, audioType),
                        AssetKind::Sound, std::move(callback));
}

AssetObserver AssetManager::RequestVideo(const MediaAsset& media, Callback callback) {
    if (pathGenerator_ == nullptr) return AssetObserver(nullptr, std::move(callback));
    // Unlike images and sounds, a video without an online URL still reaches RequestAsset, with an
    // empty URL.
    return RequestAsset(MakeAssetId(media, -1, false), GetAssetUrl(media), pathGenerator_->GetVideoPath(media),
                        AssetKind::Video, std::move(callback));
}

AssetObserver AssetManager::RequestSwf(const MediaAsset& media, Callback callback) {
    if (pathGenerator_ == nullptr) return AssetObserver(nullptr, std::move(callback));
    // A whole SWF takes its symbol path, while a PDF page takes its page path, though both are of
    // kind Swf.
    return RequestAsset(MakeAssetId(media, -1, false), GetAssetUrl(media), pathGenerator_->GetSwfSymbolPath(media),
                        AssetKind::Swf, std::move(callback));
}

AssetObserver AssetManager::RequestPdfPage(const MediaAsset& media, int32_t page, Callback callback) {
    if (pathGenerator_ == nullptr) return AssetObserver(nullptr, std::move(callback));
    // The page name is built from the unrewritten online URL and rewritten afterwards, with no
    // check for an empty URL.
    std::string url = MakePdfPageSwfName(media.GetOnlineAssetUrl(), page);
    RewriteUrl(url);
    // The page number is part of the key, so each page is an entry of its own.
    return RequestAsset(MakeAssetId(media, page, false), url, pathGenerator_->GetSwfPath(media, page), AssetKind::Swf,
                        std::move(callback));
}

AssetObserver AssetManager::RequestMipmapPackage(const std::string& url, const Path& path, Callback callback) {
    if (url.empty()) return AssetObserver(nullptr, std::move(callback));
    // The URL is the key, so two packages with one URL share an entry whatever their paths.
    return RequestAsset(url, url, path, AssetKind::MipmapPackage, std::move(callback));
}

AssetObserver AssetManager::RequestZebFile(const std::string& url, const Path& path, Callback callback) {
    // Unlike RequestMipmapPackage, an empty URL is not refused here and becomes the key of an
    // entry.
    return RequestAsset(url, url, path, AssetKind::ZebImage, std::move(callback));
}

AssetObserver AssetManager::RequestVideoThumbnail(const MediaAsset& media, AssetVideoType videoType, Callback callback) {
    if (pathGenerator_ == nullptr) return AssetObserver(nullptr, std::move(callback));
    const Path path = pathGenerator_->GetVideoPathForFormat(media, videoType);
    // An empty file name means this video type has no place for a thumbnail, so no entry is made.
    if (path.GetFileName().empty()) return AssetObserver(nullptr, std::move(callback));
    std::string url;
    AssetKind kind;
    switch (videoType) {
        case AssetVideoType::YouTube:
            // YouTube thumbnails are addressed by the online id, file thumbnails by the online
            // URL.
            url = MakeYouTubeThumbnailUrl(settings_.hosts, media.GetOnlineAssetId());
            kind = AssetKind::YouTubeThumbnail;
            break;
        case AssetVideoType::File:
            url = MakeVideoThumbnailUrl(settings_.hosts, media.GetOnlineAssetUrl());
            kind = AssetKind::VideoThumbnail;
            break;
        case AssetVideoType::Vimeo:
            // The video's metadata, which names the image (read when it arrives).
            url = MakeVimeoMetadataUrl(settings_.hosts, media.GetOnlineAssetId());
            kind = AssetKind::VimeoThumbnail;
            break;
        default:
            // Any other video type gets a null asset and no entry.
            return AssetObserver(nullptr, std::move(callback));
    }
    // The rewrite applies to the thumbnail or metadata URL built above, not to the media's own
    // URL.
    RewriteUrl(url);
    // The three kinds share one key: a video's thumbnail is one entry whatever kind came first.
    return RequestAsset(MakeAssetId(media, -1, true), url, path, kind, std::move(callback));
}

}  // namespace talvo::viewer
