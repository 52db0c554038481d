#pragma once
// The debug grid the scene view draws over the canvas on request: a UI entity in the canvas render
// scene whose model the canvas-grid builder fills every frame with textured cells (a 16 x 16 texture
// of half-transparent black). Made when the grid is switched on, destroyed when it is switched off.

#include "foundation/base/NonCopyable.h"
#include "render/core/ImageResourceManager.h"
#include "render/models/ModelManager.h"
#include "render/scene/Entity.h"
#include "render/scene/RenderCamera.h"
#include "render/scene/Scene.h"
#include "viewer/views/CanvasGrid.h"

namespace talvo::viewer {

class GridEntity : NonCopyable {
public:
    GridEntity(render::Scene& scene, render::ModelManager& models, render::ImageResourceManager& images);
    ~GridEntity();

    // Refills the model for what the camera sees and places the entity.
    void Update(const render::RenderCamera& camera, const CanvasGridFrame& frame);

    render::Entity* GetEntity() const { return entity_; }

private:
    render::Scene& scene_;
    render::ModelPtr<render::UIModel> model_;
    render::ImageResourcePtr<render::DataImage> texture_;
    render::Entity* entity_ = nullptr;
};

}  // namespace talvo::viewer
