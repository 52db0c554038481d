/*
 * Computes tight axis-aligned bounds of path segments. Lines use their end points, cubics the
 * roots of their derivative, and quadratics are raised to cubics. Circular arcs use the axis
 * crossings they pass, and elliptical arcs the parametric angles of their x and y extremes.
 * ContourBounds walks a contour's verbs, tracking the current point, and merges each segment's
 * bounds as floats.
 */
#include "geometry/SegmentBounds.h"

#include <cmath>

#include "geometry/ArcGeometry.h"
#include "geometry/Shape2D.h"

namespace talvo::geometry {
namespace {

constexpr double kHalfPi = kPi / 2.0;

// Extends `axis` of `b` by the cubic's extremes inside (0, 1) when a control point lies outside the
// span of the end points on that axis.
void ExtendCubicAxis(TBounds2D<double>& b, int axis, double p0, double p1, double p2, double p3) {
    double lo = std::fmin(p0, p3), hi = std::fmax(p0, p3);
    // A cubic stays within the hull of its control points, so controls inside the end points' span
    // cannot push the curve past them.
    if (p1 >= lo && p1 <= hi && p2 >= lo && p2 <= hi) return;
    // Coefficients of the derivative as a t² + bb t + c. For 0, 1, 1, 0 they are 0, -6 and 3,
    // which gives the single root 0.5 and the extreme 0.75.
    double a = 3.0 * p3 - 9.0 * p2 + 9.0 * p1 - 3.0 * p0;
    double bb = 6.0 * p2 - 12.0 * p1 + 6.0 * p0;
    double c = 3.0 * p1 - 3.0 * p0;
    double roots[2];
    int count = 0;
    // A near-zero leading term leaves a linear derivative with at most one root.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(bb) >= 1e-12) roots[count++] = -c / bb;
    } else {
        double disc = bb * bb - 4.0 * a * c;
        if (disc >= 0.0) {
            double sq = std::sqrt(disc);
            roots[count++] = (sq - bb) / (2.0 * a);
            roots[count++] = (-bb - sq) / (2.0 * a);
        }
    }
    for (int i = 0; i < count; ++i) {
        double t = roots[i];
        // Roots outside (0, 1) and NaN roots are skipped, since the end points are already in the
        // bounds.
        if (!(t > 0.0 && t < 1.0)) continue;
        double u = 1.0 - t;
        double v = u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
        if (axis == 0) {
            b.ExtendX(v);
        } else {
            b.ExtendY(v);
        }
    }
}

TBounds2D<float> ToFloat(const TBounds2D<double>& b) {
    return TBounds2D<float>(glm::vec2(b.min), glm::vec2(b.max));
}

}  // namespace

TBounds2D<double> LineBounds(glm::dvec2 p0, glm::dvec2 p1) {
    TBounds2D<double> b(p0);
    b.Extend(p1);
    return b;
}

TBounds2D<double> CubicBounds(glm::dvec2 p0, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) {
    TBounds2D<double> b = LineBounds(p0, p3);
    ExtendCubicAxis(b, 0, p0.x, p1.x, p2.x, p3.x);
    ExtendCubicAxis(b, 1, p0.y, p1.y, p2.y, p3.y);
    return b;
}

TBounds2D<double> QuadBounds(glm::dvec2 p0, glm::dvec2 p1, glm::dvec2 p2) {
    // Degree elevation: these two control points describe the same curve as the quadratic.
    return CubicBounds(p0, p0 + (2.0 / 3.0) * (p1 - p0), p2 + (2.0 / 3.0) * (p1 - p2), p2);
}

TBounds2D<double> ArcBounds(glm::dvec2 start, glm::dvec2 centre, double sweep) {
    glm::dvec2 v = start - centre;
    double radius = std::sqrt(v.x * v.x + v.y * v.y);
    // A full turn or more covers the whole circle.
    if (std::fabs(sweep) >= kTwoPi) return TBounds2D<double>(centre - radius, centre + radius);
    TBounds2D<double> b = LineBounds(start, RotateAbout(start, centre, sweep));
    double from = std::atan2(v.y, v.x), to = from + sweep;
    // Swapping makes from <= to for negative sweeps.
    if (sweep < 0.0) std::swap(from, to);
    // At most four axis crossings lie inside less than a full turn.
    double a = std::ceil(from / kHalfPi) * kHalfPi;
    for (int i = 0; i < 5 && a <= to; ++i, a += kHalfPi) {
        b.Extend(centre + radius * glm::dvec2(std::cos(a), std::sin(a)));
    }
    return b;
}

TBounds2D<double> EllipticalArcBounds(glm::dvec2 start, glm::dvec2 radii, double rotation, bool largeArc, bool sweep,
                                      glm::dvec2 end) {
    TBounds2D<double> b = LineBounds(start, end);
    ArcCentreForm arc = ConvertArcToCentre(start, radii, rotation, largeArc, sweep, end);
    // A zero radius leaves only the chord.
    if (arc.rx == 0.0 || arc.ry == 0.0) return b;
    double tanPhi = std::tan(rotation);
    double tx = std::atan(arc.ry * tanPhi / arc.rx);
    // x has its extremes at k pi - tx and y at k pi + ty for whole k, and the loops below step
    // through those in range.
    double ty = std::atan(arc.ry / (tanPhi * arc.rx));
    double lo = std::fmin(arc.startAngle, arc.startAngle + arc.sweepAngle);
    double hi = std::fmax(arc.startAngle, arc.startAngle + arc.sweepAngle);
    // Non-finite angles fall back to the chord's bounds.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(tx) || !std::isfinite(ty)) return b;
    // Sweeps stay within one turn, so each axis has at most three extremes in range.
    for (double i = std::ceil((lo + tx) / kPi); i * kPi - tx <= hi; i += 1.0) {
        b.ExtendX(EllipsePoint(arc, rotation, i * kPi - tx).x);
    }
    for (double j = std::ceil((lo - ty) / kPi); j * kPi + ty <= hi; j += 1.0) {
        b.ExtendY(EllipsePoint(arc, rotation, j * kPi + ty).y);
    }
    return b;
}

TBounds2D<float> ContourBounds(const Contour& contour) {
    const auto& pts = contour.points;
    if (pts.empty()) return TBounds2D<float>();
    TBounds2D<float> bounds{glm::vec2(pts[0])};
    // Verbs that fall to the default case add no bounds but still move the current point through
    // their last entry.
    glm::dvec2 current(0.0);
    uint32_t verbAt = 0, pointAt = 0;
    Contour::Step step;
    while (contour.ReadVerb(verbAt, pointAt, step)) {
        const glm::dvec2* e = step.entries;
        switch (step.verb) {
            case PathVerb::Line: bounds.Extend(ToFloat(LineBounds(current, e[0]))); break;
            case PathVerb::Quad: bounds.Extend(ToFloat(QuadBounds(current, e[0], e[1]))); break;
            case PathVerb::Cubic: bounds.Extend(ToFloat(CubicBounds(current, e[0], e[1], e[2]))); break;
            case PathVerb::Arc: bounds.Extend(ToFloat(ArcBounds(current, e[0], e[1].x))); break;
            case PathVerb::Elliptic: {
                bool largeArc, sweep;
                // The arc's flags are packed into e[1].y.
                UnpackArcFlags(e[1].y, largeArc, sweep);
                bounds.Extend(ToFloat(EllipticalArcBounds(current, e[0], e[1].x, largeArc, sweep, e[2])));
                break;
            }
            // The box from the current point to the current point plus e[0].
            case PathVerb::RoundedRect: bounds.Extend(ToFloat(LineBounds(current, current + e[0]))); break;
            default: break;
        }
        // The current point is the last entry stored so far.
        if (step.entryCount > 0) current = e[step.entryCount - 1];
    }
    return bounds;
}

}  // namespace talvo::geometry
