#pragma once
// Geometry of the two arc verbs, shared by the bounds, the flattener and the shape transform.

#include <glm/vec2.hpp>

namespace talvo::geometry {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesToRadians = 0.017453292519943295;

// `p` rotated about `centre` by `angle` radians (counter-clockwise in a y-up frame).
glm::dvec2 RotateAbout(glm::dvec2 p, glm::dvec2 centre, double angle);

struct ArcCentreForm {
    glm::dvec2 centre{0.0};
    double rx = 0.0;
    double ry = 0.0;
    double startAngle = 0.0;  // radians
    double sweepAngle = 0.0;  // radians; positive when `sweep` is set
};

// The centre form of an endpoint-form elliptical arc. A zero radius gives the midpoint and zero radii;
// equal end points give the start point and zero radii; radii too small to join the end points grow.
ArcCentreForm ConvertArcToCentre(glm::dvec2 start, glm::dvec2 radii, double rotation, bool largeArc, bool sweep,
                                 glm::dvec2 end);

// The point of the ellipse (centre, rx, ry, rotation) at parameter angle t.
glm::dvec2 EllipsePoint(const ArcCentreForm& arc, double rotation, double t);

// Large-arc and sweep flags packed in a verb-6 entry (largeArc + 2 * sweep) and back.
double PackArcFlags(bool largeArc, bool sweep);
void UnpackArcFlags(double packed, bool& largeArc, bool& sweep);

}  // namespace talvo::geometry
