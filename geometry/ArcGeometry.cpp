/*
 * Computes the geometry that the arc verbs need. An endpoint-form elliptical arc becomes centre
 * form: centre, possibly grown radii, start angle and signed sweep. EllipsePoint samples that form
 * at a parameter angle, and the caller must pass the same rotation again. RotateAbout turns one
 * point about another. The arc's two flags travel inside one double through PackArcFlags and
 * UnpackArcFlags.
 */
#include "geometry/ArcGeometry.h"

#include <algorithm>
#include <cmath>

namespace talvo::geometry {
namespace {

// Signed angle from u to v: acos of the normalised dot product, with the sign of the cross product.
double AngleBetween(glm::dvec2 u, glm::dvec2 v) {
    double dot = u.x * v.x + u.y * v.y;
    double len = std::sqrt(u.x * u.x + u.y * u.y) * std::sqrt(v.x * v.x + v.y * v.y);
    // Rounding can push the ratio slightly past ±1, where acos would return NaN.
    double angle = std::acos(std::clamp(dot / len, -1.0, 1.0));
    return (u.x * v.y - u.y * v.x) < 0.0 ? -angle : angle;
}

}  // namespace

glm::dvec2 RotateAbout(glm::dvec2 p, glm::dvec2 centre, double angle) {
    glm::dvec2 v = p - centre;
    double c = std::cos(angle), s = std::sin(angle);
    return centre + glm::dvec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

ArcCentreForm ConvertArcToCentre(glm::dvec2 s, glm::dvec2 radii, double phi, bool largeArc, bool sweep,
                                 glm::dvec2 e) {
    ArcCentreForm arc;
    if (radii.x == 0.0 || radii.y == 0.0) {
        arc.centre = (s + e) * 0.5;
        return arc;
    }
    if (s == e) {
        arc.centre = s;
        return arc;
    }
    double rx = std::fabs(radii.x), ry = std::fabs(radii.y);
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    glm::dvec2 half = (s - e) * 0.5;
    // Rotates the half chord by -phi into the ellipse's own axes, where the centre lies on a line
    // through the chord's midpoint.
    double x1 = cosPhi * half.x + sinPhi * half.y;
    double y1 = -sinPhi * half.x + cosPhi * half.y;

    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    glm::dvec2 c1(0.0);
    // Above 1, no ellipse with these radii reaches both ends. Scaling both radii by sqrt(lambda)
    // brings lambda to exactly 1, so the centre is the midpoint and c1 stays zero. Example: half
    // chord (2, 0) with radii 1 gives lambda 4, and the radii grow to 2.
    if (lambda > 1.0) {
        double k = std::sqrt(lambda);
        rx *= k;
        ry *= k;
    } else {
        double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        double factor = std::sqrt(std::max(0.0, num / den));
        // The sign chooses which of the two possible centres gives the requested arc size and
        // direction.
        if (largeArc == sweep) factor = -factor;
        c1 = glm::dvec2(factor * rx * y1 / ry, -factor * ry * x1 / rx);
    }
    glm::dvec2 mid = (s + e) * 0.5;
    arc.centre = glm::dvec2(cosPhi * c1.x - sinPhi * c1.y, sinPhi * c1.x + cosPhi * c1.y) + mid;
    arc.rx = rx;
    arc.ry = ry;

    glm::dvec2 u((x1 - c1.x) / rx, (y1 - c1.y) / ry);
    glm::dvec2 v((-x1 - c1.x) / rx, (-y1 - c1.y) / ry);
    arc.startAngle = AngleBetween(glm::dvec2(1.0, 0.0), u);
    double sweepAngle = AngleBetween(u, v);
    // Forces the sign of the sweep to follow the flag, going the other way round the ellipse when
    // needed.
    if (!sweep && sweepAngle > 0.0) sweepAngle -= kTwoPi;
    if (sweep && sweepAngle < 0.0) sweepAngle += kTwoPi;
    arc.sweepAngle = sweepAngle;
    return arc;
}

glm::dvec2 EllipsePoint(const ArcCentreForm& arc, double rotation, double t) {
    double cosPhi = std::cos(rotation), sinPhi = std::sin(rotation);
    double ct = std::cos(t), st = std::sin(t);
    return glm::dvec2(arc.centre.x + arc.rx * ct * cosPhi - arc.ry * st * sinPhi,
                      arc.centre.y + arc.rx * ct * sinPhi + arc.ry * st * cosPhi);
}

// Example: largeArc set and sweep clear gives 1, and both set give 3.
double PackArcFlags(bool largeArc, bool sweep) { return (largeArc ? 1.0 : 0.0) + (sweep ? 2.0 : 0.0); }

void UnpackArcFlags(double packed, bool& largeArc, bool& sweep) {
    // Entries can come from outside (a vector-graphics file); anything but 0 to 3 reads as no flags.
    int bits = (packed >= 0.0 && packed <= 3.0) ? static_cast<int>(packed) : 0;
    largeArc = (bits & 1) != 0;
    sweep = (bits & 2) != 0;
}

}  // namespace talvo::geometry
