/*
 * Turns polylines into stroke outlines with the Clipper library. Points are scaled and truncated
 * to integers, offset by half the scaled width with the stroke's join and caps, and scaled back to
 * shape units. Clipper gives an open path one end type for both ends, so paths whose start and end
 * caps differ are offset butt-ended and separate cap polygons are unioned with the result. A
 * polyline with any coordinate out of range is dropped whole and counted in a log, and an
 * exception from the library yields no outlines.
 */
#include "geometry/PathStroker.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <clipper.hpp>

#include "foundation/log/Log.h"

namespace talvo::geometry {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using IntPath = ClipperLib::Path;
using IntPaths = ClipperLib::Paths;

// Coordinates must stay within the offsetting's range of +-2^62.
constexpr double kCoordinateLimit = 4.611686018427388e18;
// Arc tolerance in integer units: the most a flattened round join or cap may stray from the true
// arc.
constexpr double kArcTolerance = 0.25;
// Cap shapes reach this far back into the body so that rounding leaves no seam between them.
constexpr double kCapOverlap = 2.0;

ClipperLib::JoinType JoinTypeOf(LineJoin join) {
    switch (join) {
        case LineJoin::Square: return ClipperLib::jtSquare;
        case LineJoin::Miter: return ClipperLib::jtMiter;
        // Round and any other join value map to round joins; the cap mapping below does the same.
        default: return ClipperLib::jtRound;
    }
}

ClipperLib::EndType EndTypeOf(LineCap cap) {
    switch (cap) {
        case LineCap::Butt: return ClipperLib::etOpenButt;
        case LineCap::Square: return ClipperLib::etOpenSquare;
        default: return ClipperLib::etOpenRound;
    }
}

// Rounds half away from zero: 2.5 goes to 3 and -2.5 goes to -3.
cInt Round(double v) { return static_cast<cInt>(v < 0.0 ? v - 0.5 : v + 0.5); }

// Scales and truncates the points; false when a coordinate leaves the offsetting's range.
bool ToIntPath(const glm::dvec2* points, size_t count, double scale, IntPath& out) {
    out.clear();
    out.reserve(count + 1);
    for (size_t i = 0; i < count; ++i) {
        double x = points[i].x * scale, y = points[i].y * scale;
        // Written negated so NaN coordinates fail too.
        if (!(x >= -kCoordinateLimit && x <= kCoordinateLimit && y >= -kCoordinateLimit && y <= kCoordinateLimit)) {
            return false;
        }
        // The cast truncates toward zero, unlike Round.
        out.emplace_back(static_cast<cInt>(x), static_cast<cInt>(y));
    }
    return true;
}

// The cap at `tip` of a path whose last segment arrives from `from`, as a polygon reaching `kCapOverlap`
// back into the butt-ended body: a rectangle for square caps, a half disc for round ones with the
// offsetting's own arc steps.
IntPath CapShape(IntPoint tip, IntPoint from, LineCap cap, double delta) {
    double dx = static_cast<double>(tip.X - from.X), dy = static_cast<double>(tip.Y - from.Y);
    double len = std::sqrt(dx * dx + dy * dy);
    // d is the unit direction of the last segment and n its perpendicular. The caller passes a
    // from point that differs from the tip, so len is not zero.
    glm::dvec2 d(dx / len, dy / len), n(-d.y, d.x);
    glm::dvec2 p(static_cast<double>(tip.X), static_cast<double>(tip.Y));
    IntPath shape;
    auto add = [&](glm::dvec2 q) { shape.emplace_back(Round(q.x), Round(q.y)); };
    add(p + delta * n - kCapOverlap * d);
    if (cap == LineCap::Square) {
        add(p + delta * n + delta * d);
        add(p - delta * n + delta * d);
    } else {
        // For delta 10 the tolerance is 0.25 and acos(0.975) is about 0.224, so steps is about
        // 14.0 and half is 7. The half disc then gets 8 points pi/7 apart, from the +n side
        // through the tip to the -n side.
        double tolerance = std::min(kArcTolerance, delta * 0.25);
        double steps = 3.141592653589793 / std::acos(1.0 - tolerance / delta);
        steps = std::min(steps, delta * 3.141592653589793);
        int half = std::max(static_cast<int>(Round(steps * 0.5)), 1);
        for (int i = 0; i <= half; ++i) {
            double t = 3.141592653589793 * i / half;
            add(p + delta * (std::cos(t) * n + std::sin(t) * d));
        }
    }
    add(p - delta * n - kCapOverlap * d);
    // Gives every cap the same orientation so overlapping caps add up rather than cancel under the
    // non-zero fill of the union.
    if (!ClipperLib::Orientation(shape)) ClipperLib::ReversePath(shape);
    return shape;
}

// The nearest point of `path` from index `at` on, stepping by `dir`, that differs from path[at];
// false when every point is the same.
bool NeighbourOf(const IntPath& path, size_t at, int dir, IntPoint& out) {
    // Stepping back with dir = -1 wraps i past zero to a huge value, which ends the loop.
    for (size_t i = at + dir; i < path.size(); i += dir) {
        if (path[i] != path[at]) {
            out = path[i];
            return true;
        }
    }
    return false;
}

std::vector<Polyline> Offset(const IntPaths& paths, const StrokeStyle& stroke, double scale) {
    ClipperLib::ClipperOffset offset(stroke.miterLimit, kArcTolerance);
    ClipperLib::JoinType join = JoinTypeOf(stroke.join);
    ClipperLib::EndType startEnd = EndTypeOf(stroke.startCap), endEnd = EndTypeOf(stroke.endCap);
    // Half the width in integer units: width 2 at scale 10 gives 10.
    double delta = stroke.width * 0.5 * scale;
    IntPaths caps;
    for (const IntPath& path : paths) {
        // A path that returns to its start is offset as a closed line, with both sides and joins
        // and no caps.
        if (!path.empty() && path.front() == path.back()) {
            offset.AddPath(path, join, ClipperLib::etClosedLine);
            continue;
        }
        IntPoint beforeEnd, afterStart;
        // Equal caps, or a path whose points all coincide, need only the library's own ends.
        if (startEnd == endEnd || !NeighbourOf(path, 0, 1, afterStart)) {
            offset.AddPath(path, join, startEnd);
            continue;
        }
        // The offsetting caps both ends alike: cut both flat and add the caps on their own.
        NeighbourOf(path, path.size() - 1, -1, beforeEnd);
        // The backward search above cannot fail: the path is not closed, so its front differs from
        // its back.
        offset.AddPath(path, join, ClipperLib::etOpenButt);
        if (startEnd != ClipperLib::etOpenButt) caps.push_back(CapShape(path.front(), afterStart, stroke.startCap, delta));
        if (endEnd != ClipperLib::etOpenButt) caps.push_back(CapShape(path.back(), beforeEnd, stroke.endCap, delta));
    }
    IntPaths solution;
    offset.Execute(solution, delta);
    if (!caps.empty()) {
        ClipperLib::Clipper merge;
        merge.AddPaths(solution, ClipperLib::ptSubject, true);
        merge.AddPaths(caps, ClipperLib::ptClip, true);
        IntPaths merged;
        // A union under non-zero fill merges the caps into the butt-ended body.
        merge.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        solution.swap(merged);
    }
    std::vector<Polyline> out;
    out.reserve(solution.size());
    // Scales back by the same factor the input was multiplied by.
    double inv = 1.0 / scale;
    for (const IntPath& path : solution) {
        Polyline& p = out.emplace_back();
        p.reserve(path.size());
        for (const IntPoint& q : path) p.emplace_back(static_cast<double>(q.X) * inv, static_cast<double>(q.Y) * inv);
    }
    return out;
}

// Offsets `paths`, reporting a failure of the library (coordinates it refuses) as no outline.
std::vector<Polyline> SafeOffset(const IntPaths& paths, const StrokeStyle& stroke, double scale) {
    try {
        return Offset(paths, stroke, scale);
    } catch (const std::exception& e) {
        log::Error("PathStroker::GetStroke: offsetting failed: %s", e.what());
        return {};
    }
}

}  // namespace

double PathStroker::GetScale(const StrokeStyle& stroke) const {
    // Width 2 at precision 20 gives 10. Width 100 would give 0.2 and is raised to 4, and a tiny
    // width is capped at 2^30.
    return std::clamp(precision / stroke.width, 4.0, 1073741824.0);
}

std::vector<Polyline> PathStroker::GetStroke(const std::vector<Polyline>& polylines, const StrokeStyle& stroke) const {
    // The negated test turns away NaN widths along with zero and negative ones.
    if (polylines.empty() || !(stroke.width > 0.0f)) return {};
    double scale = GetScale(stroke);
    IntPaths paths;
    size_t dropped = 0;
    for (const Polyline& polyline : polylines) {
        IntPath path;
        // A path with any out-of-range point is dropped whole; an empty polyline is skipped
        // without being counted.
        if (!ToIntPath(polyline.data(), polyline.size(), scale, path)) {
            ++dropped;
        } else if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    if (dropped > 0) {
        log::Error("PathStroker::GetStroke: out-of-range vertices detected in path contours - omitted %s paths out of %s",
                   dropped, polylines.size());
    }
    return SafeOffset(paths, stroke, scale);
}

std::vector<Polyline> PathStroker::GetStroke(const TessBoundaries& boundaries, const StrokeStyle& stroke) const {
    if (boundaries.elements.empty() || stroke.width < 0.0f) return {};
    // An element's first and count locate its run in the shared boundary vertices.
    auto pointsOf = [&](const TessBoundaries::Element& e) { return boundaries.vertices.data() + e.first; };
    // Zero-width and screen-space strokes return the boundaries as they are, without offsetting.
    if (stroke.width == 0.0f || stroke.screenSpace) {
        std::vector<Polyline> out;
        for (const TessBoundaries::Element& e : boundaries.elements) out.emplace_back(pointsOf(e), pointsOf(e) + e.count);
        return out;
    }
    double scale = GetScale(stroke);
    IntPaths paths;
    size_t dropped = 0;
    for (const TessBoundaries::Element& e : boundaries.elements) {
        IntPath path;
        if (!ToIntPath(pointsOf(e), static_cast<size_t>(e.count), scale, path)) {
            ++dropped;
            continue;
        }
        // Repeating the first point makes Offset treat the boundary as closed.
        if (!path.empty() && path.front() != path.back()) path.push_back(path.front());
        paths.push_back(std::move(path));
    }
    if (dropped > 0) {
        log::Error(
            "PathStroker::GetStroke: out-of-range vertices detected in tessellator boundaries - omitted %s paths out of %s",
            dropped, boundaries.elements.size());
    }
    return SafeOffset(paths, stroke, scale);
}

}  // namespace talvo::geometry
