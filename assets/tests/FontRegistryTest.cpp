/*
 * Tests FontRegistry's fallback from a requested key to keys with fields zeroed, entry creation
 * and address stability, and exact class-name matching. LegacyFontMetrics gets a one-field
 * definition here so that a real object can be made and its address compared.
 */
#include <gtest/gtest.h>

#include "assets/fonts/FontRegistry.h"

namespace talvo::text {
struct LegacyFontMetrics {
    int ascent;
};
}  // namespace talvo::text

namespace talvo::viewer {
namespace {

struct FallbackRow {
    FontFaceId request;
    FontFaceId matched;
    bool found;
};

TEST(FontRegistry, StyleAndWeightFallbacks) {
    FontRegistry registry;
    registry.SetFontPath({"Regular", 0, 0}, Path(ROOT_DEFAULT, "fonts/r.ttf"));
    registry.SetFontPath({"BoldOnly", 1, 0}, Path(ROOT_DEFAULT, "fonts/b.ttf"));
    registry.SetFontPath({"Mixed", 1, 1}, Path(ROOT_DEFAULT, "fonts/bi.ttf"));
    registry.SetFontPath({"Mixed", 0, 1}, Path(ROOT_DEFAULT, "fonts/i.ttf"));
    // Fallback only zeroes fields the request has set and never adds one. So {"Mixed", 1, 0} tries
    // itself and then {"Mixed", 0, 0}, and fails even though two other Mixed keys exist.
    // {"BoldOnly", 1, 1} misses exactly and is matched by {"BoldOnly", 1, 0}. Lowercase "regular"
    // finds nothing, because family names match case-sensitively.
    const FallbackRow rows[] = {
        {{"Regular", 1, 1}, {"Regular", 0, 0}, true},
        {{"Regular", 0, 1}, {"Regular", 0, 0}, true},
        {{"Regular", 1, 0}, {"Regular", 0, 0}, true},
        {{"BoldOnly", 0, 0}, {"default", 0, 0}, false},
        {{"BoldOnly", 1, 1}, {"BoldOnly", 1, 0}, true},
        {{"Mixed", 1, 0}, {"default", 0, 0}, false},
        {{"Mixed", 1, 1}, {"Mixed", 1, 1}, true},
        {{"regular", 0, 0}, {"default", 0, 0}, false},
    };
    for (const FallbackRow& row : rows) {
        // The out key starts as nonsense so each row proves Find overwrites it, failures included.
        FontFaceId matched{"unset", 9, 9};
        const FontRegistryEntry* entry = registry.Find(row.request, matched);
        EXPECT_EQ(entry != nullptr, row.found) << row.request;
        EXPECT_EQ(matched, row.matched) << row.request;
    }
}

TEST(FontRegistry, EntriesAreCreatedByAnySetterAndKeepTheirFace) {
    FontRegistry registry;
    const FontFaceId key{"Sans", 0, 0};
    // SetFaceId alone creates the entry, leaving the default path and null metrics checked below.
    registry.SetFaceId(key, 7);
    FontFaceId matched;
    FontRegistryEntry* entry = registry.Find(key, matched);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fontPath, Path(ROOT_DEFAULT));
    EXPECT_EQ(entry->legacyMetrics, nullptr);

    const text::LegacyFontMetrics metrics{12};
    registry.SetFontPath(key, Path(ROOT_DEFAULT, "fonts/a.ttf"));
    // The second path replaces the first.
    registry.SetFontPath(key, Path(ROOT_DEFAULT, "fonts/b.ttf"));
    registry.SetLegacyMetrics(key, &metrics);
    // A hundred inserts force the map to rehash. std::unordered_map keeps element addresses across
    // rehashing, which is why the pointer taken earlier must still match.
    for (int i = 0; i < 100; ++i) registry.SetFaceId({"Other" + std::to_string(i), 0, 0}, 1);
    EXPECT_EQ(registry.Find(key, matched), entry);  // entries do not move
    EXPECT_EQ(entry->faceId, 7u);
    EXPECT_EQ(entry->fontPath.GetString(), "fonts/b.ttf");
    EXPECT_EQ(entry->legacyMetrics, &metrics);

    registry.Clear();
    EXPECT_EQ(registry.Find(key, matched), nullptr);
}

TEST(FontRegistry, FontClassesMatchExactly) {
    FontRegistry registry;
    registry.SetFontClass("title", {"Sans", 1, 0});
    // A second SetFontClass for the same name overwrites the first.
    registry.SetFontClass("title", {"Serif", 0, 0});
    ASSERT_NE(registry.FindFontClass("title"), nullptr);
    EXPECT_EQ(*registry.FindFontClass("title"), (FontFaceId{"Serif", 0, 0}));
    EXPECT_EQ(registry.FindFontClass("Title"), nullptr);
}

}  // namespace
}  // namespace talvo::viewer
