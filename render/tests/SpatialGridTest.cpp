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

TEST(SpatialGridLayout, LevelTableAndCellRanges) {
    SpatialGridLayout layout(B(0, 0, 64, 64), 7);
    EXPECT_EQ(layout.GetCellsPerSide(), 64);
    EXPECT_EQ(layout.GetCellCount(), 5461);
    const int32_t starts[] = {0, 1, 5, 21, 85, 341, 1365};
    for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(layout.GetLevelStart(k), starts[k]);
    EXPECT_EQ(layout.CellIndex(3, 2, 5), 21 + 2 + (5 << 3));

    struct Case {
        const char* what;
        Box b;
        GridCellRange expected;  // level, column, row, x0, y0, x1, y1
    };
    const Case cases[] = {
        {"inside one finest cell", B(10.2, 3.1, 10.8, 3.9), {6, 10, 3, 10, 3, 10, 3}},
        {"straddling 10|11 climbs one level", B(10.5, 3, 11.9, 3.5), {5, 5, 1, 10, 3, 11, 3}},
        {"straddling the centre needs the root", B(31, 31, 33, 33), {0, 0, 0, 31, 31, 33, 33}},
        {"beyond the grid is clamped", B(-50, 70, -10, 900), {6, 0, 63, 0, 63, 0, 63}},
        {"negative coordinates truncate toward zero", B(-0.5, 0.5, 0.5, 0.9), {6, 0, 0, 0, 0, 0, 0}},
        {"huge coordinates are clamped", B(-1e300, -1e300, 1e300, 1e300), {0, 0, 0, 0, 0, 63, 63}},
        {"NaN maps to 0", B(NAN, NAN, 5.5, NAN), {3, 0, 0, 0, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GridCellRange r = layout.GetCellRange(c.b);
        EXPECT_EQ(r.level, c.expected.level);
        EXPECT_EQ(r.column, c.expected.column);
        EXPECT_EQ(r.row, c.expected.row);
        EXPECT_EQ(r.x0, c.expected.x0);
        EXPECT_EQ(r.y0, c.expected.y0);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.y1, c.expected.y1);
    }
}

TEST(SpatialGridLayout, DegenerateContentFallsIntoColumnOrRowZero) {
    struct Case {
        const char* what;
        Box grid;
        Box b;
        int32_t x1, y1;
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
        const GridCellRange r = SpatialGridLayout(c.grid, 7).GetCellRange(c.b);
        EXPECT_EQ(r.x1, c.x1);
        EXPECT_EQ(r.y1, c.y1);
        EXPECT_EQ(r.level, 6);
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
    ItemGrid grid(B(0, 0, 1000, 1000), 7, BoundsOf);
    for (const Item& item : items) grid.Insert(&item);
    EXPECT_EQ(grid.GetItemCount(), items.size());

    for (int i = 0; i < 300; ++i) {
        const double x = position(random), y = position(random);
        const double w = i % 3 == 0 ? size(random) * 10.0 : size(random);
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
