// The document's fonts: registered once per document, fetched as assets keyed by their URL.

#include "document/open/Document.h"
#include "foundation/log/Log.h"
#include "text/fonts/LegacyFontMetrics.h"
#include "viewer/assetmanager/AssetManager.h"

namespace talvo::viewer {

void AssetManager::RegisterFonts(const Document& document) {
    // Both the path generator and the font registry must be set. Otherwise nothing is registered,
    // and each later GetFont logs the font as not registered and answers with a null asset.
    if (pathGenerator_ == nullptr || fontRegistry_ == nullptr) {
        log::Error("AssetManager::RegisterFonts: no document is set up");
        return;
    }
    // The first callback runs per font face with its file, key and source; the second runs per
    // font class name.
    document.EnumerateFonts(
        [this](const std::string& cdnFile, const FontFaceId& key, const FontSource& source) {
            // Fonts naming the same file share one path. GetFontPath can return the empty path
            // when the path would lead out of its root, and GetFont then treats that key as not
            // registered.
            const Path path = pathGenerator_->GetFontPath(cdnFile);
            // Font URLs are not rewritten.
            const std::string url = MakeFontUrl(
                settings_.hosts, FontFileSource{.sourceFile = source.source, .cdnFile = source.file, .isCustom = source.origin});
            fontUrls_.try_emplace(path, url);  // the first URL of a path stays
            fontRegistry_->SetFontPath(key, path);
            fontRegistry_->SetLegacyMetrics(key, text::LookupLegacyFontMetrics(source.source));
        },
        [this](const std::string& className, const FontFaceId& key) { fontRegistry_->SetFontClass(className, key); });
}

AssetObserver AssetManager::GetFont(const FontFaceId& key, Callback callback) {
    FontFaceId matched;
    // Find falls back to regular weight and style of the same family, so a bold request may be
    // served by the regular file; `matched` is not used further.
    const FontRegistryEntry* entry = fontRegistry_ != nullptr ? fontRegistry_->Find(key, matched) : nullptr;
    if (entry == nullptr || entry->fontPath.IsEmpty()) {
        log::Error("AssetManager::GetFont: font is not registered: %s", key.ToString());
        // An observer built without an asset runs the callback at once with null, before GetFont
        // returns.
        return AssetObserver(nullptr, std::move(callback));
    }
    auto found = fontUrls_.find(entry->fontPath);
    if (found == fontUrls_.end()) {
        log::Warn("AssetManager::GetFont: missing url for font path: %s", entry->fontPath.GetString());
        return AssetObserver(nullptr, std::move(callback));
    }
    const std::string url = found->second;
    return RequestAsset(url, url, entry->fontPath, AssetKind::Font, std::move(callback));
}

}  // namespace talvo::viewer
