/*
 * Samples flights by eased progress. Eagle flights follow a width and distance curve set by
 * FlightParameters, with the easing chosen by the subclass, while the slideshow glides straight.
 * Both keep the start camera's aspect and turn between the unwrapped rotations.
 */
#include "viewer/camera/FlightTransitions.h"

#include <cmath>

namespace talvo::viewer {

// 0 at t = 0, 0.5 at half the duration and 1 at the end, with the speed rising and then falling.
double EaseInOutQuadratic(double t, double duration) {
    const double x = t / (duration / 2.0);
    if (x < 1.0) return 0.5 * x * x;
    return -0.5 * ((x - 3.0) * (x - 1.0) - 1.0);
}

EagleTransition::EagleTransition(const Camera& from, const Camera& to, const FlightParameters& parameters,
                                 float duration)
    : FlightTransition(from, to, duration), parameters_(parameters) {}

// Progress c scales the path length S. At c = 0, f = r0 gives width w0 and offset u0, and the
// camera then moves along (dirX, dirY) by u.
Camera EagleTransition::Sample(float t) const {
    if (t <= 0.0f) return from_;
    if (t >= duration_) return to_;
    const FlightParameters& p = parameters_;
    const double c = Progress(t);
    const double s = p.S * c;
    const double f = p.rho * s + p.r0;
    const double width = p.w0 * std::cosh(p.r0) / std::cosh(f);
    // w0 / rho^2 * (cosh(r0) tanh(f) - sinh(r0)), in the form that stays accurate for large f.
    const double u = ((std::exp(f - p.r0) - std::exp(p.r0 - f)) / (std::exp(f) + std::exp(-f))) * p.w0 /
                         (p.rho * p.rho) +
                     p.u0;
    Camera camera;
    camera.SetPosition({from_.px + u * p.dirX, from_.py + u * p.dirY});
    camera.SetSize({width, width / (from_.sx / from_.sy)});
    camera.SetRotation(static_cast<float>(fromRotation_ + (toRotation_ - fromRotation_) * c));
    return camera;
}

double PathEagleTransition::Progress(double t) const { return EaseInOutQuadratic(t, duration_); }

// Linear up to 0.5 over the first quarter, then a cubic that reaches 1 at the end with zero slope
// (at x = 4, a = 0).
double FreeNavEagleTransition::Progress(double t) const {
    const double x = t / (duration_ / 4.0);
    if (x < 1.0) return 0.5 * x;
    const double a = (x - 1.0) / 3.0 - 1.0;
    return 0.5 * (a * a * a + 2.0);
}

Camera SlideshowTransition::Sample(float t) const {
    if (t <= 0.0f) return from_;
    if (t >= duration_) return to_;
    const double e = EaseInOutQuadratic(t, duration_);
    // Interpolates 1 / width so the scale changes evenly; the rotation below moves linearly in
    // time, without easing.
    const double inverseWidth = 1.0 / from_.sx + (1.0 / to_.sx - 1.0 / from_.sx) * e;
    const double width = 1.0 / inverseWidth;
    Camera camera;
    camera.SetPosition(from_.GetPosition() + (to_.GetPosition() - from_.GetPosition()) * e);
    camera.SetSize({width, width / (from_.sx / from_.sy)});
    camera.SetRotation(fromRotation_ + t * (toRotation_ - fromRotation_) / duration_);
    return camera;
}

}  // namespace talvo::viewer
