#pragma once
// The cubic-bezier easing through (0, 0), (x1, y1), (x2, y2), (1, 1): y for a given x, found by
// Newton steps from a sampled first guess and bisection where they stall; linear beyond [0, 1].

namespace talvo::viewer::anim {

class CubicBezier {
public:
    CubicBezier(double x1, double y1, double x2, double y2);

    double Solve(double x) const { return SolveWithEpsilon(x, 1e-7); }
    double SolveWithEpsilon(double x, double epsilon) const;
    // dy/dx at x clamped to [0, 1].
    double Slope(double x) const { return SlopeWithEpsilon(x, 1e-7); }
    double SlopeWithEpsilon(double x, double epsilon) const;

    double SampleCurveX(double t) const { return ((ax_ * t + bx_) * t + cx_) * t; }
    double SampleCurveY(double t) const { return ((ay_ * t + by_) * t + cy_) * t; }
    double SampleCurveDerivativeX(double t) const { return (3.0 * ax_ * t + 2.0 * bx_) * t + cx_; }
    double SampleCurveDerivativeY(double t) const { return (3.0 * ay_ * t + 2.0 * by_) * t + cy_; }

    double GetX1() const { return cx_ / 3.0; }
    double GetY1() const { return cy_ / 3.0; }
    double GetX2() const { return (bx_ + cx_) / 3.0 + cx_ / 3.0; }
    double GetY2() const { return (by_ + cy_) / 3.0 + cy_ / 3.0; }
    // The smallest and largest y over t in [0, 1].
    double GetRangeMin() const { return rangeMin_; }
    double GetRangeMax() const { return rangeMax_; }
    double GetStartGradient() const { return startGradient_; }
    double GetEndGradient() const { return endGradient_; }

private:
    static constexpr int kSamples = 11;

    double SolveCurveX(double x, double epsilon) const;

    double ax_, bx_, cx_;
    double ay_, by_, cy_;
    double startGradient_, endGradient_;
    double rangeMin_ = 0.0, rangeMax_ = 1.0;
    double splineSamples_[kSamples];
};

// How a curve segment shapes its progress between two keys.
enum class TimingTag : int {
    Step = 0,         // 0 until the segment's end, then 1
    Linear = 1,       // the fraction itself
    CubicBezier = 2,  // the eased fraction
};

struct TimingFunction {
    TimingTag tag = TimingTag::Linear;
    const CubicBezier* bezier = nullptr;  // shared, not owned; used by CubicBezier only
};

// The progress at fraction t in [0, 1]. A bezier timing without a curve is taken as linear.
double EvaluateTiming(const TimingFunction& timing, double t);

}  // namespace talvo::viewer::anim
