/*
 * Tests the tile geometry of TileLayout with 512-pixel tiles and an 8-pixel border. Neighbouring
 * tiles step by 512 − 16 = 496, so tile rectangles overlap by 16 pixels. Content rectangles split
 * the level exactly at the middle of each overlap. Further tests check pixel-to-tile lookup
 * against that split, the tile ranges that rectangles cover with and without wrapping, the level
 * pyramids ComputeLevelLayouts builds for FindFirstStaticLevel, and the names TilePaths gives tile
 * files and cache folders.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/tiles/MipLevels.h"
#include "image/tiles/TileLayout.h"
#include "image/tiles/TilePaths.h"

namespace talvo::image {
namespace {

TEST(TileLayoutTest, TilesOverlapByTwiceTheBorder) {
    // At 1000 wide, tile 0 has content 0..504, and tile 1's rectangle runs from 496 to 1000 with
    // content from 504. The 800 height splits the same way, giving 2 × 2 tiles.
    const TileLayout level(1000, 800, 512, 8);
    EXPECT_EQ(level.tilesX, 2);
    EXPECT_EQ(level.tilesY, 2);
    EXPECT_EQ(level.GetTileRect(1), Rect2i(496, 0, 504, 512));
    EXPECT_EQ(level.GetTileContentRect(1), Rect2i(504, 0, 496, 504));
    EXPECT_EQ(level.GetTileContentRect(0), Rect2i(0, 0, 504, 504));
    // Tile 3 is column 1, row 1. Its rectangle runs from (496, 496) to (1000, 800), and its
    // content starts 8 pixels in, so it is 496 × 296.
    EXPECT_EQ(level.GetTileContentRectInTile(3), Rect2i(8, 8, 496, 296));
    EXPECT_EQ(level.GetTileColRow(3), glm::ivec2(1, 1));

    struct Case {
        TileLayout layout;
        int32_t tilesX, tilesY, lastTileWidth;
    };
    // A second tile starts at 496. Width 513 leaves it 17 pixels, and 1008 leaves exactly 512.
    // Width 1009 needs a third tile starting at 992, again 17 wide.
    for (const Case& c : {Case{{512, 512, 512, 8}, 1, 1, 512}, Case{{513, 100, 512, 8}, 2, 1, 17},
                          Case{{1008, 10, 512, 8}, 2, 1, 512}, Case{{1009, 10, 512, 8}, 3, 1, 17},
                          Case{{10, 5, 512, 8}, 1, 1, 10}}) {
        EXPECT_EQ(c.layout.tilesX, c.tilesX) << c.layout.width;
        EXPECT_EQ(c.layout.tilesY, c.tilesY) << c.layout.width;
        EXPECT_EQ(c.layout.GetTileRect(c.layout.tilesX - 1).width, c.lastTileWidth) << c.layout.width;
    }

    // Without a tile size and border, the whole 300 × 200 level is one tile with no border.
    const TileLayout single(300, 200);
    EXPECT_EQ(single.tileSize, 300);
    EXPECT_EQ(single.border, 0);
    EXPECT_FALSE(single.IsMultiTile());
    EXPECT_EQ(single.GetTileRect(0), Rect2i(0, 0, 300, 200));
}

TEST(TileLayoutTest, ContentRectanglesPartitionTheLevelAndFindTheirTile) {
    for (const TileLayout& layout : {TileLayout(1000, 800, 512, 8), TileLayout(2500, 517, 512, 8), TileLayout(17, 1600, 64, 4)}) {
        // Each pixel records the tile whose content rectangle claimed it; a second claim fails the
        // check.
        std::vector<int32_t> owner(static_cast<size_t>(layout.width) * layout.height, -1);
        for (int32_t t = 0; t < layout.GetTileCount(); ++t) {
            const Rect2i c = layout.GetTileContentRect(t);
            const Rect2i tile = layout.GetTileRect(t);
            const Rect2i inTile = layout.GetTileContentRectInTile(t);
            EXPECT_EQ(c.x - tile.x, inTile.x);
            EXPECT_EQ(c.y - tile.y, inTile.y);
            for (int32_t y = c.y; y < c.y + c.height; ++y) {
                for (int32_t x = c.x; x < c.x + c.width; ++x) {
                    int32_t& o = owner[static_cast<size_t>(y) * layout.width + x];
                    EXPECT_EQ(o, -1) << "pixel " << x << "," << y << " in two tiles";
                    o = t;
                }
            }
        }
        // Sampling every 7th row and 3rd column checks that GetTileAt agrees with the content
        // split, including pixels inside the overlaps.
        for (int32_t y = 0; y < layout.height; y += 7) {
            for (int32_t x = 0; x < layout.width; x += 3) {
                ASSERT_EQ(layout.GetTileAt(x, y), owner[static_cast<size_t>(y) * layout.width + x]) << x << "," << y;
            }
        }
    }
    const TileLayout level(1000, 800, 512, 8);
    // 503 and 504 both lie in the 496..512 overlap of the two tile rectangles; the content
    // boundary at 504 decides which tile owns them.
    EXPECT_EQ(level.GetTileAt(503, 0), 0);
    EXPECT_EQ(level.GetTileAt(504, 0), 1);
    EXPECT_EQ(level.GetTileAt(999, 799), 3);
    // Coordinates outside the level clamp to the nearest column and row.
    EXPECT_EQ(level.GetTileCoordAt(-50.0f, 5000.0f), glm::ivec2(0, 1));
}

TEST(TileLayoutTest, TileRangesOfRectangles) {
    const TileLayout level(1000, 800, 512, 8);
    struct Case {
        const char* what;
        TileRect rect;
        bool wrap;
        TileRange expected;
    };
    // Rectangles are given as left, top, right, bottom. Without wrapping, a rectangle at least as
    // large as the level covers every tile wherever it sits. With wrapping, positions repeat every
    // 1000 by 800, so -100 maps into column 1 and row 1.
    const Case cases[] = {
        {"as large as the level, anywhere", {5000, 5000, 6000, 5800}, false, {0, 0, 2, 2}},
        {"right before left", {600, 0, 500, 100}, false, {}},
        {"zero width", {600, 0, 600, 100}, false, {1, 0, 1, 1}},
        {"inside tile 0", {10, 10, 400, 400}, false, {0, 0, 1, 1}},
        {"across both columns", {10, 10, 600, 400}, false, {0, 0, 2, 1}},
        {"beyond the level, clamped", {-300, -300, 3000, 100}, false, {0, 0, 2, 1}},
        {"wrapped into the next repetition", {900, 0, 1100, 100}, true, {1, 0, 2, 1}},
        {"wider than the level, wrapped", {900, 0, 2000, 100}, true, {1, 0, 2, 1}},
        {"negative repetition", {-100, -100, 50, 50}, true, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(level.GetTileRange(c.rect, c.wrap), c.expected) << c.what;

    // Unlike GetTileRange, this keeps the repetition in the column index. The span from 900 to
    // 2100 is not capped to the level's two columns, and a start at -100 gives column -1.
    EXPECT_EQ(level.GetWrappedTileRange({900, 0, 2100, 100}), (TileRange{1, 0, 4, 1}));
    EXPECT_EQ(level.GetWrappedTileRange({-100, 0, 100, 100}), (TileRange{-1, 0, 2, 1}));
    EXPECT_EQ(level.GetWrappedTileRange({100, 0, 50, 100}), TileRange{});
}

TEST(TileLayoutTest, LevelLayoutsAndTheFirstStaticLevel) {
    auto sizes = [](const std::vector<TileLayout>& layouts) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const TileLayout& l : layouts) out.emplace_back(l.width, l.height);
        return out;
    };
    using Sizes = std::vector<std::pair<int32_t, int32_t>>;
    // Each level halves the one before, rounding up (125 → 63). With default options, 40 × 30 gets
    // no smaller level at all.
    EXPECT_EQ(sizes(ComputeLevelLayouts(1000, 500, {})), (Sizes{{1000, 500}, {500, 250}, {250, 125}, {125, 63}}));
    EXPECT_EQ(sizes(ComputeLevelLayouts(40, 30, {.minimumSize = 1})).front(), std::make_pair(40, 30));
    EXPECT_EQ(ComputeLevelLayouts(40, 30, {}).size(), 1u);
    // With powerOfTwo, the base level is first raised to powers of two: 300 × 200 becomes 512 ×
    // 256.
    EXPECT_EQ(sizes(ComputeLevelLayouts(300, 200, {.powerOfTwo = true})), (Sizes{{512, 256}, {256, 128}, {128, 64}, {64, 32}}));
    // Once a level fits a tile, later levels take the nearer power of two: 375 -> 256, 24 -> 32.
    EXPECT_EQ(sizes(ComputeLevelLayouts(1500, 96, {.powerOfTwo = true})),
              (Sizes{{1500, 96}, {750, 48}, {256, 32}, {128, 16}, {64, 8}}));
    // Degenerate sizes end: a minimum of 1 stops at 1 x 1, a zero side counts as 1.
    EXPECT_EQ(sizes(ComputeLevelLayouts(4, 0, {.minimumSize = 1})), (Sizes{{4, 1}, {2, 1}, {1, 1}}));
    EXPECT_EQ(ComputeLevelLayouts(1000, 500, {}).front(), TileLayout(1000, 500, 512, 8));

    auto pyramid = [](const Sizes& s) {
        std::vector<TileLayout> layouts;
        for (const auto& [w, h] : s) layouts.emplace_back(w, h, 512, 8);
        return layouts;
    };
    // The result is an index into the given levels; a single level gives 0.
    EXPECT_EQ(FindFirstStaticLevel(pyramid({{2000, 1500}, {1000, 750}, {500, 375}, {250, 188}, {125, 94}})), 3);
    EXPECT_EQ(FindFirstStaticLevel(pyramid({{400, 300}, {200, 150}, {100, 75}})), 2);
    EXPECT_EQ(FindFirstStaticLevel(pyramid({{40, 30}})), 0);
    EXPECT_EQ(FindFirstStaticLevel(pyramid({{200, 100}, {100, 50}})), 1);
}

TEST(TilePathsTest, TileFilesAndCacheFolders) {
    EXPECT_EQ(TileFilePath(Path(Root::Cache, "img"), 2, 5, ImageFileFormat::JPEG), Path(Root::Cache, "img/2_5.jpg"));
    EXPECT_EQ(TileFilePath(Path(Root::Cache, "img"), 0, 12, ImageFileFormat::PNG).GetFileName(), "0_12.png");
    EXPECT_EQ(TileFilePath(Path(Root::Cache, "img"), 1, 0, ImageFileFormat::TGA).GetFileName(), "1_0.tga");

    EXPECT_EQ(TileCacheFolder(Path(Root::Cache), "photo.png"), Path(Root::Cache, "photo.png"));
    EXPECT_EQ(TileCacheFolder(Path(Root::Cache, "tiles"), "a/b"), Path(Root::Cache, "tiles/a/b"));
    // Names that would lead out of the cache get no folder at all.
    for (const char* name : {"", "..", "../etc", "a/../../b", "/etc/x", "C:/x", "//server/x", "a\\..\\..\\b"}) {
        EXPECT_FALSE(TileCacheFolder(Path(Root::Cache, "tiles"), name).has_value()) << name;
    }
}

}  // namespace
}  // namespace talvo::image
