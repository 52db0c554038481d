#pragma once
// The hosts of the media services, settings of the deployment. Each is a lower-case DNS name
// without scheme, port or slash, read from the configuration key "assets.hosts.<name>"; the
// defaults are placeholders under ".invalid" that never resolve, so a build without a
// configured deployment reaches no third party.

#include <string>

namespace talvo {
class EngineConfig;
}

namespace talvo::viewer {

struct AssetHosts {
    std::string staticAssetDomain = "static-assets.invalid";      // "static_asset_domain"
    std::string storageHost = "storage.invalid";                   // "storage"
    std::string storageRegionalHost = "storage-regional.invalid";  // "storage_regional"
    std::string userContentMediaHost = "media-cdn.invalid";        // "user_content_media"
    std::string youTubeProxyHost = "youtube-proxy.invalid";        // "youtube_proxy"
    std::string youTubeThumbnailHost = "youtube-thumbnails.invalid";  // "youtube_thumbnails"
    std::string vimeoApiHost = "vimeo-api.invalid";                // "vimeo_api"
    std::string fontCdnHost = "font-cdn.invalid";                  // "font_cdn"
    std::string mediaAssetServiceHost = "media-asset-service.invalid";  // "media_asset_service"

    // The defaults, each replaced by its configured string when the key holds one.
    static AssetHosts FromConfig(const EngineConfig& config);
};

}  // namespace talvo::viewer
