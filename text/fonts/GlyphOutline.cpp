/*
 * Records outline commands and their points in two parallel lists while keeping an exact bounding
 * box, and plays them back into another visitor. Each move or line extends the box by its point.
 * Quadratic and cubic curves extend it by their end points and, on an axis where a control
 * coordinate falls outside the end points' range, by the curve's turning points on that axis; a
 * quadratic is first raised to the equivalent cubic. A curve's start is the last recorded point,
 * so an outline must begin with a move. Replay walks the commands and takes one to three points
 * for each known command.
 */
#include "text/fonts/GlyphOutline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace talvo {
namespace {

// Below this the leading coefficient counts as zero, and the derivative is solved as a linear
// equation.
constexpr double kTiny = 1e-12;

double CubicAt(double p0, double p1, double p2, double p3, double t) {
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

// Parameters in (0, 1) where the derivative of one coordinate of the cubic is zero; at most two.
int CubicExtrema(double p0, double p1, double p2, double p3, double roots[2]) {
    // B'(t) / 3 = a t^2 + b t + c
    const double a = -p0 + 3.0 * p1 - 3.0 * p2 + p3;
    const double b = 2.0 * (p0 - 2.0 * p1 + p2);
    const double c = p1 - p0;
    int count = 0;
    auto keep = [&](double t) {
        // Roots at 0 or 1 are dropped because the end points already extend the box.
        if (t > 0.0 && t < 1.0) roots[count++] = t;
    };
    if (std::fabs(a) < kTiny) {
        if (std::fabs(b) >= kTiny) keep(-c / b);
        return count;
    }
    const double discriminant = b * b - 4.0 * a * c;
    // Without a real root the derivative keeps its sign, so the coordinate only moves one way
    // between the end points.
    if (discriminant < 0.0) return 0;
    const double root = std::sqrt(discriminant);
    keep((-b + root) / (2.0 * a));
    keep((-b - root) / (2.0 * a));
    return count;
}

}  // namespace

// The minimum starts above the maximum, so the first Extend sets both to that point and IsEmpty
// holds until then.
GlyphOutline::GlyphOutline() : bounds_{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX} {}

void GlyphOutline::Extend(double x, double y) {
    bounds_.minX = std::min(bounds_.minX, x);
    bounds_.minY = std::min(bounds_.minY, y);
    bounds_.maxX = std::max(bounds_.maxX, x);
    bounds_.maxY = std::max(bounds_.maxY, y);
}

void GlyphOutline::ExtendByCubic(OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3) {
    Extend(p0.x, p0.y);
    Extend(p3.x, p3.y);
    // An axis needs its interior extrema only when a control coordinate leaves the end points' range.
    auto outside = [](double e0, double c1, double c2, double e1) {
        const double low = std::min(e0, e1);
        const double high = std::max(e0, e1);
        return c1 < low || c1 > high || c2 < low || c2 > high;
    };
    double roots[2];
    // Example: x values 0, 2, 2, 0 give a = 0, b = -4, c = 2, one root t = 0.5, and CubicAt gives
    // x = 1.5 there, wider than both ends.
    if (outside(p0.x, p1.x, p2.x, p3.x)) {
        const int count = CubicExtrema(p0.x, p1.x, p2.x, p3.x, roots);
        // The other coordinate is p0's, which is already in the box, so only this axis grows.
        for (int i = 0; i < count; ++i) Extend(CubicAt(p0.x, p1.x, p2.x, p3.x, roots[i]), p0.y);
    }
    if (outside(p0.y, p1.y, p2.y, p3.y)) {
        const int count = CubicExtrema(p0.y, p1.y, p2.y, p3.y, roots);
        for (int i = 0; i < count; ++i) Extend(p0.x, CubicAt(p0.y, p1.y, p2.y, p3.y, roots[i]));
    }
}

void GlyphOutline::MoveTo(double x, double y) {
    commands_.push_back(static_cast<uint32_t>(OutlineCommand::Move));
    points_.push_back({x, y});
    Extend(x, y);
}

void GlyphOutline::LineTo(double x, double y) {
    commands_.push_back(static_cast<uint32_t>(OutlineCommand::Line));
    points_.push_back({x, y});
    Extend(x, y);
}

void GlyphOutline::QuadTo(double cx, double cy, double x, double y) {
    // With no point recorded yet, the start is taken as the origin.
    const OutlinePoint start = LastPoint();
    commands_.push_back(static_cast<uint32_t>(OutlineCommand::Quad));
    points_.push_back({cx, cy});
    points_.push_back({x, y});
    // Bounded as the same curve raised to a cubic.
    const OutlinePoint c1{start.x + 2.0 / 3.0 * (cx - start.x), start.y + 2.0 / 3.0 * (cy - start.y)};
    const OutlinePoint c2{x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y)};
    ExtendByCubic(start, c1, c2, {x, y});
}

void GlyphOutline::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    const OutlinePoint start = LastPoint();
    commands_.push_back(static_cast<uint32_t>(OutlineCommand::Cubic));
    points_.push_back({c1x, c1y});
    points_.push_back({c2x, c2y});
    points_.push_back({x, y});
    ExtendByCubic(start, {c1x, c1y}, {c2x, c2y}, {x, y});
}

void GlyphOutline::Replay(IGlyphOutlineVisitor& visitor) const {
    // Replaying into this outline would append to the lists while they are being read.
    if (&visitor == static_cast<const IGlyphOutlineVisitor*>(this)) return;
    const std::size_t count = points_.size();
    std::size_t at = 0;
    // A command whose points run past the list (only from stored data) ends the replay.
    auto has = [&](std::size_t n) { return at + n <= count; };
    for (uint32_t command : commands_) {
        switch (static_cast<OutlineCommand>(command)) {
            case OutlineCommand::Move:
                if (!has(1)) return;
                visitor.MoveTo(points_[at].x, points_[at].y);
                at += 1;
                break;
            case OutlineCommand::Line:
                if (!has(1)) return;
                visitor.LineTo(points_[at].x, points_[at].y);
                at += 1;
                break;
            case OutlineCommand::Quad:
                if (!has(2)) return;
                visitor.QuadTo(points_[at].x, points_[at].y, points_[at + 1].x, points_[at + 1].y);
                at += 2;
                break;
            case OutlineCommand::Cubic:
                if (!has(3)) return;
                visitor.CubicTo(points_[at].x, points_[at].y, points_[at + 1].x, points_[at + 1].y, points_[at + 2].x,
                                points_[at + 2].y);
                at += 3;
                break;
            default:
                break;
        }
    }
}

}  // namespace talvo
