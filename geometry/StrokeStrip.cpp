#include "geometry/StrokeStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>

#include "geometry/Tessellation.h"

namespace talvo::geometry {
namespace {

constexpr double kPi = 3.141592653589793;
// Segments shorter than this share of the width add nothing a pixel could show and have no direction.
constexpr double kLeastSegment = 1e-9;
// Keeps one corner's fan bounded whatever angle step a caller passes.
constexpr int32_t kMostFanSteps = 64;
// Sharper turns always get a round join: a mitre there reaches a seventh of the width past the round one.
constexpr double kMostMitreTurn = kPi / 3.0;

glm::dvec2 LeftNormal(glm::dvec2 d) { return {-d.y, d.x}; }

class StripBuilder {
public:
    StripBuilder(double halfWidth, double angleStep, double mitreTurn)
        : half_(halfWidth), cosMitre_(std::cos(mitreTurn)), angleStep_(angleStep) {}

    MeshData Build(const Polyline& polyline, bool closed) {
        Corners(polyline, closed);
        const size_t n = points_.size();
        if (n < 2) return MeshData(VertexType::Position2, 0, 0, false);
        // Each corner's two pairs of side points: where the segment before it ends and where the next one starts.
        std::vector<uint32_t> ends(n), starts(n);
        for (size_t i = 0; i < n; ++i) {
            const glm::dvec2 p = points_[i];
            if (!closed && (i == 0 || i + 1 == n)) {
                // An end of an open path: a half disc beyond it, from one side round to the other.
                const glm::dvec2 side = LeftNormal(i == 0 ? directions_.front() : directions_.back()) * half_;
                const uint32_t pair = Pair(p, side);
                if (i == 0) {
                    Fan(p, side, kPi, pair, pair + 1);
                } else {
                    Fan(p, -side, kPi, pair + 1, pair);
                }
                ends[i] = starts[i] = pair;
                continue;
            }
            const glm::dvec2 in = directions_[(i + n - 1) % n], out = directions_[i];
            const double cosine = in.x * out.x + in.y * out.y;
            if (cosine >= cosMitre_) {
                // A gentle turn: both segments meet at the mitred sides.
                const glm::dvec2 bisector = LeftNormal(in) + LeftNormal(out);
                const glm::dvec2 m = bisector * (half_ / (0.5 * (bisector.x * bisector.x + bisector.y * bisector.y)));
                ends[i] = starts[i] = Pair(p, m);
                continue;
            }
            ends[i] = Pair(p, LeftNormal(in) * half_);
            starts[i] = Pair(p, LeftNormal(out) * half_);
            RoundJoin(p, in, out, ends[i], starts[i]);
        }
        const size_t segments = closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const uint32_t a = starts[i], b = ends[(i + 1) % n];
            Triangle(a, a + 1, b);
            Triangle(b, a + 1, b + 1);
        }
        return TrianglesToMesh(vertices_, indices_);
    }

private:
    // The distinct points of the polyline (a closed one's closing repeat dropped) and each segment's direction.
    void Corners(const Polyline& polyline, bool closed) {
        const double least = kLeastSegment * std::max(half_, 1.0);
        for (const glm::dvec2& p : polyline) {
            if (!points_.empty() && glm::length(p - points_.back()) <= least) continue;
            points_.push_back(p);
        }
        while (closed && points_.size() > 1 && glm::length(points_.front() - points_.back()) <= least) points_.pop_back();
        const size_t segments = closed ? points_.size() : points_.size() - 1;
        for (size_t i = 0; i < segments && points_.size() > 1; ++i) {
            const glm::dvec2 d = points_[(i + 1) % points_.size()] - points_[i];
            directions_.push_back(d / glm::length(d));
        }
    }

    // The two side points p + offset (left) and p - offset (right); the index of the left one.
    uint32_t Pair(glm::dvec2 p, glm::dvec2 offset) {
        const auto first = static_cast<uint32_t>(vertices_.size());
        vertices_.push_back(p + offset);
        vertices_.push_back(p - offset);
        return first;
    }

    // The fan around `p` over the outer side of a corner, from where the segment before ends to
    // where the next starts; the inner sides of the two segments overlap.
    void RoundJoin(glm::dvec2 p, glm::dvec2 in, glm::dvec2 out, uint32_t end, uint32_t start) {
        const double cross = in.x * out.y - in.y * out.x;
        const double turn = std::acos(std::clamp(in.x * out.x + in.y * out.y, -1.0, 1.0));
        // Turning left, the outer side is the right one.
        if (cross > 0.0) {
            Fan(p, -LeftNormal(in) * half_, turn, end + 1, start + 1);
        } else {
            Fan(p, LeftNormal(in) * half_, -turn, end, start);
        }
    }

    // Triangles around `p` from vertex `first` (at p + from) turning by `sweep` (counter-clockwise
    // when positive) to vertex `last`.
    void Fan(glm::dvec2 p, glm::dvec2 from, double sweep, uint32_t first, uint32_t last) {
        const int32_t steps = std::clamp(static_cast<int32_t>(std::ceil(std::fabs(sweep) / angleStep_)), 1, kMostFanSteps);
        const auto centre = static_cast<uint32_t>(vertices_.size());
        vertices_.push_back(p);
        uint32_t previous = first;
        for (int32_t k = 1; k < steps; ++k) {
            const double a = sweep * k / steps;
            const double c = std::cos(a), s = std::sin(a);
            vertices_.push_back(p + glm::dvec2(from.x * c - from.y * s, from.x * s + from.y * c));
            const auto current = static_cast<uint32_t>(vertices_.size() - 1);
            Triangle(centre, previous, current);
            previous = current;
        }
        Triangle(centre, previous, last);
    }

    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices_.insert(indices_.end(), {a, b, c}); }

    double half_;
    double cosMitre_;
    double angleStep_;
    std::vector<glm::dvec2> points_;
    std::vector<glm::dvec2> directions_;
    std::vector<glm::dvec2> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace

bool IsOpaquePaint(const FillStyle& fill) {
    if (const Color* colour = fill.GetColor()) return colour->a >= 1.0f;
    if (const Gradient* gradient = fill.GetGradient()) {
        return !gradient->stops.empty() && std::all_of(gradient->stops.begin(), gradient->stops.end(),
                                                       [](const GradientStop& s) { return s.color.a >= 1.0f; });
    }
    return false;  // a bitmap may have transparent pixels
}

bool CanDrawAsStrip(const StrokeStyle& stroke, bool open) {
    return stroke.width > 0.0f && std::isfinite(stroke.width) && !stroke.screenSpace && stroke.dash.dashPattern < 0 &&
           stroke.join == LineJoin::Round &&
           (!open || (stroke.startCap == LineCap::Round && stroke.endCap == LineCap::Round)) && IsOpaquePaint(stroke.fill);
}

MeshData StrokeStrip(const Polyline& polyline, double width, double angleStep, bool closed, double mitreTurn) {
    if (!(angleStep > 0.0)) angleStep = kPi / 8.0;
    angleStep = std::min(angleStep, kPi / 2.0);
    mitreTurn = std::clamp(std::isnan(mitreTurn) ? 0.0 : mitreTurn, angleStep, kMostMitreTurn);
    return StripBuilder(0.5 * width, angleStep, mitreTurn).Build(polyline, closed);
}

}  // namespace talvo::geometry
