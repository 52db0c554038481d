#include "render/geometry/CurveSubdivider.h"

#include <cmath>

#include "render/geometry/ArcGeometry.h"

namespace talvo::render {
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

}  // namespace

bool CurveSubdivider::NextPoint(double& x, double& y) {
    if (cursor_ >= points_.size()) return false;
    x = points_[cursor_].x;
    y = points_[cursor_].y;
    ++cursor_;
    return true;
}

void CurveSubdivider::Begin(glm::dvec2 first) {
    double tol = 0.5 / approximationScale;
    distanceToleranceSquare_ = tol * tol;
    points_.clear();
    points_.push_back(first);
}

void CurveSubdivider::End(glm::dvec2 last) {
    points_.push_back(last);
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
    double d = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    if (d > kCollinearEpsilon) {
        if (d * d <= distanceToleranceSquare_ * (dx * dx + dy * dy)) {
            if (angleTolerance < kAngleEpsilon) {
                points_.push_back(p123);
                return;
            }
            if (AngleDifference(Direction(p2, p3), Direction(p1, p2)) < angleTolerance) {
                points_.push_back(p123);
                return;
            }
        }
    } else {
        double dist;
        double len2 = dx * dx + dy * dy;
        if (len2 == 0.0) {
            dist = DistanceSquared(p2, p1);
        } else {
            double t = Dot(p2 - p1, glm::dvec2(dx, dy)) / len2;
            if (t > 0.0 && t < 1.0) return;  // the control point lies between the ends: a straight line
            dist = t <= 0.0 ? DistanceSquared(p2, p1) : DistanceSquared(p2, p3);
        }
        if (dist < distanceToleranceSquare_) {
            points_.push_back(p2);
            return;
        }
    }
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
                if (t2 > 0.0 && t2 < 1.0 && t3 > 0.0 && t3 < 1.0) return;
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
                double da = kind == 1 ? AngleDifference(Direction(p3, p4), Direction(p2, p3))
                                      : AngleDifference(Direction(p2, p3), Direction(p1, p2));
                if (da < angleTolerance) {
                    points_.push_back(p2);
                    points_.push_back(p3);
                    return;
                }
            }
            break;
        }
        default: {
            if ((d2 + d3) * (d2 + d3) <= distanceToleranceSquare_ * k) {
                if (angleTolerance < kAngleEpsilon) {
                    points_.push_back(p23);
                    return;
                }
                double a = Direction(p2, p3);
                double da1 = AngleDifference(a, Direction(p1, p2));
                double da2 = AngleDifference(Direction(p3, p4), a);
                if (da1 + da2 < angleTolerance) {
                    points_.push_back(p23);
                    return;
                }
            }
            break;
        }
    }
    Recurse(p1, p12, p123, p1234, depth + 1);
    Recurse(p1234, p234, p34, p4, depth + 1);
}

}  // namespace talvo::render
