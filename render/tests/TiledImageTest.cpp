/*
 * Drives tiled images end to end on a recording GPU back end and a test job system. Each test
 * writes a source PNG to a temporary folder and creates a tiled image for it with a cache root.
 * Touching the image starts background work that cuts the picture into a level pyramid of tile
 * files under cache/<name>. That work hands the levels to the main thread, and dynamic tiles then
 * stream in through the upload queue. The fixture owns the image manager, upload queue, resource
 * manager and jobs, all sharing one image manager, and jobs.Settle() is how a test waits for
 * background jobs and the main-thread tasks they post. Further cases cover levels supplied from
 * outside, failures, in-memory pixel images and interlaced sources.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/clock/Clock.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TestJobSystem.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/testing/InterlacedPng.h"
#include "image/tiles/TilePaths.h"
#include "render/core/ImageResourceManager.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/recording/RecordingBackend.h"
#include "render/tests/ImageFiles.h"

namespace talvo::render {
namespace {

using image::TileLayout;

// Opaque detail that compresses well, so large test images stay quick to write.
image::ImageDataPtr Stripes(int32_t width, int32_t height) {
    image::ImageDataPtr image = image::ImageDataPtr::Create(width, height, 3, image::ImageAllocPadding::Exact);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            // Four bytes are written per pixel and alpha is always 255, so the picture is opaque.
            // Each channel steps in bands and wraps in uint8_t: at x = 259, red is 7 * 40 = 280,
            // stored as 24.
            p[0] = static_cast<uint8_t>((x / 37) * 40);
            p[1] = static_cast<uint8_t>((y / 23) * 30);
            p[2] = static_cast<uint8_t>(((x + y) / 101) * 50);
            p[3] = 255;
        }
    }
    return image;
}


// Gives names only, without folders, of everything directly inside folder, subfolders included but
// not their contents. A folder that does not exist gives an empty set, so a cache that was never
// created compares equal to no files.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The decoded rows of an image file, with its size in front; empty when it does not decode.
std::vector<uint8_t> Pixels(const std::string& file) {
    image::ImageDataPtr image = image::LoadImage(Path(Root::None, file), image::ImageAllocPadding::Exact);
    if (!image) return {};
    // The first 8 bytes are copied raw starting at the width field, so two results match only if
    // those bytes match as well as every row. Each row adds width * 4 bytes, which leaves any row
    // padding out of the comparison.
    std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(&image->width), reinterpret_cast<const uint8_t*>(&image->width) + 8);
    for (int32_t y = 0; y < image->height; ++y) out.insert(out.end(), image->Row(y), image->Row(y) + image->width * 4);
    return out;
}

// Members are built in declaration order, so images must stay above uploads and resources, which
// both take it by reference.
class TiledImageTest : public ::testing::Test {
protected:
    TiledImageTest() {
        // The back end and upload queue are wired into the image manager before Init, and the jobs
        // start last.
        images.SetBackend(&backend);
        images.SetUploadQueue(&uploads);
        images.Init(4096, 64'000'000);
        jobs.Start();
    }
    ~TiledImageTest() override {
        // Resources go first, then pending jobs are settled and stopped, and the image manager is
        // shut down only after the resources and jobs that use it are gone.
        resources.DestroyAll();
        jobs.Settle();
        jobs.Stop();
        images.Shutdown();
    }

    // Writes opaque stripes of the given size as a PNG in the temporary folder. It uses EXPECT
    // rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
    Path Source(const std::string& name, int32_t width, int32_t height) {
        image::ImageDataPtr pixels = Stripes(width, height);
        const Path path(Root::None, folder.File(name));
        EXPECT_TRUE(image::WriteImage(*pixels, path, image::ImageFileFormat::PNG, 0));
        return path;
    }
    Path CacheRoot() const { return Path(Root::None, folder.File("cache")); }
    // Each tiled image writes into a subfolder of the cache root named after it, files named
    // level_tile: "small" gives cache/small/0_0.png.
    std::string CacheFolder(const std::string& name) const { return folder.File("cache/" + name); }
    TiledImage* Generated(const std::string& name, const Path& source) {
        // Nothing is read or written for a generated image until Touch is called, as the first
        // test checks.
        return resources.CreateTiledImage(name, source, CacheRoot(), false, false);
    }

    talvo::test::TempFolder folder;
    RecordingBackend backend;
    ImageManager images;
    ImageUploadQueue uploads{images};
    ImageResourceManager resources{images};
    talvo::testing::TestJobSystem jobs;
};

TEST_F(TiledImageTest, ASmallImageWritesOnlyItsOneStaticTile) {
    TiledImage* image = Generated("small", Source("small.png", 40, 30));
    EXPECT_EQ(image->GetImpl()->GetStatus(), ImageLoadStatus::NotLoaded);
    ASSERT_TRUE(jobs.Settle());
    EXPECT_EQ(image->GetImpl()->GetStatus(), ImageLoadStatus::NotLoaded) << "nothing starts before the image is drawn";

    // Touch is what starts loading. A 40 x 30 picture fits in one tile, so the cache gets only
    // level 0 tile 0, and no generator remains once loading ends.
    image->Touch();
    EXPECT_TRUE(image->IsLoading());
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_TRUE(image->AreStaticLevelsLoaded());
    EXPECT_FALSE(image->GetImpl()->HasGenerator());
    EXPECT_EQ(FilesIn(CacheFolder("small")), std::set<std::string>{"0_0.png"});
    ASSERT_EQ(image->GetImpl()->GetLevelCount(), 1);
    Image* tile = image->GetImpl()->GetTileImage(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetSize(), Size2i(40, 30));
    // Tile images are named <image>_<level>_<tile>.
    EXPECT_EQ(tile->GetName(), "small_0_0");
}

TEST_F(TiledImageTest, LargeImagesGetStaticLevelsThenTheirTilesAndReuseThemOnTheNextRun) {
    const Path source = Source("photo.png", 1200, 900);
    TiledImage* image = Generated("photo", source);
    image->Touch();
    ASSERT_TRUE(jobs.Settle());
    ASSERT_TRUE(image->IsLoaded());
    TiledImageImpl& impl = *image->GetImpl();
    // 1200 x 900, 600 x 450, 300 x 225 are dynamic; 150 x 113 and 75 x 57 static.
    ASSERT_EQ(impl.GetLevelCount(), 5);
    EXPECT_EQ(impl.GetFirstStaticLevel(), 3);
    // Tile indices run through all levels in order: level 0 holds tiles 0-5, level 1 tiles 6-7,
    // level 2 tile 8, level 3 tile 9 and level 4 tile 10. So 6 + 2 + 1 = 9 is the first tile of
    // level 3, and there are 11 tiles in all.
    EXPECT_EQ(impl.GetLevel(0).tileCount, 6);
    EXPECT_EQ(impl.GetLevel(1).firstTile, 6);
    EXPECT_EQ(impl.GetLevel(99).layout.width, 75) << "a level past the last is the last";
    // The smallest level has no file in the cache although it has a tile image (photo_4_0 below),
    // giving ten files for eleven tiles.
    const std::set<std::string> files = FilesIn(CacheFolder("photo"));
    EXPECT_EQ(files, (std::set<std::string>{"0_0.png", "0_1.png", "0_2.png", "0_3.png", "0_4.png", "0_5.png", "1_0.png",
                                            "1_1.png", "2_0.png", "3_0.png"}));
    for (int32_t t = 0; t < 11; ++t) EXPECT_NE(impl.GetTileImage(t), nullptr) << t;
    EXPECT_EQ(impl.GetTileImage(6 + 2 + 1)->GetName(), "photo_3_0");
    EXPECT_EQ(impl.GetTileImage(10)->GetName(), "photo_4_0");

    // A dynamic level is drawable once its tiles streamed in; a static one at once.
    const image::TileRect all{0, 0, 1200, 900};
    EXPECT_TRUE(impl.AreTilesLoaded(4, all, false));
    EXPECT_FALSE(impl.AreTilesLoaded(1, all, false));
    images.SetFrameNumber(7);
    // RequestTiles stamps the level with the image manager's current frame number, here 7.
    impl.RequestTiles(1, {0, 0, 100, 100}, false);
    EXPECT_EQ(impl.GetUsage().levelLastUsedFrames[1], 7);
    // Each round stands for a frame: the upload queue gets a start time, processes what is due,
    // and the jobs it started are settled. After these rounds, only the tile under the requested
    // rectangle is in.
    for (int32_t frame = 0; frame < 4; ++frame) {
        uploads.SetFrameStartTime(Clock::NowMs());
        uploads.Process();
        ASSERT_TRUE(jobs.Settle());
    }
    EXPECT_TRUE(impl.AreTilesLoaded(1, {0, 0, 100, 100}, false));
    EXPECT_FALSE(impl.AreTilesLoaded(1, all, false)) << "only the requested tile came in";

    // The next run finds every tile: a source whose pixels are gone (header only) is never decoded.
    resources.ReleaseResource(image);
    // The source is cut to its first 60 bytes, so a load that tried to decode it would fail. A
    // clean error log shows every level came from the cache.
    std::filesystem::resize_file(source.GetString(), 60);
    log::LogCapture capture;
    TiledImage* again = Generated("photo", source);
    again->Touch();
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(again->IsLoaded());
    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when there is at least one error.
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty()) << capture.Messages(log::LogLevel::Error).front();
    EXPECT_EQ(FilesIn(CacheFolder("photo")), files);

    // A second load of the same image starts over instead of adding levels after the old ones.
    Source("photo.png", 1200, 900);
    again->LoadFromSourceImage(source, false);
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(again->IsLoaded());
    // Appending would give 10 levels and put tile 10 in the second pyramid. Five levels with tile
    // 10 still named photo_4_0 show the old levels were replaced.
    EXPECT_EQ(again->GetImpl()->GetLevelCount(), 5);
    EXPECT_EQ(again->GetImpl()->GetTileImage(10)->GetName(), "photo_4_0");
}

// The writer job hands each level to the image as soon as it is ready, the smallest first, while it
// goes on with the larger ones; parts still on their way when the image starts over are dropped.
TEST_F(TiledImageTest, LevelsArriveSmallestFirstBeforeTheWriterJobEnds) {
    const Path source = Source("photo.png", 1200, 900);
    TiledImage* image = Generated("photo", source);
    TiledImageImpl& impl = *image->GetImpl();
    // Which levels are loaded, one character a level.
    auto loadedLevels = [&] {
        std::string loaded;
        // Level 0, the largest, is the first character, so "00011" means only the two static
        // levels are in.
        for (int32_t i = 0; i < impl.GetLevelCount(); ++i) loaded += impl.GetLevel(i).loaded ? '1' : '0';
        return loaded;
    };
    // Main-thread operations one at a time, noting each new state, until nothing is left.
    auto runOneByOne = [&] {
        std::vector<std::string> states;
        EXPECT_TRUE(talvo::testing::WaitFor([&] {
            // When the main queue is empty, the wait ends only if the worker queue is idle too,
            // and main is checked again after it. Otherwise due main tasks run, and a state is
            // noted only when it differs from the last one, so repeats collapse.
            if (jobs.Main().IsIdle()) return jobs.Jobs().IsIdle() && jobs.Main().IsIdle();
            jobs.Main().RunDueTasks(0);
            if (states.empty() || states.back() != loadedLevels()) states.push_back(loadedLevels());
            return false;
        }));
        return states;
    };
    image->Touch();
    // The job that reads the source's information writes the tiles too: a main thread busy with
    // something else (nothing of it runs here) does not hold them up.
    ASSERT_TRUE(talvo::testing::WaitFor([&] { return jobs.Jobs().IsIdle(); }));
    // The worker has finished every tile file, down to level 0's last tile 0_5, while no
    // main-thread task has run, so the image still has no levels.
    EXPECT_EQ(FilesIn(CacheFolder("photo")).count("0_5.png"), 1u);
    EXPECT_EQ(impl.GetLevelCount(), 0);
    // 1200 x 900, 600 x 450, 300 x 225 are dynamic; 150 x 113 and 75 x 57 static.
    EXPECT_EQ(runOneByOne(), (std::vector<std::string>{"00000", "00011", "00111", "01111", "11111"}));
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_FALSE(impl.HasGenerator());

    // Starting over while parts of the first writer job wait for the main thread.
    TiledImage* again = Generated("again", source);
    again->Touch();
    // Main tasks run only until the first delivery gives the image its levels. The worker then
    // finishes, so the remaining deliveries and the completion sit unrun in the main queue.
    ASSERT_TRUE(talvo::testing::WaitFor([&] {
        jobs.Main().RunDueTasks(0);
        return again->GetImpl()->GetLevelCount() > 0;
    }));
    ASSERT_TRUE(talvo::testing::WaitFor([&] { return jobs.Jobs().IsIdle(); }));
    EXPECT_FALSE(jobs.Main().IsIdle()) << "the parts and the completion are waiting";
    // The image restarts while those are queued. A 5-level image whose tile 10 is named again_4_0
    // shows the stale deliveries added no levels.
    again->LoadFromSourceImage(source, false);
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(again->IsLoaded());
    ASSERT_EQ(again->GetImpl()->GetLevelCount(), 5);
    EXPECT_EQ(again->GetImpl()->GetTileImage(10)->GetName(), "again_4_0");
}

TEST_F(TiledImageTest, LevelsFromOutsideLoadLevelByLevel) {
    // Created with only a cache root and no source, so its levels come from BeginMipmap and
    // SetLevelFiles.
    TiledImage* image = resources.CreateTiledImage("outside", CacheRoot());
    // Three levels of one tile each, so tile indices 0, 1 and 2 match the levels. Level 1's scaleX
    // is 200 / 400 = 0.5, and here only the last level is static.
    image->BeginMipmap(400, 300, {TileLayout(400, 300, 512, 8), TileLayout(200, 150, 512, 8), TileLayout(100, 75, 512, 8)});
    TiledImageImpl& impl = *image->GetImpl();
    EXPECT_TRUE(image->IsLoading());
    EXPECT_EQ(impl.GetFirstStaticLevel(), 2);
    EXPECT_EQ(impl.GetLevel(1).scaleX, 0.5f);

    log::LogCapture capture;
    // A second BeginMipmap while loading is refused with an error naming the status, and the three
    // levels stay.
    image->BeginMipmap(10, 10, {TileLayout(10, 10, 512, 8)});
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"TiledImageImpl::BeginMipmap: called in invalid load status 1"});
    EXPECT_EQ(impl.GetLevelCount(), 3);

    // a/0_0.png is never written: these calls only check which tile image a level keeps, not its
    // pixels.
    image->SetLevelFiles(0, {Path(Root::None, folder.File("a/0_0.png"))});
    Image* first = impl.GetTileImage(0);
    image->SetLevelFiles(0, {Path(Root::None, folder.File("b/0_0.png"))});
    EXPECT_EQ(impl.GetTileImage(0), first) << "a loaded level keeps its tiles";
    image->SetLevelFiles(1, {Path(Root::None, folder.File("a/1_0.png"))});
    image->SetLevelFiles(5, {Path(Root::None, folder.File("nothing.png"))});  // the last level: static
    // No decodable file has reached the static level yet, so the image is not loaded.
    EXPECT_TRUE(image->IsLoading());

    image::ImageDataPtr pixels = Stripes(100, 75);
    // Writing a real 100 x 75 file for the static level is what lets settling finish the load, and
    // the decoded tile keeps that size.
    ASSERT_TRUE(image::WriteImage(*pixels, Path(Root::None, folder.File("a/2_0.png")), image::ImageFileFormat::PNG, 0));
    image->SetLevelFiles(2, {Path(Root::None, folder.File("a/2_0.png"))});
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_TRUE(image->AreStaticLevelsLoaded());
    EXPECT_EQ(impl.GetTileImage(2)->GetSize(), Size2i(100, 75));
}

TEST_F(TiledImageTest, FailuresEndInTheFailedState) {
    // Each case gives a cache name that must fail and the last error it must log.
    struct Case {
        const char* what;
        std::string name;
        std::string message;
    };
    const Path source = Source("big.png", 1200, 900);
    // "gone" points at a file that was never written. "../outside" reads the real source, but its
    // name would put tiles in folder/outside, one step above the cache root, which the last check
    // requires to be absent.
    const Case cases[] = {
        {"missing source", "gone", "TiledImage: couldn't load gone"},
        {"name leaving the cache", "../outside", "TiledImage: couldn't load ../outside"},
    };
    for (const Case& c : cases) {
        // A new capture per case, so back() is that case's last error.
        log::LogCapture capture;
        TiledImage* image =
            Generated(c.name, c.name == "gone" ? Path(Root::None, folder.File("gone.png")) : source);
        image->Touch();
        ASSERT_TRUE(jobs.Settle()) << c.what;
        EXPECT_TRUE(image->IsFailed()) << c.what;
        EXPECT_EQ(capture.Messages(log::LogLevel::Error).back(), c.message) << c.what;
        EXPECT_FALSE(image->GetImpl()->HasGenerator()) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("outside"))) << "nothing was written outside the cache";
}

// A tile that cannot be written (a full disk, a cache that is not a folder) does not fail the
// picture: it shows from the small levels it holds in memory.
TEST_F(TiledImageTest, TilesThatCannotBeWrittenLeaveThePictureShowingFromMemory) {
    const Path source = Source("big.png", 1200, 900);
    // A folder named like a level-1 tile file makes writing that tile fail while the rest of the
    // cache stays writable.
    std::filesystem::create_directories(CacheFolder("blocked") + "/1_0.png");
    TiledImage* image = Generated("blocked", source);
    image->Touch();
    ASSERT_TRUE(jobs.Settle());
    EXPECT_FALSE(image->IsFailed());
    EXPECT_TRUE(image->IsLoaded());
}

TEST_F(TiledImageTest, PixelImagesAreLoadedAtOnceOrGray) {
    image::ImageDataPtr pixels = Stripes(30, 20);
    // Built from pixels in memory, the image is loaded at once without any job, as one level whose
    // layout is just the image size.
    TiledImage* image = resources.CreateTiledImage("pixels", *pixels);
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->GetSize(), Size2i(30, 20));
    EXPECT_EQ(image->GetImpl()->GetLevel(0).layout, TileLayout(30, 20));
    log::LogCapture capture;
    // The name "pixels" is already taken in the image manager. This image's tile falls back to the
    // shared gray image, one error is logged, and it still reports loaded.
    TiledImage* clash = resources.CreateTiledImage("pixels", *pixels);
    EXPECT_TRUE(clash->IsLoaded());
    EXPECT_EQ(clash->GetImpl()->GetTileImage(0), images.GetGrayImage());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"TiledImageImpl:TiledImageImpl: Could not create image from ImageData, creating gray"});
    // Releasing the clashing image removes neither the gray image nor the first image's "pixels".
    resources.ReleaseResource(clash);
    EXPECT_NE(images.GetGrayImage(), nullptr) << "the built-in gray image is never removed";
    EXPECT_NE(images.FindImage("pixels"), nullptr);
}

TEST_F(TiledImageTest, AnInterlacedLargePngGivesTheSameTilesAsAPlainCopy) {
    image::ImageDataPtr pixels = Stripes(5000, 4000);
    // 5000 x 4000 pixels at 4 bytes each is 80,000,000 bytes. Alpha cycles from 255 down to 249
    // with (x + y) % 7, so the files carry a real alpha channel.
    for (int32_t y = 0; y < 4000; ++y) {
        for (int32_t x = 0; x < 5000; ++x) pixels->Row(y)[x * 4 + 3] = static_cast<uint8_t>(255 - (x + y) % 7);
    }
    pixels->format = 4;  // both files keep the alpha
    ASSERT_TRUE(image::test::WriteInterlacedPng(folder.File("photo.png"), *pixels));
    ASSERT_TRUE(image::WriteImage(*pixels, Path(Root::None, folder.File("plain.png")), image::ImageFileFormat::PNG, 0));
    // The pixels are freed before the two pyramids are built.
    pixels.reset();

    TiledImage* interlaced = Generated("interlaced", Path(Root::None, folder.File("photo.png")));
    TiledImage* plain = Generated("plain", Path(Root::None, folder.File("plain.png")));
    interlaced->Touch();
    plain->Touch();
    // Two pyramids of 20 megapixels take a while under the sanitizers: settle in rounds.
    auto finished = [](TiledImage* image) { return image->IsLoaded() || image->IsFailed(); };
    // Up to 60 settles, stopping as soon as both images have loaded or failed.
    for (int32_t round = 0; round < 60 && !(finished(interlaced) && finished(plain)); ++round) jobs.Settle();
    ASSERT_TRUE(interlaced->IsLoaded());
    ASSERT_TRUE(plain->IsLoaded());
    const std::set<std::string> tiles = FilesIn(CacheFolder("plain"));
    EXPECT_EQ(FilesIn(CacheFolder("interlaced")), tiles) << "the -di copy is gone after the tiles were written";
    EXPECT_EQ(tiles.count("0_98.png"), 1u) << "11 x 9 tiles on level 0";
    for (const std::string& tile : tiles) {
        // Each tile must decode to the same size and bytes from either source.
        ASSERT_EQ(Pixels(CacheFolder("interlaced") + "/" + tile), Pixels(CacheFolder("plain") + "/" + tile)) << tile;
    }
    EXPECT_TRUE(std::filesystem::exists(folder.File("photo.png"))) << "the source itself is kept";
}

}  // namespace
}  // namespace talvo::render
