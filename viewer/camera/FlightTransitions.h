#pragma once
// The two kinds of flight: the zoom-and-pan "eagle" flight along the optimal path of van Wijk and
// Nuij (2003), where the view widens, travels and narrows again so that the perceived speed stays
// even, and the plain "slideshow" glide for short hops between views of similar size.

#include "viewer/camera/CameraTransition.h"

namespace talvo::viewer {

// The eagle path between two cameras, as the flight builder computes it.
struct FlightParameters {
    double dirX = 0.0;  // unit vector from the start centre to the end centre
    double dirY = 0.0;
    double rho = 0.0;   // curvature: 1.4 on the path, 1.15 in free navigation
    double r0 = 0.0;    // path parameter at the start
    double u0 = 0.0;    // pan offset at the start, always 0
    double u1 = 0.0;    // pan distance
    double w0 = 0.0;    // start width
    double w1 = 0.0;    // end width
    double S = 0.0;     // path length in the path parameter
};

class EagleTransition : public FlightTransition {
public:
    EagleTransition(const Camera& from, const Camera& to, const FlightParameters& parameters, float duration);

    Camera Sample(float t) const override;
    // Progress along the path, 0 to 1, at `t` seconds.
    virtual double Progress(double t) const = 0;

    const FlightParameters& GetParameters() const { return parameters_; }

private:
    FlightParameters parameters_;
};

// Path steps: quadratic ease-in-out.
class PathEagleTransition final : public EagleTransition {
public:
    using EagleTransition::EagleTransition;
    const char* GetName() const override { return "PathEagle"; }
    double Progress(double t) const override;
};

// Free navigation: half the way linearly in the first quarter of the time, then a cubic ease-out.
class FreeNavEagleTransition final : public EagleTransition {
public:
    using EagleTransition::EagleTransition;
    const char* GetName() const override { return "FreeNavEagle"; }
    double Progress(double t) const override;
};

// Eased centre and zoom (the reciprocal width changes evenly), rotation linear in time.
class SlideshowTransition final : public FlightTransition {
public:
    using FlightTransition::FlightTransition;
    const char* GetName() const override { return "Slideshow"; }
    Camera Sample(float t) const override;
};

// Quadratic ease-in-out of `t` over `duration`: 0.5 at the middle.
double EaseInOutQuadratic(double t, double duration);

}  // namespace talvo::viewer
