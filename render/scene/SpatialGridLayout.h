#pragma once
// The geometry of a hierarchical spatial grid: a complete quadtree over fixed bounds, stored level by
// level. Level k has 2^k x 2^k cells; the finest level, L - 1, has N = 2^(L-1) cells per side.
//
// The cells are loose: an item goes to the finest level whose cells are at least as wide and as
// high as its bounds, into the cell there that holds the centre of its bounds. So an item lies
// within its cell grown by half a cell on every side (by its reach), items crossing cell borders do
// not pile up in the coarse levels, and a query looks at each level only in the cells whose grown
// bounds it overlaps. Bounds larger than the grid, or not finite, go to the root cell.
//
// Coordinates map to finest cells by truncation, clamped into the grid; coordinates outside the
// grid end in its border cells. Content narrower or lower than one unit has a degenerate axis on
// which everything falls into column (or row) 0.

#include <array>
#include <cstdint>

#include "foundation/types/Bounds2D.h"

namespace talvo::render {

struct GridCell {
    int32_t level = 0;
    int32_t column = 0;
    int32_t row = 0;
    // How far the bounds reach from their centre, in finest cells: at most half a cell of `level`.
    double reach = 0.0;
};

// A block of cells of one level: columns x0..x1, rows y0..y1.
struct GridCellBlock {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class SpatialGridLayout {
public:
    static constexpr int32_t kMaxLevelCount = 12;

    // Level counts outside 1..kMaxLevelCount are clamped to that range.
    SpatialGridLayout(const TBounds2D<double>& bounds, int32_t levelCount);

    const TBounds2D<double>& GetBounds() const { return bounds_; }
    int32_t GetLevelCount() const { return levelCount_; }
    int32_t GetCellsPerSide() const { return cellsPerSide_; }
    int32_t GetCellCount() const { return levelStart_[levelCount_]; }
    int32_t GetLevelStart(int32_t level) const { return levelStart_[level]; }

    // The cell an item with bounds `b` is filed in.
    GridCell GetHomeCell(const TBounds2D<double>& b) const;
    // The cells of `level` that may hold items overlapping `q`, when no item there reaches further
    // than `reach` finest cells from its centre (half a cell of the level at most).
    GridCellBlock GetQueryBlock(const TBounds2D<double>& q, int32_t level, double reach) const;
    // True when every item filed in the cell (reaching no further than `reach`) lies inside `q`,
    // none touching its edges; never for a border cell, which may hold clamped items.
    bool CellInside(const TBounds2D<double>& q, int32_t level, int32_t column, int32_t row, double reach) const;

    int32_t CellIndex(int32_t level, int32_t column, int32_t row) const {
        return levelStart_[level] + column + (row << level);
    }

private:
    // A scaled coordinate as a finest-level column or row; non-finite values map to 0.
    int32_t ToCell(double scaled) const;
    double ScaleX(double x) const { return (x + offsetX_) * scaleX_; }
    double ScaleY(double y) const { return (y + offsetY_) * scaleY_; }

    TBounds2D<double> bounds_;
    int32_t levelCount_;
    int32_t cellsPerSide_;
    // Bounds to finest-cell units; 0 on a degenerate axis.
    double scaleX_, scaleY_;
    double offsetX_, offsetY_;
    // First cell of each level, plus the total cell count after the last level; kept inside the
    // object, as a query reads it at every level.
    std::array<int32_t, kMaxLevelCount + 1> levelStart_{};
};

}  // namespace talvo::render
