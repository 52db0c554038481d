#include "render/scene/SpatialGridLayout.h"

#include <algorithm>
#include <cmath>

namespace talvo::render {

namespace {
// In finest-cell units: covers the rounding of the scaled coordinates, so that a query never
// misses a cell by an ulp.
constexpr double kMargin = 1.0 / 64.0;

// A width below one unit truncates to 0 and the scale would be infinite: that axis is degenerate,
// and every coordinate of it maps to 0.
double ScaleOf(int32_t cells, double extent) {
    const double scale = cells / std::trunc(extent);
    return std::isfinite(scale) ? scale : 0.0;
}

// 2^shift for the shifts of a grid (0 to kMaxLevelCount - 1), exactly; computed here rather than
// by a library call, which a query made with cold caches would pay for in misses.
double CellSide(int32_t shift) { return double(1 << shift); }

// Half the side of a cell `shift` levels above the finest, in finest-cell units.
double HalfCell(int32_t shift) { return 0.5 * CellSide(shift); }

}  // namespace

SpatialGridLayout::SpatialGridLayout(const TBounds2D<double>& bounds, int32_t levelCount)
    : bounds_(bounds),
      levelCount_(std::clamp(levelCount, 1, kMaxLevelCount)),
      cellsPerSide_(1 << (levelCount_ - 1)),
      scaleX_(ScaleOf(cellsPerSide_, bounds.GetWidth())),
      scaleY_(ScaleOf(cellsPerSide_, bounds.GetHeight())),
      offsetX_(-bounds.min.x),
      offsetY_(-bounds.min.y) {
    // 4^11 cells at the finest level are already far beyond any use; the bound keeps the shifts defined.
    tileLevel_ = std::max(0, levelCount_ - 1 - kTiledLevels);
    int32_t start = 0;
    for (int32_t k = 0; k <= tileLevel_ + 1; ++k) {
        levelStart_[k] = start;
        start += 1 << (2 * k);
    }
    start = levelStart_[tileLevel_ + 1];
    for (int32_t depth = 1; depth <= levelCount_ - 1 - tileLevel_; ++depth) {
        tileLevelStart_[depth] = cellsPerTile_;
        cellsPerTile_ += 1 << (2 * depth);
    }
    cellCount_ = start + (1 << (2 * tileLevel_)) * cellsPerTile_;
}

int32_t SpatialGridLayout::ToCell(double scaled) const {
    const double t = std::trunc(scaled);
    // Converting a value outside int's range is undefined, so clamp while still a double.
    if (!std::isfinite(t)) return 0;
    return static_cast<int32_t>(std::clamp(t, 0.0, double(cellsPerSide_ - 1)));
}

GridCell SpatialGridLayout::GetHomeCell(const TBounds2D<double>& b) const {
    const double x0 = ScaleX(b.min.x), x1 = ScaleX(b.max.x);
    const double y0 = ScaleY(b.min.y), y1 = ScaleY(b.max.y);
    const double size = std::max(x1 - x0, y1 - y0);
    const double centreX = (x0 + x1) * 0.5, centreY = (y0 + y1) * 0.5;
    const int32_t finest = levelCount_ - 1;
    // Written so that NaN fails every test and goes to the root.
    if (!(std::isfinite(size) && std::isfinite(centreX) && std::isfinite(centreY))) return {};
    int32_t shift = 0;
    while (shift < finest && !(size <= CellSide(shift))) ++shift;
    if (!(size <= CellSide(shift))) return {};
    return {.level = finest - shift,
            .column = ToCell(centreX) >> shift,
            .row = ToCell(centreY) >> shift,
            .reach = std::max(0.0, size * 0.5)};
}

GridCellBlock SpatialGridLayout::GetQueryBlock(const TBounds2D<double>& q, int32_t level, double reach) const {
    const int32_t shift = levelCount_ - 1 - level;
    const double grow = std::min(reach, HalfCell(shift)) + kMargin;
    return {.x0 = ToCell(ScaleX(q.min.x) - grow) >> shift,
            .y0 = ToCell(ScaleY(q.min.y) - grow) >> shift,
            .x1 = ToCell(ScaleX(q.max.x) + grow) >> shift,
            .y1 = ToCell(ScaleY(q.max.y) + grow) >> shift};
}

bool SpatialGridLayout::CellInside(const TBounds2D<double>& q, int32_t level, int32_t column, int32_t row,
                                   double reach) const {
    const int32_t last = (1 << level) - 1;
    if (column == 0 || row == 0 || column == last || row == last) return false;
    // On a degenerate axis everything is in column (or row) 0, a border cell.
    const int32_t shift = levelCount_ - 1 - level;
    const double side = CellSide(shift);
    const double grow = std::min(reach, HalfCell(shift)) + kMargin;
    return AxisInside(ScaleX(q.min.x), ScaleX(q.max.x), column, side, grow) &&
           AxisInside(ScaleY(q.min.y), ScaleY(q.max.y), row, side, grow);
}

GridCellBlock SpatialGridLayout::GetInsideBlock(const TBounds2D<double>& q, int32_t level, double reach,
                                                const GridCellBlock& block) const {
    GridCellBlock inside{.x0 = 1, .y0 = 1, .x1 = 0, .y1 = 0};
    const int32_t last = (1 << level) - 1;
    const int32_t shift = levelCount_ - 1 - level;
    const double side = CellSide(shift);
    const double grow = std::min(reach, HalfCell(shift)) + kMargin;
    // Each axis's inside cells are one run (the test is monotonic both ways), border cells never.
    auto run = [&](double low, double high, int32_t from, int32_t to, int32_t& first, int32_t& end) {
        first = 1;
        end = 0;
        for (int32_t i = std::max(from, 1); i <= std::min(to, last - 1); ++i) {
            if (!AxisInside(low, high, i, side, grow)) continue;
            if (first > end) first = i;
            end = i;
        }
    };
    run(ScaleX(q.min.x), ScaleX(q.max.x), block.x0, block.x1, inside.x0, inside.x1);
    run(ScaleY(q.min.y), ScaleY(q.max.y), block.y0, block.y1, inside.y0, inside.y1);
    return inside;
}

}  // namespace talvo::render
