/*
 * Implements the URL makers and rewrite rules as plain string splicing around the hosts in
 * AssetHosts. RewriteAssetUrl chains the three switchable rules, each taking the previous one's
 * output. The host-rewriting rules locate a host with FindInHost, which accepts a match only
 * between '://' and the first '/' after it. Flags come from the engine configuration through
 * ReadAssetUrlRewriteFlags.
 */
#include "viewer/assets/urls/AssetUrls.h"

#include <map>

#include "foundation/base/Strings.h"
#include "foundation/config/EngineConfig.h"
#include "foundation/url/URLCoding.h"

namespace talvo::viewer {
namespace {

// Takes the text by value, so only the copy is edited and returned.
std::string Replaced(const std::string& from, const std::string& to, std::string text) {
    string::ReplaceFirst(from, to, text);
    return text;
}

struct HostMatch {
    std::size_t schemeEnd;  // position of "://"
    std::size_t hostStart;
    std::size_t at;         // position of the suffix searched for
};

// Finds `suffix` in the host part of `url` (after "://", before any '/'); false when it is not there.
bool FindInHost(const std::string& url, const std::string& suffix, HostMatch& match) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return false;
    }
    const std::size_t hostStart = scheme + 3;
    // The search starts after '://', so the scheme is never matched, and the suffix ends in '/',
    // so a match sits at the end of the host.
    const std::size_t at = url.find(suffix, hostStart);
    if (at == std::string::npos) {
        return false;
    }
    const std::size_t slash = url.find('/', hostStart);
    if (slash != std::string::npos && slash < at) {
        return false;  // the match lies in the path
    }
    match = {scheme, hostStart, at};
    return true;
}

bool IsRewrittenShardLabel(const std::string& label) {
    if (label.size() != 4) {
        return false;
    }
    // Accepts seven labels: 0101 to 0103, and 0201, 0301, 0401 and 0501; any other text, 0104
    // included, is rejected.
    if (label[0] == '0' && label[1] == '1' && label[2] == '0') {
        return label[3] >= '1' && label[3] <= '3';
    }
    return label[0] == '0' && label[1] >= '2' && label[1] <= '5' && label[2] == '0' && label[3] == '1';
}

// Percent-escapes every segment of a relative path, keeping its '/' separators.
std::string EscapePathSegments(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // Each piece between separators is escaped on its own, so a '/' inside the path is never
        // escaped.
        out += URLEncodeComponent(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            return out;
        }
        out += '/';
        start = slash + 1;
    }
}

}  // namespace

std::string RewriteAssetUrl(const AssetHosts& hosts, const AssetUrlRewriteFlags& flags, const std::string& url) {
    std::string result = url;
    // Order matters: path style turns a bucket host into the 'storage/bucket/' form that the
    // second pattern of RewriteForCdn looks for.
    if (flags.forceHttps) result = RewriteForHttps(hosts, result);
    if (flags.useCloudfront) result = RewriteForCdn(hosts, result);
    if (flags.useYoutubeProxy) result = RewriteForYouTubeProxy(hosts, result);
    return result;
}

std::string RewriteForHttps(const AssetHosts& hosts, const std::string& url) {
    std::string result = ToS3PathStyleUrl(hosts, url);
    if (string::StartsWith(url, "http://")) {
        string::ReplaceFirst("http://", "https://", result);
    }
    return result;
}

std::string ToS3PathStyleUrl(const AssetHosts& hosts, const std::string& url) {
    HostMatch match;
    const std::string suffix = "." + hosts.storageHost + "/";
    if (!FindInHost(url, suffix, match)) {
        return url;
    }
    const std::string bucket = url.substr(match.hostStart, match.at - match.hostStart);
    const std::string& host =
        bucket == "0104." + hosts.staticAssetDomain ? hosts.storageRegionalHost : hosts.storageHost;
    return url.substr(0, match.schemeEnd) + "://" + host + "/" + bucket + "/" + url.substr(match.at + suffix.size());
}

std::string RewriteForCdn(const AssetHosts& hosts, const std::string& url) {
    std::string result = StaticShardToStorageUrl(hosts, url);
    const std::string canonical = "0103." + hosts.staticAssetDomain;
    const std::string cdn = "//" + hosts.userContentMediaHost + "/";
    string::ReplaceFirst("//" + canonical + "." + hosts.storageHost + "/", cdn, result);
    string::ReplaceFirst("//" + hosts.storageHost + "/" + canonical + "/", cdn, result);
    return result;
}

std::string StaticShardToStorageUrl(const AssetHosts& hosts, const std::string& url) {
    HostMatch match;
    const std::string suffix = "." + hosts.staticAssetDomain + "/";
    if (!FindInHost(url, suffix, match)) {
        return url;
    }
    // The label is everything between '://' and the domain, so 'a.0101' is five characters too
    // many and is rejected.
    if (!IsRewrittenShardLabel(url.substr(match.hostStart, match.at - match.hostStart))) {
        return url;
    }
    return url.substr(0, match.schemeEnd) + "://" + hosts.storageHost + "/0103." + hosts.staticAssetDomain + "/" +
           url.substr(match.at + suffix.size());
}

std::string RewriteForYouTubeProxy(const AssetHosts& hosts, const std::string& url) {
    return Replaced("//" + hosts.youTubeThumbnailHost + "/vi/", "//" + hosts.youTubeProxyHost + "/", url);
}

std::string MapLegacyStaticHost(const AssetHosts& hosts, const std::string& url) {
    std::string result = url;
    const std::string canonical = "0103." + hosts.staticAssetDomain;
    // Each label is replaced once, wherever it first occurs in the whole text, host or path alike.
    for (const char* label : {"0101", "0102", "0201"}) {
        string::ReplaceFirst(std::string(label) + "." + hosts.staticAssetDomain, canonical, result);
    }
    string::ReplaceFirst("/media/", "/converted/", result);
    return result;
}

std::string ReplaceUrlExtension(const std::string& text, const std::string& suffix) {
    const std::size_t dot = text.rfind('.');
    return (dot == std::string::npos ? text : text.substr(0, dot)) + suffix;
}

std::string MakeVideoThumbnailUrl(const AssetHosts& hosts, const std::string& videoUrl) {
    return ReplaceUrlExtension(MapLegacyStaticHost(hosts, videoUrl), ".jpg");
}

std::string MakeYouTubeThumbnailUrl(const AssetHosts& hosts, const std::string& videoId) {
    const std::string id = URLEncodeComponent(videoId);
    return "https://" + hosts.youTubeThumbnailHost + "/vi/" + id + "/0.jpg?" + id;
}

std::string MakeVimeoMetadataUrl(const AssetHosts& hosts, const std::string& videoId) {
    return "https://" + hosts.vimeoApiHost + "/api/v2/video/" + URLEncodeComponent(videoId) + ".json";
}

std::string MakePdfPageSwfName(const std::string& pdfUrl, int32_t page) {
    if (pdfUrl.size() < 4) {
        return std::string();
    }
    // 'doc.pdf' with page 3 gives 'doc_pdf_page_3.swf'.
    return pdfUrl.substr(0, pdfUrl.size() - 4) + "_pdf_page_" + std::to_string(page) + ".swf";
}

std::string MakeFontUrl(const AssetHosts& hosts, const FontFileSource& source) {
    // Any nonzero isCustom selects the custom folder.
    const char* folder = source.isCustom != 0 ? "/custom/quib/" : "/fonts/quib/";
    return "https://" + hosts.fontCdnHost + folder + EscapePathSegments(source.cdnFile);
}

AssetUrlRewriteFlags ReadAssetUrlRewriteFlags() {
    const EngineConfig& config = EngineConfig::Get();
    return AssetUrlRewriteFlags{
        .forceHttps = config.GetBool("viewer.assets.force_https").value_or(false),
        .useCloudfront = config.GetBool("viewer.assets.use_cloudfront").value_or(false),
        .useYoutubeProxy = config.GetBool("viewer.assets.use_youtube_proxy").value_or(false),
    };
}

}  // namespace talvo::viewer
