#pragma once
// What one scene render derives from its camera: the matrices, the part of the canvas that is
// visible and the world length below which an entity is too small to draw.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "foundation/types/Bounds2D.h"
#include "render/scene/RenderCamera.h"

namespace talvo::render {

struct ViewParams {
    RenderCamera camera;
    glm::vec4 viewport{0.0f};  // x, y, width, height in points
    double time = 0.0;         // handed to the drawing of animated images
};

struct ViewState {
    // `contentScale` turns points into pixels.
    ViewState(const ViewParams& params, float contentScale);

    // A frustum camera: the canvas drawing then takes every entity instead of culling by grid.
    bool IsProjective() const { return projection[2][3] != 0.0; }

    glm::vec4 viewport;      // pixels
    glm::dvec3 cameraOffset;  // the negated translation of `view`
    glm::dvec3 viewAxis;      // column 2 of `view`
    glm::dmat4 view;
    glm::dmat4 projection;
    glm::dmat4 viewProjection;
    // The canvas seen at view depth 1; empty when the camera sees nothing (a zero-size view).
    TBounds2D<double> visibleRegion;
    // The world length that covers two pixels; infinite when the viewport has no pixels.
    double sizeThreshold;
    float contentScale;
    double time;
};

}  // namespace talvo::render
