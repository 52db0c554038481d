/*
 * Draws a scene background in a render scene of its own, with one view per layer (image or SWF).
 * views_[i] matches layer i. In opaque mode, a mask built from layer 0's rectangle clips the
 * deeper layers. Update stores the time and sets the scene's alpha. Render places each layer by
 * parallax and sets its fade before it renders with the camera. FillBackground separately paints
 * the background's colour or gradient into a rect.
 */
#include "viewer/views/BackgroundLayerStack.h"

#include "render/backend/PipelineStateBlock.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "viewer/camera/CameraFraming.h"
#include "viewer/views/FillBorderStyles.h"

namespace talvo::viewer {

BackgroundLayerStack::BackgroundLayerStack(const SceneBackground& background, const BackgroundStackSetup& setup)
    : background_(background), setup_(setup) {
    renderScene_ = setup_.renderer->CreateScene();
    renderScene_->SetName("Talvo background");
    const auto& layers = background_.GetLayers();
    // With no layers, the scene stays empty and views_ stays empty. The loops below then do
    // nothing, and IsReady and IsLoaded both answer true.
    if (layers.empty()) return;
    BuildFadeTable();
    const ImageViewResources images{.scene = renderScene_, .models = setup_.models, .loader = setup_.loader};
    const SwfViewResources swfs{.scene = renderScene_, .modelMaps = setup_.modelMaps, .shapes = setup_.shapes};
    // Made deepest first: each new entity goes to the end of the root, so layer 0 stands last.
    std::vector<std::unique_ptr<BackgroundLayerView>> reversed;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const BackgroundLayer& layer = **it;
        if (layer.GetKind() == BackgroundLayerKind::Image) {
            const auto& image = static_cast<const BackgroundImage&>(layer);
            // Every kind other than Image is treated as SWF graphics.
            reversed.push_back(std::make_unique<BackgroundImageView>(images, image, setup_.tiledImages(image.GetMedia())));
        } else {
            reversed.push_back(std::make_unique<BackgroundSwfView>(swfs, static_cast<const BackgroundSwfGraphics&>(layer)));
        }
    }
    // Reversing back makes views_[i] match layer i: layers A, B, C are made as C, B, A and stored
    // as A, B, C.
    views_.assign(std::make_move_iterator(reversed.rbegin()), std::make_move_iterator(reversed.rend()));
    // The mask is built after all views exist, because it moves their entities into a group.
    if (background_.GetLayerMode() == BackgroundLayerMode::Opaque) BuildOpaqueMask();
    for (const auto& view : views_) view->LoadAsset(setup_.assets);
}

BackgroundLayerStack::~BackgroundLayerStack() {
    // The views go first, since their entities live in the scene that is destroyed below.
    views_.clear();
    if (fillEntity_) renderScene_->DestroyEntity(fillEntity_);
    if (layerGroup_) renderScene_->DestroyEntity(layerGroup_);
    setup_.renderer->DestroyScene(renderScene_);
    // The mask model is released only after the scene that held the fill entity is gone.
    maskModel_.reset();
}

void BackgroundLayerStack::BuildFadeTable() {
    std::vector<BackgroundLayerFade::Entry> entries;
    for (const auto& layer : background_.GetLayers()) {
        entries.push_back({.depth = layer->GetDepth(), .fadeScale = layer->GetFadeScale()});
    }
    fade_.Set(background_.GetLayerMode(), std::move(entries));
}

void BackgroundLayerStack::BuildOpaqueMask() {
    render::Entity* first = views_[0]->GetRenderEntity();
    const TBounds2D<float> b = background_.GetLayers()[0]->GetLocalBounds();
    // A closed rectangle over layer 0's local bounds, traced from the min corner around back to
    // it.
    auto shape = render::Shape2D::Create();
    shape->ClosePath();
    shape->MoveTo(b.min.x, b.min.y);
    shape->LineTo(b.max.x, b.min.y);
    shape->LineTo(b.max.x, b.max.y);
    shape->LineTo(b.min.x, b.max.y);
    shape->LineTo(b.min.x, b.min.y);
    shape->EndContour();
    maskModel_ = setup_.shapes.Make(std::move(shape));
    fillEntity_ = renderScene_->CreateEntity(maskModel_.get());
    // This is only a starting placement; PositionLayers overwrites it each frame with layer 0's
    // parallax transform.
    fillEntity_->SetTransform(Affine2D(background_.GetLayers()[0]->GetPlacement()));
    layerGroup_ = renderScene_->CreateEntityGroup();
    // Counts down from the last view to 1 and leaves out layer 0. With 3 views, it adds view 2 and
    // then view 1.
    for (size_t i = views_.size(); i-- > 1;) layerGroup_->AddChild(views_[i]->GetRenderEntity());
    layerGroup_->SetMask(fillEntity_);
    // The deeper layers show only inside layer 0's rectangle; layer 0 itself stands last.
    renderScene_->GetRoot()->AddChild(first);
}

void BackgroundLayerStack::Update(double time) {
    time_ = time;
    // One alpha for the whole scene.
    if (render::EntityGroup* root = renderScene_->GetRoot()) root->SetAlpha(background_.GetOpacity());
}

void BackgroundLayerStack::MarkAssetsUsed(int frame) {
    for (const auto& view : views_) {
        // Layers at an opacity of exactly 0 are not marked as used for this frame.
        if (view->GetOpacity() != 0.0f) view->MarkUsed(frame);
    }
}

bool BackgroundLayerStack::IsReady() const {
    return std::all_of(views_.begin(), views_.end(), [](const auto& view) { return view->IsReady(); });
}

bool BackgroundLayerStack::IsLoaded() const {
    return std::all_of(views_.begin(), views_.end(), [](const auto& view) { return view->IsLoaded(); });
}

void BackgroundLayerStack::PositionLayers(const Camera& camera) {
    const double zoom = GetBackgroundZoom(camera);
    for (size_t i = 0; i < views_.size(); ++i) {
        const BackgroundLayer& layer = *background_.GetLayers()[i];
        const double f = GetParallaxFactor(layer.GetDepth(), zoom);
        // With f = 1, the (1 − f) offsets are zero. With f = 0.5 and the camera at (100, 0), the
        // offset is (50, 0).
        const SimilarityTransform parallax((1.0 - f) * camera.px, (1.0 - f) * camera.py, f, 0.0);
        // The parallax is composed after the layer's own placement.
        const SimilarityTransform t = parallax * layer.GetPlacement();
        views_[i]->SetTransform(t);
        // The mask follows layer 0 so the clip stays on its rectangle.
        if (i == 0 && fillEntity_) fillEntity_->SetTransform(Affine2D(t));
        views_[i]->SetOpacity(fade_.GetLayerOpacity(static_cast<int>(i), zoom));
    }
}

render::RenderSceneResult BackgroundLayerStack::Render(render::RenderContext& context, const Rect2i& rect,
                                                       const Camera& camera, bool waitForComplete) {
    // Placements are recomputed from the camera on every render.
    PositionLayers(camera);
    render::ViewParams view = MakeRenderCamera(camera, rect);
    // The time comes from the last Update.
    view.time = time_;
    return render::CanvasRenderer::Get().RenderScene(context, *renderScene_->GetImpl(), view, waitForComplete);
}

void BackgroundLayerStack::FillBackground(render::RenderContext& context, const Rect2i& rect) {
    const render::FillStyle style = CreateFillStyle(background_, rect, background_.GetOpacity());
    const float x = static_cast<float>(rect.x);
    const float y = static_cast<float>(rect.y);
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    if (const render::Gradient* gradient = style.GetGradient()) {
        render::RenderPass* pass = context.GetRenderPass();
        // Without a render pass, nothing is drawn.
        if (pass == nullptr) return;
        // The unit quad stretched over the rect; its 0..1 corners go back onto the rect before the
        // gradient's own matrix, so point and ratio gradients both lie where the style put them.
        glm::mat4 matrix;
        render::RenderContext::RectMatrix(x, y, w, h, context.GetScale(), context.GetSize(), &matrix[0][0]);
        render::Gradient placed = *gradient;
        // The columns (w,0,0), (0,h,0), (x,y,1) map a unit point (u, v) to (x + u·w, y + v·h). For
        // the rect (10, 20, 100, 50), the corner (1, 1) lands at (110, 70).
        placed.matrix = gradient->matrix * glm::mat3(w, 0.0f, 0.0f, 0.0f, h, 0.0f, x, y, 1.0f);
        const TBounds2D<float> unit(glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 1.0f));
        // The quad is drawn only if the gradient fill could be set.
        if (render::SetGradientFill(*pass, matrix, unit, placed, 1.0f, render::PremultipliedAlphaState)) {
            render::DrawUnitQuad(*pass);
        }
        return;
    }
    render::RectFill fill;
    fill.kind = static_cast<int32_t>(style.GetKind());
    // Without a colour in the style, the fill keeps RectFill's default colour.
    if (const Color* color = style.GetColor()) fill.color = *color;
    context.FillRect(x, y, w, h, fill);
}

}  // namespace talvo::viewer
