#pragma once
// Exact extents of path segments and contours.

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"

namespace talvo::geometry {

struct Contour;

TBounds2D<double> LineBounds(glm::dvec2 p0, glm::dvec2 p1);
TBounds2D<double> QuadBounds(glm::dvec2 p0, glm::dvec2 p1, glm::dvec2 p2);
TBounds2D<double> CubicBounds(glm::dvec2 p0, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3);
// The circular arc from `start` about `centre` by `sweep` radians.
TBounds2D<double> ArcBounds(glm::dvec2 start, glm::dvec2 centre, double sweep);
TBounds2D<double> EllipticalArcBounds(glm::dvec2 start, glm::dvec2 radii, double rotation, bool largeArc, bool sweep,
                                      glm::dvec2 end);
// The contour's geometry, starting from its first point; moves only advance the current point.
TBounds2D<float> ContourBounds(const Contour& contour);

}  // namespace talvo::geometry
