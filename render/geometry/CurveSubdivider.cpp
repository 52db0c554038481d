/*
 * Flattens quadratic and cubic Bezier curves into points. Init calls Begin to set the tolerances
 * and store the first end. Recurse halves the curve at its middle and appends one or two points
 * for each piece it judges flat. End appends the last end and rewinds the cursor that NextPoint
 * and AppendRemaining read. A piece is flat when its control points lie within the distance
 * tolerance of the chord and, if an angle tolerance is set, the polyline through them turns less
 * than that tolerance. Turn tests first try dot and cross products and fall back to atan2
 * directions when those cannot decide.
 */
#include "render/geometry/CurveSubdivider.h"

#include <cmath>

#include "render/geometry/ArcGeometry.h"

namespace talvo::render {
namespace {

// A call deeper than this returns without adding a point, so halving stops after sixteen levels
// even when a piece never becomes flat.
constexpr int kMaxDepth = 16;
// Cross products at or below this count as zero, which sends a piece to the collinear branch.
constexpr double kCollinearEpsilon = 1e-30;
// An angleTolerance below this skips every turn test, so a piece is accepted by distance alone.
constexpr double kAngleEpsilon = 1e-30;

double Direction(glm::dvec2 from, glm::dvec2 to) { return std::atan2(to.y - from.y, to.x - from.x); }

// |a - b| folded into [0, pi].
double AngleDifference(double a, double b) {
    // atan2 results lie in [-pi, pi], so da is in [0, 2 pi]; for example a = 3.1 and b = -3.1 give
    // 6.2, which folds to about 0.083.
    double da = std::fabs(a - b);
    return da >= kPi ? kTwoPi - da : da;
}

double Dot(glm::dvec2 a, glm::dvec2 b) { return a.x * b.x + a.y * b.y; }

double DistanceSquared(glm::dvec2 a, glm::dvec2 b) { return Dot(a - b, a - b); }

// The turn between directions u and v: the cosine and sine of the angle, both times |u| |v|.
struct Turn {
    double cosine;
    double sine;
    double length;
};

// The sine is the absolute cross product, so the angle this pair stands for lies in [0, pi].
Turn TurnOf(glm::dvec2 u, glm::dvec2 v) {
    return {Dot(u, v), std::fabs(u.x * v.y - u.y * v.x), std::sqrt(Dot(u, u) * Dot(v, v))};
}

// Below this share of the lengths the products cannot tell a turn from the tolerance, and the arc
// tangents decide; far above the rounding of either way.
constexpr double kSettleMargin = 1e-9;

enum class Verdict { Less, NotLess, Unsure };

// With length 100, for example, values within 1e-7 of zero give Unsure.
Verdict Compare(double value, double length) {
    if (value > kSettleMargin * length) return Verdict::Less;
    if (value < -kSettleMargin * length) return Verdict::NotLess;
    return Verdict::Unsure;
}

// Whether the angle of `turn` is below the tolerance whose cosine is `cosTolerance` (a tolerance
// below pi / 2): cosines fall as angles grow.
Verdict TurnBelow(const Turn& turn, double cosTolerance) {
    // Lengths near zero or non-finite make the products meaningless, so the tangents decide.
    // Otherwise dot - cos(tol) |u| |v| > 0 is the same as cos(angle) > cos(tol), which means angle
    // < tol.
    if (!(turn.length > 1e-150 && std::isfinite(turn.length))) return Verdict::Unsure;
    return Compare(turn.cosine - cosTolerance * turn.length, turn.length);
}

// Whether the two turns' angles add up to less than the tolerance. Each must be below it, so both
// are below pi / 2 and their sum below pi, where the cosine of the sum decides.
Verdict TurnsBelow(const Turn& a, const Turn& b, double cosTolerance) {
    const Verdict first = TurnBelow(a, cosTolerance), second = TurnBelow(b, cosTolerance);
    if (first == Verdict::NotLess || second == Verdict::NotLess) return Verdict::NotLess;
    if (first == Verdict::Unsure || second == Verdict::Unsure) return Verdict::Unsure;
    // This is cos(a + b), by the angle-sum identity, scaled by both pairs of lengths.
    const double length = a.length * b.length;
    return Compare(a.cosine * b.cosine - a.sine * b.sine - cosTolerance * length, length);
}

}  // namespace

bool CurveSubdivider::TurnLess(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) const {
    // Products settle the clear cases at a fraction of the arc tangents' cost, with the same answer.
    if (settleByProducts_) {
        const Verdict verdict = TurnBelow(TurnOf(p2 - p1, p3 - p2), cosTolerance_);
        if (verdict != Verdict::Unsure) return verdict == Verdict::Less;
    }
    // This fallback compares the change in segment direction against angleTolerance itself.
    return AngleDifference(Direction(p2, p3), Direction(p1, p2)) < angleTolerance;
}

bool CurveSubdivider::TurnsLess(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) const {
    if (settleByProducts_) {
        const Verdict verdict = TurnsBelow(TurnOf(p2 - p1, p3 - p2), TurnOf(p3 - p2, p4 - p3), cosTolerance_);
        if (verdict != Verdict::Unsure) return verdict == Verdict::Less;
    }
    const double a = Direction(p2, p3);
    return AngleDifference(a, Direction(p1, p2)) + AngleDifference(Direction(p3, p4), a) < angleTolerance;
}

bool CurveSubdivider::NextPoint(double& x, double& y) {
    if (cursor_ >= points_.size()) return false;
    x = points_[cursor_].x;
    y = points_[cursor_].y;
    ++cursor_;
    return true;
}

void CurveSubdivider::AppendRemaining(std::vector<glm::dvec2>& out) {
    if (cursor_ >= points_.size()) return;
    // A range insert grows the vector geometrically and copies once.
    out.insert(out.end(), points_.begin() + cursor_, points_.end());
    // The cursor is left at the end, so a following NextPoint returns false.
    cursor_ = static_cast<uint32_t>(points_.size());
}

void CurveSubdivider::Begin(glm::dvec2 first) {
    // For example, approximationScale 4 gives tol 0.125 and a squared tolerance of 0.015625;
    // Recurse compares squared distances against it.
    double tol = 0.5 / approximationScale;
    distanceToleranceSquare_ = tol * tol;
    // The product tests need a tolerance in (0, pi / 2), where TurnBelow's cosine ordering and
    // TurnsBelow's sum bound hold; any other tolerance uses only the tangents.
    settleByProducts_ = settleAnglesByProducts && angleTolerance > 0.0 && angleTolerance < kPi / 2;
    cosTolerance_ = std::cos(angleTolerance);
    points_.clear();
    points_.push_back(first);
}

void CurveSubdivider::End(glm::dvec2 last) {
    points_.push_back(last);
    // Begin leaves the cursor alone; it is reset here, once the point list is complete.
    cursor_ = 0;
}

void QuadSubdivider::Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) {
    Begin(p1);
    Recurse(p1, p2, p3, 0);
    End(p3);
}

void QuadSubdivider::Recurse(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, int depth) {
    if (depth > kMaxDepth) return;
    glm::dvec2 p12 = (p1 + p2) * 0.5, p23 = (p2 + p3) * 0.5, p123 = (p12 + p23) * 0.5;
    double dx = p3.x - p1.x, dy = p3.y - p1.y;
    // d is the distance of p2 from the chord p1-p3 times the chord length, so d^2 <= tol^2
    // |chord|^2 means p2 lies within tol of the chord.
    double d = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    if (d > kCollinearEpsilon) {
        // Take a chord from (0,0) to (10,0) at scale 1. With p2 at (5,0.4), d = 4 and 16 <= 0.25 *
        // 100, so p123 = (5,0.2) is appended. With p2 at (5,0.8), d^2 = 64 > 25 and the piece is
        // halved.
        if (d * d <= distanceToleranceSquare_ * (dx * dx + dy * dy)) {
            if (angleTolerance < kAngleEpsilon) {
                points_.push_back(p123);
                return;
            }
            if (TurnLess(p1, p2, p3)) {
                points_.push_back(p123);
                return;
            }
        }
    } else {
        double dist;
        double len2 = dx * dx + dy * dy;
        // Both ends coincide, so the control point's distance from them decides.
        if (len2 == 0.0) {
            dist = DistanceSquared(p2, p1);
        } else {
            // t is p2's projection onto the chord, as a share of the chord's length.
            double t = Dot(p2 - p1, glm::dvec2(dx, dy)) / len2;
            if (t > 0.0 && t < 1.0) return;  // the control point lies between the ends: a straight line
            // A control point beyond an end makes the curve run past that end and come back, so
            // its distance from that end decides.
            dist = t <= 0.0 ? DistanceSquared(p2, p1) : DistanceSquared(p2, p3);
        }
        if (dist < distanceToleranceSquare_) {
            points_.push_back(p2);
            return;
        }
    }
    // The piece is not flat enough or turns too much, so the two halves at t = 0.5, which share
    // p123, are tried.
    Recurse(p1, p12, p123, depth + 1);
    Recurse(p123, p23, p3, depth + 1);
}

void CubicSubdivider::Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) {
    Begin(p1);
    Recurse(p1, p2, p3, p4, 0);
    End(p4);
}

void CubicSubdivider::Recurse(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4, int depth) {
    if (depth > kMaxDepth) return;
    glm::dvec2 p12 = (p1 + p2) * 0.5, p23 = (p2 + p3) * 0.5, p34 = (p3 + p4) * 0.5;
    glm::dvec2 p123 = (p12 + p23) * 0.5, p234 = (p23 + p34) * 0.5, p1234 = (p123 + p234) * 0.5;
    double dx = p4.x - p1.x, dy = p4.y - p1.y;
    // d2 and d3 are each control point's distance from the chord p1-p4 times the chord length, as
    // in the quadratic case.
    double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    double k = dx * dx + dy * dy;
    // kind is 0 when both control points lie on the chord line, 1 when only p3 is off it, 2 when
    // only p2 is off it, and 3 when both are off.
    int kind = (d2 > kCollinearEpsilon ? 2 : 0) + (d3 > kCollinearEpsilon ? 1 : 0);
    switch (kind) {
        case 0: {
            double dist2, dist3;
            if (k == 0.0) {
                dist2 = DistanceSquared(p2, p1);
                dist3 = DistanceSquared(p3, p4);
            } else {
                glm::dvec2 dir(dx, dy);
                double t2 = Dot(p2 - p1, dir) / k, t3 = Dot(p3 - p1, dir) / k;
                // Both control points project strictly inside the chord, so the piece is a
                // straight segment and adds no points.
                if (t2 > 0.0 && t2 < 1.0 && t3 > 0.0 && t3 < 1.0) return;
                auto distanceOf = [&](glm::dvec2 p, double t) {
                    if (t <= 0.0) return DistanceSquared(p, p1);
                    if (t >= 1.0) return DistanceSquared(p, p4);
                    return DistanceSquared(p, p1 + t * dir);
                };
                dist2 = distanceOf(p2, t2);
                dist3 = distanceOf(p3, t3);
            }
            // The control point farther from the chord decides, and it is the one appended.
            if (dist2 > dist3) {
                if (dist2 < distanceToleranceSquare_) {
                    points_.push_back(p2);
                    return;
                }
            } else if (dist3 < distanceToleranceSquare_) {
                points_.push_back(p3);
                return;
            }
            break;
        }
        case 1:
        case 2: {
            double d = kind == 1 ? d3 : d2;
            if (d * d <= distanceToleranceSquare_ * k) {
                if (angleTolerance < kAngleEpsilon) {
                    points_.push_back(p23);
                    return;
                }
                // The turn is checked at the one control point off the chord: p3 for kind 1, p2
                // for kind 2.
                if (kind == 1 ? TurnLess(p2, p3, p4) : TurnLess(p1, p2, p3)) {
                    points_.push_back(p2);
                    points_.push_back(p3);
                    return;
                }
            }
            break;
        }
        default: {
            // The summed distances bound the piece's deviation from the chord, and the two turns
            // together must stay under the tolerance.
            if ((d2 + d3) * (d2 + d3) <= distanceToleranceSquare_ * k) {
                if (angleTolerance < kAngleEpsilon) {
                    points_.push_back(p23);
                    return;
                }
                if (TurnsLess(p1, p2, p3, p4)) {
                    points_.push_back(p23);
                    return;
                }
            }
            break;
        }
    }
    // The two halves at t = 0.5 share p1234.
    Recurse(p1, p12, p123, p1234, depth + 1);
    Recurse(p1234, p234, p34, p4, depth + 1);
}

}  // namespace talvo::render
