#pragma once
// Turns one contour into polylines: lines as they are, Bezier curves subdivided adaptively, arcs
// sampled by angle; one polyline per sub-path, sub-paths of closed contours closed, duplicate points
// removed. Rounded-rectangle verbs are not flattened (rounded-rectangle shapes take their own path).

#include <vector>

#include "geometry/CurveSubdivider.h"
#include "geometry/Polyline.h"

namespace talvo::geometry {

struct Contour;

class ContourFlattener {
public:
    // The contour must outlive the flattener. `angleTolerance` (radians) also sets how finely arcs are sampled.
    ContourFlattener(const Contour& contour, double approximationScale, double angleTolerance);
    ContourFlattener(const ContourFlattener&) = delete;
    ContourFlattener& operator=(const ContourFlattener&) = delete;

    void Flatten();
    const std::vector<Polyline>& Polylines() const { return polylines_; }
    std::vector<Polyline>& Polylines() { return polylines_; }

private:
    void CloseIfNeeded(Polyline& p) const;
    void FlattenArc(Polyline& out, glm::dvec2 start, glm::dvec2 centre, double sweep, glm::dvec2 end) const;
    void FlattenEllipticalArc(Polyline& out, glm::dvec2 start, const glm::dvec2* entries) const;

    std::vector<Polyline> polylines_;
    const Contour& contour_;
    double angleTolerance_;
    QuadSubdivider quad_;
    CubicSubdivider cubic_;
};

// Convenience: the polylines of one contour.
std::vector<Polyline> FlattenContour(const Contour& contour, double approximationScale, double angleTolerance);

}  // namespace talvo::geometry
