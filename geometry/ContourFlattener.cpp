#include "geometry/ContourFlattener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>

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
// Bounds the points of one evenly cut curve (a corrupt file's coordinates of 1e300).
constexpr int32_t kMaxEvenSteps = 4096;

// The outline being built. Growing a fresh vector point by point for every contour costs
// reallocation and fresh pages; the scratch keeps its capacity, and each finished outline is copied
// once, at its final size, by the removal of duplicate points.
Polyline& Scratch() {
    thread_local Polyline scratch;
    scratch.clear();
    return scratch;
}

// A curve whose second derivative is at most `bend` strays at most bend / (8 k^2) from the chords of
// k equal parameter steps.
int32_t EvenSteps(double bend, double tolerance) {
    const double steps = std::ceil(std::sqrt(bend / (8.0 * tolerance)));
    return steps >= 1.0 ? static_cast<int32_t>(std::min(steps, double(kMaxEvenSteps))) : 1;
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
                if (curveTolerance_ > 0.0) {
                    FlattenQuadEvenly(p, current, e[0], e[1]);
                } else {
                    quad_.Init(current, e[0], e[1]);
                    quad_.AppendRemaining(p);
                }
                current = e[1];
                break;
            case PathVerb::Cubic:
                if (curveTolerance_ > 0.0) {
                    FlattenCubicEvenly(p, current, e[0], e[1], e[2]);
                } else {
                    cubic_.Init(current, e[0], e[1], e[2]);
                    cubic_.AppendRemaining(p);
                }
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

void ContourFlattener::FlattenQuadEvenly(Polyline& out, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) const {
    const int32_t k = EvenSteps(2.0 * glm::length(p1 - 2.0 * p2 + p3), curveTolerance_);
    if (out.empty()) out.push_back(p1);
    for (int32_t i = 1; i < k; ++i) {
        const double t = double(i) / k, u = 1.0 - t;
        out.push_back(u * u * p1 + 2.0 * u * t * p2 + t * t * p3);
    }
    out.push_back(p3);
}

void ContourFlattener::FlattenCubicEvenly(Polyline& out, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3,
                                          glm::dvec2 p4) const {
    const double bend = 6.0 * std::max(glm::length(p1 - 2.0 * p2 + p3), glm::length(p2 - 2.0 * p3 + p4));
    const int32_t k = EvenSteps(bend, curveTolerance_);
    if (out.empty()) out.push_back(p1);
    for (int32_t i = 1; i < k; ++i) {
        const double t = double(i) / k, u = 1.0 - t;
        out.push_back(u * u * u * p1 + 3.0 * u * u * t * p2 + 3.0 * u * t * t * p3 + t * t * t * p4);
    }
    out.push_back(p4);
}

std::vector<Polyline> FlattenContour(const Contour& contour, double approximationScale, double angleTolerance,
                                     double curveTolerance) {
    ContourFlattener flattener(contour, approximationScale, angleTolerance);
    flattener.SetCurveTolerance(curveTolerance);
    flattener.Flatten();
    return std::move(flattener.Polylines());
}

}  // namespace talvo::geometry
