/*
 * Collects a glyph outline's path calls into FreeType point, tag and contour arrays. MoveTo opens
 * a contour, and each AddPoint scales a point, widens the running bounds, appends the point with
 * its tag and moves the current contour's end index to it. The destructor hands the arrays to the
 * target holder, points its FT_Outline at them, computes the 26.6 box and writes the bounds
 * rectangle, so the results exist only once the builder has gone out of scope.
 */
#include "text/fonts/FTOutlineBuilder.h"

#include <algorithm>
#include <climits>

namespace talvo::text {

void FTOutlineBuilder::MoveTo(double x, double y) {
    // Past the contour limit the point continues the last contour.
    if (contours_.size() < kMaxCount) contours_.push_back(-1);
    AddPoint(x, y, FT_CURVE_TAG_ON);
}

void FTOutlineBuilder::LineTo(double x, double y) { AddPoint(x, y, FT_CURVE_TAG_ON); }

void FTOutlineBuilder::QuadTo(double cx, double cy, double x, double y) {
    AddPoint(cx, cy, FT_CURVE_TAG_CONIC);
    AddPoint(x, y, FT_CURVE_TAG_ON);
}

void FTOutlineBuilder::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    AddPoint(c1x, c1y, FT_CURVE_TAG_CUBIC);
    AddPoint(c2x, c2y, FT_CURVE_TAG_CUBIC);
    AddPoint(x, y, FT_CURVE_TAG_ON);
}

void FTOutlineBuilder::AddPoint(double x, double y, char tag) {
    // Points before any MoveTo, and points past the limit, are dropped.
    if (contours_.empty() || points_.size() >= kMaxCount) return;
    const double sx = x * scale_;
    const double sy = y * scale_;
    minX_ = std::min(minX_, sx);
    minY_ = std::min(minY_, sy);
    maxX_ = std::max(maxX_, sx);
    maxY_ = std::max(maxY_, sy);
    // The contour's end index is the index the point is about to get.
    contours_.back() = static_cast<short>(points_.size());
    tags_.push_back(tag);
    // Clamped so that a hostile outline cannot overflow the 26.6 conversion.
    auto fixed = [](double v) {
        // Scaling by 64 converts to 26.6, and adding 0.5 rounds before the cast truncates. For
        // example, 1.5 becomes 96.5, stored as 96.
        const double f = std::clamp(v * 64.0 + 0.5, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2));
        return static_cast<FT_Pos>(f);
    };
    points_.push_back(FT_Vector{fixed(sx), fixed(sy)});
}

FTOutlineBuilder::~FTOutlineBuilder() {
    target_.points = std::move(points_);
    target_.contours = std::move(contours_);
    target_.tags = std::move(tags_);
    // The box starts inverted, so the first point sets every side.
    FT_BBox box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (const FT_Vector& p : target_.points) {
        box.xMin = std::min(box.xMin, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.xMax = std::max(box.xMax, p.x);
        box.yMax = std::max(box.yMax, p.y);
    }
    target_.box = box;
    target_.outline.n_contours = static_cast<short>(target_.contours.size());
    target_.outline.n_points = static_cast<short>(target_.points.size());
    // These pointers refer into the holder's vectors, so the holder must outlive the outline's use
    // and its vectors must not be resized.
    target_.outline.points = target_.points.data();
    target_.outline.tags = target_.tags.data();
    target_.outline.contours = target_.contours.data();
    target_.outline.flags = 0;
    // The rectangle's origin is (minX, -minY) and its size spans the scaled points, control points
    // included.
    targetBounds_ = FloatRect{static_cast<float>(minX_), static_cast<float>(-minY_), static_cast<float>(maxX_ - minX_),
                              static_cast<float>(maxY_ - minY_)};
}

}  // namespace talvo::text
