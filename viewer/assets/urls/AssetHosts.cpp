/*
 * Fills an AssetHosts from the engine configuration, starting from the struct's defaults.
 */
#include "viewer/assets/urls/AssetHosts.h"

#include "foundation/config/EngineConfig.h"

namespace talvo::viewer {

AssetHosts AssetHosts::FromConfig(const EngineConfig& config) {
    AssetHosts hosts;
    // Each key is paired with the field it fills, so a new host needs one entry here beside its
    // field in AssetHosts, under the key named in that field's comment.
    const std::pair<const char*, std::string*> keys[] = {
        {"assets.hosts.static_asset_domain", &hosts.staticAssetDomain},
        {"assets.hosts.storage", &hosts.storageHost},
        {"assets.hosts.storage_regional", &hosts.storageRegionalHost},
        {"assets.hosts.user_content_media", &hosts.userContentMediaHost},
        {"assets.hosts.youtube_proxy", &hosts.youTubeProxyHost},
        {"assets.hosts.youtube_thumbnails", &hosts.youTubeThumbnailHost},
        {"assets.hosts.vimeo_api", &hosts.vimeoApiHost},
        {"assets.hosts.font_cdn", &hosts.fontCdnHost},
        {"assets.hosts.media_asset_service", &hosts.mediaAssetServiceHost},
    };
    for (const auto& [key, field] : keys) {
        (void)config.GetString(key, *field);  // an unset key keeps the default
    }
    return hosts;
}

}  // namespace talvo::viewer
