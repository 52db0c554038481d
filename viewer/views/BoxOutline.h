#pragma once
// Debug outlines of world boxes on screen: the four corners projected through the camera into the
// viewport and all six lines between them (the outline and both diagonals) queued as debug lines
// of the render context, which draws them when its debug lines are flushed.

#include <array>

#include <glm/vec2.hpp>

#include "foundation/types/Affine2D.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/core/RenderContext.h"
#include "viewer/camera/Camera.h"
#include "viewer/camera/OrientedBox.h"

namespace talvo::viewer {

// Corners in the order (min x, min y), (max x, min y), (max x, max y), (min x, max y) of the box.
void DrawBoxOutline(render::RenderContext& context, const std::array<glm::dvec2, 4>& corners, const Camera& camera,
                    const Rect2i& viewport, const Color& color);
void DrawBoxOutline(render::RenderContext& context, const TBounds2D<double>& box, const Camera& camera,
                    const Rect2i& viewport, const Color& color);
void DrawBoxOutline(render::RenderContext& context, const OrientedBox& box, const Camera& camera,
                    const Rect2i& viewport, const Color& color);
// A float rectangle whose corners `matrix` takes to the world.
void DrawBoxOutline(render::RenderContext& context, const TBounds2D<float>& rect, const Affine2D& matrix,
                    const Camera& camera, const Rect2i& viewport, const Color& color);

}  // namespace talvo::viewer
