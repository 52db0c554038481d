/*
 * Turns a scene into drawable views and draws them. Init builds a background layer stack, one
 * entity view per drawable object and a logo, and Reset tears them all down before a new scene.
 * Update, called each frame with the scene time, syncs every view with its object and raises the
 * redraw flag on changes or spinning loaders. Render draws backgrounds, then the canvas, and
 * merges the two results; views report loading through an intrusive list whose sentinel lives
 * here, and captures reuse the same drawing at another camera and time.
 */
#include "viewer/views/SceneView.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/Log.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RendererInterface.h"
#include "viewer/camera/CameraFraming.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/views/BoxOutline.h"
#include "viewer/views/ConnectorViews.h"
#include "viewer/views/LoadingSpinner.h"
#include "viewer/views/OnCanvasVideoView.h"
#include "viewer/views/SwfViews.h"
#include "viewer/views/VideoView.h"

namespace talvo::viewer {

namespace {

// A drawing is complete only when nothing it shows is still loading and nothing was drawn below
// the quality asked for.
bool IsComplete(const render::RenderSceneResult& result) {
    return !result.contentPending && !result.belowDesiredQuality;
}

// Incomplete pictures sort first, then the one that expires first.
double ExpiryKey(const render::RenderSceneResult& result) { return IsComplete(result) ? result.nextFrameTime : 0.0; }

// The image-animation switch of the renderer, set for one drawing and put back after it.
class ImageAnimationScope {
public:
    // Reads the current switch before setting it, so nested scopes and early returns from the
    // drawing all put back what was there before.
    explicit ImageAnimationScope(bool enabled) : saved_(render::RendererInterface::Get().IsImageAnimationEnabled()) {
        render::RendererInterface::Get().SetImageAnimationEnabled(enabled);
    }
    ~ImageAnimationScope() { render::RendererInterface::Get().SetImageAnimationEnabled(saved_); }
    ImageAnimationScope(const ImageAnimationScope&) = delete;
    ImageAnimationScope& operator=(const ImageAnimationScope&) = delete;

private:
    bool saved_;
};

// Debug aids only: a red centre cross and a black outline of the overview bounds; the cross's arms
// reach this many pixels each way from the centre.
const Color kCentreCrossColor(1.0f, 0.0f, 0.0f, 1.0f);
const Color kOverviewOutlineColor(0.0f, 0.0f, 0.0f, 1.0f);
constexpr float kCentreCrossArm = 30.0f;

}  // namespace

render::RenderSceneResult MergeRenderResults(const render::RenderSceneResult& below,
                                             const render::RenderSceneResult& above) {
    return ExpiryKey(below) > ExpiryKey(above) ? above : below;
}

// Any node still linked after the views are gone is detached, so nothing is left pointing at the
// list's sentinel once it is destroyed.
SceneView::~SceneView() {
    Reset();
    while (loadingViews_.IsLinked()) loadingViews_.next->Unlink();
}

// Drops the previous scene first, so calling it again replaces every view; setup.scene is used
// without a check and must be set. An aspect ratio of 0 makes the camera follow the viewport's
// shape again.
void SceneView::Init(const SceneViewSetup& setup) {
    Reset();
    viewport_ = setup.viewport;
    aspectRatio_ = 0.0f;
    scene_ = setup.scene;
    renderScene_ = setup.renderScene;
    setup_ = setup;
    // Created before the views: line, arrow, marker and pencil views are handed this hit test.
    hitTest_ = std::make_unique<render::hittest::GeometryHitTest>();
    // A background stack exists only with a renderer and a scene background; without it Render
    // draws no fill or layers.
    if (setup_.renderer != nullptr && scene_->GetBackground() != nullptr) {
        backgrounds_ = std::make_unique<BackgroundLayerStack>(
            *scene_->GetBackground(), BackgroundStackSetup{.renderer = setup_.renderer,
                                                           .shapes = setup_.models,
                                                           .models = setup_.models.models,
                                                           .loader = setup_.tiledImageLoader,
                                                           .tiledImages = TiledImages(),
                                                           .modelMaps = setup_.modelMaps,
                                                           .assets = setup_.assets});
    }
    for (ZObject* object : scene_->GetObjects()) CreateEntityView(object);
    const Document* document = scene_->GetDocument();
    const bool isKesto =
        document != nullptr && document->GetRoot().GetTalvoType().GetValue() == tinyzdom2::TalvoType::kKesto;
    switch (setup.logoType) {
        case LogoType::EditionWatermark: SetupWatermark(isKesto); break;
        case LogoType::DocumentLogo: SetupLogo(isKesto); break;
        case LogoType::None: break;
    }
    // The objects' bounds come from their views: only now can the scene file them in its grid.
    scene_->InvalidateBounds();
    zebLoader_.Init(setup.zebAssets, setup_.renderer);
}

// Clears the loader, logo, backgrounds and grid, then the views, and only then the hit test that
// line-like views were handed.
void SceneView::Reset() {
    zebLoader_.Clear();
    logoView_.reset();
    backgrounds_.reset();
    grid_.reset();
    views_.clear();  // each view leaves the loading list as it goes
    hitTest_.reset();
    renderScene_ = nullptr;
    // The resource folder stays; nothing else of the last scene's setup may be used after it.
    setup_ = SceneViewSetup{.resourceFolder = setup_.resourceFolder};
    scene_ = nullptr;
}

// Without model maps the source is empty. The lambda keeps the raw maps pointer, so the maps must
// outlive every holder of the source; the key is the asset's cache name.
TiledImageSource SceneView::TiledImages() {
    if (setup_.modelMaps == nullptr) return {};
    common::ModelMaps* maps = setup_.modelMaps;
    // Every object and layer showing the same asset shares one tiled image.
    return [maps](const MediaAsset& media) { return maps->GetTiledImage(GetMediaAssetCacheName(media)); };
}

// Bundles the current render scene and setup for text and image views; each call builds a new
// tiled-image source over the same maps.
MediaViewResources SceneView::MediaResources() {
    return MediaViewResources{.scene = renderScene_,
                              .models = setup_.models.models,
                              .images = setup_.images,
                              .tiledImageLoader = setup_.tiledImageLoader,
                              .tiledImages = TiledImages(),
                              .zebLoader = &zebLoader_,
                              .glyphs = setup_.glyphs,
                              .fonts = setup_.fonts,
                              .fontRegistry = setup_.fontRegistry,
                              .shapes = setup_.models};
}

// Needs the image manager; the Kesto variant also takes the watermark link, the other only the
// resource folder.
void SceneView::SetupWatermark(bool isKesto) {
    if (setup_.images == nullptr) return;
    if (isKesto) {
        logoView_ =
            std::make_unique<KestoLogoWatermark>(*setup_.images, setup_.resourceFolder, kWatermarkLink, logoHost_);
    } else {
        logoView_ = std::make_unique<MorenLogoWatermark>(*setup_.images, setup_.resourceFolder, logoHost_);
    }
}

// A document logo wins whenever the root has one; otherwise only a Kesto document with a non-null
// orva logo of the V1 kind gets one. Without images or assets no logo is made, and any earlier one
// is already gone.
void SceneView::SetupLogo(bool isKesto) {
    logoView_.reset();
    const Document* document = scene_ != nullptr ? scene_->GetDocument() : nullptr;
    if (document == nullptr) return;
    const tinyzdom2::talvo& root = document->GetRoot();
    if (root.GetLogo()) {
        if (setup_.images && setup_.assets) {
            logoView_ = std::make_unique<MorenLogoWatermark>(*setup_.images, *setup_.assets,
                                                             MediaAssetFromDocument(*root.GetLogo()), logoHost_);
        }
        return;
    }
    if (!isKesto || !root.GetOrvaLogo() || *root.GetOrvaLogo() == nullptr) return;
    // Only the V1 form is known; any other type is logged and leaves no logo.
    const auto* logo = dynamic_cast<const tinyzdom2::OrvaLogoV1*>(root.GetOrvaLogo()->get());
    if (logo == nullptr) {
        log::Error("SceneView::SetupLogo: unknown orva-logo type");
        return;
    }
    if (setup_.images && setup_.assets) {
        logoView_ = std::make_unique<KestoLogoWatermark>(*setup_.images, *setup_.assets, *logo, logoHost_);
    }
}

SwfViewResources SceneView::SwfResources() {
    return SwfViewResources{.scene = renderScene_, .modelMaps = setup_.modelMaps, .shapes = setup_.models};
}

VideoPosterResources SceneView::VideoResources() {
    return VideoPosterResources{.scene = renderScene_,
                                .models = setup_.models,
                                .modelMaps = setup_.modelMaps,
                                .resourceFolder = setup_.resourceFolder};
}

ShapeViewContext SceneView::ShapeContext() {
    return ShapeViewContext{.scene = renderScene_, .models = setup_.models, .observer = this};
}

// Picks the view by object kind; kinds not listed, a shape of another kind, media or graphics
// without model maps and videos without a render scene yield null and nothing is stored. Otherwise
// the scene view owns the new view.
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
        case ZObjectKind::Image:
        case ZObjectKind::AnimatedImage:
        case ZObjectKind::Text:
        case ZObjectKind::RichText:
            if (setup_.modelMaps != nullptr) view = CreateMediaEntityView(MediaResources(), object, this);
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
        case ZObjectKind::VideoEmbedded:
            if (renderScene_ != nullptr) {
                view = std::make_unique<OnCanvasVideoView>(*this, VideoResources(), static_cast<ZVideoEmbedded*>(object),
                                                           setup_.ui, setup_.audio, setup_.makeVideoPlayer,
                                                           setup_.releaseVideoPlayer);
            }
            break;
        case ZObjectKind::VideoExternal:
            if (renderScene_ != nullptr) {
                view = std::make_unique<VideoView>(*this, VideoResources(), static_cast<ZVideoExternal*>(object));
            }
            break;
        case ZObjectKind::SwfGraphics:
            if (setup_.modelMaps != nullptr) view = std::make_unique<ZSwfView>(SwfResources(), static_cast<ZSwfGraphics*>(object), this);
            break;
        case ZObjectKind::Pdf:
            if (setup_.modelMaps != nullptr) view = std::make_unique<ZSwfView>(SwfResources(), static_cast<ZPdf*>(object), this);
            break;
        case ZObjectKind::ChartPdf:
            if (setup_.modelMaps != nullptr) view = std::make_unique<ZSwfView>(SwfResources(), static_cast<ZChartPdf*>(object), this);
            break;
        case ZObjectKind::Slide:
            if (setup_.modelMaps != nullptr) view = std::make_unique<ZSwfView>(SwfResources(), static_cast<ZSlide*>(object), this);
            break;
        default:
            // Containers, frames without drawing and zoom areas are drawn by nothing.
            break;
    }
    if (!view) return nullptr;
    views_.push_back(std::move(view));
    return views_.back().get();
}

// Order: backgrounds, each view's sync, the canvas root's opacity, the zeb loader, the scene's
// changed flag and the shared spinner animation; the last two only ever raise the redraw flag
// here.
void SceneView::Update(double time) {
    time_ = time;
    if (backgrounds_) backgrounds_->Update(time);
    for (const auto& view : views_) view->SyncWithEntity();
    if (renderScene_ && scene_) {
        if (render::EntityGroup* root = renderScene_->GetRoot()) {
            // The whole canvas fades with the scene's content opacity through its root entity.
            static_cast<render::Entity*>(root)->SetAlpha(scene_->GetContentOpacity());
        }
    }
    zebLoader_.Update(time);
    if (scene_ && scene_->HasChanged()) {
        needsRedraw_ = true;
        // Cleared once noticed, so one change asks for one redraw.
        scene_->ClearChanged();
    }
    if (common::LoadingSpinner::AnimateAll(time)) needsRedraw_ = true;
}

// Only objects inside the current camera's bounds are marked with this frame number, along with
// backgrounds and logo; objects outside stay unmarked.
void SceneView::MarkAssetsUsed(int32_t assetFrame) {
    if (!scene_) return;
    if (backgrounds_) backgrounds_->MarkAssetsUsed(assetFrame);
    for (ZObject* object : scene_->QueryObjects(CurrentCamera().GetBounds())) {
        // Parts of another entity are marked through their owner's view.
        if (object->GetOwner() != nullptr || !object->IsVisible()) continue;
        if (auto* view = dynamic_cast<EntityView*>(object->GetView())) view->SetResourceMode(assetFrame);
    }
    if (logoView_) logoView_->SetUsedFrame(assetFrame);
}

// Without a scene a default-constructed camera is returned; it is static so the reference stays
// valid.
const Camera& SceneView::CurrentCamera() const {
    static const Camera kNoScene;
    return scene_ ? scene_->GetCameraController().GetCamera() : kNoScene;
}

// Draws into GetViewportRect's rectangle with the current camera. When waiting for completeness
// the logo is left off an incomplete picture; lines from both debug aids are gathered and flushed
// once.
render::RenderSceneResult SceneView::Render(render::RenderContext& context, bool waitForComplete,
                                            bool imageAnimationEnabled) {
    const Rect2i drawn = GetViewportRect();
    const Camera& camera = CurrentCamera();
    UpdateGrid(drawn);
    const render::RenderSceneResult result =
        RenderContent(context, drawn, camera, waitForComplete, imageAnimationEnabled);
    if (layers_.logo && logoView_ && (!waitForComplete || IsComplete(result))) {
        logoView_->Render(context, viewport_, drawn);
    }
    bool debugLines = false;
    if (debug_.showOverviewBounds && scene_) {
        DrawBoxOutline(context, GetOverviewBounds(*scene_), camera, drawn, kOverviewOutlineColor);
        debugLines = true;
    }
    if (debug_.showCentreCross) {
        DrawCentreCross(context, drawn);
        debugLines = true;
    }
    if (debugLines) context.FlushDebugLines();
    return result;
}

// The same content drawing into a caller's rectangle fitted to the camera's aspect ratio, without
// logo or debug lines.
render::RenderSceneResult SceneView::RenderContentInRect(render::RenderContext& context, const Rect2i& rect,
                                                         bool waitForComplete, bool imageAnimationEnabled) {
    return RenderContent(context, GetViewportRectFor(rect), CurrentCamera(), waitForComplete, imageAnimationEnabled);
}

// Draws at another camera and time, then updates the views back to the saved time. The redraw flag
// ends set if it was set before or either update set it, so a capture never swallows a pending
// redraw. Image animation is off for it.
render::RenderSceneResult SceneView::RenderCameraInRect(render::RenderContext& context, const Rect2i& rect,
                                                        const Camera& camera, double time, bool waitForComplete) {
    const double savedTime = time_;
    const bool savedRedraw = needsRedraw_;
    Update(time);
    const render::RenderSceneResult result =
        RenderContent(context, FitRectToAspect(rect, camera.GetAspectRatio()), camera, waitForComplete, false);
    Update(savedTime);
    needsRedraw_ = savedRedraw || needsRedraw_;
    return result;
}

render::RenderSceneResult SceneView::RenderContent(render::RenderContext& context, const Rect2i& rect,
                                                   const Camera& camera, bool waitForComplete,
                                                   bool imageAnimationEnabled) {
    const ImageAnimationScope animation(imageAnimationEnabled);
    render::RenderSceneResult result;
    if (backgrounds_) {
        if (layers_.backgroundFill) backgrounds_->FillBackground(context, rect);
        if (layers_.backgroundLayers) result = backgrounds_->Render(context, rect, camera, waitForComplete);
    }
    // The canvas over an unfinished background would be thrown away with it.
    if (waitForComplete && !IsComplete(result)) return result;
    result = MergeRenderResults(result, RenderCanvas(context, rect, camera, waitForComplete));
    // Counts every complete drawing, captures included; without waitForComplete the count still
    // grows whenever the result happens to be complete.
    if (IsComplete(result)) ++completeRenders_;
    return result;
}

render::RenderSceneResult SceneView::RenderCanvas(render::RenderContext& context, const Rect2i& rect,
                                                  const Camera& camera, bool waitForComplete) {
    // Nothing is drawn and a default result returned when content is off or there is no render
    // scene.
    if (!layers_.content || renderScene_ == nullptr) return {};
    render::ViewParams params = MakeRenderCamera(camera, rect);
    params.time = time_;
    render::CanvasRenderer& canvas = render::CanvasRenderer::Get();
    const render::RenderSceneResult result = canvas.RenderScene(context, *renderScene_->GetImpl(), params, waitForComplete);
    // Kept for DescribeIncomplete, so its answer reflects the latest canvas drawing, capture or
    // not.
    canvasPending_.assign(canvas.GetPendingEntities().begin(), canvas.GetPendingEntities().end());
    return result;
}

// Views of objects in the camera's bounds, skipping fully transparent objects and those without an
// entity view.
std::vector<const EntityView*> SceneView::VisibleViews(const Camera& camera) const {
    std::vector<const EntityView*> views;
    if (!scene_) return views;
    for (ZObject* object : scene_->QueryObjects(camera.GetBounds())) {
        const auto* view = dynamic_cast<const EntityView*>(object->GetView());
        if (view != nullptr && object->GetOpacity() != 0.0f) views.push_back(view);
    }
    return views;
}

// True only if every such view has loaded and waits for no content; with no visible views it is
// true.
bool SceneView::AreVisibleViewsLoaded(const Camera& camera) const {
    for (const EntityView* view : VisibleViews(camera)) {
        if (!view->IsLoaded() || view->IsAwaitingContent()) return false;
    }
    return true;
}

// Lists what a drawing still waits for: the background when not ready, then each visible view not
// loaded or pending, named by its object and content. Example: a loaded video still without a
// frame gives the object's text, its file name and then (content pending).
std::vector<std::string> SceneView::DescribeIncomplete(const Camera& camera) const {
    std::vector<std::string> names;
    if (backgrounds_ && !backgrounds_->IsReady()) names.emplace_back("the background");
    for (const EntityView* view : VisibleViews(camera)) {
        const render::Entity* entity = view->GetRenderEntity();
        // The canvas knows only the entities below its root: a view deeper down (an object on a
        // page) tells itself what it still waits for.
        const bool pending = view->IsAwaitingContent() ||
                             (entity != nullptr && std::find(canvasPending_.begin(), canvasPending_.end(),
                                                             entity->GetImpl()) != canvasPending_.end());
        if (view->IsLoaded() && !pending) continue;
        std::string name = ToString(view->GetObject(), "[object]");
        if (const std::string content = view->DescribeContent(); !content.empty()) name += " " + content;
        names.push_back(name + (view->IsLoaded() ? " (content pending)" : " (loading)"));
    }
    return names;
}

// Example: drawn at (0, 0) sized 800 by 600 puts the centre at (400, 300), with arms from 370 to
// 430 across and 270 to 330 down.
void SceneView::DrawCentreCross(render::RenderContext& context, const Rect2i& drawn) const {
    const auto cx = static_cast<float>(drawn.x + 0.5 * drawn.width);
    const auto cy = static_cast<float>(drawn.y + 0.5 * drawn.height);
    context.AddDebugLine({cx - kCentreCrossArm, cy}, {cx + kCentreCrossArm, cy}, kCentreCrossColor);
    context.AddDebugLine({cx, cy - kCentreCrossArm}, {cx, cy + kCentreCrossArm}, kCentreCrossColor);
}

// Screen points map through the current camera and the same viewport rectangle that Render draws
// into.
glm::dvec2 SceneView::ScreenToWorld(glm::vec2 screen) const {
    return viewer::ScreenToWorld(screen, CurrentCamera(), GetViewportRect());
}

// Without a scene the ratio reads 1 and SetCameraAspect below does nothing.
float SceneView::GetCameraAspectRatio() const {
    return scene_ ? scene_->GetCameraController().GetAspectRatio() : 1.0f;
}

void SceneView::SetCameraAspect(float aspect) {
    if (scene_) scene_->GetCameraController().SetAspectRatio(aspect);
}

// The viewport is kept whatever its size. With aspectRatio_ at 0 the camera follows the viewport:
// 1920 by 1080 sets about 1.778.
void SceneView::SetViewport(const Rect2i& viewport) {
    viewport_ = viewport;
    // A minimised window has no shape to follow: its ratio would be 0, infinite or NaN.
    if (viewport.width <= 0 || viewport.height <= 0) return;
    if (aspectRatio_ == 0.0f) SetCameraAspect(static_cast<float>(viewport.width) / static_cast<float>(viewport.height));
}

// 0 asks to follow the viewport: 800 by 600 gives 1.333, and an empty viewport leaves the camera
// untouched and returns its current ratio. Any other value is set as it is and returned.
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

// Async-loaded views go to the tail, others to the head, each moved only when not already there;
// calling it again for a view already at its end does nothing.
void SceneView::OnViewLoading(EntityView* view) {
    LoadingListNode* node = view;
    if (view->IsAsyncLoaded()) {
        if (loadingViews_.prev != node) node->MoveBefore(&loadingViews_);
    } else if (loadingViews_.next != node) {
        node->MoveBefore(loadingViews_.next);
    }
}

void SceneView::OnViewLoaded(EntityView* view) { static_cast<LoadingListNode*>(view)->Unlink(); }

// Ready when each loading view loads asynchronously and can already render, and background and
// logo are ready; since non-async views sit at the head, one of them fails the walk at its first
// step.
bool SceneView::AreLoadingViewsReady() const {
    for (IntrusiveListNode* node = loadingViews_.next; node != &loadingViews_; node = node->next) {
        const EntityView* view = EntityView::FromLoadingNode(node);
        if (!view->IsAsyncLoaded() || !view->IsReadyToRender()) return false;
    }
    return (!backgrounds_ || backgrounds_->IsReady()) && (!logoView_ || logoView_->IsLoaded());
}

// Stricter than AreLoadingViewsReady: the list must be empty and the background fully loaded, not
// just ready to render.
bool SceneView::IsFullyLoaded() const {
    return !loadingViews_.IsLinked() && (!backgrounds_ || backgrounds_->IsLoaded()) &&
           (!logoView_ || logoView_->IsLoaded());
}

// The grid exists only while the debug flag is on and is dropped as soon as it goes off; it needs
// a render scene, models and images.
void SceneView::UpdateGrid(const Rect2i& drawn) {
    if (!debug_.showGrid) {
        grid_.reset();
        return;
    }
    if (renderScene_ == nullptr || setup_.models.models == nullptr || setup_.images == nullptr) return;
    if (!grid_) grid_ = std::make_unique<GridEntity>(*renderScene_, *setup_.models.models, *setup_.images);
    const Camera& camera = CurrentCamera();
    // The grid turns with the camera only when asked; the angle is kept in single precision.
    const float angle = debug_.gridFollowsRotation ? camera.r * -0.017453292f : 0.0f;
    const double size = debug_.gridSize;
    // axis1 and axis2 are perpendicular vectors of gridSize length turned by the angle: at angle 0
    // they are (size, 0) and (0, size).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    grid_->Update(MakeRenderCamera(camera, drawn).camera,
                  CanvasGridFrame{.spacing = glm::dvec2(debug_.gridSpacing),
                                  .origin = glm::dvec2(0.0),
                                  .axis1 = glm::dvec2(size * c, size * s),
                                  .axis2 = glm::dvec2(-size * s, size * c)});
}

}  // namespace talvo::viewer
