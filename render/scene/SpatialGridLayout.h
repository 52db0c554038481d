#pragma once
// The geometry of a hierarchical spatial grid: a complete quadtree over fixed bounds, stored level by
// level. Level k has 2^k x 2^k cells; the finest level, L - 1, has N = 2^(L-1) cells per side. An item
// goes into the finest cell that holds the whole of its bounds, so every item sits in exactly one cell.
//
// Bounds map to finest cells by truncation, clamped into the grid; coordinates outside the grid end in
// its border cells. Content narrower or lower than one unit has a degenerate axis on which everything
// falls into column (or row) 0.

#include <cstdint>
#include <vector>

#include "foundation/types/Bounds2D.h"

namespace talvo::render {

// The cells that bounds cover: the finest-level range x0..x1, y0..y1 and the one cell at `level`
// that holds all of it.
struct GridCellRange {
    int32_t level = 0;
    int32_t column = 0;
    int32_t row = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class SpatialGridLayout {
public:
    // Level counts outside 1..12 are clamped to that range.
    SpatialGridLayout(const TBounds2D<double>& bounds, int32_t levelCount);

    const TBounds2D<double>& GetBounds() const { return bounds_; }
    int32_t GetLevelCount() const { return levelCount_; }
    int32_t GetCellsPerSide() const { return cellsPerSide_; }
    int32_t GetCellCount() const { return levelStart_.back(); }
    int32_t GetLevelStart(int32_t level) const { return levelStart_[level]; }

    GridCellRange GetCellRange(const TBounds2D<double>& b) const;
    int32_t CellIndex(int32_t level, int32_t column, int32_t row) const {
        return levelStart_[level] + column + (row << level);
    }

private:
    // A scaled coordinate as a finest-level column or row; non-finite values map to 0.
    int32_t ToCell(double scaled) const;

    TBounds2D<double> bounds_;
    int32_t levelCount_;
    int32_t cellsPerSide_;
    double scaleX_, scaleY_;
    double offsetX_, offsetY_;
    // First cell of each level, plus the total cell count as the last entry.
    std::vector<int32_t> levelStart_;
};

}  // namespace talvo::render
