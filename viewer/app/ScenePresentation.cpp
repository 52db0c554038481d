/*
 * Keeps one opened document, with everything built from it, in a single Loaded bundle, so opening,
 * resetting or destroying replaces or drops all of it together. Open builds the bundle step by
 * step (document, scene, path, cursor, render scene, view) and publishes it only after every step
 * succeeded. The viewport is kept on the presentation itself, so it outlives a reopen. Update
 * advances scene and view, Render and RenderThumbnail share DrawCanvas, and Step moves the cursor
 * and animates the camera to CameraFor's framing. Each change of open document, viewport, aspect
 * or path step clears lastRenderComplete_, so IsIdle asks for another frame.
 */
#include "viewer/app/ScenePresentation.h"

#include <variant>

#include "document/open/Document.h"
#include "foundation/log/Log.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RendererInterface.h"
#include "render/scene/Scene.h"
#include "viewer/camera/CameraFraming.h"
#include "viewer/navigation/PathCursor.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/ZObject.h"
#include "viewer/scene/ZPath.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

// Maps the document's stored code: 1 gives 4/3 (about 1.333) and 2 gives 16/9 (about 1.778); any
// other code gives 0, reported as custom or none.
float AspectRatioOf(const Document& document) {
    switch (document.GetAspectRatio()) {
        case 1:
            return 4.0f / 3.0f;
        case 2:
            return 16.0f / 9.0f;
        default:
            return 0.0f;
    }
}

}  // namespace

// The destructor body runs before the members go: the view lets go first, then the render scene is
// destroyed. After that the members are destroyed in reverse order, so the cursor, built from the
// path, goes before the path.
struct ScenePresentation::Loaded {
    Document document;
    Scene scene;
    ZPath path;
    std::unique_ptr<PathCursor> cursor;
    render::Scene* renderScene = nullptr;
    SceneView view;

    ~Loaded() {
        // Views let go of their entities before the render scene goes.
        view.Reset();
        if (renderScene != nullptr) render::RendererInterface::Get().DestroyScene(renderScene);
    }
};

// Defaulted here rather than in the header because unique_ptr<Loaded> needs Loaded complete where
// it is destroyed.
ScenePresentation::ScenePresentation() = default;

ScenePresentation::~ScenePresentation() = default;

bool ScenePresentation::IsOpen() const { return loaded_ != nullptr; }

void ScenePresentation::Reset() {
    loaded_.reset();
    lastRenderComplete_ = false;
}

ViewerOpenResult ScenePresentation::Open(const std::string& xml) {
    // Reset comes first and the bundle is built in a local, so every early return leaves nothing
    // open and the partial bundle is torn down by ~Loaded.
    Reset();
    auto loaded = std::make_unique<Loaded>();
    switch (Document::OpenFromXml(xml, &loaded->document)) {
        case Document::kOpened:
            break;
        case Document::kOpenedWithUnknownItems:
            // A document that parsed but holds unknown items is refused, not opened.
            return ViewerOpenResult::kUnknownElement;
        default:
            return ViewerOpenResult::kNotDocumentXml;
    }
    const auto& root = loaded->document.GetRoot();
    loaded->scene.Load(&loaded->document, SceneOptions{});
    loaded->path.Build(root.GetPath(), root.GetBackgroundSound(), loaded->scene);
    loaded->cursor = std::make_unique<PathCursor>(loaded->path);
    loaded->renderScene = render::RendererInterface::Get().CreateScene();
    // With no render scene, ~Loaded skips DestroyScene; the failure is reported as
    // kNotDocumentXml.
    if (loaded->renderScene == nullptr) {
        log::Error("ScenePresentation::Open: the renderer made no scene");
        return ViewerOpenResult::kNotDocumentXml;
    }
    loaded->view.Init(SceneViewSetup{.viewport = viewport_,
                                     .scene = &loaded->scene,
                                     .renderScene = loaded->renderScene,
                                     .models = ShapeModelMaker::FromRenderer()});
    loaded->view.SetViewport(viewport_);
    // The view returns the ratio it actually uses, and that is what GetContentAspectRatio reports.
    contentAspect_ = loaded->view.SetAspectRatio(AspectRatioOf(loaded->document));
    loaded->scene.LoadViewsInPathOrder(loaded->path.GetSteps(), nullptr);
    loaded_ = std::move(loaded);
    // The presentation opens on its overview.
    loaded_->scene.GetCameraController().SetCamera(
        CameraFor(kInvalidPathPosition, loaded_->view.GetCameraAspectRatio()));
    return ViewerOpenResult::kOpened;
}

void ScenePresentation::SetViewport(const Rect2i& viewport) {
    viewport_ = viewport;
    // The viewport is kept even with nothing open, so the next Open initialises the view with it.
    if (loaded_ != nullptr) loaded_->view.SetViewport(viewport);
    lastRenderComplete_ = false;
}

void ScenePresentation::Update(double time) {
    // Stored even with nothing open; DrawCanvas stamps it on the render parameters.
    time_ = time;
    if (loaded_ == nullptr) return;
    loaded_->scene.Update(time);
    loaded_->view.Update(time);
}

// Precondition: loaded_ is non-null, which both callers check. The picture is complete only when
// the renderer reports nothing pending and full quality, and the view has either fully loaded or
// has its loading views ready.
bool ScenePresentation::DrawCanvas(render::RenderContext& context, const Camera& camera, const Rect2i& viewport,
                                   bool requireComplete) {
    context.Clear();
    render::ViewParams params = MakeRenderCamera(camera, viewport);
    params.time = time_;
    const render::RenderSceneResult result = render::CanvasRenderer::Get().RenderScene(
        context, *loaded_->renderScene->GetImpl(), params, requireComplete);
    return !result.contentPending && !result.belowDesiredQuality &&
           (loaded_->view.IsFullyLoaded() || loaded_->view.AreLoadingViewsReady());
}

bool ScenePresentation::Render(render::RenderContext& context, bool requireComplete) {
    if (loaded_ == nullptr) return false;
    const bool complete = DrawCanvas(context, loaded_->scene.GetCameraController().GetCamera(),
                                     loaded_->view.GetViewportRect(), requireComplete);
    // Change flags are cleared after every main draw, complete or not; thumbnails leave them
    // alone.
    loaded_->scene.ClearChanged();
    lastRenderComplete_ = complete;
    return complete;
}

bool ScenePresentation::RenderThumbnail(render::RenderContext& context, const PathPosition& position, int32_t width,
                                        int32_t height) {
    if (loaded_ == nullptr || width <= 0 || height <= 0) return false;
    // 320 x 180 gives 1.778; the thumbnail always asks for a complete picture and never touches
    // lastRenderComplete_.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return DrawCanvas(context, CameraFor(position, aspect), Rect2i(0, 0, width, height), true);
}

bool ScenePresentation::IsCameraSettled() const {
    if (loaded_ == nullptr) return true;
    const CameraController& controller = loaded_->scene.GetCameraController();
    const Camera& camera = controller.GetCamera();
    // Settled means no transition and exact equality of target and current position, size and
    // rotation.
    return !controller.IsInTransition() && controller.GetTargetPosition() == camera.GetPosition() &&
           controller.GetTargetSize() == camera.GetSize() && controller.GetTargetRotation() == camera.GetRotation();
}

bool ScenePresentation::IsValidPathPosition(const PathPosition& position) const {
    return loaded_ != nullptr && loaded_->cursor->IsValid(position);
}

const PathPosition& ScenePresentation::GetPathPosition() const {
    // With nothing open, a reference to the shared invalid-position constant is returned, which
    // stays valid.
    return loaded_ != nullptr ? loaded_->cursor->GetPosition() : kInvalidPathPosition;
}

bool ScenePresentation::Step(bool forward) {
    // The cursor refuses a step past either end, and then the camera is left where it is.
    if (loaded_ == nullptr || !loaded_->cursor->Step(forward)) return false;
    // Steps animate the camera, while Open sets it at once.
    loaded_->scene.GetCameraController().AnimateTo(
        CameraFor(loaded_->cursor->GetPosition(), loaded_->view.GetCameraAspectRatio()));
    lastRenderComplete_ = false;
    return true;
}

float ScenePresentation::GetDocumentAspectRatio() const {
    return loaded_ != nullptr ? AspectRatioOf(loaded_->document) : 0.0f;
}

float ScenePresentation::GetContentAspectRatio() const { return contentAspect_; }

void ScenePresentation::SetContentAspectRatio(float ratio) {
    if (loaded_ == nullptr) return;
    contentAspect_ = loaded_->view.SetAspectRatio(ratio);
    lastRenderComplete_ = false;
}

// For step 2 with action 3, actions 0 to 2 are scanned and the last ZoomToAction among them frames
// the view; with action 0, the step's own target does. An invalid position or a null target frames
// the padded content bounds, and an aspect of 0 or less is treated as 1.
Camera ScenePresentation::CameraFor(const PathPosition& position, float aspect) const {
    if (loaded_ == nullptr) return Camera{};
    const ZObject* target = nullptr;
    if (loaded_->cursor->IsValid(position)) {
        const PathStep& step = loaded_->path.GetSteps()[position.step];
        target = step.target;
        // The last zoom among the actions taken so far decides where the view is.
        for (int32_t i = 0; i < position.action && i < static_cast<int32_t>(step.actions.size()); ++i) {
            if (const auto* zoom = std::get_if<ZoomToAction>(&step.actions[i].action)) target = zoom->target;
        }
    }
    const TBounds2D<double> bounds =
        target != nullptr ? target->GetWorldBounds() : loaded_->scene.GetPaddedContentBounds();
    return CameraForBounds(bounds, aspect > 0.0f ? aspect : 1.0f);
}

}  // namespace talvo::viewer
