/*
 * Checks the URL rules in AssetUrls, each a free function from the asset hosts and a URL to a new
 * URL. RewriteAssetUrl chains them under AssetUrlRewriteFlags. The makers build thumbnail, page,
 * metadata and font URLs from ids, and hosts and flags are read from EngineConfig. Hosts are short
 * fictitious names so the expected strings show exactly which part each rule moves.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/config/EngineConfig.h"
#include "viewer/assets/urls/AssetUrls.h"

namespace talvo::viewer {
namespace {

// Every host field gets a distinct short name, so any host in an expected URL shows which field
// produced it.
AssetHosts TestHosts() {
    AssetHosts hosts;
    hosts.staticAssetDomain = "d.test";
    hosts.storageHost = "s.test";
    hosts.storageRegionalHost = "r.test";
    hosts.userContentMediaHost = "m.test";
    hosts.youTubeProxyHost = "yp.test";
    hosts.youTubeThumbnailHost = "yt.test";
    hosts.vimeoApiHost = "vi.test";
    hosts.fontCdnHost = "f.test";
    return hosts;
}

struct UrlRow {
    // A plain function pointer lets every rule with this signature share one table.
    std::string (*rule)(const AssetHosts&, const std::string&);
    const char* in;
    const char* out;
};

TEST(AssetUrls, RewriteRules) {
    const AssetHosts hosts = TestHosts();
    // ToS3PathStyleUrl moves the bucket from the host into the path, sending the 0104 bucket to
    // the regional host. It leaves alone a match inside the path and a URL with no scheme.
    // StaticShardToStorageUrl maps the 0201 and 0103 shards onto the storage path for 0103 and
    // keeps 0104, 0601 and the five-digit 01031. RewriteForHttps matches only lowercase "http".
    // RewriteForCdn sends bucket 0103, in either style, to the media host. MapLegacyStaticHost
    // turns 0102 with /media/ into 0103 with /converted/, and the thumbnail maker also swaps the
    // extension to .jpg.
    const UrlRow rows[] = {
        {ToS3PathStyleUrl, "https://0103.d.test.s.test/a/b.png", "https://s.test/0103.d.test/a/b.png"},
        {ToS3PathStyleUrl, "https://0104.d.test.s.test/a/b.png", "https://r.test/0104.d.test/a/b.png"},
        {ToS3PathStyleUrl, "https://x.test/p/0103.d.test.s.test/b.png", "https://x.test/p/0103.d.test.s.test/b.png"},
        {ToS3PathStyleUrl, "0103.d.test.s.test/b.png", "0103.d.test.s.test/b.png"},
        {StaticShardToStorageUrl, "http://0201.d.test/x.jpg", "http://s.test/0103.d.test/x.jpg"},
        {StaticShardToStorageUrl, "http://0103.d.test/x.jpg", "http://s.test/0103.d.test/x.jpg"},
        {StaticShardToStorageUrl, "http://0104.d.test/x.jpg", "http://0104.d.test/x.jpg"},
        {StaticShardToStorageUrl, "http://0601.d.test/x.jpg", "http://0601.d.test/x.jpg"},
        {StaticShardToStorageUrl, "http://01031.d.test/x.jpg", "http://01031.d.test/x.jpg"},
        {StaticShardToStorageUrl, "http://s.test/0103.d.test/x.jpg", "http://s.test/0103.d.test/x.jpg"},
        {RewriteForHttps, "http://0103.d.test.s.test/v.mp4", "https://s.test/0103.d.test/v.mp4"},
        {RewriteForHttps, "HTTP://h.test/v.mp4", "HTTP://h.test/v.mp4"},
        {RewriteForHttps, "ftp://h.test/v.mp4", "ftp://h.test/v.mp4"},
        {RewriteForCdn, "https://s.test/0103.d.test/v.mp4", "https://m.test/v.mp4"},
        {RewriteForCdn, "https://0103.d.test.s.test/v.mp4", "https://m.test/v.mp4"},
        {RewriteForCdn, "https://s.test/0104.d.test/v.mp4", "https://s.test/0104.d.test/v.mp4"},
        {RewriteForYouTubeProxy, "https://yt.test/vi/abc/0.jpg?abc", "https://yp.test/abc/0.jpg?abc"},
        {MapLegacyStaticHost, "http://0102.d.test/media/v.mp4", "http://0103.d.test/converted/v.mp4"},
        {MakeVideoThumbnailUrl, "http://0102.d.test/media/v.mp4", "http://0103.d.test/converted/v.jpg"},
    };
    for (const UrlRow& row : rows) {
        // The input URL is printed on failure so the failing row can be found.
        EXPECT_EQ(row.rule(hosts, row.in), row.out) << row.in;
    }
}

TEST(AssetUrls, RulesRunInOrder) {
    const AssetHosts hosts = TestHosts();
    const std::string url = "http://0101.d.test/media/v.mp4";
    // With both flags the result is on the media host over https, keeping "/media/v.mp4".
    EXPECT_EQ(RewriteAssetUrl(hosts, {.forceHttps = true, .useCloudfront = true}, url), "https://m.test/media/v.mp4");
    // With no flags set, the URL comes back unchanged.
    EXPECT_EQ(RewriteAssetUrl(hosts, {}, url), url);
    // A string with no scheme passes every rule unchanged, even with all flags on.
    EXPECT_EQ(RewriteAssetUrl(hosts, {.forceHttps = true, .useCloudfront = true, .useYoutubeProxy = true}, "no scheme"),
              "no scheme");
}

TEST(AssetUrls, Makers) {
    const AssetHosts hosts = TestHosts();
    // The cut is at the last '.', even when it comes before a '/': "a.b/c" keeps only "a". With no
    // dot, the extension is appended.
    EXPECT_EQ(ReplaceUrlExtension("a.b/c", ".jpg"), "a.jpg");
    EXPECT_EQ(ReplaceUrlExtension("abc", ".jpg"), "abc.jpg");
    // The last four characters are dropped and "_pdf_page_N.swf" is appended: "doc.pdf" gives
    // "doc", and "abcd" gives the bare suffix.
    EXPECT_EQ(MakePdfPageSwfName("doc.pdf", 3), "doc_pdf_page_3.swf");
    EXPECT_EQ(MakePdfPageSwfName("abcd", 0), "_pdf_page_0.swf");
    // A name shorter than four characters gives an empty string.
    EXPECT_EQ(MakePdfPageSwfName("abc", 0), "");
    // The video id appears twice, as a path segment and as the query.
    EXPECT_EQ(MakeYouTubeThumbnailUrl(hosts, "dQw4w9WgXcQ"), "https://yt.test/vi/dQw4w9WgXcQ/0.jpg?dQw4w9WgXcQ");
    EXPECT_EQ(MakeYouTubeThumbnailUrl(hosts, ""), "https://yt.test/vi//0.jpg?");
    EXPECT_EQ(MakeVimeoMetadataUrl(hosts, "76979871"), "https://vi.test/api/v2/video/76979871.json");
    EXPECT_EQ(MakeVimeoMetadataUrl(hosts, ""), "https://vi.test/api/v2/video/.json");
    // isCustom picks "custom" or "fonts"; only cdnFile enters the URL, never sourceFile.
    EXPECT_EQ(MakeFontUrl(hosts, {.sourceFile = "A.ttf", .cdnFile = "A.quib", .isCustom = 1}), "https://f.test/custom/quib/A.quib");
    EXPECT_EQ(MakeFontUrl(hosts, {.sourceFile = "A.ttf", .cdnFile = "A.quib", .isCustom = 0}), "https://f.test/fonts/quib/A.quib");
}

// Ids from the document stay one path segment (or the query) of the service URL.
TEST(AssetUrls, IdsAreEscaped) {
    const AssetHosts hosts = TestHosts();
    // '/', '?' and '#' are escaped in lowercase hex, so the id stays one segment of the path or
    // the query.
    EXPECT_EQ(MakeYouTubeThumbnailUrl(hosts, "../x?y#z"), "https://yt.test/vi/..%2fx%3fy%23z/0.jpg?..%2fx%3fy%23z");
    EXPECT_EQ(MakeVimeoMetadataUrl(hosts, "1/../../admin"), "https://vi.test/api/v2/video/1%2f..%2f..%2fadmin.json");
    // In cdnFile, '/' stays a separator while the space and '#' are escaped.
    EXPECT_EQ(MakeFontUrl(hosts, {.sourceFile = "My Font#1.ttf", .cdnFile = "sub/My Font#1.quib", .isCustom = 0}),
              "https://f.test/fonts/quib/sub/My%20Font%231.quib");
}

TEST(AssetUrls, HostsAndFlagsFromConfiguration) {
    EngineConfig& config = EngineConfig::Get();
    // EngineConfig is a process-wide singleton, so it is cleared before and after to keep these
    // values from reaching other tests.
    config.Clear();
    // With nothing set, the storage host falls back to "storage.invalid".
    EXPECT_EQ(AssetHosts::FromConfig(config).storageHost, "storage.invalid");
    EXPECT_FALSE(ReadAssetUrlRewriteFlags().forceHttps);
    config.SetString("assets.hosts.storage", "storage.example");
    config.SetBool("viewer.assets.force_https", true);
    config.SetBool("viewer.assets.use_youtube_proxy", true);
    EXPECT_EQ(AssetHosts::FromConfig(config).storageHost, "storage.example");
    const AssetUrlRewriteFlags flags = ReadAssetUrlRewriteFlags();
    EXPECT_TRUE(flags.forceHttps);
    // A flag that was never set reads as false.
    EXPECT_FALSE(flags.useCloudfront);
    EXPECT_TRUE(flags.useYoutubeProxy);
    config.Clear();
}

}  // namespace
}  // namespace talvo::viewer
