#pragma once
// Free functions between cameras, viewport rectangles, render cameras and boxes: the render view the
// scene view draws with, the letter-boxing of the picture inside the window, and cameras that frame
// a box. Stateless.
//
// Not here: outlining a box on screen (viewer/views/BoxOutline.h), which needs a render context.

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/IntegerGeometry.h"
#include "foundation/types/SimilarityTransform.h"
#include "render/scene/ViewState.h"
#include "viewer/camera/Camera.h"
#include "viewer/camera/OrientedBox.h"

namespace talvo::viewer {

// The renderer's view of `camera` in `viewport`: an orthographic volume of the camera's size with y
// growing downwards, turned by minus the camera's rotation. The caller sets the time.
render::ViewParams MakeRenderCamera(const Camera& camera, const Rect2i& viewport);

// The largest rectangle of the aspect (width / height) centred in `r` (letter-boxing); never
// narrower or lower than 1.
Rect2i FitRectToAspect(const Rect2i& r, float aspect);
// As FitRectToAspect for the aspect size.width : size.height, in integer arithmetic.
Rect2i FitRectToSize(const Rect2i& r, Size2i size);

// The smallest size of the aspect aspectSize.x : aspectSize.y that contains `size`.
glm::dvec2 ExpandToAspect(glm::dvec2 size, glm::dvec2 aspectSize);
// The smallest size of the aspect ratio (width / height) that contains `size`.
glm::dvec2 ExpandToAspectRatio(glm::dvec2 size, float ratio);

// A camera on the box's centre, unrotated, showing the box grown to the aspect ratio.
Camera CameraForBounds(const TBounds2D<double>& box, float aspect);
// A camera that shows the box exactly as placed: centred on it, turned with it, sized to it.
Camera CameraForBox(const SimilarityTransform& placement, const TBounds2D<double>& box);
Camera CameraForOrientedBox(const OrientedBox& box);

// Where a view stands when given by centre, zoom (pixels per world unit) and rotation in degrees.
struct ViewPlacement {
    double centerX = 0.0;
    double centerY = 0.0;
    double zoom = 1.0;
    double rotation = 0.0;
};
Camera CameraForViewport(const ViewPlacement& view, Size2i viewportSize);

// The placement with the camera's centre, its scale in pixels per world unit and its rotation in
// radians.
SimilarityTransform MakeCameraTransform(const Camera& camera, const Rect2i& viewport);

}  // namespace talvo::viewer
