#include "geometry/CurveSubdivider.h"

#include <cmath>

#include "geometry/ArcGeometry.h"

namespace talvo::geometry {
namespace {

constexpr int kMaxDepth = 16;
constexpr double kCollinearEpsilon = 1e-30;
constexpr double kAngleEpsilon = 1e-30;

double Direction(glm::dvec2 from, glm::dvec2 to) { return std::atan2(to.y - from.y, to.x - from.x); }

// |a - b| folded into [0, pi].
double AngleDifference(double a, double b) {
    double da = std::fabs(a - b);
    return da >= kPi ? kTwoPi - da : da;
}

double Dot(glm::dvec2 a, glm::dvec2 b) { return a.x * b.x + a.y * b.y; }

double DistanceSquared(glm::dvec2 a, glm::dvec2 b) { return Dot(a - b, a - b); }

// The turn between directions u and v: the cosine and sine of the angle, both times |u| |v|, and
// the square of |u| |v|.
struct Turn {
    double cosine;
    double sine;
    double lengthSquare;
};

Turn TurnOf(glm::dvec2 u, glm::dvec2 v) {
    return {Dot(u, v), std::fabs(u.x * v.y - u.y * v.x), Dot(u, u) * Dot(v, v)};
}

// Below this share of the lengths the products cannot tell a turn from the tolerance, and the arc
// tangents decide; far above the rounding of either way.
constexpr double kSettleMargin = 1e-9;
// Squared lengths below this, or not finite, are left to the arc tangents: their squares and
// products would leave the range of normal numbers.
constexpr double kLeastLengthSquare = 1e-280;

enum class Verdict { Less, NotLess, Unsure };

Verdict Compare(double value, double length) {
    if (value > kSettleMargin * length) return Verdict::Less;
    if (value < -kSettleMargin * length) return Verdict::NotLess;
    return Verdict::Unsure;
}

bool UsableLengthSquare(double lengthSquare) {
    return lengthSquare > kLeastLengthSquare && std::isfinite(lengthSquare);
}

// The tolerance (below pi / 2) as the settling tests use it: its cosine, and that cosine plus and
// minus the margin, squared (-1 when the lower one is not positive).
struct Tolerance {
    explicit Tolerance(double cosine)
        : cosine(cosine),
          aboveSquare((cosine + kSettleMargin) * (cosine + kSettleMargin)),
          belowSquare(cosine - kSettleMargin > 0.0 ? (cosine - kSettleMargin) * (cosine - kSettleMargin) : -1.0) {}
    double cosine, aboveSquare, belowSquare;
};

// Whether the angle of `turn` is below the tolerance: its cosine against the tolerance's, each
// times the lengths, compared as squares so that no root is taken.
Verdict TurnBelow(const Turn& turn, const Tolerance& tolerance) {
    if (!UsableLengthSquare(turn.lengthSquare)) return Verdict::Unsure;
    if (turn.cosine <= 0.0) return tolerance.belowSquare >= 0.0 ? Verdict::NotLess : Verdict::Unsure;
    const double square = turn.cosine * turn.cosine;
    if (square > tolerance.aboveSquare * turn.lengthSquare) return Verdict::Less;
    if (tolerance.belowSquare >= 0.0 && square < tolerance.belowSquare * turn.lengthSquare) return Verdict::NotLess;
    return Verdict::Unsure;
}

// Whether the two turns' angles add up to less than the tolerance. Each must be below it, so both
// are below pi / 2 and their sum below pi, where the cosine of the sum decides.
Verdict TurnsBelow(const Turn& a, const Turn& b, const Tolerance& tolerance) {
    const Verdict first = TurnBelow(a, tolerance), second = TurnBelow(b, tolerance);
    if (first == Verdict::NotLess || second == Verdict::NotLess) return Verdict::NotLess;
    if (first == Verdict::Unsure || second == Verdict::Unsure) return Verdict::Unsure;
    const double length = std::sqrt(a.lengthSquare * b.lengthSquare);
    if (!(length > 1e-140 && std::isfinite(length))) return Verdict::Unsure;
    return Compare(a.cosine * b.cosine - a.sine * b.sine - tolerance.cosine * length, length);
}

}  // namespace

bool CurveSubdivider::TurnLess(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) const {
    // Products settle the clear cases at a fraction of the arc tangents' cost, with the same answer.
    if (settleByProducts_) {
        const Verdict verdict = TurnBelow(TurnOf(p2 - p1, p3 - p2), Tolerance(cosTolerance_));
        if (verdict != Verdict::Unsure) return verdict == Verdict::Less;
    }
    return AngleDifference(Direction(p2, p3), Direction(p1, p2)) < angleTolerance;
}

bool CurveSubdivider::TurnsLess(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) const {
    if (settleByProducts_) {
        const Verdict verdict =
            TurnsBelow(TurnOf(p2 - p1, p3 - p2), TurnOf(p3 - p2, p4 - p3), Tolerance(cosTolerance_));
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
    cursor_ = static_cast<uint32_t>(points_.size());
}

void CurveSubdivider::Begin(glm::dvec2 first) {
    double tol = 0.5 / approximationScale;
    distanceToleranceSquare_ = tol * tol;
    settleByProducts_ = settleAnglesByProducts && angleTolerance > 0.0 && angleTolerance < kPi / 2;
    cosTolerance_ = std::cos(angleTolerance);
    points_.clear();
    points_.push_back(first);
}

void CurveSubdivider::End(glm::dvec2 last) {
    points_.push_back(last);
    cursor_ = 0;
}

void QuadSubdivider::Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) {
    Begin(p1);
    Subdivide(p1, p2, p3);
    End(p3);
}

// As the cubic one: depth first, pieces waiting on a small stack of plain numbers.
void QuadSubdivider::Subdivide(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) {
    Piece stack[kMaxDepth + 3];
    int top = 0;
    stack[top++] = {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, 0};
    while (top > 0) {
        // Read in place: copying a piece out costs more than the arithmetic.
        const Piece& c = stack[--top];
        if (c.depth > kMaxDepth) continue;
        const double x12 = (c.x1 + c.x2) * 0.5, y12 = (c.y1 + c.y2) * 0.5;
        const double x23 = (c.x2 + c.x3) * 0.5, y23 = (c.y2 + c.y3) * 0.5;
        const double x123 = (x12 + x23) * 0.5, y123 = (y12 + y23) * 0.5;
        if (IsFlat(c, glm::dvec2(x123, y123))) continue;
        // The second half takes the piece's place on the stack, so the numbers still needed are read first.
        const double x1 = c.x1, y1 = c.y1, x3 = c.x3, y3 = c.y3;
        const int depth = c.depth + 1;
        stack[top++] = {x123, y123, x23, y23, x3, y3, depth};
        stack[top++] = {x1, y1, x12, y12, x123, y123, depth};
    }
}

bool QuadSubdivider::IsFlat(const Piece& c, glm::dvec2 p123) {
    const glm::dvec2 p1(c.x1, c.y1), p2(c.x2, c.y2), p3(c.x3, c.y3);
    double dx = p3.x - p1.x, dy = p3.y - p1.y;
    double d = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    if (d > kCollinearEpsilon) {
        if (d * d <= distanceToleranceSquare_ * (dx * dx + dy * dy)) {
            if (angleTolerance < kAngleEpsilon || TurnLess(p1, p2, p3)) {
                points_.push_back(p123);
                return true;
            }
        }
        return false;
    }
    double dist;
    double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) {
        dist = DistanceSquared(p2, p1);
    } else {
        double t = Dot(p2 - p1, glm::dvec2(dx, dy)) / len2;
        if (t > 0.0 && t < 1.0) return true;  // the control point lies between the ends: a straight line
        dist = t <= 0.0 ? DistanceSquared(p2, p1) : DistanceSquared(p2, p3);
    }
    if (dist < distanceToleranceSquare_) {
        points_.push_back(p2);
        return true;
    }
    return false;
}

void CubicSubdivider::Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) {
    Begin(p1);
    Subdivide(p1, p2, p3, p4);
    End(p4);
}

// Depth first, the first half before the second, as a recursion would go, but with the pieces
// still to do on a small stack of plain numbers: passing points through calls kept them moving
// between registers and memory in halves, which cost more than the arithmetic.
void CubicSubdivider::Subdivide(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) {
    // Each level leaves at most its second half waiting, plus the piece being split.
    Piece stack[kMaxDepth + 3];
    int top = 0;
    stack[top++] = {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, 0};
    while (top > 0) {
        // Read in place: copying a piece out costs more than the arithmetic.
        const Piece& c = stack[--top];
        if (c.depth > kMaxDepth) continue;
        const double x12 = (c.x1 + c.x2) * 0.5, y12 = (c.y1 + c.y2) * 0.5;
        const double x23 = (c.x2 + c.x3) * 0.5, y23 = (c.y2 + c.y3) * 0.5;
        if (IsFlat(c, glm::dvec2(x23, y23))) continue;
        // The second half takes the piece's place on the stack, so the numbers still needed are read first.
        const double x1 = c.x1, y1 = c.y1, x4 = c.x4, y4 = c.y4;
        const int depth = c.depth + 1;
        const double x34 = (c.x3 + c.x4) * 0.5, y34 = (c.y3 + c.y4) * 0.5;
        const double x123 = (x12 + x23) * 0.5, y123 = (y12 + y23) * 0.5;
        const double x234 = (x23 + x34) * 0.5, y234 = (y23 + y34) * 0.5;
        const double x1234 = (x123 + x234) * 0.5, y1234 = (y123 + y234) * 0.5;
        stack[top++] = {x1234, y1234, x234, y234, x34, y34, x4, y4, depth};
        stack[top++] = {x1, y1, x12, y12, x123, y123, x1234, y1234, depth};
    }
}

bool CubicSubdivider::IsFlat(const Piece& c, glm::dvec2 p23) {
    const glm::dvec2 p1(c.x1, c.y1), p2(c.x2, c.y2), p3(c.x3, c.y3), p4(c.x4, c.y4);
    double dx = p4.x - p1.x, dy = p4.y - p1.y;
    double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    double k = dx * dx + dy * dy;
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
                if (t2 > 0.0 && t2 < 1.0 && t3 > 0.0 && t3 < 1.0) return true;
                auto distanceOf = [&](glm::dvec2 p, double t) {
                    if (t <= 0.0) return DistanceSquared(p, p1);
                    if (t >= 1.0) return DistanceSquared(p, p4);
                    return DistanceSquared(p, p1 + t * dir);
                };
                dist2 = distanceOf(p2, t2);
                dist3 = distanceOf(p3, t3);
            }
            if (dist2 > dist3) {
                if (dist2 < distanceToleranceSquare_) {
                    points_.push_back(p2);
                    return true;
                }
            } else if (dist3 < distanceToleranceSquare_) {
                points_.push_back(p3);
                return true;
            }
            return false;
        }
        case 1:
        case 2: {
            double d = kind == 1 ? d3 : d2;
            if (d * d <= distanceToleranceSquare_ * k) {
                if (angleTolerance < kAngleEpsilon) {
                    points_.push_back(p23);
                    return true;
                }
                if (kind == 1 ? TurnLess(p2, p3, p4) : TurnLess(p1, p2, p3)) {
                    points_.push_back(p2);
                    points_.push_back(p3);
                    return true;
                }
            }
            return false;
        }
        default: {
            if ((d2 + d3) * (d2 + d3) <= distanceToleranceSquare_ * k) {
                if (angleTolerance < kAngleEpsilon) {
                    points_.push_back(p23);
                    return true;
                }
                if (TurnsLess(p1, p2, p3, p4)) {
                    points_.push_back(p23);
                    return true;
                }
            }
            return false;
        }
    }
}

}  // namespace talvo::geometry
