/*
 * Checks how AssetManager, set up by the AssetManagerTest fixture, builds request keys and shares
 * asset entries. MakeAssetId joins the online id, URL, offline id and source file with '|', then
 * adds an optional index and a "thumbnail" mark. Requests whose keys are equal share one entry.
 * Each observer's Heard records what its callback reported ("null", "ready", "failed"). Requests
 * that cannot name a download get a null asset and create no entry.
 */
#include <gtest/gtest.h>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "viewer/tests/assets/AssetManagerFixture.h"

namespace talvo::test {
namespace {

using viewer::AssetKind;
using viewer::AssetManager;
using viewer::AssetObserver;
using viewer::MediaAsset;

TEST(AssetKeys, FourStringsThenIndexAndThumbnail) {
    const MediaAsset media("c.png", "a1", "b2", "");
    // Field order is online id, URL, offline id, source: "a1", "", "b2", "c.png", then index 3 and
    // the thumbnail mark.
    EXPECT_EQ(AssetManager::MakeAssetId(media, 3, true), "a1||b2|c.png|3|thumbnail");
    // An index of -1 is left out entirely.
    EXPECT_EQ(AssetManager::MakeAssetId(media, -1, false), "a1||b2|c.png");
    // Index 0 is kept, so an empty asset still gives four empty fields followed by "|0".
    EXPECT_EQ(AssetManager::MakeAssetId(MediaAsset(), 0, false), "||||0");
}

TEST_F(AssetManagerTest, EqualMediaShareOneEntryAndPdfPagesDoNot) {
    const MediaAsset media("c.png", "a1", "", "https://files.invalid/c.png");
    Heard one, two;
    AssetObserver first = manager.RequestImage(media, one.Record());
    // A separately built but equal MediaAsset finds the same entry, so entries are matched by
    // value and not by object.
    AssetObserver second = manager.RequestImage(MediaAsset("c.png", "a1", "", "https://files.invalid/c.png"), two.Record());
    EXPECT_EQ(first.GetAsset(), second.GetAsset());
    EXPECT_EQ(first.GetAsset()->kind, static_cast<int32_t>(AssetKind::Image));

    const MediaAsset pdf("d.pdf", "p1", "", "https://files.invalid/d.pdf");
    AssetObserver page1 = manager.RequestPdfPage(pdf, 1, one.Record());
    AssetObserver page2 = manager.RequestPdfPage(pdf, 2, one.Record());
    EXPECT_EQ(page1.GetAsset()->key, "p1|https://files.invalid/d.pdf||d.pdf|1");
    EXPECT_EQ(page2.GetAsset()->key, "p1|https://files.invalid/d.pdf||d.pdf|2");
    // The page URL swaps the file name for MakePdfPageSwfName's result, "d.pdf" becoming
    // "d_pdf_page_2.swf".
    EXPECT_EQ(page2.GetAsset()->url, "https://files.invalid/d_pdf_page_2.swf");
    // One image entry plus one entry per PDF page.
    EXPECT_EQ(manager.GetAssetCount(), 3);
}

// An image or sound without an online URL is not requested at all, even with its file present;
// the log names the file that went unused and its folder.
TEST_F(AssetManagerTest, ImagesAndSoundsWithoutUrlGetANullAsset) {
    const MediaAsset media("c.png", "a1", "", "");
    const std::string name = viewer::GetMediaAssetCacheFileName(media);
    // The cached file is placed where the image would go, to show that a file on disk does not
    // stand in for a missing URL.
    folder.WriteFile("media/images/" + name, "x");
    log::LogCapture capture;
    Heard image, sound, mipmap;
    AssetObserver a = manager.RequestImage(media, image.Record());
    AssetObserver b = manager.RequestSound(media, "audio/mpeg", sound.Record());
    // A mipmap package with an empty URL is refused in the same way.
    AssetObserver c = manager.RequestMipmapPackage("", Local("m.pkg"), mipmap.Record());
    for (const Heard* heard : {&image, &sound, &mipmap}) EXPECT_EQ(heard->calls, std::vector<std::string>{"null"});
    EXPECT_EQ(manager.GetAssetCount(), 0);
    // The sound's name reuses the image name's hash (characters 3 to 18, after "a1-") but takes
    // .mp3 for audio/mpeg.
    ExpectLines(capture.Messages(log::LogLevel::Warn),
                {"AssetManager::RequestImage: \"c.png\" has no onlineAssetUrl, so its file \"" + name + "\" in " +
                     folder.File("media/images") + " is not used",
                 "AssetManager::RequestSound: \"c.png\" has no onlineAssetUrl, so its file \"a1-" +
                     name.substr(3, 16) + ".mp3\" in " + folder.File("media/sounds") + " is not used"});
}

// A video without URL gets the empty path of the default root, which names that folder: a
// folder is not the video's file.
TEST_F(AssetManagerTest, VideoWithoutUrlIsNotSatisfiedByAFolder) {
    const MediaAsset media("v.mp4", "v1", "", "");
    const Path defaultRoot = FileSystem::Get().GetRootPath(Root::Default);
    // Pointing the default root at the temp folder makes the empty default path name a folder that
    // exists; it is restored at the end.
    FileSystem::Get().SetDefaultRoot(Path(Root::None, folder.Path()));
    struct Case {
        bool streaming;
        const char* outcome;
        bool streamed;
    };
    for (const Case& c : {Case{false, "failed", false}, Case{true, "ready", true}}) {
        // Re-initialises the manager for each case, so the two streaming settings do not share
        // entries.
        Init({.streamingEnabled = c.streaming});
        log::LogCapture capture;
        Heard heard;
        AssetObserver video = manager.RequestVideo(media, heard.Record());
        // Without streaming the download is started with an empty URL and fails; with streaming
        // the asset is marked streamed and reported ready.
        EXPECT_EQ(heard.calls, std::vector<std::string>{c.outcome}) << c.streaming;
        EXPECT_EQ(video.GetAsset()->streamed, c.streamed);
        EXPECT_EQ(capture.Contains(log::LogLevel::Error, "AssetManager::InitFullAssetDownload: empty asset URL"),
                  !c.streaming);
    }
    FileSystem::Get().SetDefaultRoot(defaultRoot);
}

TEST_F(AssetManagerTest, VideoThumbnailKindsShareTheirKey) {
    const MediaAsset media("v.mp4", "v1", "", "https://files.invalid/v.mp4");
    Heard heard;
    AssetObserver file = manager.RequestVideoThumbnail(media, viewer::AssetVideoType::File, heard.Record());
    AssetObserver youTube = manager.RequestVideoThumbnail(media, viewer::AssetVideoType::YouTube, heard.Record());
    ASSERT_NE(file.GetAsset(), nullptr);
    EXPECT_EQ(file.GetAsset(), youTube.GetAsset());
    EXPECT_EQ(file.GetAsset()->kind, static_cast<int32_t>(AssetKind::VideoThumbnail));
    // The thumbnail key is the asset id with the thumbnail mark and no index, so every known video
    // type maps to it.
    EXPECT_EQ(file.GetAsset()->key, "v1|https://files.invalid/v.mp4||v.mp4|thumbnail");

    AssetObserver unknown = manager.RequestVideoThumbnail(media, static_cast<viewer::AssetVideoType>(3), heard.Record());
    EXPECT_EQ(unknown.GetAsset(), nullptr);
    // The shared Heard holds only "null", so neither the File nor the YouTube request has called
    // back yet.
    EXPECT_EQ(heard.calls, std::vector<std::string>{"null"});
}

}  // namespace
}  // namespace talvo::test
