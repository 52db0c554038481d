/*
 * Tests a byte-budgeted texture cache that evicts its least recently used entries to fit each new
 * texture, and counts lookups and hits. Textures are made through a RecordingBackend, and a
 * texture leaving the cache by eviction, removal or Clear goes to a RetiredTextures list stamped
 * with the frame set at that moment, freed by FreeUpTo once that frame is reached, or by FreeAll.
 * Get refreshes an entry's recency while Contains does not, and Create of a present key returns
 * the existing texture. A last test, on the OpenGL back end, checks that a texture the device
 * fails to make is logged and never cached.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/recording/RecordingBackend.h"
#include "render/gpu/TextureCache.h"
#include "render/gl/testing/GLFixture.h"

namespace talvo::render {
namespace {

// Bytes charged per 500 x 200 RGBA texture: 500 * 200 * 4 = 400,000 plus a fixed overhead; two fit
// in the 1,000,000-byte budget, and a third, at over 1,200,000, cannot.
constexpr int32_t kEntry = 400'000 + TextureCache::kEntryOverhead;

class TextureCacheTest : public ::testing::Test {
protected:
    // 400,000 bytes: 500 x 200 RGBA.
    TextureObject* Add(TextureCache::Key key) {
        return cache.Create(key, 500, 200, TextureFormat::RGBA8, TextureFilter::Linear, TextureWrap::Clamp, false);
    }

    RecordingBackend backend;
    RetiredTextures retired;
    // Declared last, so the backend and retired list it is given are constructed first.
    TextureCache cache{backend, 1'000'000, retired};
};

TEST_F(TextureCacheTest, TheLeastRecentlyUsedEntryMakesRoom) {
    EXPECT_EQ(cache.GetStats().highWaterMark, 950'000);
    struct Case {
        bool touchFirst;
        TextureCache::Key evicted, kept;
    };
    // Untouched, key 1 is the oldest and goes; a Get of key 1 first makes key 2 the oldest
    // instead.
    for (const Case& c : {Case{false, 1, 2}, Case{true, 2, 1}}) {
        SCOPED_TRACE(c.touchFirst);
        // Clear empties the cache so each case starts from nothing.
        cache.Clear();
        Add(1);
        Add(2);
        EXPECT_EQ(cache.GetStats().usedBytes, 2 * kEntry);
        if (c.touchFirst) {
            EXPECT_NE(cache.Get(1), nullptr);
        }
        Add(3);
        // Adding 3 evicted exactly one entry, so used bytes stay at two entries.
        EXPECT_EQ(cache.GetStats().usedBytes, 2 * kEntry);
        EXPECT_EQ(cache.Get(c.evicted), nullptr);
        EXPECT_FALSE(cache.Contains(c.evicted));
        EXPECT_TRUE(cache.Contains(c.kept));
        EXPECT_EQ(cache.GetStats().entryCount, 2);
    }
}

TEST_F(TextureCacheTest, LookupsCountAndOnlyGetChangesTheOrder) {
    Add(1);
    Add(2);
    EXPECT_TRUE(cache.Contains(1));
    EXPECT_EQ(cache.OldestKey(), 1u);
    EXPECT_NE(cache.Get(1), nullptr);
    // Contains left key 1 oldest; Get moved it to the newest end.
    EXPECT_EQ(cache.OldestKey(), 2u);
    EXPECT_EQ(cache.Get(9), nullptr);
    const TextureCacheStats stats = cache.GetStats();
    // Three lookups, Contains(1), Get(1) and Get(9), of which the first two hit.
    EXPECT_EQ(stats.lookups, 3);
    EXPECT_EQ(stats.hits, 2);

    // Create of a present key is no lookup and ignores the other arguments.
    TextureObject* again =
        cache.Create(2, 8, 8, TextureFormat::R8, TextureFilter::Nearest, TextureWrap::Repeat, true);
    EXPECT_EQ(again->GetWidth(), 500);
    // Key 2 was the oldest before this Create, so Create of a present key moves it to the newest
    // end without counting as a lookup.
    EXPECT_EQ(cache.OldestKey(), 1u);
    EXPECT_EQ(cache.GetStats().lookups, 3);

    EXPECT_FALSE(cache.Remove(7));
    EXPECT_TRUE(cache.Remove(1));
    EXPECT_EQ(cache.GetStats().usedBytes, kEntry);
    cache.Clear();
    // An empty cache reports 0 as its oldest key, and Clear resets the lookup count too.
    EXPECT_EQ(cache.OldestKey(), 0u);
    EXPECT_EQ(cache.GetStats().lookups, 0);
}

TEST_F(TextureCacheTest, NewTexturesTakeTheWrapMode) {
    TextureObject* texture =
        cache.Create(1, 4, 4, TextureFormat::RGBA8, TextureFilter::Linear, TextureWrap::Repeat, true);
    EXPECT_EQ(texture->GetWrapMode(), TextureWrap::Repeat);
    EXPECT_TRUE(texture->IsMipmapped());
}

TEST_F(TextureCacheTest, ATextureLargerThanTheBudgetStaysAsTheOnlyEntry) {
    Add(1);
    TextureObject* huge =
        cache.Create(2, 1000, 1000, TextureFormat::RGBA8, TextureFilter::Linear, TextureWrap::Clamp, false);
    // 1000 x 1000 RGBA is 4,000,000 bytes, four times the budget: entry 1 is evicted to make room,
    // yet the huge texture is kept and returned.
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetWidth(), 1000);  // still alive: the cache did not destroy what it returns
    EXPECT_EQ(cache.Get(2), huge);
    EXPECT_EQ(cache.GetStats().entryCount, 1);
    Add(3);  // the next texture pushes it out
    EXPECT_EQ(cache.Get(2), nullptr);
    EXPECT_EQ(cache.GetStats().usedBytes, kEntry);
}

// Passes recorded this frame may still draw an evicted or removed texture: it waits, alive and
// unchanged, until the frame it left the cache in has completed.
TEST_F(TextureCacheTest, EvictedAndRemovedTexturesWaitForTheirFrame) {
    // Retirements made from here on are stamped frame 7.
    retired.SetFrame(7);
    auto* first = static_cast<RecordingTexture*>(Add(1));
    const std::vector<uint8_t> picture(400'000, 0x5A);
    first->UpdateRegion(0, 0, 500, 200, picture.data());
    Add(2);
    Add(3);  // evicts 1
    EXPECT_EQ(cache.Get(1), nullptr);
    ASSERT_EQ(retired.GetCount(), 1u);
    // The evicted texture still holds the 0x5A picture written before its eviction.
    EXPECT_EQ(first->GetPixels(), picture);
    retired.SetFrame(8);
    EXPECT_TRUE(cache.Remove(2));
    // Up to frame 6 nothing is freed; up to frame 7 frees key 1's texture and leaves key 2's,
    // stamped 8.
    retired.FreeUpTo(6);
    EXPECT_EQ(retired.GetCount(), 2u);
    retired.FreeUpTo(7);
    EXPECT_EQ(retired.GetCount(), 1u);  // the removal of frame 8 still waits
    cache.Clear();
    // Clear retires key 3, the only entry left, bringing the list back to two.
    EXPECT_EQ(retired.GetCount(), 2u);
    retired.FreeAll();
    EXPECT_EQ(retired.GetCount(), 0u);
}

class TextureCacheGLTest : public test::GLTest {};

TEST_F(TextureCacheGLTest, ATextureTheDeviceCannotMakeIsNotCached) {
    RetiredTextures retired;
    TextureCache cache(*backend, 1'000'000, retired);
    log::LogCapture capture;
    // A value cast to TextureFormat that the device cannot make a texture for.
    EXPECT_EQ(cache.Create(1, 4, 4, static_cast<TextureFormat>(9), TextureFilter::Linear, TextureWrap::Clamp, false),
              nullptr);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "TextureCache::Create: could not create texture object"));
    // The failure leaves no entry and charges no bytes.
    EXPECT_EQ(cache.GetStats().entryCount, 0);
    EXPECT_EQ(cache.GetStats().usedBytes, 0);
}

}  // namespace
}  // namespace talvo::render
