#pragma once
// The scene view turns the scene of one loaded presentation into pictures: one entity view per
// drawable scene object (chosen by the object's kind), the background layer stack, the logo, the
// list of views still loading, the per-frame update of all of them and the letter-boxing of the
// picture to the presentation's aspect.
//
// The camera's aspect belongs to the scene's camera controller: the view sets it from the
// presentation ratio or the window, and letter-boxes by it.
//
// A frame is drawn in layers: background fill, background layers, the canvas, the logo, then the
// debug aids (centre cross, overview outline) as debug lines flushed at the end of the frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/path/Path.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/RenderContext.h"
#include "render/core/RendererInterface.h"
#include "geometry/hittest/GeometryHitTest.h"
#include "render/backend/GeometryNames.h"
#include "render/scene/Scene.h"
#include "viewer/scene/Scene.h"
#include "viewer/tiles/ZEBImageLoader.h"
#include "viewer/views/BackgroundLayerStack.h"
#include "viewer/views/EntityView.h"
#include "viewer/views/GridEntity.h"
#include "viewer/views/LogoWatermarks.h"
#include "viewer/views/MediaViews.h"
#include "viewer/views/ModelMaps.h"
#include "viewer/views/ShapeViews.h"
#include "viewer/views/VideoPoster.h"

namespace talvo {
class IVideoPlayer;
class UIManager;
}  // namespace talvo

namespace talvo::viewer {

class IAudioManager;
struct SwfViewResources;

// Which layers Render draws; callers may switch them.
struct RenderLayerFlags {
    bool backgroundFill = true;
    bool backgroundLayers = true;
    bool content = true;
    bool logo = true;
};

// Debug aids drawn over the frame.
struct SceneDebugSwitches {
    bool showCentreCross = false;
    bool showOverviewBounds = false;
    bool showGrid = false;
    bool gridFollowsRotation = false;
    float gridSize = 1000.0f;
    float gridSpacing = 128.0f;
};

// The result standing for two layers drawn into one picture: an incomplete one wins (its key is 0),
// and of two complete ones the one that expires first.
render::RenderSceneResult MergeRenderResults(const render::RenderSceneResult& below,
                                             const render::RenderSceneResult& above);

// The logo over the canvas, as the host asks for it; other values show none.
enum class LogoType : int32_t {
    None = 0,
    DocumentLogo = 1,      // the document's own logo
    EditionWatermark = 2,  // the viewer edition's watermark
};

// What the logo of the edition watermark opens when clicked.
inline constexpr const char* kWatermarkLink = "https://talvo.invalid/";

// Everything the scene view draws with; nothing of it is owned. Left out, a part is simply not
// made: media objects have views only with the model maps, the background only with the renderer,
// the logo only with the image resource manager (and the asset manager, for the document's logo).
struct SceneViewSetup {
    Rect2i viewport;
    Scene* scene = nullptr;
    // The canvas render scene, made and destroyed by the caller through the renderer.
    render::Scene* renderScene = nullptr;
    ShapeModelMaker models;
    // The document's resource caches and the loader of tiled images.
    common::ModelMaps* modelMaps = nullptr;
    ITiledImageLoader* tiledImageLoader = nullptr;
    // The viewer's resource folder (images of spinners and watermarks).
    Path resourceFolder;
    render::RendererInterface* renderer = nullptr;
    render::ImageResourceManager* images = nullptr;
    AssetManager* assets = nullptr;
    IZebAssetSource* zebAssets = nullptr;
    render::GlyphCaches* glyphs = nullptr;
    text::FontManager* fonts = nullptr;
    FontRegistry* fontRegistry = nullptr;
    LogoType logoType = LogoType::None;
    // Draws the on-canvas videos' control overlays; without it the videos have none.
    UIManager* ui = nullptr;
    // Takes the on-canvas videos' sound; without it they play silent.
    IAudioManager* audio = nullptr;
    // Where on-canvas videos get their players; empty: the engine's video-playback service.
    std::function<IVideoPlayer*()> makeVideoPlayer;
    std::function<void(IVideoPlayer*)> releaseVideoPlayer;
};

class SceneView final : public IEntityViewObserver {
public:
    SceneView() = default;
    ~SceneView() override;
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Resets, then makes the background, the views of every object of the scene in scene order and
    // the logo, and has the scene file its objects by the views' bounds. Views do not load yet.
    void Init(const SceneViewSetup& setup);
    // Lets go of every view, the background, the logo, the grid and the scene; the viewport, ratio,
    // time, redraw flag and switches stay.
    void Reset();

    // Per frame, before rendering: every view follows its object; the canvas takes the scene's
    // content opacity; a moved camera or a change of the scene asks for a redraw.
    void Update(double time);
    // The views of visible objects inside the camera's bounds mark their assets as needed in the
    // asset manager's frame `assetFrame`, so what is on screen downloads first.
    void MarkAssetsUsed(int32_t assetFrame);

    // Draws one frame into the letter-boxed viewport of `context`. With `waitForComplete`, nothing
    // above an incomplete background is drawn and an incomplete canvas is discarded.
    render::RenderSceneResult Render(render::RenderContext& context, bool waitForComplete, bool imageAnimationEnabled);
    // Backgrounds and canvas letter-boxed into `rect`: no logo and no debug aids.
    render::RenderSceneResult RenderContentInRect(render::RenderContext& context, const Rect2i& rect,
                                                  bool waitForComplete, bool imageAnimationEnabled);
    // As RenderContentInRect, seen through `camera` (letter-boxed to its aspect) with the views
    // updated to `time` and image animation off; the scene's camera and the view's time are left as
    // they were. What thumbnails and screenshots draw.
    render::RenderSceneResult RenderCameraInRect(render::RenderContext& context, const Rect2i& rect,
                                                 const Camera& camera, double time, bool waitForComplete);
    // The world point under a window point.
    glm::dvec2 ScreenToWorld(glm::vec2 screen) const;

    // The view of `object` by kind (null for kinds drawn by nothing); appended to the views.
    EntityView* CreateEntityView(ZObject* object);

    // The window area, and the presentation ratio (0: follow the window). An empty viewport (a
    // minimised window) changes no camera aspect.
    void SetViewport(const Rect2i& viewport);
    float SetAspectRatio(float ratio);
    const Rect2i& GetViewport() const { return viewport_; }
    // The ratio of the scene's camera (1 without a scene).
    float GetCameraAspectRatio() const;
    // The letter-boxed part of the viewport, or of any rectangle, at the camera's aspect.
    Rect2i GetViewportRect() const { return GetViewportRectFor(viewport_); }
    Rect2i GetViewportRectFor(const Rect2i& rect) const;

    // Views that load in one step stand before the asynchronous ones.
    void OnViewLoading(EntityView* view) override;
    void OnViewLoaded(EntityView* view) override;
    // Every loading view is asynchronous and ready to render, and so are background and logo.
    bool AreLoadingViewsReady() const;
    // Nothing is loading any more: views, background and logo.
    bool IsFullyLoaded() const;
    // The objects a complete picture through `camera` still waits for: visible ones (inside its
    // bounds, not transparent) whose views are loading or awaiting their content, and, for the scene's
    // own camera, those whose content the last canvas draw found pending; named for a log line (with
    // what their views say of their content), in scene order, with the background when it is not
    // ready. Empty when nothing is waited for.
    std::vector<std::string> DescribeIncomplete(const Camera& camera) const;
    // No visible object inside `camera`'s bounds has a view still loading or awaiting its content.
    bool AreVisibleViewsLoaded(const Camera& camera) const;
    const Camera& GetCamera() const { return CurrentCamera(); }

    // The logo for the document (`isKesto`: a kesto document) or the edition's watermark; a new one
    // replaces the old.
    void SetupLogo(bool isKesto);
    void SetupWatermark(bool isKesto);

    void SetNeedsRedraw(bool needed) { needsRedraw_ = needed; }
    bool NeedsRedraw() const { return needsRedraw_; }
    double GetTime() const { return time_; }
    // How many drawings (of the window, a screenshot or a thumbnail) were complete so far.
    uint64_t GetCompleteRenderCount() const { return completeRenders_; }
    Scene* GetScene() const { return scene_; }
    render::Scene* GetRenderScene() const { return renderScene_; }
    const std::vector<std::unique_ptr<EntityView>>& GetViews() const { return views_; }
    ILogoView* GetLogoView() const { return logoView_.get(); }
    BackgroundLayerStack* GetBackgrounds() const { return backgrounds_.get(); }
    const GridEntity* GetGrid() const { return grid_.get(); }
    RenderLayerFlags& GetRenderLayerFlags() { return layers_; }
    SceneDebugSwitches& GetDebugSwitches() { return debug_; }

private:
    const Camera& CurrentCamera() const;
    render::RenderSceneResult RenderContent(render::RenderContext& context, const Rect2i& rect, const Camera& camera,
                                            bool waitForComplete, bool imageAnimationEnabled);
    render::RenderSceneResult RenderCanvas(render::RenderContext& context, const Rect2i& rect, const Camera& camera,
                                           bool waitForComplete);
    // The visible objects' views inside `camera`'s bounds.
    std::vector<const EntityView*> VisibleViews(const Camera& camera) const;
    void DrawCentreCross(render::RenderContext& context, const Rect2i& drawn) const;
    void UpdateGrid(const Rect2i& drawn);
    MediaViewResources MediaResources();
    TiledImageSource TiledImages();

    // Without a scene there is no camera to change.
    void SetCameraAspect(float aspect);
    ShapeViewContext ShapeContext();
    SwfViewResources SwfResources();
    VideoPosterResources VideoResources();

    Rect2i viewport_;
    Scene* scene_ = nullptr;
    float aspectRatio_ = 0.0f;
    std::vector<std::unique_ptr<EntityView>> views_;
    render::Scene* renderScene_ = nullptr;
    // What Init was given; the viewport and the scene live above.
    SceneViewSetup setup_;
    std::unique_ptr<BackgroundLayerStack> backgrounds_;
    SceneViewLogoHost logoHost_{*this};
    std::unique_ptr<ILogoView> logoView_;
    std::unique_ptr<GridEntity> grid_;
    ZEBImageLoader zebLoader_;
    std::unique_ptr<render::hittest::GeometryHitTest> hitTest_;
    double time_ = 0.0;
    uint64_t completeRenders_ = 0;
    IntrusiveListNode loadingViews_;
    bool needsRedraw_ = true;
    // The canvas entities the last draw found pending (compared, never followed).
    std::vector<const render::EntityImpl*> canvasPending_;
    RenderLayerFlags layers_;
    SceneDebugSwitches debug_;
};

}  // namespace talvo::viewer
