#pragma once
// Draws a presentation's background behind the canvas: the background fill over the drawn
// rectangle, then the parallax layers (images and SWF graphics) in a render scene of its own,
// placed every frame from the camera so that deeper layers move and scale less, and faded out as
// the camera zooms past each layer's fade scale. In the opaque mode the deeper layers show only
// inside layer 0's rectangle. The layers start loading when the stack is built.

#include <memory>
#include <vector>

#include "foundation/types/IntegerGeometry.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/core/RenderContext.h"
#include "render/core/RendererInterface.h"
#include "render/models/ModelManager.h"
#include "viewer/camera/Camera.h"
#include "viewer/scene/SceneBackground.h"
#include "viewer/views/BackgroundLayerViews.h"
#include "viewer/views/ShapeViews.h"

namespace talvo::viewer {

struct BackgroundStackSetup {
    render::RendererInterface* renderer = nullptr;  // makes and destroys the stack's render scene
    ShapeModelMaker shapes;                          // the opaque mode's mask
    render::ModelManager* models = nullptr;          // image models
    ITiledImageLoader* loader = nullptr;
    TiledImageSource tiledImages;
    common::ModelMaps* modelMaps = nullptr;  // SWF layers' models
    AssetManager* assets = nullptr;          // SWF layers' files
};

class BackgroundLayerStack {
public:
    BackgroundLayerStack(const SceneBackground& background, const BackgroundStackSetup& setup);
    ~BackgroundLayerStack();
    BackgroundLayerStack(const BackgroundLayerStack&) = delete;
    BackgroundLayerStack& operator=(const BackgroundLayerStack&) = delete;

    // Per frame, in this order; then, when drawing, FillBackground and Render.
    void Update(double time);
    void MarkAssetsUsed(int frame);
    bool IsReady() const;
    bool IsLoaded() const;

    void FillBackground(render::RenderContext& context, const Rect2i& rect);
    render::RenderSceneResult Render(render::RenderContext& context, const Rect2i& rect, const Camera& camera,
                                     bool waitForComplete);
    // Places and fades every layer for the camera.
    void PositionLayers(const Camera& camera);

    render::Scene* GetRenderScene() const { return renderScene_; }
    const std::vector<std::unique_ptr<BackgroundLayerView>>& GetViews() const { return views_; }
    render::Entity* GetFillEntity() const { return fillEntity_; }
    render::EntityGroup* GetLayerGroup() const { return layerGroup_; }

private:
    void BuildFadeTable();
    void BuildOpaqueMask();

    const SceneBackground& background_;
    BackgroundStackSetup setup_;
    std::vector<std::unique_ptr<BackgroundLayerView>> views_;
    BackgroundLayerFade fade_;
    render::Scene* renderScene_ = nullptr;
    render::Entity* fillEntity_ = nullptr;
    render::EntityGroup* layerGroup_ = nullptr;
    render::ModelPtr<render::ShapeModel> maskModel_;
    double time_ = 0.0;
};

}  // namespace talvo::viewer
