#include "geometry/ContourFlattener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/ArcGeometry.h"
#include "geometry/Shape2D.h"

namespace talvo::geometry {
namespace {

constexpr double kArcLengthEpsilon = 1e-12;
constexpr double kDuplicateDistance = 1e-12;
// Bounds the points of one arc when its sweep or the tolerance is extreme (a corrupt file's angle of
// millions of turns); far above what any level of detail asks for a few turns.
constexpr uint64_t kMaxArcSegments = uint64_t{1} << 20;
// A thread's scratch outline keeps its memory between contours up to this many points.
constexpr size_t kKeptScratchPoints = size_t{1} << 16;

// The outline being built. Growing a fresh vector point by point for every contour costs
// reallocation and fresh pages; the scratch keeps its capacity, and each finished outline is copied
// once, at its final size, by the removal of duplicate points.
Polyline& Scratch() {
    thread_local Polyline scratch;
    scratch.clear();
    return scratch;
}

}  // namespace

ContourFlattener::ContourFlattener(const Contour& contour, double approximationScale, double angleTolerance)
    : contour_(contour), angleTolerance_(angleTolerance) {
    quad_.approximationScale = cubic_.approximationScale = approximationScale;
    quad_.angleTolerance = cubic_.angleTolerance = angleTolerance;
}

void ContourFlattener::CloseIfNeeded(Polyline& p) const {
    if (contour_.closed && p.size() >= 2 && p.back() != p.front()) p.push_back(p.front());
}

void ContourFlattener::Flatten() {
    polylines_.clear();
    if (contour_.IsBareMove()) return;
    Polyline& p = Scratch();
    // An empty outline is not kept; a move after one starts it again.
    auto finish = [&] {
        CloseIfNeeded(p);
        if (!p.empty()) polylines_.push_back(RemoveClosePoints(p, kDuplicateDistance));
        p.clear();
    };
    glm::dvec2 current(0.0);
    uint32_t verbAt = 0, pointAt = 0;
    Contour::Step step;
    while (contour_.ReadVerb(verbAt, pointAt, step)) {
        const glm::dvec2* e = step.entries;
        switch (step.verb) {
            case PathVerb::Move:
                finish();
                current = e[0];
                break;
            case PathVerb::Line:
                if (p.empty()) p.push_back(current);
                p.push_back(e[0]);
                current = e[0];
                break;
            case PathVerb::Quad:
                quad_.Init(current, e[0], e[1]);
                quad_.AppendRemaining(p);
                current = e[1];
                break;
            case PathVerb::Cubic:
                cubic_.Init(current, e[0], e[1], e[2]);
                cubic_.AppendRemaining(p);
                current = e[2];
                break;
            case PathVerb::Arc:
                FlattenArc(p, current, e[0], e[1].x, e[2]);
                current = e[2];
                break;
            case PathVerb::Elliptic:
                FlattenEllipticalArc(p, current, e);
                current = e[2];
                break;
            default:
                break;
        }
    }
    finish();
    if (p.capacity() > kKeptScratchPoints) Polyline().swap(p);
}

void ContourFlattener::FlattenArc(Polyline& out, glm::dvec2 start, glm::dvec2 centre, double sweep,
                                  glm::dvec2 end) const {
    glm::dvec2 v = start - centre;
    double radius = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(std::fabs(radius * sweep) > kArcLengthEpsilon)) return;
    double quotient = std::floor(std::fabs(2.0 * sweep) / angleTolerance_);
    // Quotients that do not fit 32 bits (or are not numbers) count as 0.
    uint32_t n = (quotient >= 0.0 && quotient < 4294967296.0) ? static_cast<uint32_t>(quotient) : 0;
    uint64_t segments = std::clamp<uint64_t>(uint64_t{n} + 1, 4, kMaxArcSegments);
    double step = sweep / static_cast<double>(segments);
    double c = std::cos(step), s = std::sin(step);
    out.push_back(start);
    for (uint64_t i = 1; i < segments; ++i) {
        v = glm::dvec2(v.x * c - v.y * s, v.y * c + v.x * s);
        out.push_back(centre + v);
    }
    out.push_back(end);
}

void ContourFlattener::FlattenEllipticalArc(Polyline& out, glm::dvec2 start, const glm::dvec2* e) const {
    bool largeArc, sweep;
    UnpackArcFlags(e[1].y, largeArc, sweep);
    double rotation = e[1].x;
    ArcCentreForm arc = ConvertArcToCentre(start, e[0], rotation, largeArc, sweep, e[2]);
    out.push_back(start);
    if (arc.rx != 0.0 && arc.ry != 0.0) {
        double quotient = std::trunc(std::fabs(2.0 * arc.sweepAngle) / angleTolerance_);
        // Quotients outside the 32-bit range (or not numbers) give the minimum.
        int32_t k = (quotient >= 3.0 && quotient < 2147483648.0) ? static_cast<int32_t>(quotient) : 3;
        k = std::min<int32_t>(k, static_cast<int32_t>(kMaxArcSegments));
        double step = arc.sweepAngle / (k + 1);
        for (int32_t i = 1; i <= k; ++i) out.push_back(EllipsePoint(arc, rotation, arc.startAngle + i * step));
    }
    out.push_back(e[2]);
}

std::vector<Polyline> FlattenContour(const Contour& contour, double approximationScale, double angleTolerance) {
    ContourFlattener flattener(contour, approximationScale, angleTolerance);
    flattener.Flatten();
    return std::move(flattener.Polylines());
}

}  // namespace talvo::geometry
