// Render images, the image manager and the upload queue on the recording back end: built-in
// images, budgets and eviction, device loss, the per-frame upload ration and the decode job.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "foundation/clock/ManualClock.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/PixelOps.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageLoaderJob.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/recording/RecordingBackend.h"

namespace talvo::render {
namespace {

// This works only on the recording back end, because it casts the texture to RecordingTexture to
// read the bytes it keeps.
const std::vector<uint8_t>& TexturePixels(Image& image) {
    return static_cast<RecordingTexture*>(image.GetTexture())->GetPixels();
}

// Indexes by texture width, not logical width, because a padded image is wider in memory. Example:
// (1, 1) on a 16-wide texture is at byte (16 + 1) * 4 = 68.
std::vector<uint8_t> PixelAt(Image& image, int32_t x, int32_t y) {
    const auto& pixels = TexturePixels(image);
    const size_t at = (static_cast<size_t>(y) * image.GetTextureSize().width + x) * 4;
    return std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + at + 4);
}

// Counts its loads and makes a 16 x 16 RGBA texture (1 KiB) each time.
struct CountingLoader final : IImageLoader {
    explicit CountingLoader(int32_t& loads) : loads(loads) {}
    // The count goes up before Create, so a failed create still counts, and the Upload result is
    // dropped.
    void Load(Image& image) override {
        ++loads;
        const std::vector<uint8_t> pixels(16 * 16 * 4, 7);
        if (image.Create(16, 16, TextureFormat::RGBA8)) (void)image.Upload(pixels.data());
    }
    // Never reports loading, so each Load finishes inside the call that asks for it.
    bool IsLoading(const Image&) const override { return false; }
    int32_t& loads;
};

// The back end and the upload queue are handed to the manager before Init, and Init builds the
// built-in images. Its first argument is the maximum texture size, as the Reset test shows through
// GetMaxTextureSize.
class RenderImageTest : public ::testing::Test {
protected:
    RenderImageTest() {
        images.SetBackend(&backend);
        images.SetUploadQueue(&uploads);
        images.Init(8192, 1 << 20);
    }

    RecordingBackend backend;
    ImageManager images;
    ManualClock clock;
    // Declared after images and clock, so both references are valid when the queue is built.
    ImageUploadQueue uploads{images, clock};
};

TEST_F(RenderImageTest, BuiltInImagesAreMadeAtInitAndKeepTheirNames) {
    Image* error = images.GetErrorImage();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->IsLoaded());
    EXPECT_EQ(error->GetSize(), Size2i(16, 16));
    const std::vector<uint8_t> white = {255, 255, 255, 255};
    // The border pixels are white, including mid-edge samples, while the interior pixel (1, 1) is
    // dark grey.
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}, {7, 0}, {0, 9}}) {
        EXPECT_EQ(PixelAt(*error, x, y), white) << x << ", " << y;
    }
    EXPECT_EQ(PixelAt(*error, 1, 1), (std::vector<uint8_t>{32, 32, 32, 255}));
    EXPECT_EQ(PixelAt(*images.GetGrayImage(), 5, 5), (std::vector<uint8_t>{192, 192, 192, 255}));
    EXPECT_EQ(PixelAt(*images.GetPlaceholderImage(), 0, 0), (std::vector<uint8_t>{48, 48, 48, 64}));
    EXPECT_EQ(images.GetTransparentImage()->GetSize(), Size2i(1, 1));
    EXPECT_EQ(PixelAt(*images.GetTransparentImage(), 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Creating an image named "_err" yields nullptr and leaves the existing error image loaded.
    EXPECT_EQ(images.CreateImage("_err", false, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None),
              nullptr);
    EXPECT_EQ(images.GetErrorImage(), error);
    EXPECT_TRUE(error->IsLoaded());
    EXPECT_FALSE(images.RemoveImage("nothing"));
}

TEST_F(RenderImageTest, DataImagesKeepTheirLogicalSizeOnTheAllocatedTexture) {
    image::ImageDataPtr data = image::ImageDataPtr::Create(3, 3, 4, image::ImageAllocPadding::PowerOfTwo);
    // Fills stride * allocHeight bytes, the padding included, so every byte of the 4 x 4 texture
    // is 9.
    std::memset(data->Pixels(), 9, static_cast<size_t>(data->stride) * data->allocHeight);
    Image* image = images.CreateImageFromData("data", *data, TextureFormat::RGBA8, TextureWrap::Clamp,
                                              TextureFilter::Linear);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetSize(), Size2i(3, 3));
    // The logical size stays 3 x 3 while the power-of-two padding makes the texture 4 x 4.
    EXPECT_EQ(image->GetTextureSize(), Size2i(4, 4));
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(TexturePixels(*image), std::vector<uint8_t>(4 * 4 * 4, 9));
}

TEST_F(RenderImageTest, IndexImagesUploadRowsAtTheirOwnPitch) {
    // One byte a texel: 3 x 2 texels are 6 bytes, not 3 x 2 x 4.
    for (auto [format, bytes] : {std::pair{TextureFormat::R8, 1}, {TextureFormat::RG8, 2}}) {
        Image* image = images.CreateImage(bytes == 1 ? "r8" : "rg8", false, format, TextureWrap::Clamp,
                                          TextureFilter::Nearest, ImageFlag::None);
        ASSERT_TRUE(image->Create(3, 2, format));
        std::vector<uint8_t> pixels(static_cast<size_t>(3 * 2 * bytes));
        // The bytes run 1, 2, 3 and so on, so a row written at a four-byte pitch would show as a
        // mismatch. RG8 gives 3 * 2 * 2 = 12 bytes.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
        ASSERT_TRUE(image->Upload(pixels.data()));
        EXPECT_EQ(TexturePixels(*image), pixels);
    }
}

TEST_F(RenderImageTest, RequestLoadStampsOnlyImagesThatNeedIt) {
    int32_t loads = 0;
    Image* image = images.AddImage("counted", false, std::make_unique<CountingLoader>(loads), ImageFlag::None);
    // An image starts unstamped, with kImageNeverUsed.
    EXPECT_EQ(image->GetLastUsedFrame(), kImageNeverUsed);
    images.SetFrameNumber(10);
    image->RequestLoad();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(image->GetLastUsedFrame(), 10);
    images.SetFrameNumber(11);
    image->RequestLoad();
    EXPECT_EQ(image->GetLastUsedFrame(), 10) << "a loaded image keeps its stamp";
    EXPECT_EQ(loads, 1);

    // A loaded image that was never drawn takes the first frame it is asked for.
    images.SetFrameNumber(4);
    Image* fresh = images.CreateImage("fresh", false, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
    ASSERT_TRUE(fresh->Create(1, 1, TextureFormat::RGBA8));
    ASSERT_TRUE(fresh->Upload(std::vector<uint8_t>(4, 1).data()));
    EXPECT_EQ(fresh->GetLastUsedFrame(), 4) << "an upload stamps the frame";
    // An explicit frame replaces the upload's stamp, even when the new frame is lower: 4 becomes
    // 2.
    fresh->RequestLoadAt(2);
    EXPECT_EQ(fresh->GetLastUsedFrame(), 2);
    // A second image under an existing name is rejected with nullptr.
    EXPECT_EQ(images.AddImage("counted", false, std::make_unique<CountingLoader>(loads), ImageFlag::None), nullptr);
}

TEST_F(RenderImageTest, EvictedImagesReportNotLoadedAndLoadAgain) {
    // Two 16 x 16 textures (1040 bytes each with bookkeeping) fill the 95 % mark of 2190 exactly.
    images.SetTextureBudget(2190);
    int32_t loadsA = 0, loadsB = 0, loadsC = 0;
    Image* a = images.AddImage("a", true, std::make_unique<CountingLoader>(loadsA), ImageFlag::None);
    Image* b = images.AddImage("b", true, std::make_unique<CountingLoader>(loadsB), ImageFlag::None);
    Image* c = images.AddImage("c", true, std::make_unique<CountingLoader>(loadsC), ImageFlag::None);
    images.SetFrameNumber(1);
    // a is stamped at frame 1 and b at frame 2, which makes a the least recently used.
    a->RequestLoad();
    images.SetFrameNumber(2);
    b->RequestLoad();
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_TRUE(b->IsLoaded());

    // The cache is full: an image last drawn before the oldest entry may not push it out.
    images.SetFrameNumber(0);
    // Touch stamps frame 0, which is older than a's frame 1, the oldest in the cache.
    c->Touch();
    EXPECT_FALSE(images.CanAllocate(*c)) << "drawn before everything in the cache";
    images.SetFrameNumber(3);
    // Frame 3 is newer than everything cached, so c may push out a, the oldest.
    c->Touch();
    EXPECT_TRUE(images.CanAllocate(*c));
    c->RequestLoad();
    EXPECT_FALSE(a->IsLoaded()) << "the least recently used texture went";
    EXPECT_EQ(a->GetTexture(), nullptr);
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_TRUE(c->IsLoaded());
    // The evicted image runs its loader again, so loadsA becomes 2.
    a->RequestLoad();
    EXPECT_EQ(loadsA, 2);
    EXPECT_TRUE(a->IsLoaded());
}

TEST_F(RenderImageTest, DeviceLossDropsEveryTextureAndResetFillsTheBuiltInsAgain) {
    int32_t loads = 0;
    Image* own = images.AddImage("own", false, std::make_unique<CountingLoader>(loads), ImageFlag::None);
    own->RequestLoad();
    // This drops the built-in textures too, and their sizes fall back to 1 x 1.
    images.ReleaseAllTextures();
    for (Image* image : {own, images.GetErrorImage(), images.GetTransparentImage()}) {
        EXPECT_FALSE(image->IsLoaded()) << image->GetName();
        EXPECT_EQ(image->GetSize(), Size2i(1, 1)) << image->GetName();
        EXPECT_EQ(image->GetTexture(), nullptr) << image->GetName();
    }
    // Reset takes a new maximum texture size (4096) and rebuilds only the built-ins.
    images.Reset(4096, 1 << 20);
    EXPECT_EQ(images.GetMaxTextureSize(), 4096);
    EXPECT_TRUE(images.GetErrorImage()->IsLoaded());
    EXPECT_EQ(images.GetErrorImage()->GetSize(), Size2i(16, 16));
    EXPECT_FALSE(own->IsLoaded()) << "other images come back through their owners";
    own->RequestLoad();
    EXPECT_TRUE(own->IsLoaded());
}

TEST_F(RenderImageTest, TextureCreationFailureIsLoggedAndLeavesTheImageUnloaded) {
    // 42 is no listed TextureFormat value, so texture creation fails.
    Image* image = images.CreateImage("broken", false, static_cast<TextureFormat>(42), TextureWrap::Clamp,
                                      TextureFilter::Linear, ImageFlag::None);
    // The capture starts after CreateImage, so only messages from Create and Upload are collected.
    log::LogCapture capture;
    EXPECT_FALSE(image->Create(4, 4, static_cast<TextureFormat>(42)));
    EXPECT_FALSE(image->Upload(std::vector<uint8_t>(64).data()));
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(image->GetSize(), Size2i(1, 1));
    const auto errors = capture.Messages(log::LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    // rfind(prefix, 0) == 0 is a starts-with test, so the text after "@ " is not checked.
    EXPECT_EQ(errors.back().rfind("Failed to create texture for image broken @ ", 0), 0u) << errors.back();
}

// Records the order of served uploads and lets each one take `cost` ms of the fake clock.
struct TimedCallback final : IImageUploadCallback {
    TimedCallback(ManualClock& clock, double cost) : clock(clock), cost(cost) {}
    // The fake clock advances before the result is recorded, so the queue sees each upload's cost.
    // A failure gets the prefix "refused ".
    void OnImageUploaded(Image* image, bool success) override {
        clock.Advance(cost);
        served.push_back(success ? image->GetName() : "refused " + image->GetName());
    }
    ManualClock& clock;
    double cost;
    std::vector<std::string> served;
};

TEST_F(RenderImageTest, AnUploadIntoAnImageWithoutATextureIsReportedAsFailed) {
    TimedCallback callback(clock, 0.0);
    const std::vector<uint8_t> pixels(4, 255);
    Image* image = images.CreateImage("untextured", false, TextureFormat::RGBA8, TextureWrap::Clamp,
                                      TextureFilter::Linear, ImageFlag::None);
    // The image was never created with a size, so it has no texture, and the queue reports the
    // upload as failed.
    uploads.AddUpload(image, pixels.data(), &callback);
    uploads.Process();
    EXPECT_EQ(callback.served, (std::vector<std::string>{"refused untextured"}));
    EXPECT_FALSE(image->IsLoaded());
}

TEST_F(RenderImageTest, UploadsAreRationedByCountAndTime) {
    struct Case {
        double cost;
        int32_t requests;
        std::vector<size_t> perFrame;
    };
    // At 0.1 ms each, four uploads fit in one Process call. At 1.5 ms each, only two fit. At 10 ms
    // each, one upload is still served per call, so a slow upload never stalls the queue.
    for (const Case& c : {Case{0.1, 5, {4, 1}}, Case{1.5, 5, {2, 2, 1}}, Case{10.0, 2, {1, 1}}}) {
        TimedCallback callback(clock, c.cost);
        const std::vector<uint8_t> pixels(4, 255);
        std::vector<Image*> created;
        for (int32_t i = 0; i < c.requests; ++i) {
            Image* image = images.CreateImage("u" + std::to_string(i), false, TextureFormat::RGBA8, TextureWrap::Clamp,
                                              TextureFilter::Linear, ImageFlag::None);
            ASSERT_TRUE(image->Create(1, 1, TextureFormat::RGBA8));
            uploads.AddUpload(image, pixels.data(), &callback);
            created.push_back(image);
        }
        for (size_t expected : c.perFrame) {
            const size_t before = callback.served.size();
            uploads.Process();
            EXPECT_EQ(callback.served.size() - before, expected) << "cost " << c.cost;
        }
        // Every queued upload has been served by the last listed call.
        EXPECT_EQ(uploads.GetCount(), 0u);
        for (Image* image : created) {
            EXPECT_TRUE(image->IsLoaded());
            // The images are removed so that the next case can reuse the names u0, u1 and so on.
            images.RemoveImage(image);
        }
    }
    // The statistic adds up the served uploads of all cases: 5 + 5 + 2 = 12.
    EXPECT_EQ(uploads.GetUploadStatistic().count, 12);
}

TEST_F(RenderImageTest, ImagesDrawnThisFrameAreUploadedFirstAndCachedOnesWaitForTheBudget) {
    TimedCallback callback(clock, 0.0);
    const std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    // The image gets its texture and is stamped at the current frame, but gets no pixels until the
    // queue serves it.
    auto make = [&](const char* name, bool cached) {
        Image* image = images.CreateImage(name, cached, TextureFormat::RGBA8, TextureWrap::Clamp,
                                          TextureFilter::Linear, ImageFlag::None);
        EXPECT_TRUE(image->Create(16, 16, TextureFormat::RGBA8));
        image->Touch();
        return image;
    };
    images.SetFrameNumber(5);
    Image* older = make("older", false);
    Image* cached = make("cached", true);
    images.SetFrameNumber(6);
    Image* newer = make("newer", false);
    uploads.AddUpload(older, pixels.data(), &callback);
    uploads.AddUpload(cached, pixels.data(), &callback);
    uploads.AddUpload(newer, pixels.data(), &callback);
    uploads.Process();
    // The image stamped at frame 6 goes first, then the older one that is not cached, and the
    // cached image goes last.
    EXPECT_EQ(callback.served, (std::vector<std::string>{"newer", "older", "cached"}));

    // A full cache refuses an upload for an image drawn before everything it holds.
    images.SetTextureBudget(1094);  // one 16 x 16 texture reaches the 95 % mark
    images.SetFrameNumber(9);
    make("resident", true);
    Image* stale = images.CreateImage("stale", true, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
    // Stamped at frame 0, which is older than the resident image's frame 9, so the queue refuses
    // its upload.
    stale->RequestLoadAt(0);
    ASSERT_FALSE(images.CanAllocate(*stale));
    callback.served.clear();
    uploads.AddUpload(stale, pixels.data(), &callback);
    uploads.Process();
    EXPECT_EQ(callback.served, (std::vector<std::string>{"refused stale"}));
}

TEST(ImageLoaderJobTest, OddPicturesLargerThanTheTextureLimitAreHalvedWithinTheirBlock) {
    talvo::test::TempFolder folder;
    // 201 x 5 decoded without padding: the first halving must not read a 202nd column.
    image::ImageDataPtr picture = image::ImageDataPtr::Create(201, 5, 4, image::ImageAllocPadding::Exact);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 201; ++x) std::memcpy(picture->Row(y) + x * 4, "\x40\x80\xc0\xff", 4);
    }
    const Path path(Root::None, folder.File("odd.png"));
    ASSERT_TRUE(image::WriteImage(*picture, path, image::ImageFileFormat::PNG, 0));

    const std::atomic<bool> running{false};
    const ImageLoaderJobResult result =
        ImageLoaderJob::Execute({.path = path, .maxTextureSize = 64, .padding = image::ImageAllocPadding::Exact}, running);
    ASSERT_TRUE(result.pixels);
    // Each halving rounds up, (n + 1) / 2, until the width fits the 64 limit.
    EXPECT_EQ(result.pixels->width, 51);  // 201 -> 101 -> 51
    EXPECT_EQ(result.pixels->height, 2);  // 5 -> 3 -> 2
    EXPECT_LE(result.pixels->allocWidth, 64);
    // The source has one colour throughout, so every sampled output pixel must equal any source
    // pixel.
    for (int32_t x : {0, 25, 50}) {
        EXPECT_EQ(image::GetPixel(*result.pixels, x, 1), image::GetPixel(*picture, 0, 0)) << x;
    }

    log::LogCapture capture;
    const Path missing(Root::None, folder.File("missing.png"));
    // A missing file yields no pixels and logs a warning with the prefix checked below.
    EXPECT_FALSE(ImageLoaderJob::Execute({.path = missing, .maxTextureSize = 64}, running).pixels);
    const auto warnings = capture.Messages(log::LogLevel::Warn);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().rfind("ImageLoaderJob::Execute: failed to load image '", 0), 0u) << warnings.back();
}

}  // namespace
}  // namespace talvo::render
