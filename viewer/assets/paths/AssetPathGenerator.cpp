/*
 * Builds the local path of each kind of presentation media as root, kind folder and file name.
 * Each name taken from an asset, URL or font file first goes through SafeFileName or
 * SafeRelativePath, and Checked logs any name that had to be hashed. Make then refuses any result
 * that a link in the file system would carry out of its root. The empty path comes back for a
 * refused result and for assets lacking the id or URL a name needs.
 */
#include "viewer/assets/paths/AssetPathGenerator.h"

#include "foundation/fs/Confinement.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "viewer/assets/paths/SafeNames.h"
#include "viewer/assets/paths/SymbolLibrary.h"

namespace talvo::viewer {
namespace {

// The file name of a URL: the text after its last '/' (a query string stays part of it).
std::string UrlFileName(const std::string& url) {
    return Path(Root::Default, url).GetFileName();
}

std::string Checked(const std::string& name, std::string safe) {
    // A safe name comes back unchanged, so a warning means the name was replaced by its hash.
    if (safe != name) {
        log::Warn("AssetPathGenerator: file name \"%s\" cannot stand in a media folder, using \"%s\"", name, safe);
    }
    return safe;
}

}  // namespace

Path AssetPathGenerator::Make(const Path& root, const char* folder, const std::string& fileName) {
    Path path = root;
    path.Append(folder);
    path.Append(fileName);
    // A link inside the root (the kind's folder, or the file itself) may lead anywhere: such a path
    // is not used, and the empty path stands for it.
    const FileSystem& fs = FileSystem::Get();
    // Native paths are compared, so the outcome depends on the file system as it is now. A kind
    // folder or file that is a link leading outside the root makes the path unusable.
    if (!LiesInsideFolder(fs.ToNativePath(path), fs.ToNativePath(root))) {
        log::Error("AssetPathGenerator: %s leads out of %s; not used", path, root);
        return Path(Root::Default);
    }
    return path;
}

Path AssetPathGenerator::GetFontPath(const std::string& fontFile) const {
    return Make(sharedRoot_, "fonts", Checked(fontFile, SafeRelativePath(fontFile)));
}

Path AssetPathGenerator::GetSoundPath(const MediaAsset& asset, const std::string& mimeType) const {
    // The image's name, in another folder.
    const std::string imageName = GetMediaAssetCacheFileName(asset);
    Path name(Root::Default, Checked(imageName, SafeFileName(imageName)));
    // The extension is replaced after the name is made safe. For an image name "x.png",
    // "audio/mpeg" gives "x.mp3", while any other MIME type keeps "x.png".
    if (mimeType == "audio/mp4a-latm") {
        name.ReplaceExtension("m4a");
    } else if (mimeType == "audio/mpeg") {
        name.ReplaceExtension("mp3");
    }
    return Make(mediaRoot_, "sounds", name.GetFileName());
}

Path AssetPathGenerator::GetImagePath(const MediaAsset& asset) const {
    const std::string name = GetMediaAssetCacheFileName(asset);
    return Make(mediaRoot_, "images", Checked(name, SafeFileName(name)));
}

Path AssetPathGenerator::GetVideoPath(const MediaAsset& asset) const {
    if (asset.GetOnlineAssetUrl().empty()) {
        return Path(Root::Default);
    }
    const std::string name = UrlFileName(asset.GetOnlineAssetUrl());
    return Make(mediaRoot_, "videos", Checked(name, SafeFileName(name)));
}

Path AssetPathGenerator::GetVideoPathForFormat(const MediaAsset& asset, AssetVideoType videoType) const {
    std::string name;
    if (videoType == AssetVideoType::YouTube || videoType == AssetVideoType::Vimeo) {
        if (asset.GetOnlineAssetId().empty()) {
            return Path(Root::Default);
        }
        // An id such as "a/b" gives "thumb_a/b.jpg". That is not a safe file name, so it is stored
        // under its hash with extension "jpg".
        name = "thumb_" + asset.GetOnlineAssetId() + ".jpg";
    } else if (videoType == AssetVideoType::File) {
        if (asset.GetOnlineAssetUrl().empty()) {
            return Path(Root::Default);
        }
        name = "thumb_" + UrlFileName(asset.GetOnlineAssetUrl()) + ".jpg";
    } else {
        // Other video kinds have no thumbnail file.
        return Path(Root::Default);
    }
    return Make(mediaRoot_, "videos", Checked(name, SafeFileName(name)));
}

Path AssetPathGenerator::GetSwfSymbolPath(const MediaAsset& asset) const {
    const std::string name = Checked(GetMediaAssetCacheFileName(asset), SafeFileName(GetMediaAssetCacheFileName(asset)));
    // Symbol-library SWFs go to "symbols" under the shared root only when that root differs from
    // the media root; otherwise they stay in "swfs".
    if (sharedRoot_ != mediaRoot_ && IsSymbolLibraryAsset(asset.GetOnlineAssetId())) {
        return Make(sharedRoot_, "symbols", name);
    }
    return Make(mediaRoot_, "swfs", name);
}

Path AssetPathGenerator::GetSwfPath(const MediaAsset& asset, int32_t page) const {
    // ".swf" is added before the check, so the hashed form of an unsafe page name keeps that
    // extension.
    const std::string name = GetMediaAssetPageCacheName(asset, page) + ".swf";
    return Make(mediaRoot_, "swfs", Checked(name, SafeFileName(name)));
}

}  // namespace talvo::viewer
