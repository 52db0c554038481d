/*
 * Solves the cubic-bezier easing. The constructor turns the control points into polynomial
 * coefficients for x(t) and y(t), the end slopes used outside [0, 1], the y range, and 11 samples
 * of x(t). SolveCurveX inverts x(t) for a parameter t, seeded from those samples, and the solve
 * and slope methods evaluate y or dy/dx at that t. EvaluateTiming chooses between step, linear and
 * bezier progress.
 */
#include "viewer/navigation/anim/CubicBezier.h"

#include <algorithm>
#include <cmath>

namespace talvo::viewer::anim {

CubicBezier::CubicBezier(double x1, double y1, double x2, double y2) {
    // These are power-basis coefficients with the end points fixed at 0 and 1. For example, x1 =
    // 0.25 and x2 = 0.75 give cx = 0.75, bx = 0.75 and ax = -0.5, so x(1) = 1.
    cx_ = 3.0 * x1;
    bx_ = 3.0 * (x2 - x1) - cx_;
    ax_ = 1.0 - cx_ - bx_;
    cy_ = 3.0 * y1;
    by_ = 3.0 * (y2 - y1) - cy_;
    ay_ = 1.0 - cy_ - by_;

    // The start slope points toward the first control point. When that point has x not above 0 and
    // y1 = 0, the second control point gives the direction; when both control points lie at y 0
    // with neither usable, the slope is 1.
    if (x1 > 0.0) {
        startGradient_ = y1 / x1;
    } else if (y1 == 0.0 && x2 > 0.0) {
        startGradient_ = y2 / x2;
    } else if (y1 == 0.0 && y2 == 0.0) {
        startGradient_ = 1.0;
    } else {
        startGradient_ = 0.0;
    }
    // Mirrors the start case at (1, 1): the slope from the second control point to the end,
    // falling back to the first control point, then to 1.
    if (x2 < 1.0) {
        endGradient_ = (y2 - 1.0) / (x2 - 1.0);
    } else if (y2 == 1.0 && x1 < 1.0) {
        endGradient_ = (y1 - 1.0) / (x1 - 1.0);
    } else if (y2 == 1.0 && y1 == 1.0) {
        endGradient_ = 1.0;
    } else {
        endGradient_ = 0.0;
    }

    // The curve leaves [0, 1] in y only where y1 or y2 do; then its extremes are at the roots of y'.
    if (!(0.0 <= y1 && y1 < 1.0 && 0.0 <= y2 && y2 <= 1.0)) {
        // These are the coefficients of y'(t) = 3ay t^2 + 2by t + cy. When a is near zero the
        // equation is linear with one root, and t1 = 0 adds nothing beyond the start value.
        const double a = 3.0 * ay_, b = 2.0 * by_, c = cy_;
        double t1 = 0.0, t2 = 0.0;
        bool found = true;
        if (std::fabs(a) < 1e-7) {
            if (std::fabs(b) < 1e-7) {
                found = false;
            } else {
                t1 = 0.0;
                t2 = -c / b;
            }
        } else {
            const double discriminant = b * b - 4.0 * a * c;
            if (discriminant < 0.0) {
                found = false;
            } else {
                const double root = std::sqrt(discriminant);
                t1 = (-b + root) / (2.0 * a);
                t2 = (-b - root) / (2.0 * a);
            }
        }
        if (found) {
            // Only roots strictly inside (0, 1) are sampled; the others contribute 0, which the
            // default range already covers.
            const double s1 = (t1 > 0.0 && t1 < 1.0) ? SampleCurveY(t1) : 0.0;
            const double s2 = (t2 > 0.0 && t2 < 1.0) ? SampleCurveY(t2) : 0.0;
            rangeMin_ = std::min({rangeMin_, s1, s2});
            rangeMax_ = std::max({rangeMax_, s1, s2});
        }
    }

    // Samples x(t) at t = 0, 0.1, and so on up to 1.0; SolveCurveX searches this table for its
    // starting interval.
    for (int i = 0; i < kSamples; ++i) splineSamples_[i] = SampleCurveX(i * 0.1);
}

double CubicBezier::SolveCurveX(double x, double epsilon) const {
    double t0 = 0.0, t1 = 0.0, t = x;
    bool guessed = false;
    // Finds the first sample at or above x and interpolates within that tenth. With samples 0.3
    // and 0.5 around x = 0.4, the first guess is t0 + 0.05.
    for (int i = 1; i < kSamples; ++i) {
        if (x <= splineSamples_[i]) {
            t1 = 0.1 * i;
            t0 = t1 - 0.1;
            t = t0 + (t1 - t0) * (x - splineSamples_[i - 1]) / (splineSamples_[i] - splineSamples_[i - 1]);
            guessed = true;
            break;
        }
    }
    // An x above every sample falls back to the full interval, with t = x.
    if (!guessed) {
        t0 = 0.0;
        t1 = 1.0;
        t = x;
    }

    // Newton's method gets four tries at the tighter of 1e-7 and epsilon. A near-flat derivative
    // stops it before it divides by almost zero.
    const double newtonEpsilon = std::min(1e-7, epsilon);
    double d = 0.0;
    for (int i = 0; i < 4; ++i) {
        d = SampleCurveX(t) - x;
        if (std::fabs(d) < newtonEpsilon) return t;
        const double g = SampleCurveDerivativeX(t);
        if (std::fabs(g) < 1e-7) break;
        t -= d / g;
    }
    // A Newton result within the looser epsilon is accepted; otherwise the solver bisects [t0,
    // t1].
    if (std::fabs(d) < epsilon) return t;

    // Halving 64 times reaches the resolution of a double: a bound that keeps an epsilon of 0 from
    // bisecting forever between two neighbouring values.
    for (int i = 0; i < 64 && t0 < t1; ++i) {
        const double xt = SampleCurveX(t);
        if (std::fabs(xt - x) < epsilon) return t;
        if (x > xt) {
            t0 = t;
        } else {
            t1 = t;
        }
        t = (t0 + t1) / 2.0;
    }
    return t;
}

double CubicBezier::SolveWithEpsilon(double x, double epsilon) const {
    // Outside [0, 1] the curve continues along straight lines with the end slopes.
    if (x < 0.0) return x * startGradient_;
    if (x > 1.0) return 1.0 + (x - 1.0) * endGradient_;
    return SampleCurveY(SolveCurveX(x, epsilon));
}

double CubicBezier::SlopeWithEpsilon(double x, double epsilon) const {
    x = std::clamp(x, 0.0, 1.0);
    const double t = SolveCurveX(x, epsilon);
    return SampleCurveDerivativeY(t) / SampleCurveDerivativeX(t);
}

double EvaluateTiming(const TimingFunction& timing, double t) {
    switch (timing.tag) {
        case TimingTag::Step:
            // A step timing holds 0 for the whole segment and reaches 1 only at its end.
            return t < 1.0 ? 0.0 : 1.0;
        case TimingTag::CubicBezier:
            if (timing.bezier != nullptr) return timing.bezier->Solve(t);
            return t;
        case TimingTag::Linear:
        default:
            return t;
    }
}

}  // namespace talvo::viewer::anim
