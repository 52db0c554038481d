/*
 * Geometry of curved lines and arrows in a local frame where the chord is horizontal and centred
 * on x = 0, running from (-d/2, y) to (d/2, y), with an arc of height h. The Curve helpers derive
 * radius, centre and angles from d and h. BuildLineShape strokes the chord or its arc.
 * BuildArrowShape outlines a filled arrow whose head and tail are turned to follow the arc and
 * joined by arcs from AddArcThroughPoints.
 */
#include "viewer/views/CurveGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "geometry/StrokeStyle.h"
#include "render/backend/GeometryNames.h"
#include "viewer/views/FillBorderStyles.h"

namespace talvo::viewer {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kPi = std::numbers::pi;

CurveValues ValuesOf(const CurvedLineComponent& line) { return {.d = line.startEndDistance, .h = line.arcHeight}; }

// (-v.y, v.x) / |v|; unnormalised for a vector of (almost) no length.
glm::dvec2 Perpendicular(glm::dvec2 v) {
    const glm::dvec2 p(-v.y, v.x);
    const double length = std::hypot(v.x, v.y);
    return length > kEpsilon ? p / length : p;
}

// The angle by which a barb of chord length `chord` at `point` turns against the radius from `centre`.
double BarbAngle(glm::dvec2 point, glm::dvec2 centre, double chord, double s, double b, double q) {
    const double c = std::hypot(point.x - centre.x, point.y - centre.y);
    // A straight curve, or a point at the centre, gets no turn. The asin is half the angle that a
    // chord of this length subtends at distance c; the clamp keeps it defined for chords longer
    // than 2c. Less a quarter turn, it gives the barb's direction, which is mirrored for q < 0.
    if (s == 0.0 || c == 0.0) return 0.0;
    const double a1 = std::atan2(point.y - centre.y, point.x - centre.x);
    const double w = a1 + b * std::asin(std::clamp(chord / (2.0 * c), -1.0, 1.0)) - b * kPi / 2.0;
    return q < 0.0 ? kPi - w : w;
}

}  // namespace

double CurveSign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

double CurveSignedArcHeight(const CurveValues& c) { return c.d > 0.0 ? c.h : -c.h; }

bool IsStraightCurve(const CurveValues& c) { return c.d == 0.0 || c.h == 0.0; }

double CurveArcRadius(const CurveValues& c) {
    if (c.h == 0.0) return 0.0;
    const double ah = std::fabs(c.h);
    // This is the sagitta formula: d = 8 and h = 2 give 1 + 64/16 = 5. It returns 0, not infinity,
    // for h = 0.
    return ah / 2.0 + c.d * c.d / (8.0 * ah);
}

double CurveArcRadiusRaw(const CurveValues& c) { return c.h / 2.0 + c.d * c.d / (8.0 * c.h); }

// The ends sit at -h/2, so the apex, at -h/2 + h = h/2, is as far above 0 as the ends are below
// it. For h = 2 the ends are at y = -1 and the apex at y = 1.
double CurveEndpointY(const CurveValues& c) { return IsStraightCurve(c) ? 0.0 : -c.h / 2.0; }

glm::dvec2 CurveStartPoint(const CurveValues& c) { return {-c.d / 2.0, CurveEndpointY(c)}; }
glm::dvec2 CurveEndPoint(const CurveValues& c) { return {c.d / 2.0, CurveEndpointY(c)}; }
glm::dvec2 CurveChordMidpoint(const CurveValues& c) { return (CurveStartPoint(c) + CurveEndPoint(c)) / 2.0; }

double CurveCentreY(const CurveValues& c) {
    if (IsStraightCurve(c)) return 0.0;
    // For d = 8 and h = 2: r = 5, the centre y is -(5 - 1) = -4, and -4 + 5 = 1 is the apex.
    return -(CurveArcRadius(c) - std::fabs(c.h) / 2.0) * CurveSign(c.h);
}

double CurveEndAngle(const CurveValues& c) {
    // d = 8 and h = 2 give atan(4 / 3) ≈ 0.927. An arc longer than a semicircle (|h| > r) gives a
    // negative angle.
    const double e = std::atan((std::fabs(c.d) / 2.0) / (CurveArcRadius(c) - std::fabs(c.h)));
    return c.h < 0.0 && e > 0.0 ? kPi - e : e;
}

double CurveSweepDirection(const CurveValues& c) { return CurveEndAngle(c) > 0.0 ? -1.0 : 1.0; }

double CurveIsMinorArc(const CurveValues& c) { return std::fabs(c.h) <= CurveArcRadius(c) ? 1.0 : -1.0; }

void AddArcThroughPoints(render::DrawingInterface& path, glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) {
    // The centre is where the perpendicular bisectors of p1p3 and p2p3 meet.
    const glm::dvec2 u = p3 - p1;
    const glm::dvec2 v = p3 - p2;
    // Solves u·o = ku and v·o = kv by Cramer's rule. det = 0 means the three points are collinear,
    // and a straight line to p2 is drawn instead.
    const double det = u.x * v.y - u.y * v.x;
    if (det == 0.0) {
        path.LineTo(p2);
        return;
    }
    const double ku = (glm::dot(p3, p3) - glm::dot(p1, p1)) / 2.0;
    const double kv = (glm::dot(p3, p3) - glm::dot(p2, p2)) / 2.0;
    const glm::dvec2 o((ku * v.y - kv * u.y) / det, (u.x * kv - v.x * ku) / det);
    double a1 = std::atan2(p1.y - o.y, p1.x - o.x);
    const double a2 = std::atan2(p2.y - o.y, p2.x - o.x);
    // The sign of cross picks the sweep direction: a negative cross gives a sweep of zero or more,
    // otherwise the sweep is zero or less. a1 moves by a full turn when needed: a1 = 170°, a2 =
    // -170° and cross < 0 give a1 = -190° and a 20° sweep.
    const double cross = (p2.x - p3.x) * (p3.y - p1.y) - (p2.y - p3.y) * (p3.x - p1.x);
    if (cross < 0.0 && a1 > a2) {
        a1 -= 2.0 * kPi;
    } else if (cross >= 0.0 && a2 > a1) {
        a1 += 2.0 * kPi;
    }
    // The arc starts at p1's angle, so the path's current point must already be p1.
    path.ArcTo(o, (a2 - a1) * kDegreesPerRadian);
}

std::unique_ptr<render::Shape2D> BuildLineShape(const CurvedLineWithThicknessComponent& line,
                                                const HasFillComponent& fill) {
    auto path = render::Shape2D::Create();
    const Color colour(fill.color.r, fill.color.g, fill.color.b, static_cast<float>(fill.alpha));
    path->SetStrokeStyle(render::StrokeStyle(render::FillStyle(colour), static_cast<float>(line.thickness),
                                             render::LineCap::Round, render::LineCap::Round, render::LineJoin::Round, 3.0f));
    const CurveValues c = ValuesOf(line);
    const glm::dvec2 start = CurveStartPoint(c);
    const glm::dvec2 end = CurveEndPoint(c);
    if (start == end) return path;
    path->MoveTo(start);
    if (IsStraightCurve(c)) {
        path->LineTo(end);
        return path;
    }
    const double radius = CurveArcRadius(c);
    // Half the subtended angle, from cos = (r - |h|) / r: d = 8, h = 2 and r = 5 give acos(0.6) ≈
    // 53.13°, which is a 106.26° sweep.
    const double halfAngle = std::acos(1.0 - std::fabs(c.h) / radius);
    const glm::dvec2 centre(CurveChordMidpoint(c).x, CurveCentreY(c));
    const double sweep = 2.0 * halfAngle * kDegreesPerRadian;
    // A positive signed height sweeps negatively. d = -8 and h = 2 give a signed height of -2 and
    // a positive sweep.
    path->ArcTo(centre, CurveSignedArcHeight(c) > 0.0 ? -sweep : sweep);
    return path;
}

std::unique_ptr<render::Shape2D> BuildArrowShape(const CurvedLineWithThicknessComponent& arrow,
                                                 const HasFillComponent& fill, const HasBorderComponent& border) {
    const double m = arrow.thickness / 2.0;
    const CurveValues c = ValuesOf(arrow);
    const double s = CurveSignedArcHeight(c);
    const glm::dvec2 start = CurveStartPoint(c);
    const glm::dvec2 end = CurveEndPoint(c);
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    const glm::dvec2 mid = CurveChordMidpoint(c);
    const double b = s > 0.0 ? 1.0 : -1.0;
    // b is the side the arc bulges to, and q is 1 when the end lies right of the start.
    const double q = end.x >= start.x ? 1.0 : -1.0;

    double radius = 0.0;
    glm::dvec2 centre = mid;
    if (s != 0.0) {
        radius = CurveArcRadius({.d = c.d, .h = s});
        // Start and end share y, so n is (0, q) for d ≠ 0 and the centre moves only vertically. d
        // = 8 and h = 2 give offset 3 and centre (0, -4), which matches CurveCentreY.
        glm::dvec2 n(end.y - start.y, end.x - start.x);
        if (length > kEpsilon) n /= length;
        const double offset = CurveSign(s) * (radius - std::fabs(s));
        centre = glm::dvec2(mid.x + offset * n.x, mid.y - offset * n.y);
    }

    // Head and tail in frames of their own, turned and moved onto the end and start points.
    std::array<glm::dvec2, 7> head = {glm::dvec2(length - 3.2 * m - 4.0 * m, -m), {length - 8.0 * m, -4.0 * m},
                                      {length - 6.0 * m, -4.0 * m},            {length, 0.0},
                                      {length - 6.0 * m, 4.0 * m},             {length - 8.0 * m, 4.0 * m},
                                      {length - 3.2 * m - 4.0 * m, m}};
    const double g = BarbAngle(end, centre, 7.2 * m, s, b, q);
    for (glm::dvec2& p : head) {
        const double x = p.x - length;
        // Coordinates are taken relative to the tip. After turning, the tip lands at (q * length /
        // 2, -s * q / 2), which for d = 8 and h = 2 is the end point (4, -1).
        p = glm::dvec2(q * (x * std::cos(g) - p.y * std::sin(g) + length / 2.0),
                       x * std::sin(g) + p.y * std::cos(g) - s * q / 2.0);
    }
    std::array<glm::dvec2, 6> tail = {glm::dvec2(0.6 * m, m), {0.0, m},   {0.0, 0.4 * m},
                                      {0.0, -0.4 * m},        {0.0, -m}, {0.6 * m, -m}};
    const double g2 = BarbAngle(start, centre, 0.4 * m, s, b, q);
    for (glm::dvec2& p : tail) {
        p = glm::dvec2(q * (p.x * std::cos(g2) - p.y * std::sin(g2) - length / 2.0),
                       p.x * std::sin(g2) + p.y * std::cos(g2) - s * q / 2.0);
    }
    if (q < 0.0) {
        // Mirrored points keep the outline's direction when taken in reverse.
        std::reverse(head.begin(), head.end());
        std::reverse(tail.begin(), tail.end());
    }

    const double minX = std::min(start.x, end.x);
    const double maxX = std::max(start.x, end.x);
    // The apex is at CurveEndpointY + h. The box is padded by the barbs' 4m and truncated to
    // integers.
    const double top = std::min(start.y, CurveEndpointY(c) + c.h) - 4.0 * m;
    const double bottom = std::max(start.y, CurveEndpointY(c) + c.h) + 4.0 * m;
    render::FillStyle style = CreateFillStyle(
        fill,
        Rect2i(static_cast<int32_t>(minX), static_cast<int32_t>(top), static_cast<int32_t>(maxX - minX),
               static_cast<int32_t>(bottom - top)),
        1.0f);
    if (const render::Gradient* gradient = style.GetGradient(); gradient && gradient->r == 0.0f) {
        // A linear gradient runs along the arrow, from its tail to its head.
        std::vector<render::GradientStop> stops = gradient->stops;
        if (stops.size() >= 2) {
            // The first two stops trade alphas but keep their colours. For a leftward arrow the
            // whole colours, swapped alphas included, are then exchanged.
            std::swap(stops[0].color.a, stops[1].color.a);
            if (end.x < start.x) std::swap(stops[0].color, stops[1].color);
        }
        style = render::CreateLinearGradient(static_cast<float>(minX), 0.0f, static_cast<float>(maxX), 0.0f,
                                             std::move(stops), gradient->spread, render::GradientUnit::Point);
    }

    auto path = render::Shape2D::Create();
    path->SetStyle(style);
    ApplyBorder(*path, border);
    path->ClosePath();
    path->MoveTo(head[0]);
    path->LineTo(head[1]);
    path->QuadTo(head[2], head[3]);
    path->QuadTo(head[4], head[5]);
    path->LineTo(head[6]);
    if (s == 0.0) {
        path->LineTo(tail[0]);
    } else {
        // The third point lies off the centre along the chord's perpendicular, at the radius plus
        // or minus m. Each side therefore follows the arc offset by half the thickness.
        AddArcThroughPoints(*path, head[6], tail[0], centre + (m + b * radius) * Perpendicular(head[6] - tail[0]));
    }
    path->QuadTo(tail[1], tail[2]);
    path->LineTo(tail[3]);
    path->QuadTo(tail[4], tail[5]);
    if (s == 0.0) {
        path->LineTo(head[0]);
    } else {
        AddArcThroughPoints(*path, tail[5], head[0], centre + (b * radius - m) * Perpendicular(head[0] - tail[5]));
    }
    path->EndContour();
    return path;
}

}  // namespace talvo::viewer
