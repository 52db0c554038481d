/*
 * Checks how AssetPathGenerator turns a media asset or a font name into a file path. The first
 * constructor root holds each presentation's images, sounds, swfs and videos, and the second root
 * holds symbols and fonts. WorkedRows pins one expected path per kind in a table of calls, and the
 * image names match the cache names pinned in the MediaAssetNames tests. The other tests cover
 * when a symbol goes to the library root, an empty root, document names that try to climb out of
 * their folder, and symbolic links that lead out of the root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/assets/paths/SafeNames.h"

namespace talvo::viewer {
namespace {

// Shared by several tests: source "photo.jpg" and online id "123", with no offline id and no URL,
// so no video path or file thumbnail can be made from it.
const MediaAsset kPhoto("photo.jpg", "123", "", "");

// One table row: a label printed on failure, the call to make on the generator, and the path that
// call must return.
struct PathRow {
    const char* what;
    // The lambdas that use only kPhoto capture nothing, while those that use test locals capture
    // them by reference; all rows are called while those locals are still alive.
    std::function<Path(const AssetPathGenerator&)> make;
    Path expected;
};

TEST(AssetPathGenerator, WorkedRows) {
    // "pres" is the per-presentation root and "shared" is the library root; only the symbol and
    // font rows below land under "shared".
    const AssetPathGenerator generator(Path(Root::Documents, "pres"), Path(Root::Documents, "shared"));
    const MediaAsset logo("logo.swf", "123", "", "");
    const MediaAsset symbol("logo.swf", "112094864", "", "");
    // The clip has nothing but a URL, so its video file name is the URL's last segment,
    // "clip.mp4", and its file thumbnail is "thumb_clip.mp4.jpg".
    const MediaAsset clip("", "", "", "http://h/media/clip.mp4");
    // audio/mpeg gives .mp3 and audio/mp4a-latm gives .m4a, while any other sound type keeps the
    // source's extension (.jpg here). PDF pages add "_page_N" and .swf, and YouTube and Vimeo
    // thumbnails are "thumb_" plus the online id. A file thumbnail or video without a URL, or a
    // video type outside the enum, returns the empty default path. The logo with id "123" stays in
    // pres/swfs, and only the numeric-id symbol moves to shared/symbols.
    const PathRow rows[] = {
        {"image", [](auto& g) { return g.GetImagePath(kPhoto); }, Path(Root::Documents, "pres/images/123-bca6c75b8315e4c9.jpg")},
        {"sound mpeg", [](auto& g) { return g.GetSoundPath(kPhoto, "audio/mpeg"); }, Path(Root::Documents, "pres/sounds/123-bca6c75b8315e4c9.mp3")},
        {"sound m4a", [](auto& g) { return g.GetSoundPath(kPhoto, "audio/mp4a-latm"); }, Path(Root::Documents, "pres/sounds/123-bca6c75b8315e4c9.m4a")},
        {"sound other", [](auto& g) { return g.GetSoundPath(kPhoto, "audio/wav"); }, Path(Root::Documents, "pres/sounds/123-bca6c75b8315e4c9.jpg")},
        {"pdf page", [](auto& g) { return g.GetSwfPath(kPhoto, 2); }, Path(Root::Documents, "pres/swfs/123-bca6c75b8315e4c9_page_2.swf")},
        {"youtube thumb", [](auto& g) { return g.GetVideoPathForFormat(kPhoto, AssetVideoType::YouTube); }, Path(Root::Documents, "pres/videos/thumb_123.jpg")},
        {"vimeo thumb", [](auto& g) { return g.GetVideoPathForFormat(kPhoto, AssetVideoType::Vimeo); }, Path(Root::Documents, "pres/videos/thumb_123.jpg")},
        {"file thumb without url", [](auto& g) { return g.GetVideoPathForFormat(kPhoto, AssetVideoType::File); }, Path(Root::Default)},
        {"video without url", [](auto& g) { return g.GetVideoPath(kPhoto); }, Path(Root::Default)},
        {"unknown video type", [](auto& g) { return g.GetVideoPathForFormat(kPhoto, static_cast<AssetVideoType>(3)); }, Path(Root::Default)},
        {"file thumb", [&](auto& g) { return g.GetVideoPathForFormat(clip, AssetVideoType::File); }, Path(Root::Documents, "pres/videos/thumb_clip.mp4.jpg")},
        {"video", [&](auto& g) { return g.GetVideoPath(clip); }, Path(Root::Documents, "pres/videos/clip.mp4")},
        {"swf", [&](auto& g) { return g.GetSwfSymbolPath(logo); }, Path(Root::Documents, "pres/swfs/123-a6761d52a3d27b19.swf")},
        {"symbol", [&](auto& g) { return g.GetSwfSymbolPath(symbol); }, Path(Root::Documents, "shared/symbols/112094864-9767a756e2f4b1f2.swf")},
        {"font", [](auto& g) { return g.GetFontPath("sub/Title.ttf"); }, Path(Root::Documents, "shared/fonts/sub/Title.ttf")},
    };
    for (const PathRow& row : rows) {
        // Equality covers the root as well as the string, so a right string under the wrong root
        // still fails.
        EXPECT_EQ(row.make(generator), row.expected) << row.what;
    }
}

// A swf moves to the symbols folder only when the two roots differ and the online id starts with
// digits.
TEST(AssetPathGenerator, SymbolLibraryNeedsTwoRootsAndANumericId) {
    // With both roots equal, even a numeric id stays in the presentation's swfs folder.
    const AssetPathGenerator same(Path(Root::Documents, "pres"), Path(Root::Documents, "pres"));
    EXPECT_EQ(same.GetSwfSymbolPath(MediaAsset("logo.swf", "112094864", "", "")).GetString(),
              "pres/swfs/112094864-9767a756e2f4b1f2.swf");
    // AppData with no sub-path has an empty string, so the symbol path string begins directly with
    // "symbols/".
    const AssetPathGenerator two(Path(Root::Documents, "pres"), Path(Root::AppData));
    // A trailing letter after the digits still counts as numeric here, while a leading letter
    // (next line) sends the swf to pres/swfs.
    EXPECT_EQ(two.GetSwfSymbolPath(MediaAsset("logo.swf", "112094864x", "", "")).GetString().rfind("symbols/", 0), 0u);
    EXPECT_EQ(two.GetSwfSymbolPath(MediaAsset("logo.swf", "x112094864", "", "")).GetString().rfind("pres/swfs/", 0), 0u);
}

TEST(AssetPathGenerator, EmptyRootGivesFolderFirst) {
    // An empty root string yields the kind folder first, with no leading separator.
    const AssetPathGenerator generator{Path(Root::Documents), Path(Root::Documents)};
    EXPECT_EQ(generator.GetImagePath(kPhoto).GetString(), "images/123-bca6c75b8315e4c9.jpg");
}

// Names from the document never leave their kind's folder.
TEST(AssetPathGenerator, OutsideNamesStayInTheirFolder) {
    const AssetPathGenerator generator(Path(Root::Documents, "pres"), Path(Root::Documents, "shared"));
    log::LogCapture capture;
    // The online id "../../x" reaches the image and thumbnail names, and the URL ending in "/.."
    // reaches the video name.
    const MediaAsset hostile("", "../../x", "", "http://h/..");
    // Backslashes in the URL must not work as separators that climb out of the videos folder.
    const MediaAsset backslash("", "", "", "http://h/a\\..\\..\\x.mp4");
    const PathRow rows[] = {
        {"font", [](auto& g) { return g.GetFontPath("../../etc/passwd"); }, Path(Root::Documents, "shared/fonts")},
        {"absolute font", [](auto& g) { return g.GetFontPath("/etc/passwd"); }, Path(Root::Documents, "shared/fonts")},
        {"video", [&](auto& g) { return g.GetVideoPath(hostile); }, Path(Root::Documents, "pres/videos")},
        {"video backslash", [&](auto& g) { return g.GetVideoPath(backslash); }, Path(Root::Documents, "pres/videos")},
        {"thumb", [&](auto& g) { return g.GetVideoPathForFormat(hostile, AssetVideoType::YouTube); }, Path(Root::Documents, "pres/videos")},
        {"image", [&](auto& g) { return g.GetImagePath(hostile); }, Path(Root::Documents, "pres/images")},
    };
    for (const PathRow& row : rows) {
        const Path path = row.make(generator);
        // Only the parent folder and the safety of the file name are pinned, because the
        // replacement name is a hash.
        EXPECT_EQ(path.GetParent(), row.expected) << row.what << ": " << path;
        EXPECT_TRUE(IsSafeFileName(path.GetFileName())) << row.what << ": " << path;
    }
    // The rejected font name is logged at Warn with the raw name quoted.
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "AssetPathGenerator: file name \"../../etc/passwd\""));
}

TEST(AssetPathGenerator, PathsThatLinksLeadOutOfTheirRootAreRefused) {
    test::TempFolder bundle;
    test::TempFolder outside;
    // Root::None with the temp folder's absolute path for both roots, so links can be placed
    // inside the root on disk.
    const AssetPathGenerator generator(Path(Root::None, bundle.Path()), Path(Root::None, bundle.Path()));
    // Computed before any link exists, to get the exact path where the link is then placed.
    const Path photo = generator.GetImagePath(kPhoto);
    ASSERT_FALSE(photo.IsEmpty());
    // The picture itself a link out of the bundle, then the sounds and fonts folders.
    outside.WriteFile("shown.png", "not the bundle's");
    // Writing a file creates the images folder so that the link can be made inside it.
    bundle.WriteFile("images/keep.txt", "");
    std::filesystem::create_symlink(outside.File("shown.png"), photo.GetString());
    std::filesystem::create_symlink(outside.Path(), bundle.File("sounds"));
    std::filesystem::create_symlink(outside.Path(), bundle.File("fonts"));
    log::LogCapture capture;
    // Each call now returns an empty path, so both a linked file and a linked kind folder are
    // resolved and refused.
    EXPECT_TRUE(generator.GetImagePath(kPhoto).IsEmpty());
    EXPECT_TRUE(generator.GetSoundPath(kPhoto, "audio/mpeg").IsEmpty());
    EXPECT_TRUE(generator.GetFontPath("Arimo.ttf").IsEmpty());
    // The logged path is written with its root marker "$NONE" in front of the absolute path.
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "AssetPathGenerator: $NONE" + photo.GetString() + " leads out of"));
    // A link that stays inside is followed.
    std::filesystem::remove(photo.GetString());
    // The link now points at a file still inside the bundle, so the same path is returned again.
    std::filesystem::create_symlink(bundle.File("images/keep.txt"), photo.GetString());
    EXPECT_EQ(generator.GetImagePath(kPhoto), photo);
}

}  // namespace
}  // namespace talvo::viewer
