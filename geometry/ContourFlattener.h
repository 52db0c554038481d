#pragma once
// Turns one contour into polylines: lines as they are, Bezier curves subdivided adaptively, arcs
// sampled by angle; one polyline per sub-path, sub-paths of closed contours closed, duplicate points
// removed. Rounded-rectangle verbs are not flattened (rounded-rectangle shapes take their own path).

#include <vector>

#include "geometry/CurveSubdivider.h"
#include "geometry/Shape2D.h"
#include "geometry/Polyline.h"

namespace talvo::geometry {

class ContourFlattener {
public:
    // The shape the contour views (or the lists it views) must outlive the flattener. `angleTolerance` (radians) also sets how finely arcs are sampled.
    ContourFlattener(const Contour& contour, double approximationScale, double angleTolerance);
    ContourFlattener(const ContourFlattener&) = delete;
    ContourFlattener& operator=(const ContourFlattener&) = delete;

    // Quadratic and cubic curves are cut into equal parameter steps, as few as keep every chord
    // within `distance` of its curve, instead of by the subdivision's distance and angle tests;
    // 0 (the default) keeps the subdivision.
    void SetCurveTolerance(double distance) { curveTolerance_ = distance; }

    void Flatten();
    const std::vector<Polyline>& Polylines() const { return polylines_; }
    std::vector<Polyline>& Polylines() { return polylines_; }

private:
    void CloseIfNeeded(Polyline& p) const;
    void FlattenArc(Polyline& out, glm::dvec2 start, glm::dvec2 centre, double sweep, glm::dvec2 end) const;
    void FlattenEllipticalArc(Polyline& out, glm::dvec2 start, const glm::dvec2* entries) const;
    void FlattenQuadEvenly(Polyline& out, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) const;
    void FlattenCubicEvenly(Polyline& out, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) const;

    std::vector<Polyline> polylines_;
    Contour contour_;  // a view: the shape it views must outlive the flattener
    double angleTolerance_;
    double curveTolerance_ = 0.0;
    QuadSubdivider quad_;
    CubicSubdivider cubic_;
};

// Convenience: the polylines of one contour; `curveTolerance` as SetCurveTolerance.
std::vector<Polyline> FlattenContour(const Contour& contour, double approximationScale, double angleTolerance,
                                     double curveTolerance = 0.0);

}  // namespace talvo::geometry
