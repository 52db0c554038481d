#pragma once
// The debug grid over the canvas: a UI model of textured cells covering what an orthographic camera
// sees, in a grid frame given by an origin and two axes. One mesh of at most 50 x 50 cells in the
// unit square is drawn as often as needed; the returned transform maps that unit square onto the
// covered cells.

#include <glm/vec2.hpp>

#include "foundation/types/Affine2D.h"
#include "render/backend/RenderImage.h"
#include "render/models/UIModel.h"
#include "render/scene/RenderCamera.h"

namespace talvo::viewer {

struct CanvasGridFrame {
    glm::dvec2 spacing{1.0};
    glm::dvec2 origin{0.0};
    glm::dvec2 axis1{1.0, 0.0};
    glm::dvec2 axis2{0.0, 1.0};
};

// A perspective camera gets an ERROR and the identity, and the model is left alone.
Affine2D BuildCanvasGrid(render::UIModelImpl& model, render::IRenderImage* texture, const render::RenderCamera& camera,
                         const CanvasGridFrame& frame);

}  // namespace talvo::viewer
