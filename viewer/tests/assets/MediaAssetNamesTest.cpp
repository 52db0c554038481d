/*
 * Checks how cache names for media assets are built. A name is a 16-digit hex CRC-64 over all four
 * fields of the asset. When the online id, or else the offline id, is fit for a file name, it is
 * put in front with a '-'. File names add an extension taken from the URL, or from the source when
 * there is no URL, and page names add "_page_N". SafeNames keeps relative font paths below their
 * folder or replaces them with a hashed name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/assets/paths/SafeNames.h"
#include "viewer/assets/refs/Crc64.h"
#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::viewer {
namespace {

// MediaAsset(source, onlineId, offlineId, url)
TEST(MediaAssetNames, Crc64CheckValues) {
    // "123456789" is the usual CRC check input, and the empty string hashes to 0.
    EXPECT_EQ(ComputeCrc64("123456789"), 0x62EC59E3F1A4F00Aull);
    EXPECT_EQ(ComputeCrc64(""), 0u);
    // Crc64Hex always gives 16 lowercase digits, padding with zeros.
    EXPECT_EQ(Crc64Hex(0x1f), "000000000000001f");
}

TEST(MediaAssetNames, WorkedValues) {
    // An empty asset still gets a hash, but no prefix and no extension.
    EXPECT_EQ(GetMediaAssetCacheName(MediaAsset()), "851e1db88eeae990");
    EXPECT_EQ(GetMediaAssetCacheFileName(MediaAsset()), "851e1db88eeae990");

    const MediaAsset photo("photo.jpg", "123", "", "");
    EXPECT_EQ(GetMediaAssetCacheName(photo), "123-bca6c75b8315e4c9");
    // With no URL, the extension comes from the source name.
    EXPECT_EQ(GetMediaAssetCacheFileName(photo), "123-bca6c75b8315e4c9.jpg");
    EXPECT_EQ(GetMediaAssetPageCacheName(photo, 2), "123-bca6c75b8315e4c9_page_2");
    // Page numbers are written as given, negative ones included.
    EXPECT_EQ(GetMediaAssetPageCacheName(photo, -1), "123-bca6c75b8315e4c9_page_-1");

    // The offline id becomes the prefix when there is no online id.
    EXPECT_EQ(GetMediaAssetCacheName(MediaAsset("", "", "abc", "")), "abc-14d75565c7a95868");
}

TEST(MediaAssetNames, EveryFieldEntersTheName) {
    const std::string base = GetMediaAssetCacheName(MediaAsset("a.png", "7", "", "http://h/x.png"));
    const std::string otherUrl = GetMediaAssetCacheName(MediaAsset("a.png", "7", "", "http://h/y.png"));
    const std::string otherSource = GetMediaAssetCacheName(MediaAsset("b.png", "7", "", "http://h/x.png"));
    // The URL and the source both enter the hash, while the prefix stays the id.
    EXPECT_NE(base, otherUrl);
    EXPECT_NE(base, otherSource);
    EXPECT_EQ(base.substr(0, 2), "7-");
    EXPECT_EQ(otherUrl.substr(0, 2), "7-");

    // The online id is the prefix; the offline id still counts.
    const std::string both = GetMediaAssetCacheName(MediaAsset("", "on", "off", ""));
    EXPECT_EQ(both.substr(0, 3), "on-");
    EXPECT_NE(both, GetMediaAssetCacheName(MediaAsset("", "on", "", "")));
}

TEST(MediaAssetNames, ExtensionComesFromTheUrlFirst) {
    // The URL's last segment has no dot, so there is no extension, even though the source has
    // .png.
    EXPECT_EQ(GetMediaAssetCacheFileName(MediaAsset("a.png", "1", "", "http://h/folder")).find('.'), std::string::npos);
    const std::string withQuery = GetMediaAssetCacheFileName(MediaAsset("a.png", "1", "", "http://h/v.mp4?x=1"));
    // The query stays part of the extension taken from the URL.
    EXPECT_EQ(withQuery.substr(withQuery.size() - 8), ".mp4?x=1");
}

TEST(MediaAssetNames, IdsThatCannotStandInAFileNameAreLeftOut) {
    // Harmless punctuation stays.
    EXPECT_EQ(GetMediaAssetCacheName(MediaAsset("", "a-b.c", "", "")).substr(0, 6), "a-b.c-");
    // Separators, dot names, a drive colon and an over-long id all drop the prefix, leaving only
    // the 16-digit hash.
    for (const std::string& id : std::vector<std::string>{"../../etc", "a/b", "a\\b", "..", ".", "c:x", std::string(300, 'x')}) {
        const std::string name = GetMediaAssetCacheName(MediaAsset("", id, "", ""));
        EXPECT_EQ(name.size(), 16u) << id;
        EXPECT_TRUE(IsSafeFileName(name)) << id;
    }
    // Two unsafe ids still get different names.
    EXPECT_NE(GetMediaAssetCacheName(MediaAsset("", "../a", "", "")), GetMediaAssetCacheName(MediaAsset("", "../b", "", "")));
}

TEST(MediaAssetNames, ValueSemantics) {
    EXPECT_TRUE(MediaAsset().IsEmpty());
    EXPECT_FALSE(MediaAsset("x", "", "", "").IsEmpty());
    MediaAsset a("s", "on", "off", "u");
    EXPECT_EQ(a.GetSourceFilename(), "s");
    EXPECT_EQ(a.GetOnlineAssetId(), "on");
    EXPECT_EQ(a.GetOfflineAssetId(), "off");
    EXPECT_EQ(a.GetOnlineAssetUrl(), "u");
    MediaAsset b = a;
    EXPECT_EQ(a, b);
    // Swapping the online and offline ids makes the assets unequal, so each field is compared in
    // its own place.
    EXPECT_NE(a, MediaAsset("s", "off", "on", "u"));
}

TEST(SafeNames, RelativePathsStayBelowTheirFolder) {
    EXPECT_TRUE(IsSafeRelativePath("sub/Font.ttf"));
    // Repeated separators are collapsed instead of rejected.
    EXPECT_EQ(SafeRelativePath("sub//Font.ttf"), "sub/Font.ttf");
    // Climbing out, absolute, drive and double-slash paths, the empty string and "a/./.." are all
    // rejected and replaced with a single safe file name.
    for (const char* unsafe : {"../x.ttf", "a/../../x.ttf", "/etc/x.ttf", "c:/x.ttf", "//server/x.ttf", "", "a/./.."}) {
        EXPECT_FALSE(IsSafeRelativePath(unsafe)) << unsafe;
        const std::string hashed = SafeRelativePath(unsafe);
        EXPECT_TRUE(IsSafeFileName(hashed)) << unsafe << " -> " << hashed;
    }
    // The hashed name keeps the original extension after its 16 hex digits.
    EXPECT_EQ(SafeRelativePath("../x.ttf").substr(16), ".ttf");
}

}  // namespace
}  // namespace talvo::viewer
