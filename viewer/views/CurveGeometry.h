#pragma once
// The geometry of curved connectors (lines and arrows): a chord of signed length d on a horizontal
// line centred on the origin, bent into a circular arc of signed height h above the chord's middle.
// The start point is (-d/2, y0) and the end point (d/2, y0) with y0 = -h/2, so the arc's middle sits
// at (0, h/2) and its extent is centred on the origin.

#include <memory>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "viewer/scene/Components.h"

namespace talvo::viewer {

struct CurveValues {
    double d = 0.0;  // signed chord length ("startEndDistance")
    double h = 0.0;  // signed arc height ("arcHeight")
};

double CurveSign(double x);
// h when d > 0, else -h.
double CurveSignedArcHeight(const CurveValues& c);
bool IsStraightCurve(const CurveValues& c);
// |h|/2 + d^2 / (8 |h|); 0 when straight in height (h = 0).
double CurveArcRadius(const CurveValues& c);
double CurveArcRadiusRaw(const CurveValues& c);
double CurveEndpointY(const CurveValues& c);
glm::dvec2 CurveStartPoint(const CurveValues& c);
glm::dvec2 CurveEndPoint(const CurveValues& c);
glm::dvec2 CurveChordMidpoint(const CurveValues& c);
double CurveCentreY(const CurveValues& c);
double CurveEndAngle(const CurveValues& c);
double CurveSweepDirection(const CurveValues& c);
// 1 when the arc is at most a half circle, else -1.
double CurveIsMinorArc(const CurveValues& c);

// A circular arc from the current point `from` to `to` through `through`; a straight line to `to`
// when the three points are collinear (no circle passes through them).
void AddArcThroughPoints(render::DrawingInterface& path, glm::dvec2 from, glm::dvec2 to, glm::dvec2 through);

// The stroked straight segment or arc of a line object, in the fill's colour; nothing when d = 0.
std::unique_ptr<render::Shape2D> BuildLineShape(const CurvedLineWithThicknessComponent& line,
                                                const HasFillComponent& fill);

// The filled outline of an arrow: a shaft of the full width `thickness` along the arc, a barbed head
// at the end point and a short tail with rounded corners at the start point.
std::unique_ptr<render::Shape2D> BuildArrowShape(const CurvedLineWithThicknessComponent& arrow,
                                                 const HasFillComponent& fill, const HasBorderComponent& border);

}  // namespace talvo::viewer
