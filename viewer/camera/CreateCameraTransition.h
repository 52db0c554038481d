#pragma once
// The flight builder: looks at the two cameras, picks an eagle flight or a slideshow glide, computes
// the eagle path and the duration, and builds the transition.

#include <memory>

#include "viewer/camera/CameraTransition.h"

namespace talvo::viewer {

// Never empty. `freeNavigation` flies a flatter path with a free-navigation easing; `speed` divides
// every duration, and a speed that is not above zero leaves the durations as they are (a zero
// speed read from configuration must not make an endless flight).
std::unique_ptr<CameraTransition> CreateCameraTransition(const Camera& from, const Camera& to, bool freeNavigation,
                                                         float speed);

}  // namespace talvo::viewer
