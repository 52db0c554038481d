/*
 * Reduces polylines in two stages. RemoveClosePoints thins out points that crowd the last kept
 * one. SimplifyPolyline then runs Douglas-Peucker on the result with an explicit stack, marks kept
 * points in a flag array and copies them out in their original order.
 */
#include "geometry/Polyline.h"

#include <utility>

namespace talvo::geometry {
namespace {

double DistanceSquared(glm::dvec2 a, glm::dvec2 b) {
    glm::dvec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

// Squared distance of p to the segment a-b, the projection clamped to the segment.
double SegmentDistanceSquared(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    glm::dvec2 ab = b - a;
    double len2 = ab.x * ab.x + ab.y * ab.y;
    // A zero-length segment measures to its single point.
    if (len2 == 0.0) return DistanceSquared(p, a);
    // With a = (0, 0), b = (2, 0) and p = (1, 1), t = 0.5 and the squared distance is 1.
    double t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2;
    if (t <= 0.0) return DistanceSquared(p, a);
    if (t >= 1.0) return DistanceSquared(p, b);
    return DistanceSquared(p, a + t * ab);
}

}  // namespace

Polyline RemoveClosePoints(const Polyline& polyline, double distance) {
    Polyline out;
    if (polyline.empty()) return out;
    out.reserve(polyline.size());
    double limit = distance * distance;
    out.push_back(polyline[0]);
    bool lastDropped = false;
    for (size_t i = 1; i < polyline.size(); ++i) {
        lastDropped = limit > DistanceSquared(polyline[i], out.back());
        if (!lastDropped) out.push_back(polyline[i]);
    }
    // A dropped final point is put back, so the end survives even when it is close. At distance 1,
    // (0, 0), (0.1, 0), (0.2, 0) becomes (0, 0), (0.2, 0).
    if (lastDropped) out.push_back(polyline.back());
    return out;
}

Polyline SimplifyPolyline(const Polyline& polyline, double tolerance) {
    Polyline points = RemoveClosePoints(polyline, tolerance);
    if (points.empty()) return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    double limit = tolerance * tolerance;
    // Ranges still to split; an explicit stack keeps deep inputs off the call stack.
    std::vector<std::pair<size_t, size_t>> ranges{{0, points.size() - 1}};
    while (!ranges.empty()) {
        auto [i, j] = ranges.back();
        ranges.pop_back();
        size_t farthest = 0;
        double maxDist = -1.0;
        for (size_t k = i + 1; k < j; ++k) {
            double dist = SegmentDistanceSquared(points[k], points[i], points[j]);
            if (dist > maxDist) {
                maxDist = dist;
                farthest = k;
            }
        }
        // farthest stays 0 only when the range has no interior point; deviations exactly at the
        // tolerance are not kept.
        if (farthest != 0 && maxDist > limit) {
            keep[farthest] = true;
            // The left range first, as the recursive form does.
            ranges.push_back({farthest, j});
            ranges.push_back({i, farthest});
        }
    }
    Polyline out;
    for (size_t k = 0; k < points.size(); ++k) {
        if (keep[k]) out.push_back(points[k]);
    }
    return out;
}

}  // namespace talvo::geometry
