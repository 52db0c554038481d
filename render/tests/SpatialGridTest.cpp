#include "render/scene/SpatialGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace talvo::render {
namespace {

using Box = TBounds2D<double>;

struct Item {
    Box bounds;
};

using ItemGrid = SpatialGrid<const Item*>;

// More than any level's half cell: the query blocks grow by half a cell.
constexpr double kFullReach = 1e9;

int boundsTests = 0;

Box BoundsOf(const Item* item) {
    ++boundsTests;
    return item->bounds;
}

Box B(double x0, double y0, double x1, double y1) {
    return Box(glm::dvec2(x0, y0), glm::dvec2(x1, y1));
}

std::vector<const Item*> Query(const ItemGrid& grid, const Box& q) {
    std::vector<const Item*> out;
    grid.Query(q, out);
    return out;
}

TEST(SpatialGridLayout, LevelTableAndHomeCells) {
    SpatialGridLayout layout(B(0, 0, 64, 64), 7);
    EXPECT_EQ(layout.GetCellsPerSide(), 64);
    EXPECT_EQ(layout.GetCellCount(), 5461);
    // Every cell of every level has an index of its own below the count, for each way of cutting
    // the levels into coarse ones and tiles.
    for (int32_t levels : {1, 2, 4, 5, 7}) {
        SCOPED_TRACE(levels);
        const SpatialGridLayout sized(B(0, 0, 64, 64), levels);
        std::set<int32_t> seen;
        for (int32_t k = 0; k < levels; ++k) {
            for (int32_t row = 0; row < (1 << k); ++row) {
                for (int32_t column = 0; column < (1 << k); ++column) {
                    seen.insert(sized.CellIndex(k, column, row));
                    // The parts a query adds up give the same index.
                    ASSERT_EQ(sized.CellIndexBase(k) + sized.CellIndexColumnPart(k, column) + sized.CellIndexRowPart(k, row),
                              sized.CellIndex(k, column, row));
                }
            }
        }
        EXPECT_EQ(int32_t(seen.size()), sized.GetCellCount());
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), sized.GetCellCount() - 1);
    }
    // A finest cell lies a tile's length at most from its tile's other finer cells.
    EXPECT_LT(std::abs(layout.CellIndex(6, 41, 17) - layout.CellIndex(4, 10, 4)), 84);

    struct Case {
        const char* what;
        Box b;
        GridCell expected;  // level, column, row
    };
    const Case cases[] = {
        {"inside one finest cell", B(10.2, 3.1, 10.8, 3.9), {6, 10, 3}},
        {"straddling 10|11 stays at the finest level, by its centre", B(10.5, 3, 11.4, 3.5), {6, 10, 3}},
        {"straddling the centre stays small", B(31.5, 31.5, 32.4, 32.4), {6, 31, 31}},
        {"a cell wide", B(7, 7, 8, 8), {6, 7, 7}},
        {"a little more than a cell high goes one level up", B(7, 7, 7.5, 8.1), {5, 3, 3}},
        {"the size sets the level, the centre the cell", B(20, 40, 35, 41), {2, 1, 2}},
        {"as large as the grid", B(0, 0, 64, 64), {0, 0, 0}},
        {"beyond the grid is clamped", B(-50, 70, -49, 900), {0, 0, 0}},
        {"small beyond the grid is clamped", B(-50, 70, -49.5, 70.5), {6, 0, 63}},
        {"negative coordinates truncate toward zero", B(-0.5, 0.5, 0.5, 0.9), {6, 0, 0}},
        {"huge bounds go to the root", B(-1e300, -1e300, 1e300, 1e300), {0, 0, 0}},
        {"NaN goes to the root", B(NAN, NAN, 5.5, NAN), {0, 0, 0}},
        {"infinity goes to the root", B(1, 1, INFINITY, 2), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GridCell cell = layout.GetHomeCell(c.b);
        EXPECT_EQ(cell.level, c.expected.level);
        EXPECT_EQ(cell.column, c.expected.column);
        EXPECT_EQ(cell.row, c.expected.row);
    }
}

TEST(SpatialGridLayout, QueryBlocksCoverTheGrownCellsAndOnlyInnerCellsAreInside) {
    SpatialGridLayout layout(B(0, 0, 64, 64), 7);
    struct Case {
        Box q;
        int32_t level;
        GridCellBlock expected;
    };
    const Case cases[] = {
        {B(10.2, 3.1, 10.8, 3.9), 6, {9, 2, 11, 4}},     // grown by half a cell, and a little
        {B(10.6, 3.6, 10.8, 3.9), 6, {10, 3, 11, 4}},
        {B(10.2, 3.1, 10.8, 3.9), 3, {0, 0, 1, 0}},      // cells of 8: grown by 4
        {B(-100, -100, 200, 200), 6, {0, 0, 63, 63}},    // clamped
        {B(10, 10, 12, 12), 0, {0, 0, 0, 0}},
    };
    // No item reaches further than half a cell; when they reach less, the block is smaller.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        const GridCellBlock b = layout.GetQueryBlock(c.q, c.level, kFullReach);
        EXPECT_EQ(b.x0, c.expected.x0);
        EXPECT_EQ(b.y0, c.expected.y0);
        EXPECT_EQ(b.x1, c.expected.x1);
        EXPECT_EQ(b.y1, c.expected.y1);
    }
    const GridCellBlock near = layout.GetQueryBlock(B(10.2, 3.1, 10.8, 3.9), 3, 0.1);
    EXPECT_EQ(near.x0, 1);
    EXPECT_EQ(near.x1, 1);

    // Cell (10, 10) of the finest level holds items within 9.5 .. 11.5.
    EXPECT_TRUE(layout.CellInside(B(9.4, 9.4, 11.6, 11.6), 6, 10, 10, kFullReach));
    EXPECT_FALSE(layout.CellInside(B(9.5, 9.4, 11.6, 11.6), 6, 10, 10, kFullReach));
    EXPECT_FALSE(layout.CellInside(B(9.4, 9.4, 11.6, 11.5), 6, 10, 10, kFullReach));
    EXPECT_TRUE(layout.CellInside(B(9.8, 9.8, 11.2, 11.2), 6, 10, 10, 0.1));
    // Border cells may hold items clamped in from beyond the grid.
    EXPECT_FALSE(layout.CellInside(B(-1e9, -1e9, 1e9, 1e9), 6, 0, 10, kFullReach));
    EXPECT_FALSE(layout.CellInside(B(-1e9, -1e9, 1e9, 1e9), 6, 10, 63, kFullReach));
    EXPECT_FALSE(layout.CellInside(B(-1e9, -1e9, 1e9, 1e9), 0, 0, 0, kFullReach));
}

// A query tests a cell against the block of inside cells instead of asking CellInside: both must
// agree on every cell of every block, for queries of all sizes, partly outside the grid too.
TEST(SpatialGridLayout, TheInsideBlockHoldsExactlyTheInsideCells) {
    const SpatialGridLayout layout(B(-30, 10, 70, 90), 7);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> corner(-40, 95), size(0.1, 60);
    int32_t insideCells = 0;
    for (int32_t i = 0; i < 300; ++i) {
        const double x = corner(random), y = corner(random);
        const Box q = B(x, y, x + size(random), y + size(random));
        for (int32_t level = 0; level < layout.GetLevelCount(); ++level) {
            for (double reach : {kFullReach, 0.3}) {
                const GridCellBlock block = layout.GetQueryBlock(q, level, reach);
                const GridCellBlock inside = layout.GetInsideBlock(q, level, reach, block);
                for (int32_t row = block.y0; row <= block.y1; ++row) {
                    for (int32_t column = block.x0; column <= block.x1; ++column) {
                        const bool inBlock =
                            column >= inside.x0 && column <= inside.x1 && row >= inside.y0 && row <= inside.y1;
                        ASSERT_EQ(inBlock, layout.CellInside(q, level, column, row, reach))
                            << "query " << i << ", level " << level << ", cell " << column << "," << row;
                        insideCells += inBlock ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(insideCells, 1000);
}

TEST(SpatialGridLayout, DegenerateContentFallsIntoColumnOrRowZero) {
    struct Case {
        const char* what;
        Box grid;
        Box b;
        int32_t column, row;
    };
    const Case cases[] = {
        // The width truncates to 0: every x ends in column 0, the y axis still works.
        {"narrower than a unit", B(5, 0, 5.9, 64), B(5.5, 40.5, 5.8, 40.7), 0, 40},
        {"lower than a unit", B(0, 0, 64, 0.3), B(20.5, 0.1, 20.7, 0.2), 20, 0},
        {"a point", B(3, 3, 3, 3), B(3, 3, 3, 3), 0, 0},
        {"empty bounds", Box(), B(1, 2, 3, 4), 0, 0},
        {"NaN bounds", B(NAN, NAN, NAN, NAN), B(1, 2, 3, 4), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpatialGridLayout layout(c.grid, 7);
        const GridCell cell = layout.GetHomeCell(c.b);
        if (cell.level == 6) {
            EXPECT_EQ(cell.column, c.column);
            EXPECT_EQ(cell.row, c.row);
        } else {
            EXPECT_EQ(cell.level, 0) << "only the root is an alternative";
        }
        const GridCellBlock block = layout.GetQueryBlock(c.b, 6, kFullReach);
        EXPECT_LE(block.x0, c.column);
        EXPECT_GE(block.x1, c.column);
        EXPECT_LE(block.y0, c.row);
        EXPECT_GE(block.y1, c.row);
    }
}

TEST(SpatialGrid, QueryFindsExactlyTheOverlappingItemsOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-150.0, 1150.0);  // some beyond the grid
    std::uniform_real_distribution<double> size(0.0, 120.0);
    std::vector<Item> items(2000);
    for (Item& item : items) {
        const double x = position(random), y = position(random);
        item.bounds = B(x, y, x + size(random) * size(random) / 60.0, y + size(random));
    }
    // A few straddling the grid's middle lines and its edges, and some larger than the grid.
    for (int i = 0; i < 20; ++i) {
        const double t = position(random);
        items.push_back({B(499.5, t, 500.5, t + 1)});
        items.push_back({B(t, 999.9, t + 0.2, 1000.1)});
        items.push_back({B(t - 1500, -10, t + 1500, t)});
    }
    for (int32_t levels : {1, 4, 7, 10}) {
        SCOPED_TRACE(levels);
        ItemGrid grid(B(0, 0, 1000, 1000), levels, BoundsOf);
        for (const Item& item : items) grid.Insert(&item);
        EXPECT_EQ(grid.GetItemCount(), items.size());

        for (int i = 0; i < 300; ++i) {
            const double x = position(random), y = position(random);
            const double w = i % 3 == 0 ? size(random) * 10.0 : size(random) / (1 + i % 5);
            const Box q = B(x, y, x + w, y + size(random));
            std::vector<const Item*> found = Query(grid, q);
            std::set<const Item*> unique(found.begin(), found.end());
            ASSERT_EQ(unique.size(), found.size()) << "an item came twice";
            std::set<const Item*> expected;
            if (grid.GetBounds().Intersects(q)) {
                for (const Item& item : items) {
                    if (item.bounds.Intersects(q)) expected.insert(&item);
                }
            }
            ASSERT_EQ(unique, expected) << q;
        }
    }
}

// Filing many items at once gives the grid inserting them one by one and compacting gives: the
// same answers in the same order, also after items are moved and removed, and an item given twice
// is filed once.
TEST(SpatialGrid, BuildFilesAsInsertingDoes) {
    std::mt19937 random(13);
    std::uniform_real_distribution<double> position(-100.0, 1100.0);
    std::uniform_real_distribution<double> size(0.0, 300.0);
    auto randomBox = [&] {
        const double x = position(random), y = position(random);
        const double w = size(random) * size(random) / 300.0;
        return B(x, y, x + w, y + size(random) / 4);
    };
    std::vector<Item> items(3000);
    for (Item& item : items) item.bounds = randomBox();
    std::vector<const Item*> all;
    for (const Item& item : items) all.push_back(&item);
    std::vector<const Item*> withRepeats = all;
    withRepeats.insert(withRepeats.end(), all.begin(), all.begin() + 50);
    for (int32_t levels : {1, 4, 7, 10}) {
        SCOPED_TRACE(levels);
        ItemGrid inserted(B(0, 0, 1000, 1000), levels, BoundsOf);
        for (const Item* item : all) inserted.Insert(item);
        inserted.Compact();
        ItemGrid built(B(0, 0, 1000, 1000), levels, BoundsOf);
        built.Build(withRepeats);
        ASSERT_EQ(built.GetItemCount(), items.size());
        auto sameAnswers = [&](const char* when) {
            for (int i = 0; i < 200; ++i) {
                const Box q = randomBox();
                ASSERT_EQ(Query(built, q), Query(inserted, q)) << when << " " << q;
            }
        };
        sameAnswers("built");
        for (size_t i = 0; i < items.size(); i += 3) {
            EXPECT_TRUE(built.Remove(&items[i]));
            EXPECT_TRUE(inserted.Remove(&items[i]));
        }
        for (size_t i = 1; i < items.size(); i += 7) {
            items[i].bounds = randomBox();
            built.Insert(&items[i]);
            inserted.Insert(&items[i]);
        }
        EXPECT_FALSE(built.Contains(&items[0]));
        EXPECT_TRUE(built.Contains(&items[1]));
        sameAnswers("after moves and removals");
        // Into a grid that already holds items, Build moves them as Insert does.
        built.Build(all);
        inserted.Compact();
        for (const Item* item : all) inserted.Insert(item);
        inserted.Compact();
        EXPECT_EQ(built.GetItemCount(), items.size());
        sameAnswers("built again");
    }
}

// Items moving, leaving and coming back, so that cells outgrow their room, move and are squeezed
// together again (on their own and by Compact): every query still finds exactly the items there.
TEST(SpatialGrid, ChurnKeepsQueriesExact) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(0.0, 1000.0);
    std::uniform_real_distribution<double> size(0.5, 40.0);
    auto randomBox = [&] {
        const double x = position(random), y = position(random);
        return B(x, y, x + size(random), y + size(random));
    };
    std::vector<Item> items(600);
    for (Item& item : items) item.bounds = randomBox();
    ItemGrid grid(B(0, 0, 1000, 1000), 5, BoundsOf);
    std::vector<bool> inGrid(items.size(), false);
    for (int step = 0; step < 20000; ++step) {
        Item& item = items[random() % items.size()];
        const size_t index = static_cast<size_t>(&item - items.data());
        switch (random() % 4) {
            case 0:
                EXPECT_EQ(grid.Remove(&item), inGrid[index]);
                inGrid[index] = false;
                break;
            case 1:  // a crowd in one corner cell makes that cell grow again and again
                item.bounds = B(1 + step % 7, 1, 2 + step % 7, 2);
                [[fallthrough]];
            default:
                if (random() % 2 == 0) item.bounds = randomBox();
                grid.Insert(&item);
                inGrid[index] = true;
        }
        if (step % 5000 == 4999) grid.Compact();
        if (step % 97 != 0) continue;
        const Box q = randomBox();
        const std::vector<const Item*> found = Query(grid, q);
        std::set<const Item*> expected;
        for (size_t i = 0; i < items.size(); ++i) {
            if (inGrid[i] && items[i].bounds.Intersects(q)) expected.insert(&items[i]);
        }
        ASSERT_EQ(std::set<const Item*>(found.begin(), found.end()), expected) << "step " << step;
        ASSERT_EQ(found.size(), expected.size()) << "an item came twice";
    }
    EXPECT_EQ(grid.GetItemCount(), static_cast<size_t>(std::count(inGrid.begin(), inGrid.end(), true)));
}

TEST(SpatialGrid, EdgeContactAndQueriesBesideTheGridFindNothing) {
    Item inside{B(10, 10, 20, 20)};
    Item outside{B(1100, 10, 1200, 20)};  // clamped into the border column
    ItemGrid grid(B(0, 0, 1000, 1000), 7, BoundsOf);
    grid.Insert(&inside);
    grid.Insert(&outside);

    EXPECT_TRUE(Query(grid, B(20, 0, 30, 30)).empty()) << "touching the right edge";
    EXPECT_TRUE(Query(grid, B(0, 20, 30, 30)).empty()) << "touching the bottom edge";
    EXPECT_TRUE(Query(grid, B(20, 20, 30, 30)).empty()) << "touching a corner";
    EXPECT_EQ(Query(grid, B(19.9, 19.9, 30, 30)), std::vector<const Item*>{&inside});
    // The grid is not asked about regions it does not cover, whatever lies there.
    EXPECT_TRUE(Query(grid, B(1050, 0, 1300, 30)).empty());
    EXPECT_TRUE(Query(grid, B(1000, 0, 1300, 30)).empty()) << "touching the grid's edge";
    EXPECT_EQ(Query(grid, B(990, 0, 1300, 30)), std::vector<const Item*>{&outside});
    EXPECT_TRUE(Query(grid, B(NAN, NAN, NAN, NAN)).empty());
    EXPECT_TRUE(Query(grid, Box()).empty());
}

// A border cell with many items keeps exactly those that overlap, in the cell's order, after what
// the output held; items that only touch the query stay out.
TEST(SpatialGrid, CrowdedBorderCellsKeepExactlyTheOverlappingItems) {
    std::vector<Item> items;
    for (int i = 0; i < 40; ++i) {
        const double x = i % 2 == 0 ? 12 : 20;  // every other one starts where the query ends
        items.push_back({B(x, 10 + i * 0.1, x + 5, 11 + i * 0.1)});
    }
    ItemGrid grid(B(0, 0, 1000, 1000), 3, BoundsOf);
    for (const Item& item : items) grid.Insert(&item);
    std::vector<const Item*> out{nullptr};
    grid.Query(B(0, 0, 20, 30), out);
    std::vector<const Item*> expected{nullptr};
    for (std::size_t i = 0; i < items.size(); i += 2) expected.push_back(&items[i]);
    EXPECT_EQ(out, expected);
}

TEST(SpatialGrid, InteriorCellsComeWholeAndQueriesAppend) {
    // One item in each finest cell of row 30. Queries test the bounds the items had when inserted
    // (border cells only; interior cells come whole) and never ask the items again.
    std::vector<Item> items;
    for (int i = 0; i < 64; ++i) items.push_back({B(i * 10 + 1, 301, i * 10 + 2, 302)});
    ItemGrid grid(B(0, 0, 640, 640), 7, BoundsOf);
    for (const Item& item : items) grid.Insert(&item);
    std::vector<const Item*> out{nullptr};
    boundsTests = 0;
    grid.Query(B(-1, -1, 641, 641), out);
    EXPECT_EQ(boundsTests, 0);
    ASSERT_EQ(out.size(), 65u);
    EXPECT_EQ(out[0], nullptr) << "the output is not cleared";
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(out[i + 1], &items[i]);
}

TEST(SpatialGrid, RemovalKeepsTheOthersFindableAndInsertMoves) {
    std::vector<Item> items(4, Item{B(1, 1, 2, 2)});  // all in one cell
    ItemGrid grid(B(0, 0, 64, 64), 7, BoundsOf);
    for (const Item& item : items) grid.Insert(&item);

    EXPECT_TRUE(grid.Remove(&items[1]));
    EXPECT_FALSE(grid.Remove(&items[1]));
    EXPECT_FALSE(grid.Contains(&items[1]));
    // The last item took the removed one's place.
    EXPECT_EQ(Query(grid, B(0, 0, 3, 3)), (std::vector<const Item*>{&items[0], &items[3], &items[2]}));
    EXPECT_TRUE(grid.Remove(&items[3]));
    EXPECT_EQ(Query(grid, B(0, 0, 3, 3)), (std::vector<const Item*>{&items[0], &items[2]}));

    items[0].bounds = B(40, 40, 41, 41);
    grid.Insert(&items[0]);  // already in: moved, not doubled
    EXPECT_EQ(grid.GetItemCount(), 2u);
    EXPECT_EQ(Query(grid, B(0, 0, 3, 3)), std::vector<const Item*>{&items[2]});
    EXPECT_EQ(Query(grid, B(39, 39, 42, 42)), std::vector<const Item*>{&items[0]});
}

}  // namespace
}  // namespace talvo::render
