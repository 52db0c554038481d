/*
 * Checks FontRegistry, which maps a FontFaceId (family, bold flag, italic flag) to an entry
 * holding a font path, a face handle and optional legacy metrics. It also maps font class names to
 * face ids. Find falls back from the requested style and weight and reports the id it settled on.
 * Entries keep their address while others are added. The last test feeds the registry to the text
 * layout.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "text/fonts/FontManager.h"
#include "text/layout/FontMetrics.h"
#include "viewer/assets/fonts/FontRegistry.h"

namespace talvo::viewer {
namespace {

// One lookup: the requested id, the id Find must report back, and whether an entry must be found.
struct FallbackRow {
    FontFaceId request;
    FontFaceId matched;
    bool found;
};

TEST(FontRegistry, StyleAndWeightFallbacks) {
    FontRegistry registry;
    registry.SetFontPath({"Regular", 0, 0}, Path(Root::Default, "fonts/r.ttf"));
    registry.SetFontPath({"BoldOnly", 1, 0}, Path(Root::Default, "fonts/b.ttf"));
    registry.SetFontPath({"Mixed", 1, 1}, Path(Root::Default, "fonts/bi.ttf"));
    registry.SetFontPath({"Mixed", 0, 1}, Path(Root::Default, "fonts/i.ttf"));
    // Italic is dropped before bold: BoldOnly {1,1} finds {1,0}. Regular answers every bold or
    // italic request. A fallback never adds a flag: Mixed {1,0} fails although {1,1} and {0,1}
    // exist. Family names match case-sensitively, so "regular" fails, and every failure reports
    // {"default", 0, 0}.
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
        // The impossible starting value shows that Find writes matched on success and on failure
        // alike.
        FontFaceId matched{"unset", 9, 9};
        const FontRegistryEntry* entry = registry.Find(row.request, matched);
        EXPECT_EQ(entry != nullptr, row.found) << row.request;
        EXPECT_EQ(matched, row.matched) << row.request;
    }
}

TEST(FontRegistry, EntriesAreCreatedByAnySetterAndKeepTheirFace) {
    FontRegistry registry;
    const FontFaceId key{"Sans", 0, 0};
    // Setting only a face creates the entry, with an empty default path and no metrics.
    registry.SetFaceId(key, text::FaceHandle::UserFont(7));
    FontFaceId matched;
    FontRegistryEntry* entry = registry.Find(key, matched);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fontPath, Path(Root::Default));
    EXPECT_EQ(entry->legacyMetrics, nullptr);

    const text::LegacyFontMetrics metrics{.ascent = 0.75f, .descent = -0.25f};
    registry.SetFontPath(key, Path(Root::Default, "fonts/a.ttf"));
    // A later path replaces the earlier one.
    registry.SetFontPath(key, Path(Root::Default, "fonts/b.ttf"));
    registry.SetLegacyMetrics(key, &metrics);
    // A hundred insertions give the container every chance to grow, yet the entry pointer taken
    // earlier stays valid.
    for (int i = 0; i < 100; ++i) registry.SetFaceId({"Other" + std::to_string(i), 0, 0}, text::FaceHandle::UserFont(1));
    EXPECT_EQ(registry.Find(key, matched), entry);  // entries do not move
    EXPECT_EQ(entry->faceId, text::FaceHandle::UserFont(7));
    EXPECT_EQ(entry->fontPath.GetString(), "fonts/b.ttf");
    EXPECT_EQ(entry->legacyMetrics, &metrics);

    // Clear drops every entry, so the old key no longer resolves.
    registry.Clear();
    EXPECT_EQ(registry.Find(key, matched), nullptr);
}

TEST(FontRegistry, FontClassesMatchExactly) {
    FontRegistry registry;
    registry.SetFontClass("title", {"Sans", 1, 0});
    // The later class replaces the earlier one, and the lookup below is case-sensitive.
    registry.SetFontClass("title", {"Serif", 0, 0});
    ASSERT_NE(registry.FindFontClass("title"), nullptr);
    EXPECT_EQ(*registry.FindFontClass("title"), (FontFaceId{"Serif", 0, 0}));
    EXPECT_EQ(registry.FindFontClass("Title"), nullptr);
}

// The layout resolves a bold request through the registry's fallback to the regular face, loads
// that file once and keeps the face under the key it was found under.
TEST(FontRegistry, FeedsTheTextLayout) {
    const std::string arimo = "/usr/share/fonts/truetype/croscore/Arimo-Regular.ttf";
    // Relies on a font installed on the system and is skipped where it is missing.
    if (!std::filesystem::exists(arimo)) GTEST_SKIP() << "font not installed: " << arimo;
    text::FontManager fonts;
    FontRegistry registry;
    const FontFaceId regular{"Doc Sans", 0, 0};
    registry.SetFontPath(regular, Path(Root::None, arimo));
    // Only the regular face is registered, so the bold request below has to fall back to it.
    registry.SetLegacyMetrics(regular, text::LookupLegacyFontMetrics("arial.swf"));

    CharacterStyleContainer style;
    style.SetFont("Doc Sans");
    style.SetFontWeight(FontFaceId::kBold);
    style.SetFontSize(24.0f);
    const text::FontMetrics first = text::ResolveFontMetrics(fonts, &registry, style);
    ASSERT_TRUE(first.faceId.IsUserFont());
    EXPECT_EQ(first.disableKerning, 1);  // the legacy metrics were applied
    FontFaceId matched;
    // The loaded face is stored in the regular entry, the one the fallback found.
    EXPECT_EQ(registry.Find(regular, matched)->faceId, first.faceId);
    // A second resolve reuses the stored face instead of loading the file again.
    EXPECT_EQ(text::ResolveFontMetrics(fonts, &registry, style).faceId, first.faceId);
}

}  // namespace
}  // namespace talvo::viewer
