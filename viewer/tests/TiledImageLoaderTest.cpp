// Where tiled images get their levels: the original image without a service; with one, one search
// per frame, pyramids from the tile cache or from downloaded and unzipped packages, and the
// fallback to the original image for every kind of failure. Runs the real asset manager, HTTP
// service, job system and tiled images over the fake transport.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fs/Zip.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobs.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/ImageData.h"
#include "image/tiles/TilePaths.h"
#include "mam/manager/IMediaAssetManager.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/Renderer.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/assets/fonts/FontRegistry.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/tests/MipmapServiceFixture.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tiles/TiledImageLoader.h"

namespace talvo::viewer {
namespace {

constexpr const char* kSearchUrl = "https://mipmaps.invalid/v1/mipmapcache/search/";
constexpr const char* kHighZip = "https://pkg.invalid/a/high.zip?Signature=s3cr3t";
constexpr const char* kLowZip = "https://pkg.invalid/a/low.zip?Signature=s3cr3t";
const MediaAsset kA("a.png", "ida", "", "https://img.invalid/a.png");
const MediaAsset kB("b.png", "idb", "", "https://img.invalid/b.png");

// The fixture pyramid of a: PNG tiles of 16 pixels with a border of 1.
const std::vector<image::TileLayout> kLayouts = {{40, 30, 16, 1}, {20, 15, 16, 1}, {10, 8, 16, 1}};

class TiledImageLoaderTest : public testing::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        previousJobs_ = JobSystem::SetInstance(&jobs);
        jobs.Start(&main, JobSystemParams{});
        ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(nullptr));
        std::filesystem::create_directories(Media("images"));
        InitAssets({});
        client.SetBaseUrl("https://mipmaps.invalid/");
        loader.Init(&assets, &render::RendererInterface::Get(), &client);
        a = NewImage("a");
        b = NewImage("b");
        transport.routes[kA.GetOnlineAssetUrl()] = {.status = 200, .body = Png(40, 30)};
        transport.routes[kB.GetOnlineAssetUrl()] = {.status = 200, .body = Png(24, 24)};
    }
    void TearDown() override {
        loader.Clear();
        assets.Clear();
        Settle();
        render::GetImageResourceManager().DestroyAll();
        render::Renderer::Get().Shutdown();
        jobs.Stop();
        JobSystem::SetInstance(previousJobs_ == &jobs ? nullptr : previousJobs_);
        ServiceFixture::TearDown();
    }

    void InitAssets(const AssetManagerSettings& settings) {
        assets.Clear();
        assets.Init(nullptr, &fonts, mam, std::make_unique<AssetPathGenerator>(Path(Root::None, Media("")),
                                                                               Path(Root::None, folder.File("shared"))),
                    settings);
    }
    std::string Media(const std::string& name) const { return folder.File("media/" + name); }
    render::TiledImage* NewImage(const std::string& name) {
        return render::GetImageResourceManager().CreateTiledImage(name, Path(Root::None, folder.File("cache")));
    }
    static std::string Folder(render::TiledImage* image) { return image->GetCacheFolder().GetString(); }

    // Frames until nothing moves: the loader's and the asset manager's updates, replies, jobs.
    void Settle() {
        for (int round = 0; round < 100; ++round) {
            loader.Update();
            assets.Update(now += 1.0);
            const size_t served = transport.Serve();
            ASSERT_TRUE(talvo::testing::WaitFor([&] {
                main.Flush();
                return jobs.IsIdle() && main.IsIdle();
            }));
            if (served == 0 && transport.outstanding.empty() && main.IsIdle()) return;
        }
        FAIL() << "still busy";
    }

    // An opaque w x h PNG.
    std::string Png(int32_t width, int32_t height) {
        image::ImageDataPtr pixels = image::ImageDataPtr::Create(width, height, 4, image::ImageAllocPadding::Exact);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = pixels->Row(y);
            for (int32_t x = 0; x < width * 4; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13) | 3;
        }
        const std::string path = folder.File("scratch.png");
        EXPECT_TRUE(image::WriteImage(*pixels, Path(Root::None, path), image::ImageFileFormat::PNG, 0));
        return folder.ReadFile("scratch.png");
    }
    // The tile files of the levels, written into `dir`.
    void WriteTiles(const std::string& dir, const std::vector<int32_t>& levels) {
        std::filesystem::create_directories(dir);
        for (int32_t level : levels) {
            const image::TileLayout& layout = kLayouts[static_cast<size_t>(level)];
            for (int32_t tile = 0; tile < layout.GetTileCount(); ++tile) {
                const Rect2i rect = layout.GetTileRect(tile);
                const Path file = image::TileFilePath(Path(Root::None, dir), level, tile, image::ImageFileFormat::PNG);
                std::ofstream(file.GetString(), std::ios::binary) << Png(rect.width, rect.height);
            }
        }
    }
    // A zip package of the levels' tiles, as the service would serve it.
    std::string Package(const std::vector<int32_t>& levels, int32_t skipTile = -1) {
        const std::string dir = folder.File("package");
        std::filesystem::remove_all(dir);
        WriteTiles(dir, levels);
        ZipWriter zip;
        for (const auto& file : std::filesystem::directory_iterator(dir)) {
            const std::string name = file.path().filename().string();
            if (skipTile >= 0 && name == std::to_string(levels[0]) + "_" + std::to_string(skipTile) + ".png") continue;
            zip.AddFile(Path(Root::None, file.path().string()), Path(Root::Default, name));
        }
        EXPECT_TRUE(zip.Write(Path(Root::None, folder.File("package.zip")), ZipCompression::Store));
        return folder.ReadFile("package.zip");
    }
    void ServePyramidOfA(const std::string& answer = testing::ReadFixture("answer.json")) {
        transport.routes[kSearchUrl] = {.status = 200, .body = answer};
        transport.routes[kHighZip] = {.status = 200, .body = Package({0})};
        transport.routes[kLowZip] = {.status = 200, .body = Package({2, 1})};
    }
    std::vector<std::string> SentUrls() const {
        std::vector<std::string> urls;
        for (const HTTPRequest& request : transport.sent) urls.push_back(request.GetUrl());
        return urls;
    }
    // Whether the image holds levels that came from outside (the service road) or made its own.
    static bool TookThePyramid(render::TiledImage* image) {
        return image->GetImpl()->GetSourceKind() == render::TiledImageSource::Outside;
    }

    talvo::test::TempFolder folder;
    JobSystem jobs;
    testing::NoMediaAssets mam;
    FontRegistry fonts;
    AssetManager assets;
    MipmapServiceClient client;
    TiledImageLoader loader;
    render::TiledImage* a = nullptr;
    render::TiledImage* b = nullptr;
    double now = 0.0;

private:
    IJobSystem* previousJobs_ = nullptr;
};

TEST_F(TiledImageLoaderTest, WithoutAServiceTheOriginalIsRequestedAtOnceAndCutLocally) {
    loader.Init(&assets, &render::RendererInterface::Get(), nullptr);
    loader.Load(a, kA);
    loader.Load(a, kA);  // nothing new
    EXPECT_EQ(loader.GetImageCount(), 1u);
    assets.Update(now += 1.0);
    EXPECT_EQ(SentUrls(), std::vector<std::string>{kA.GetOnlineAssetUrl()});
    Settle();
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_FALSE(TookThePyramid(a));
    EXPECT_EQ(loader.GetImageCount(), 0u);
    EXPECT_EQ(SentUrls(), std::vector<std::string>{kA.GetOnlineAssetUrl()});
}

// The whole service road: one search for what was queued in a frame, a's packages downloaded into
// its tile folder and unzipped, b (a miss) from its original.
TEST_F(TiledImageLoaderTest, ServedPyramidsArriveAsPackagesAndMissesTakeTheOriginal) {
    ServePyramidOfA();
    loader.Load(a, kA);
    loader.Load(b, kB);
    EXPECT_TRUE(transport.sent.empty());  // sent with the next frame
    loader.Update();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].GetBody(),
              "[{\"make_pot\":false,\"mipmap_version\":1,\"url\":\"https://img.invalid/a.png\"},"
              "{\"make_pot\":false,\"mipmap_version\":1,\"url\":\"https://img.invalid/b.png\"}]\n");
    Settle();

    EXPECT_EQ(events, std::vector<std::string>{"mipmap_service_stats num_cached_images=1 num_cache_misses=1"});
    EXPECT_EQ(SentUrls(), (std::vector<std::string>{kSearchUrl, kHighZip, kLowZip, kB.GetOnlineAssetUrl()}));
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_TRUE(TookThePyramid(a));
    EXPECT_EQ(a->GetImpl()->GetSize(), Size2i(40, 30));
    EXPECT_TRUE(AreAllTilesCached(kLayouts, a->GetCacheFolder(), image::ImageFileFormat::PNG));
    EXPECT_FALSE(std::filesystem::exists(Folder(a) + "/0.zip"));  // deleted once unzipped
    EXPECT_FALSE(std::filesystem::exists(Folder(a) + "/1.zip"));
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_FALSE(TookThePyramid(b));
    EXPECT_EQ(loader.GetImageCount(), 0u);

    // A later frame's image is a search of its own.
    render::TiledImage* c = NewImage("c");
    loader.Load(c, kB);
    loader.Update();
    const std::vector<std::string> sent = SentUrls();
    EXPECT_EQ(sent.back(), kSearchUrl);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kSearchUrl), 2);
}

TEST_F(TiledImageLoaderTest, APyramidInTheTileCacheIsTakenWithoutDownloads) {
    const struct {
        const char* name;
        bool oneTileMissing;
        std::vector<std::string> sent;
    } cases[] = {
        {"every tile there", false, {kSearchUrl}},
        {"one tile missing", true, {kSearchUrl, kHighZip, kLowZip}},
    };
    for (const auto& c : cases) {
        render::TiledImage* image = NewImage(std::string("cached-") + (c.oneTileMissing ? "1" : "0"));
        WriteTiles(Folder(image), {0, 1, 2});
        if (c.oneTileMissing) std::filesystem::remove(Folder(image) + "/1_1.png");
        ServePyramidOfA();
        transport.sent.clear();
        loader.Load(image, kA);
        Settle();
        EXPECT_EQ(SentUrls(), c.sent) << c.name;
        EXPECT_TRUE(image->IsLoaded()) << c.name;
        EXPECT_TRUE(TookThePyramid(image)) << c.name;
    }
}

// A package that cannot be had or used sends the image back to its original, once, and gives the
// other packages back. URLs in the event and the log lose their signed query strings.
TEST_F(TiledImageLoaderTest, AFailedPackageFallsBackToTheOriginal) {
    const struct {
        const char* name;
        std::function<void()> breakIt;
        std::string event;
        std::string warning;
    } cases[] = {
        {"download fails", [&] { transport.routes[kLowZip].status = 404; },
         "mipmap_package_failure package_url=https://pkg.invalid/a/low.zip error_type=download", ""},
        {"not a zip", [&] { transport.routes[kLowZip].body = "PK garbage"; },
         "mipmap_package_failure package_url=https://pkg.invalid/a/low.zip error_type=unzip", ""},
        {"entry leaving the folder", [&] { transport.routes[kHighZip].body = testing::ReadFixture("escape.zip"); },
         "mipmap_package_failure package_url=https://pkg.invalid/a/high.zip error_type=unzip", ""},
        {"tile missing from the package", [&] { transport.routes[kHighZip].body = Package({0}, 4); },
         "mipmap_package_failure package_url=https://pkg.invalid/a/high.zip error_type=unzip",
         "TiledImageLoader::OnPackageUnzipped: package https://pkg.invalid/a/high.zip lacks tiles of level 0"},
    };
    int index = 0;
    for (const auto& c : cases) {
        render::TiledImage* image = NewImage("broken-" + std::to_string(index++));
        ServePyramidOfA();
        c.breakIt();
        events.clear();
        transport.sent.clear();
        log::LogCapture capture;
        loader.Load(image, kA);
        Settle();
        ASSERT_EQ(events.size(), 2u) << c.name;
        EXPECT_EQ(events[1], c.event) << c.name;
        EXPECT_TRUE(capture.Contains(log::LogLevel::Info,
                                     "TiledImageLoader::FallbackToOriginalImage: https://img.invalid/a.png"))
            << c.name;
        if (!c.warning.empty()) {
            EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, c.warning)) << c.name;
        }
        for (const std::string& line : capture.Messages()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
        EXPECT_EQ(SentUrls().back(), kA.GetOnlineAssetUrl()) << c.name;
        EXPECT_TRUE(image->IsLoaded()) << c.name;
        EXPECT_FALSE(TookThePyramid(image)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.File("cache/escape.png"))) << c.name;
        EXPECT_EQ(assets.GetAssetCount(), 1) << c.name;  // only the original: the packages were given back
        InitAssets({});
        std::filesystem::remove_all(Media("images"));  // the next case downloads the original again
        std::filesystem::create_directories(Media("images"));
    }
}

// Downloads switched off: the package, then the original, fail inside the very calls that ask
// for them, and the image ends failed without the loader touching what those calls dropped.
TEST_F(TiledImageLoaderTest, RequestsThatFinishInsideTheCallAreSafe) {
    InitAssets({.downloadsEnabled = false});
    ServePyramidOfA();
    loader.Load(a, kA);
    Settle();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "mipmap_service_stats num_cached_images=1 num_cache_misses=0",
                          "mipmap_package_failure package_url=https://pkg.invalid/a/high.zip error_type=download"}));
    EXPECT_TRUE(a->GetImpl()->GetStatus() == render::ImageLoadStatus::Failed);
    EXPECT_EQ(loader.GetImageCount(), 0u);

    // An original that is already on disk is cut at once; one without a URL fails at once.
    loader.Init(&assets, &render::RendererInterface::Get(), nullptr);
    AssetPathGenerator paths(Path(Root::None, Media("")), Path(Root::None, folder.File("shared")));
    std::ofstream(paths.GetImagePath(kB).GetString(), std::ios::binary) << Png(24, 24);
    loader.Load(b, kB);
    render::TiledImage* nowhere = NewImage("nowhere");
    loader.Load(nowhere, MediaAsset("n.png", "", "", ""));
    EXPECT_TRUE(nowhere->GetImpl()->GetStatus() == render::ImageLoadStatus::Failed);
    Settle();
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_EQ(loader.GetImageCount(), 0u);
}

// The service switched on in a host that registered no transport: the search fails at once and
// the image is cut from the original in the bundle instead of waiting for an answer.
TEST_F(TiledImageLoaderTest, WithoutATransportTheImageFallsBackAtOnce) {
    AssetPathGenerator paths(Path(Root::None, Media("")), Path(Root::None, folder.File("shared")));
    std::ofstream(paths.GetImagePath(kA).GetString(), std::ios::binary) << Png(40, 30);
    SwapHTTPServiceBackend(nullptr);
    loader.Load(a, kA);
    Settle();
    SwapHTTPServiceBackend(&transport);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_FALSE(TookThePyramid(a));
    EXPECT_EQ(events, (std::vector<std::string>{
                          "mipmap_cache_failure service_url=" + std::string(kSearchUrl) + " error_type=http",
                          "mipmap_service_stats num_cached_images=0 num_cache_misses=1"}));
}

TEST_F(TiledImageLoaderTest, ImagesSharingAUrlAllHearTheAnswer) {
    transport.routes[kSearchUrl] = {.status = 200, .body = "[]"};
    render::TiledImage* twin = NewImage("twin");
    loader.Load(a, kA);
    loader.Update();
    loader.Load(twin, kA);  // asked again while the first search is out
    Settle();
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_TRUE(twin->IsLoaded());
    EXPECT_EQ(loader.GetImageCount(), 0u);
}

// Each frame the downloads of the levels drawn in that frame are stamped with the asset manager's
// frame, which puts them first; packages of levels not drawn are left alone.
TEST_F(TiledImageLoaderTest, PackagesOfLevelsUsedThisFrameAreDownloadedFirst) {
    ServePyramidOfA();
    loader.Load(a, kA);
    loader.Update();
    Serve();  // the answer: both packages requested
    // Level 0 was drawn in an earlier frame, levels 1 and 2 in the renderer's current one.
    render::GetImageManager().SetFrameNumber(5);
    a->GetImpl()->RequestTiles(0, {.left = 0, .top = 0, .right = 8, .bottom = 8}, false);
    render::GetImageManager().SetFrameNumber(render::RendererInterface::Get().GetFrameNumber());
    a->Touch();
    assets.Update(now += 1.0);
    assets.Update(now += 1.0);
    loader.Update();

    const Path folder = a->GetCacheFolder();
    AssetObserver high = assets.RequestMipmapPackage(kHighZip, GetPackagePath(folder, 0), nullptr);
    AssetObserver low = assets.RequestMipmapPackage(kLowZip, GetPackagePath(folder, 1), nullptr);
    ASSERT_NE(high.GetAsset(), nullptr);
    ASSERT_NE(low.GetAsset(), nullptr);
    EXPECT_EQ(low.GetAsset()->GetUsedFrame(), assets.GetFrameCounter());
    EXPECT_NE(high.GetAsset()->GetUsedFrame(), assets.GetFrameCounter());
}

TEST_F(TiledImageLoaderTest, ClearGivesBackDownloadsAndLateCompletionsDoNothing) {
    ServePyramidOfA();
    loader.Load(a, kA);
    loader.Update();
    Serve();                     // the answer: both packages requested
    assets.Update(now += 1.0);  // and their downloads started
    ASSERT_EQ(transport.outstanding.size(), 2u);
    loader.Clear();
    EXPECT_EQ(loader.GetImageCount(), 0u);
    EXPECT_TRUE(transport.outstanding.empty());  // cancelled
    EXPECT_EQ(assets.GetAssetCount(), 0);
    Settle();
    EXPECT_FALSE(a->IsLoaded());

    // A search answered after Clear finds no image to act on.
    loader.Load(b, kB);
    loader.Update();
    loader.Clear();
    transport.routes[kSearchUrl] = {.status = 200, .body = "[]"};
    Settle();
    EXPECT_FALSE(b->IsLoaded());
    EXPECT_EQ(SentUrls().back(), kSearchUrl);
}

}  // namespace
}  // namespace talvo::viewer
