#pragma once
// The outlines of the geometric canvas objects, in the object's local frame centred on its origin
// with y growing downwards. Each takes the object's style components and sizes and returns a new path.

#include <memory>

#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "viewer/scene/Components.h"

namespace talvo::viewer {

// The fill and border every shape outline gets: fill over `w` x `h` centred (for radial gradients),
// border as the stroke of the current contour.
void ApplyShapeStyles(render::DrawingInterface& path, const HasFillComponent& fill, const HasBorderComponent& border,
                      double w, double h);

// A rectangle with corner radius r, clamped per axis to half the side (elliptical corners beyond).
std::unique_ptr<render::Shape2D> BuildRoundedRectShape(const HasBorderComponent& border, double w, double h, double r,
                                                       const HasFillComponent& fill);

// An ellipse w x h; a ring of width t when t > 0, filled over its whole area otherwise. Empty for a
// size of zero or less.
std::unique_ptr<render::Shape2D> BuildEllipseShape(const HasBorderComponent& border, const HasFillComponent& fill,
                                                   double w, double h, double t);

// An isosceles triangle, apex at the top centre.
std::unique_ptr<render::Shape2D> BuildTriangleShape(const HasBorderComponent& border, const HasFillComponent& fill,
                                                    double w, double h);

// Two brackets of bar width t with arms reaching t + armLength into the frame.
std::unique_ptr<render::Shape2D> BuildBracketShape(const HasBorderComponent& border, const HasFillComponent& fill,
                                                   double w, double h, double t, double armLength);

}  // namespace talvo::viewer
