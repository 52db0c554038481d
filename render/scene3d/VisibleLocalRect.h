#pragma once
// The part of a card's plane that a view can show.

#include <glm/mat4x4.hpp>

#include "foundation/types/Bounds2D.h"

namespace talvo::render {

// The bounds of the part of `rect` (in the plane z = 0 of the space `mvp` maps to clip space)
// that lies inside the view's frustum; empty when none of it does.
TBounds2D<float> VisibleLocalRect(const glm::mat4& mvp, const TBounds2D<float>& rect);

}  // namespace talvo::render
