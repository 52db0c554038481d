/*
 * Unwraps a flight's start rotation so that its turn takes the short way.
 */
#include "viewer/camera/CameraTransition.h"

#include <cmath>

namespace talvo::viewer {

// 350 and 10 lie 340 apart, so from becomes -10.
float UnwrapRotationTowards(float from, float to) {
    if (std::fabs(to - from) > 180.0f) return to > from ? from + 360.0f : from - 360.0f;
    return from;
}

FlightTransition::FlightTransition(const Camera& from, const Camera& to, float duration)
    : from_(from), to_(to), fromRotation_(UnwrapRotationTowards(from.r, to.r)), toRotation_(to.r), duration_(duration) {}

}  // namespace talvo::viewer
