#include "viewer/camera/CreateCameraTransition.h"

#include <algorithm>
#include <cmath>

#include "viewer/camera/FlightTransitions.h"

namespace talvo::viewer {

namespace {

constexpr double kNoChange = 1.7763568394002505e-15;  // 2^-49
constexpr float kShortestFlight = 1.2f;
constexpr float kLongestFlight = 5.0f;

// However slow the configured speed, a flight ends within this (autoplay waits for it to end).
constexpr float kSlowestFlight = 20.0f;

// A speed that is not positive (or NaN) would make an endless flight: durations stay unscaled.
float BySpeed(float duration, float speed) {
    return speed > 0.0f ? std::min(duration / speed, std::max(duration, kSlowestFlight)) : duration;
}

// The eagle path of van Wijk and Nuij between two centres `u` apart and the widths w0 and w1.
FlightParameters ComputeFlight(const Camera& from, const Camera& to, double u, double rho) {
    const double w0 = from.sx, w1 = to.sx;
    const double rho2 = rho * rho;
    const double rho4 = std::pow(rho, 4.0);
    const double b0 = (w1 * w1 - w0 * w0 + rho4 * u * u) / (2.0 * rho2 * u * w0);
    const double b1 = (w1 * w1 - w0 * w0 - rho4 * u * u) / (2.0 * rho2 * u * w1);
    const double r0 = std::log(std::sqrt(b0 * b0 + 1.0) - b0);
    const double r1 = std::log(std::sqrt(b1 * b1 + 1.0) - b1);
    return {.dirX = (to.px - from.px) / u,
            .dirY = (to.py - from.py) / u,
            .rho = rho,
            .r0 = r0,
            .u0 = 0.0,
            .u1 = u,
            .w0 = w0,
            .w1 = w1,
            .S = (r1 - r0) / rho};
}

// 1.2 s for short paths, 3 s for long ones and a straight ramp between; NaN for a path that is not
// finite.
float BaseDuration(float s) {
    if (!std::isfinite(s)) return NAN;
    if (s < 0.3f) return kShortestFlight;
    if (s > 5.3f) return 3.0f;
    return (s - 0.3f) * 0.36f + kShortestFlight;
}

}  // namespace

std::unique_ptr<CameraTransition> CreateCameraTransition(const Camera& from, const Camera& to, bool freeNavigation,
                                                         float speed) {
    const float a = UnwrapRotationTowards(from.r, to.r);
    const float dRot = a - to.r;
    const double dx = to.px - from.px, dy = to.py - from.py;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double ratio = to.sx / from.sx;

    if (d == 0.0 && std::fabs(a) * static_cast<float>(kNoChange) >= std::fabs(dRot) &&
        std::fabs(1.0 - ratio) <= kNoChange) {
        return std::make_unique<PathEagleTransition>(from, to, FlightParameters{}, 0.0f);
    }

    const FlightParameters flight = ComputeFlight(from, to, d, freeNavigation ? 1.15 : 1.4);
    const float base = BaseDuration(static_cast<float>(flight.S));
    const float duration = (std::fabs(dRot) / 180.0f + 1.0f) * base / 1.34f;
    if (std::isnan(duration)) return std::make_unique<SlideshowTransition>(from, to, BySpeed(kShortestFlight, speed));

    const float capped = std::min(duration, kLongestFlight);
    if (std::fabs(dRot) < 5.0f && std::fabs(1.0 - ratio) < 0.3 && to.sx * 1.8 > d) {
        return std::make_unique<SlideshowTransition>(from, to, BySpeed(capped, speed));
    }
    if (freeNavigation) return std::make_unique<FreeNavEagleTransition>(from, to, flight, BySpeed(capped, speed));
    return std::make_unique<PathEagleTransition>(from, to, flight, BySpeed(capped, speed));
}

}  // namespace talvo::viewer
