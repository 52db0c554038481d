// The glyph texture cache on the OpenGL back end, headless: size classes, atlas names and shelf
// placements, glyphs without a bitmap, bitmaps no atlas can hold, upload states, eviction above the
// budget and the release of unused class-0 atlases.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/log/LogCapture.h"
#include "render/gl/testing/GLFixture.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/tests/GlyphTestFonts.h"
#include "render/text/GlyphTextureCache.h"

namespace talvo::render {
namespace {

using text::GlyphKey;

TEST(GlyphSizeClassTest, PixelSizesMapToClassesRasterSizesAndAtlasSizes) {
    const struct {
        float pixelSize;
        int32_t sizeClass;
    } classes[] = {{0.0f, 0}, {6.0f, 0}, {6.01f, 1}, {12.0f, 1}, {24.0f, 2}, {24.5f, 3},
                   {48.0f, 3}, {48.01f, 4}, {500.0f, 4}, {std::nanf(""), 4}};
    for (const auto& c : classes) EXPECT_EQ(GlyphTextureCache::GetSizeClass(c.pixelSize), c.sizeClass) << c.pixelSize;

    const int32_t raster[] = {6, 12, 24, 48, 96};
    const int32_t atlas[] = {128, 256, 512, 1024, 1024};
    for (int32_t sizeClass = 0; sizeClass < kGlyphSizeClassCount; ++sizeClass) {
        EXPECT_EQ(GlyphTextureCache::GetRasterSize(sizeClass), raster[sizeClass]);
        EXPECT_EQ(GlyphTextureCache::GetAtlasSize(sizeClass, 4096), atlas[sizeClass]);
    }
    // A device with small textures caps every class.
    EXPECT_EQ(GlyphTextureCache::GetAtlasSize(3, 512), 512);
    EXPECT_EQ(GlyphTextureCache::GetAtlasSize(0, 512), 128);
}

class GlyphTextureCacheTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        images.SetBackend(backend.get());
        images.SetUploadQueue(&uploads);
        images.Init(8192, 64 << 20);
        cache = std::make_unique<GlyphTextureCache>(images, uploads, fonts);
    }
    void TearDown() override {
        cache.reset();
        uploads.Clear();
        images.Shutdown();
        test::GLTest::TearDown();
    }

    // The frame's end: the cache asks for its rows and the queue serves them.
    void UploadFrame() {
        cache->Update();
        uploads.Process();
    }

    static AtlasRegion RegionOf(const GlyphPlacement& p) {
        return AtlasRegion{.right = static_cast<int32_t>(p.atlasX) + p.width,
                           .top = static_cast<int32_t>(p.atlasY),
                           .height = p.height};
    }

    text::FontManager fonts;
    ImageManager images;
    ImageUploadQueue uploads{images};
    std::unique_ptr<GlyphTextureCache> cache;
};

TEST_F(GlyphTextureCacheTest, GlyphsFillTheShelvesOfANamedAtlas) {
    const text::FaceHandle face = test::AddRectangleFace(fonts, std::vector<std::pair<int, int>>(11, {10, 8}), 6);
    for (uint32_t i = 0; i < 10; ++i) {
        const GlyphPlacement& p = cache->GetGlyph(GlyphKey(face, i), 0);
        EXPECT_EQ(p.atlasX, 2.0f + 12.0f * i);
        EXPECT_EQ(p.atlasY, 2.0f);
        EXPECT_EQ(p.atlasId, 0);
    }
    // The shelf is full (the next one would end at 134 > 128 - 2): a new shelf below it.
    const GlyphPlacement& next = cache->GetGlyph(GlyphKey(face, 10), 0);
    EXPECT_EQ(next.atlasX, 2.0f);
    EXPECT_EQ(next.atlasY, 12.0f);
    EXPECT_EQ(next.width, 10);
    EXPECT_EQ(next.height, 8);
    EXPECT_EQ(next.bounds, (text::FloatRect{.x = 0.0f, .y = 8.0f, .width = 10.0f, .height = 8.0f}));

    Image* atlas = images.FindImage("0_atlas_128x128");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas, cache->GetAtlasImage(0, 0));
    EXPECT_EQ(atlas->GetTextureSize(), Size2i(128, 128));
    EXPECT_EQ(atlas->GetFormat(), TextureFormat::R8);
    // Every class has atlases of its own, numbered on.
    EXPECT_EQ(cache->GetGlyph(GlyphKey(face, 0), 4).atlasId, 1);
    EXPECT_NE(images.FindImage("1_atlas_1024x1024"), nullptr);
    EXPECT_EQ(cache->GetAtlasImage(4, 1), images.FindImage("1_atlas_1024x1024"));
    EXPECT_EQ(cache->GetAtlasImage(4, 0), nullptr);  // a class-0 id asked as another class
    EXPECT_EQ(cache->GetAtlasImage(0, -1), nullptr);
}

TEST_F(GlyphTextureCacheTest, GlyphsWithoutABitmapGetTheEmptyPlacementOnce) {
    text::FaceRecord* arimo = fonts.GetFace(text::FaceHandle::Default());
    ASSERT_NE(arimo, nullptr);
    const GlyphKey space(text::FaceHandle::Default(), arimo->GetCharIndex(' '));
    const GlyphKey missingFace(text::FaceHandle::UserFont(7), 36);
    for (const GlyphKey& key : {space, missingFace}) {
        const GlyphPlacement& p = cache->GetGlyph(key, 2);
        EXPECT_EQ(p.atlasId, -1);
        EXPECT_EQ(p.width, 0);
        EXPECT_EQ(p.bounds, text::FloatRect{});
        EXPECT_EQ(&cache->GetGlyph(key, 2), &p);
    }
    EXPECT_EQ(cache->GetAtlasCount(), 0u);
    // A glyph with ink in the same class gets the first atlas.
    EXPECT_EQ(cache->GetGlyph(GlyphKey(text::FaceHandle::Default(), arimo->GetCharIndex('H')), 2).atlasId, 0);
}

TEST_F(GlyphTextureCacheTest, BitmapsNoShelfCanHoldAreRefusedWithoutUsingAnAtlas) {
    // A 128 atlas keeps a 2-pixel gap at the shelf's start, after the bitmap and at the edge.
    const text::FaceHandle face = test::AddRectangleFace(fonts, {{122, 8}, {8, 122}, {1000, 8}, {121, 121}}, 6);
    log::LogCapture capture;
    for (uint32_t refused : {0u, 1u, 2u}) {
        EXPECT_EQ(cache->GetGlyph(GlyphKey(face, refused), 0).atlasId, -1) << refused;
    }
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "fits no atlas of class 0"));
    EXPECT_EQ(cache->GetAtlasCount(), 0u);

    const GlyphPlacement& largest = cache->GetGlyph(GlyphKey(face, 3), 0);
    EXPECT_EQ(largest.atlasId, 0);
    EXPECT_EQ(largest.atlasX, 2.0f);
    EXPECT_EQ(largest.atlasY, 2.0f);
    // Nothing else fits beside or below it: the next glyph opens a fresh atlas.
    const text::FaceHandle small = test::AddRectangleFace(fonts, {{4, 4}}, 6);
    EXPECT_EQ(cache->GetGlyph(GlyphKey(small, 0), 0).atlasId, 1);
}

TEST_F(GlyphTextureCacheTest, UploadStatesFollowTheShelves) {
    const text::FaceHandle face = test::AddRectangleFace(fonts, std::vector<std::pair<int, int>>(12, {10, 8}), 6);
    const GlyphPlacement& first = cache->GetGlyph(GlyphKey(face, 0), 0);
    cache->AddAtlasUse(0);  // as a text model drawing from it would
    EXPECT_EQ(cache->GetAtlasState(0, 0, RegionOf(first)), AtlasState::Uploading);
    UploadFrame();
    EXPECT_EQ(cache->GetAtlasState(0, 0, RegionOf(first)), AtlasState::Ready);

    // Fill the first shelf and start the second; upload; then one more glyph on the second shelf.
    for (uint32_t i = 1; i < 11; ++i) (void)cache->GetGlyph(GlyphKey(face, i), 0);
    UploadFrame();
    const GlyphPlacement& late = cache->GetGlyph(GlyphKey(face, 11), 0);
    EXPECT_EQ(late.atlasY, 12.0f);
    // Rows of the older shelf are complete while the newer glyph waits.
    EXPECT_EQ(cache->GetAtlasState(0, 0, RegionOf(cache->GetGlyph(GlyphKey(face, 9), 0))), AtlasState::Ready);
    EXPECT_EQ(cache->GetAtlasState(0, 0, RegionOf(late)), AtlasState::Uploading);
    // FlushUploads writes them at once, in place of the waiting request.
    cache->Update();
    EXPECT_EQ(uploads.GetCount(), 1u);
    cache->FlushUploads();
    EXPECT_EQ(cache->GetAtlasState(0, 0, RegionOf(late)), AtlasState::Ready);
    EXPECT_EQ(uploads.GetCount(), 0u);

    EXPECT_EQ(cache->GetAtlasState(0, 5, RegionOf(late)), AtlasState::Gone);
}

TEST_F(GlyphTextureCacheTest, AtlasesAboveTheBudgetAreEvictedOldestFirst) {
    // Bitmaps of 1000 x 1000 at class 4: one 1 MiB atlas each.
    const text::FaceHandle face = test::AddRectangleFace(fonts, std::vector<std::pair<int, int>>(24, {1000, 1000}), 96);
    for (uint32_t i = 0; i < 23; ++i) ASSERT_EQ(cache->GetGlyph(GlyphKey(face, i), 4).atlasId, static_cast<int32_t>(i));
    // 23 MiB counted: over the budget, but eviction runs only before a new atlas counts.
    EXPECT_EQ(cache->GetCountedBytes(), 23 << 20);
    EXPECT_NE(images.FindImage("0_atlas_1024x1024"), nullptr);

    const GlyphPlacement& last = cache->GetGlyph(GlyphKey(face, 23), 4);
    EXPECT_EQ(last.atlasId, 23);
    EXPECT_EQ(cache->GetCountedBytes(), 23 << 20);
    EXPECT_EQ(images.FindImage("0_atlas_1024x1024"), nullptr);
    EXPECT_EQ(cache->GetAtlasImage(4, 0), nullptr);
    EXPECT_EQ(cache->GetAtlasState(4, 0, AtlasRegion{}), AtlasState::Gone);
    EXPECT_NE(cache->GetAtlasImage(4, 1), nullptr);
    EXPECT_EQ(cache->GetAtlasCount(), 23u);

    // The evicted glyph is rendered again into a new atlas, which evicts the next oldest.
    EXPECT_EQ(cache->GetGlyph(GlyphKey(face, 0), 4).atlasId, 24);
    EXPECT_EQ(cache->GetAtlasImage(4, 1), nullptr);
}

TEST_F(GlyphTextureCacheTest, ClassZeroAtlasesLiveWhileUsedAndIdsNeverRepeat) {
    const text::FaceHandle face = test::AddRectangleFace(fonts, {{10, 8}}, 6);
    const GlyphKey key(face, 0);
    ASSERT_EQ(cache->GetGlyph(key, 0).atlasId, 0);
    cache->AddAtlasUse(0);
    UploadFrame();
    EXPECT_NE(images.FindImage("0_atlas_128x128"), nullptr);

    cache->ReleaseAtlasUse(0);
    cache->Update();
    EXPECT_EQ(images.FindImage("0_atlas_128x128"), nullptr);
    EXPECT_EQ(cache->GetAtlasState(0, 0, AtlasRegion{}), AtlasState::Gone);
    // Asked again, the glyph is rendered into a new atlas.
    EXPECT_EQ(cache->GetGlyph(key, 0).atlasId, 1);
    EXPECT_NE(images.FindImage("1_atlas_128x128"), nullptr);

    (void)cache->GetGlyph(key, 2);
    cache->Clear();
    EXPECT_EQ(cache->GetAtlasCount(), 0u);
    EXPECT_EQ(cache->GetCpuAtlasCount(), 0u);
    EXPECT_EQ(cache->GetCountedBytes(), 0);
    EXPECT_EQ(images.FindImage("1_atlas_128x128"), nullptr);
    EXPECT_EQ(images.FindImage("2_atlas_512x512"), nullptr);
    EXPECT_EQ(cache->GetGlyph(key, 0).atlasId, 3);
}

}  // namespace
}  // namespace talvo::render
