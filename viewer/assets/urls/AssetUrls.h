#pragma once
// Download URLs of media: the makers that build them from a media reference or a font source,
// and the rewrite rules the asset manager applies to every URL it derives from a media
// reference. All are pure string functions on bytes: a text of an unexpected shape comes back
// unchanged (the makers put their fixed pieces around whatever they are given). Ids and file
// names put into service URLs are percent-escaped, so they stay one path segment or query.

#include <cstdint>
#include <string>

#include "viewer/assets/urls/AssetHosts.h"

namespace talvo::viewer {

// Switched by "viewer.assets.force_https", "viewer.assets.use_cloudfront" and
// "viewer.assets.use_youtube_proxy" (all false by default).
struct AssetUrlRewriteFlags {
    bool forceHttps = false;
    bool useCloudfront = false;
    bool useYoutubeProxy = false;
};

// One font file: the document's file name, the CDN file name (extension "quib"), custom or standard.
// (Not FontSource: that name is the document's own record of a face's source.)
struct FontFileSource {
    std::string sourceFile;
    std::string cdnFile;
    int32_t isCustom = 0;
};

// The three rules in their order: HTTPS and path style, then the CDN, then the YouTube proxy.
std::string RewriteAssetUrl(const AssetHosts& hosts, const AssetUrlRewriteFlags& flags, const std::string& url);
// Path style on the storage host, and "http://" to "https://".
std::string RewriteForHttps(const AssetHosts& hosts, const std::string& url);
// Static shards and the canonical bucket to the user-content media host.
std::string RewriteForCdn(const AssetHosts& hosts, const std::string& url);
// YouTube thumbnail URLs through the proxy host.
std::string RewriteForYouTubeProxy(const AssetHosts& hosts, const std::string& url);

// "scheme://bucket.<storage>/rest" to "scheme://<storage or regional>/bucket/rest".
std::string ToS3PathStyleUrl(const AssetHosts& hosts, const std::string& url);
// "scheme://<shard>.<domain>/rest" to the canonical bucket on the storage host, for the shards
// 0101-0103 and 0201-0501.
std::string StaticShardToStorageUrl(const AssetHosts& hosts, const std::string& url);
// The shards 0101, 0102, 0201 to the canonical 0103 host, and "/media/" to "/converted/".
std::string MapLegacyStaticHost(const AssetHosts& hosts, const std::string& url);
// Cuts at the last '.' anywhere in the text, then appends `suffix`.
std::string ReplaceUrlExtension(const std::string& text, const std::string& suffix);

std::string MakeVideoThumbnailUrl(const AssetHosts& hosts, const std::string& videoUrl);
std::string MakeYouTubeThumbnailUrl(const AssetHosts& hosts, const std::string& videoId);
std::string MakeVimeoMetadataUrl(const AssetHosts& hosts, const std::string& videoId);
// The URL without its last 4 characters, "_pdf_page_<page>.swf"; empty for a URL under 4 characters.
std::string MakePdfPageSwfName(const std::string& pdfUrl, int32_t page);
std::string MakeFontUrl(const AssetHosts& hosts, const FontFileSource& source);

// The three flags from the configuration.
AssetUrlRewriteFlags ReadAssetUrlRewriteFlags();

}  // namespace talvo::viewer
