#pragma once
// What one draw of a scene (the canvas or a 3D scene) tells its caller.

#include <limits>

namespace talvo::render {

struct RenderSceneResult {
    // Something drawn is still loading: draw again later.
    bool contentPending = false;
    // Something was drawn from another level than wanted; the wanted one has been requested.
    bool belowDesiredQuality = false;
    // When an animated image shown in this frame next changes, on the view's clock.
    double nextFrameTime = std::numeric_limits<double>::infinity();
};

}  // namespace talvo::render
