#pragma once
// Everything that belongs to one opened document: the document itself, the scene built from it,
// the viewer's path, the model caches, the scene view, the navigation system and canvas interaction
// of the document's type, the activity reporter and the loading status with its progress. The viewer
// loads every document it opens into its one holder; the asset and sound managers outlive the loads.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "document/open/Document.h"
#include "foundation/path/Path.h"
#include "foundation/signal/Signal.h"
#include "foundation/types/IntegerGeometry.h"
#include "platform/Window.h"
#include "viewer/app/LoadingStatus.h"
#include "viewer/app/PresentationNavigation.h"
#include "viewer/app/ViewerSettings.h"
#include "viewer/navigation/PresentLogger.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/ZPath.h"
#include "viewer/tiles/AssetManagerZebSource.h"
#include "viewer/views/ModelMaps.h"
#include "viewer/views/SceneView.h"
#include "viewer/views/ShapeViews.h"

namespace talvo::render {
class GlyphCaches;
class ImageResourceManager;
class RenderContext;
class RendererInterface;
class Scene;
}  // namespace talvo::render

namespace talvo::viewer {

class AssetManager;
class ITiledImageLoader;
class SoundManager;

// What the canvas of a presentation is made with: from the renderer in the program, from a fixture
// in tests.
struct PresentationServices {
    render::Scene* renderScene = nullptr;
    ShapeModelMaker models;
    render::ImageResourceManager* images = nullptr;
    render::RendererInterface* renderer = nullptr;
    // The viewer's loader of tiled images; none leaves image objects without content.
    ITiledImageLoader* tiledImages = nullptr;
    // Without it no text is drawn (fixtures that only count shapes).
    render::GlyphCaches* glyphs = nullptr;
    // Draws the controls of on-canvas videos; without it they play without controls.
    UIManager* ui = nullptr;
    // Takes the sound of on-canvas videos; without it they play silent.
    IAudioManager* audio = nullptr;
};

// The aspect ratio of each document aspect code: 0 follows the window, 1 is 4:3, 2 is 16:9.
float DocumentAspectRatio(int32_t aspectCode);

class LoadedPresentation {
public:
    LoadedPresentation(AssetManager& assets, SoundManager& sounds);
    ~LoadedPresentation();
    LoadedPresentation(const LoadedPresentation&) = delete;
    LoadedPresentation& operator=(const LoadedPresentation&) = delete;

    // Once, before the first load; the viewport reaches the scene view at the load.
    void Init(const Rect2i& viewport, const PresentationServices& services, const Path& resourceFolder);
    // Replaces the maker of navigation systems (tests give their own).
    void SetNavigationFactory(NavigationFactory factory) { navigationFactory_ = std::move(factory); }

    // Builds the presentation of `document`. False, after an ERROR line, for a document type that has
    // no navigation: nothing of it is kept, and the holder stays empty.
    [[nodiscard]] bool Load(Document document, const Path& cacheFolder, const ViewerSettings& settings,
                            int32_t logoType);
    // Back to the state after construction (Init's values, input and image-animation switches stay).
    void Reset();

    // Per frame: canvas interaction, navigation, scene, scene view, asset marks, loading status.
    void Update(double time);
    // Clears the context, then draws the presentation. True when the frame counts as complete (without
    // `waitForComplete`: whenever something is loaded); false while nothing is loaded.
    bool Render(render::RenderContext& context, bool waitForComplete);
    // What a complete picture of the current view still waits for, named for a log line.
    std::vector<std::string> DescribeIncomplete() const;
    // The view the navigation shows at `position`, drawn at width x height with the objects visible
    // there and in the plain view mode; the live view keeps its own. False while nothing is loaded or
    // an object visible in that view has not loaded yet (the caller tries again later).
    bool RenderThumbnail(render::RenderContext& context, const PathPosition& position, int32_t width, int32_t height,
                         double time, bool waitForComplete);
    // The scene view needs no redraw and its time has not passed what the last complete frame showed.
    bool IsFrameUpToDate() const;
    // Nothing is animating or waiting to be drawn.
    bool IsIdle() const;

    void SetViewport(const Rect2i& viewport);
    void SetAspectRatio(float ratio);
    float GetAspectRatio() const { return aspectRatio_; }
    float GetDocumentAspectRatio() const;
    void SetInputEnabled(bool enabled) { inputEnabled_ = enabled; }
    bool IsInputEnabled() const { return inputEnabled_; }
    bool HandleEvent(const InputEvent& event);
    bool IsImageAnimationEnabled() const { return imageAnimationEnabled_; }
    void SetImageAnimationEnabled(bool enabled) { imageAnimationEnabled_ = enabled; }

    // These need a navigation system; without one they do nothing and answer false.
    void SaveState(Json::Value& value);
    void RestoreState(const Json::Value& value);
    void EnableWebcam(bool on);
    void SetPresenterVideoSize(int width, int height);
    bool IsViewModeAnimating();
    bool SetPresenterNote(const PathPosition& position, const std::string& note);

    INavigationSystem* GetNavigationSystem() const { return navigationSystem_.get(); }
    UIResponder* GetCanvasInteraction() const { return canvasInteraction_.get(); }
    const Document& GetDocument() const { return document_; }
    Scene& GetScene() { return scene_; }
    const ZPath& GetPath() const { return path_; }
    const std::vector<PathStep>& GetPathSteps() const { return path_.GetSteps(); }
    PresentLogger& GetPresentLogger() { return presentLogger_; }
    SceneView& GetSceneView() { return sceneView_; }
    Rect2i GetViewportRect() const { return sceneView_.GetViewportRect(); }
    const common::ModelMaps* GetModelMaps() const { return modelMaps_.get(); }
    const Path& GetResourceFolder() const { return resourceFolder_; }
    int32_t GetLogoType() const { return logoType_; }

    LoadingStatus GetLoadingStatus() const { return loadingStatus_->Get(); }
    Signal<LoadingStatus>& GetLoadingStatusSignal() { return *loadingStatus_; }
    float GetLoadingProgress() const { return loadingProgress_->Get(); }
    Signal<float>& GetLoadingProgressSignal() { return *loadingProgress_; }
    bool IsFullyLoaded() const { return sceneView_.IsFullyLoaded(); }
    bool HasEmbeddedVideo() const;
    bool HasExternalVideo() const;
    bool IsKestoDocument() const;
    // The canvas interaction's cursor (arrow or hand), the arrow without one; the window shows it.
    platform::CursorKind GetCursor() const;

    // Progress done / total, 1 when there is nothing to count.
    void SetLoadingProgress(int32_t done, int32_t total);
    // The status right after a load, and its advance every frame.
    void BeginLoadingStatus();
    void UpdateLoadingStatus();
    void MarkSoundsUsed(int32_t frame);

private:
    bool HasKind(ZObjectKind kind) const;
    // The asset manager's counts of what the document asked for and what is done.
    void CountAssets(int32_t& done, int32_t& total) const;
    void SetStatus(LoadingStatus status, const char* line);

    Rect2i viewport_;
    AssetManager& assets_;
    // What the animated-image loader asks of the asset manager.
    AssetManagerZebSource zebAssets_{assets_};
    SoundManager& sounds_;
    Path resourceFolder_{Root::Default};
    PresentationServices services_;
    NavigationFactory navigationFactory_ = CreatePresentationNavigation;
    Document document_;
    Scene scene_;
    ZPath path_;
    std::unique_ptr<INavigationSystem> navigationSystem_;
    std::unique_ptr<common::ModelMaps> modelMaps_;
    SceneView sceneView_;
    std::unique_ptr<UIResponder> canvasInteraction_;
    float aspectRatio_ = 0.0f;
    int32_t logoType_ = 0;
    bool inputEnabled_ = true;
    double frameValidUntil_ = 0.0;
    bool imageAnimationEnabled_ = true;
    PresentLogger presentLogger_;
    // Made again in place at every reset: every observer goes, references to the signals stay good.
    std::optional<Signal<LoadingStatus>> loadingStatus_;
    std::optional<Signal<float>> loadingProgress_;
};

}  // namespace talvo::viewer
