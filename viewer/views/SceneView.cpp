#include "viewer/views/SceneView.h"

#include "viewer/camera/CameraFraming.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/views/ConnectorViews.h"

namespace talvo::viewer {

SceneView::~SceneView() {
    Reset();
    while (loadingViews_.IsLinked()) loadingViews_.next->Unlink();
}

void SceneView::Init(const SceneViewSetup& setup) {
    Reset();
    viewport_ = setup.viewport;
    aspectRatio_ = 0.0f;
    scene_ = setup.scene;
    renderScene_ = setup.renderScene;
    models_ = setup.models;
    hitTest_ = std::make_unique<render::hittest::GeometryHitTest>();
    for (ZObject* object : scene_->GetObjects()) CreateEntityView(object);
    // The objects' bounds come from their views: only now can the scene file them in its grid.
    scene_->InvalidateBounds();
}

void SceneView::Reset() {
    views_.clear();  // each view leaves the loading list as it goes
    hitTest_.reset();
    renderScene_ = nullptr;
    scene_ = nullptr;
}

ShapeViewContext SceneView::ShapeContext() {
    return ShapeViewContext{.scene = renderScene_, .models = models_, .observer = this};
}

EntityView* SceneView::CreateEntityView(ZObject* object) {
    const ShapeViewContext context = ShapeContext();
    std::unique_ptr<EntityView> view;
    switch (object->GetKind()) {
        case ZObjectKind::BracketFrame:
            view = std::make_unique<BracketView>(context, static_cast<ZBracketFrame*>(object));
            break;
        case ZObjectKind::RectangleFrame:
            view = std::make_unique<RectangleView>(context, static_cast<ZRectangleFrame*>(object));
            break;
        case ZObjectKind::Square:
            view = std::make_unique<RectangleView>(context, static_cast<ZSquare*>(object));
            break;
        case ZObjectKind::CircleFrame:
            view = std::make_unique<EllipseView>(context, static_cast<ZCircleFrame*>(object));
            break;
        case ZObjectKind::Circle:
            view = std::make_unique<EllipseView>(context, static_cast<ZCircle*>(object));
            break;
        case ZObjectKind::Triangle:
            view = std::make_unique<TriangleView>(context, static_cast<ZTriangle*>(object));
            break;
        case ZObjectKind::Line:
            view = std::make_unique<LineView>(context, static_cast<ZLine*>(object), *hitTest_);
            break;
        case ZObjectKind::Arrow:
            view = std::make_unique<ArrowView>(context, static_cast<ZArrow*>(object), *hitTest_);
            break;
        case ZObjectKind::Marker:
            view = std::make_unique<MarkerView>(context, static_cast<ZMarker*>(object), *hitTest_);
            break;
        case ZObjectKind::Pencil:
            view = std::make_unique<PencilView>(context, static_cast<ZPencil*>(object), *hitTest_);
            break;
        case ZObjectKind::Shape: {
            auto* shape = static_cast<ZShape*>(object);
            switch (shape->GetShapeKind()) {
                case ShapeKind::Oval: view = std::make_unique<EllipseView>(context, shape); break;
                case ShapeKind::Rectangle: view = std::make_unique<RectangleView>(context, shape); break;
                case ShapeKind::Triangle: view = std::make_unique<TriangleView>(context, shape); break;
                case ShapeKind::Other: break;
            }
            break;
        }
        default:
            // Containers, frames without drawing and zoom areas are drawn by nothing; media views
            // (images, text, SWF, video, animated images) are made by their own modules.
            break;
    }
    if (!view) return nullptr;
    views_.push_back(std::move(view));
    return views_.back().get();
}

void SceneView::Update(double time) {
    time_ = time;
    for (const auto& view : views_) view->SyncWithEntity();
    if (renderScene_ && scene_) {
        if (render::EntityGroup* root = renderScene_->GetRoot()) {
            static_cast<render::Entity*>(root)->SetAlpha(scene_->GetContentOpacity());
        }
    }
}

float SceneView::GetCameraAspectRatio() const {
    return scene_ ? scene_->GetCameraController().GetAspectRatio() : 1.0f;
}

void SceneView::SetCameraAspect(float aspect) {
    if (scene_) scene_->GetCameraController().SetAspectRatio(aspect);
}

void SceneView::SetViewport(const Rect2i& viewport) {
    viewport_ = viewport;
    // A minimised window has no shape to follow: its ratio would be 0, infinite or NaN.
    if (viewport.width <= 0 || viewport.height <= 0) return;
    if (aspectRatio_ == 0.0f) SetCameraAspect(static_cast<float>(viewport.width) / static_cast<float>(viewport.height));
}

float SceneView::SetAspectRatio(float ratio) {
    aspectRatio_ = ratio;
    float effective = ratio;
    if (ratio == 0.0f) {
        if (viewport_.width <= 0 || viewport_.height <= 0) return GetCameraAspectRatio();
        effective = static_cast<float>(viewport_.width) / static_cast<float>(viewport_.height);
    }
    SetCameraAspect(effective);
    return effective;
}

Rect2i SceneView::GetViewportRectFor(const Rect2i& rect) const { return FitRectToAspect(rect, GetCameraAspectRatio()); }

void SceneView::OnViewLoading(EntityView* view) {
    LoadingListNode* node = view;
    if (view->IsAsyncLoaded()) {
        if (loadingViews_.prev != node) node->MoveBefore(&loadingViews_);
    } else if (loadingViews_.next != node) {
        node->MoveBefore(loadingViews_.next);
    }
}

void SceneView::OnViewLoaded(EntityView* view) { static_cast<LoadingListNode*>(view)->Unlink(); }

bool SceneView::AreLoadingViewsReady() const {
    for (IntrusiveListNode* node = loadingViews_.next; node != &loadingViews_; node = node->next) {
        const EntityView* view = EntityView::FromLoadingNode(node);
        if (!view->IsAsyncLoaded() || !view->IsReadyToRender()) return false;
    }
    return true;
}

}  // namespace talvo::viewer
