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
    int32_t GetCellCount() const { return cellCount_; }

    // The cell an item with bounds `b` is filed in.
    GridCell GetHomeCell(const TBounds2D<double>& b) const;
    // The cells of `level` that may hold items overlapping `q`, when no item there reaches further
    // than `reach` finest cells from its centre (half a cell of the level at most).
    GridCellBlock GetQueryBlock(const TBounds2D<double>& q, int32_t level, double reach) const;
    // True when every item filed in the cell (reaching no further than `reach`) lies inside `q`,
    // none touching its edges; never for a border cell, which may hold clamped items.
    bool CellInside(const TBounds2D<double>& q, int32_t level, int32_t column, int32_t row, double reach) const;

    // The cells of `block` (of `level`) that CellInside holds inside `q`: a block itself, empty
    // (x0 > x1 or y0 > y1) where there are none. A query tests two ranges per cell instead.
    GridCellBlock GetInsideBlock(const TBounds2D<double>& q, int32_t level, double reach,
                                 const GridCellBlock& block) const;

    // Cells are numbered so that the cells a small query looks at lie close together, whatever
    // their levels: the coarse levels, up to the tile level, come first, level by level; then,
    // tile by tile (a tile is a cell of the tile level), the cells of the finer levels inside the
    // tile, level by level. Within each run the cells follow a Z curve (the bits of column and
    // row interleaved), so that a block of neighbouring cells is mostly a short run of indices.
    int32_t CellIndex(int32_t level, int32_t column, int32_t row) const {
        if (level <= tileLevel_) return levelStart_[level] + int32_t(Interleave(uint32_t(column), uint32_t(row)));
        const int32_t depth = level - tileLevel_;
        const uint32_t inside = (1u << depth) - 1;
        const uint32_t tile = Interleave(uint32_t(column) >> depth, uint32_t(row) >> depth);
        return levelStart_[tileLevel_ + 1] + int32_t(tile) * cellsPerTile_ + tileLevelStart_[depth] +
               int32_t(Interleave(uint32_t(column) & inside, uint32_t(row) & inside));
    }

    // CellIndex taken apart: the index of cell (column, row) of a level is the level's base plus
    // a part that depends on the column alone and one that depends on the row alone, so a query
    // works out each column's and each row's part once instead of interleaving bits per cell.
    int32_t CellIndexBase(int32_t level) const {
        return level <= tileLevel_ ? levelStart_[level] : levelStart_[tileLevel_ + 1] + tileLevelStart_[level - tileLevel_];
    }
    int32_t CellIndexColumnPart(int32_t level, int32_t column) const { return AxisPart(level, uint32_t(column)); }
    int32_t CellIndexRowPart(int32_t level, int32_t row) const { return AxisPart(level, uint32_t(row)) << 1; }

private:
    // A column's bits spread to the even bits (a row's to the odd ones, one place up), of the tile
    // number times the tile's cells and of the place inside the tile.
    int32_t AxisPart(int32_t level, uint32_t v) const {
        if (level <= tileLevel_) return int32_t(SpreadBits(v));
        const int32_t depth = level - tileLevel_;
        return int32_t(SpreadBits(v >> depth)) * cellsPerTile_ + int32_t(SpreadBits(v & ((1u << depth) - 1)));
    }
    // Whether the items of a cell's column (or row) `index`, reaching no further than `grow`, lie
    // strictly between `low` and `high` (scaled): one axis of CellInside.
    static bool AxisInside(double low, double high, int32_t index, double side, double grow) {
        return low < index * side - grow && (index + 1) * side + grow < high;
    }

    // How many of the finest levels are kept together tile by tile.
    static constexpr int32_t kTiledLevels = 3;

    static constexpr uint32_t Interleave(uint32_t column, uint32_t row) {
        return SpreadBits(column) | (SpreadBits(row) << 1);
    }
    // Moves bit i of `v` (below 2^16) to bit 2i.
    static constexpr uint32_t SpreadBits(uint32_t v) {
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    }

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
    // Kept inside the object, as a query reads them at every level: the first cell of each level
    // up to the tile level, and after it the first tile; the cells of a tile and where each of
    // its levels starts in it (index 1 for the level below the tile level).
    int32_t tileLevel_;
    int32_t cellsPerTile_ = 0;
    int32_t cellCount_ = 0;
    std::array<int32_t, kMaxLevelCount + 1> levelStart_{};
    std::array<int32_t, kTiledLevels + 1> tileLevelStart_{};
};

}  // namespace talvo::render
