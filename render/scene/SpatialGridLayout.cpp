#include "render/scene/SpatialGridLayout.h"

#include <algorithm>
#include <cmath>

namespace talvo::render {

namespace {
// 4^12 cells at the finest level are already far beyond any use; the bound keeps the shifts defined.
constexpr int32_t kMaxLevelCount = 12;
}  // namespace

SpatialGridLayout::SpatialGridLayout(const TBounds2D<double>& bounds, int32_t levelCount)
    : bounds_(bounds),
      levelCount_(std::clamp(levelCount, 1, kMaxLevelCount)),
      cellsPerSide_(1 << (levelCount_ - 1)),
      // A width below one unit truncates to 0 and the scale becomes infinite; ToCell then sends
      // every coordinate of that axis to 0.
      scaleX_(cellsPerSide_ / std::trunc(bounds.GetWidth())),
      scaleY_(cellsPerSide_ / std::trunc(bounds.GetHeight())),
      offsetX_(-bounds.min.x),
      offsetY_(-bounds.min.y) {
    levelStart_.reserve(levelCount_ + 1);
    int32_t start = 0;
    for (int32_t k = 0; k <= levelCount_; ++k) {
        levelStart_.push_back(start);
        start += 1 << (2 * k);
    }
}

int32_t SpatialGridLayout::ToCell(double scaled) const {
    const double t = std::trunc(scaled);
    // Converting a value outside int's range is undefined, so clamp while still a double.
    if (!std::isfinite(t)) return 0;
    return static_cast<int32_t>(std::clamp(t, 0.0, double(cellsPerSide_ - 1)));
}

GridCellRange SpatialGridLayout::GetCellRange(const TBounds2D<double>& b) const {
    GridCellRange r;
    r.x0 = ToCell((b.min.x + offsetX_) * scaleX_);
    r.y0 = ToCell((b.min.y + offsetY_) * scaleY_);
    r.x1 = ToCell((b.max.x + offsetX_) * scaleX_);
    r.y1 = ToCell((b.max.y + offsetY_) * scaleY_);
    int32_t level = levelCount_ - 1;
    int32_t dx = r.x0 ^ r.x1;
    int32_t dy = r.y0 ^ r.y1;
    while ((dx | dy) != 0) {
        dx >>= 1;
        dy >>= 1;
        --level;
    }
    const int32_t shift = levelCount_ - 1 - level;
    r.level = level;
    r.column = r.x0 >> shift;
    r.row = r.y0 >> shift;
    return r;
}

}  // namespace talvo::render
