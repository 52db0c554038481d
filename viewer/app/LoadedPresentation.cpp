/*
 * Holds everything built from one opened document and drives it frame by frame. Load refuses
 * document types without navigation, then registers fonts and sounds, builds the scene and its
 * path, sets up the model caches and scene view, and asks the navigation factory for a navigation
 * system and canvas interaction. Update advances interaction, navigation, scene and view, stamps
 * the assets still in use and moves the loading status forward. Render, RenderThumbnail and IsIdle
 * read the scene view, and Reset and the destructor take things down with listeners before what
 * they listen to.
 */
#include "viewer/app/LoadedPresentation.h"

#include <utility>

#include "viewer/assetmanager/AssetManager.h"
#include "foundation/log/Log.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/core/RenderContext.h"
#include "viewer/interaction/CanvasInteractionBase.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/scene/PresentEditingUtils.h"

namespace talvo::viewer {
namespace {

// The host's logo code; unknown values show none.
LogoType ToLogoType(int32_t code) {
    // Only the two known logo codes map through; any other integer, including zero, gives
    // LogoType::None.
    switch (code) {
        case static_cast<int32_t>(LogoType::DocumentLogo): return LogoType::DocumentLogo;
        case static_cast<int32_t>(LogoType::EditionWatermark): return LogoType::EditionWatermark;
        default: return LogoType::None;
    }
}

}  // namespace

// Codes other than 1 and 2 give 0, which the scene view takes as no fixed ratio; code 2 gives 16 /
// 9 ≈ 1.778.
float DocumentAspectRatio(int32_t aspectCode) {
    switch (aspectCode) {
        case 1:
            return 4.0f / 3.0f;
        case 2:
            return 16.0f / 9.0f;
        default:
            return 0.0f;
    }
}

LoadedPresentation::LoadedPresentation(AssetManager& assets, SoundManager& sounds)
    : assets_(assets), sounds_(sounds) {
    // Both signals are made in place here and again at each Reset, so an observer attached before
    // a load does not outlive it.
    loadingStatus_.emplace(LoadingStatus::NothingLoaded);
    loadingProgress_.emplace(0.0f);
}

LoadedPresentation::~LoadedPresentation() {
    // Views and interaction hold on to the scene and the navigation: they go first.
    canvasInteraction_.reset();
    sceneView_.Reset();
    navigationSystem_.reset();
}

void LoadedPresentation::Init(const Rect2i& viewport, const PresentationServices& services,
                              const Path& resourceFolder) {
    viewport_ = viewport;
    services_ = services;
    resourceFolder_ = resourceFolder;
}

bool LoadedPresentation::Load(Document document, const Path& cacheFolder, const ViewerSettings& settings,
                              int32_t logoType) {
    // Clearing first means a refused or failed load leaves the holder empty rather than holding
    // the previous document.
    Reset();
    const int32_t type = document.GetRoot().GetTalvoType().GetValue();
    if (type != kMorenDocumentType && type != kKestoDocumentType) {
        // Nothing would ever navigate it or move its loading status on: it is refused whole.
        const tinyzdom2::TalvoType& written = document.GetRoot().GetTalvoType();
        // A type written as text is logged by its text; otherwise it is logged by its numeric
        // value.
        if (*written.GetText() != '\0') {
            log::Error("Unsupported talvo type %s", written.GetText());
        } else {
            log::Error("Unsupported talvo type %s", written.GetValue());
        }
        return false;
    }
    document_ = std::move(document);
    logoType_ = logoType;
    // Fonts are registered only for a document that reports itself loaded; sounds are registered
    // either way.
    if (document_.IsLoaded()) assets_.RegisterFonts(document_);
    sounds_.RegisterSounds(document_.CollectSounds(), assets_);

    scene_.Load(&document_, SceneOptions{.disableVideoDownload = settings.disableVideoDownload,
                                         .showExternalVideoPlayButton = settings.showExternalVideoPlayButton,
                                         .showEmbeddedVideoPlayButton = settings.showEmbeddedVideoPlayButton,
                                         .onCanvasVideoPlayback = settings.onCanvasVideoPlayback});
    const tinyzdom2::talvo& root = document_.GetRoot();
    // The path is built from the root's path and background sound against the loaded scene; the
    // two calls that follow need its steps.
    path_.Build(root.GetPath(), root.GetBackgroundSound(), scene_);
    scene_.OrderSubtopicsByPath(path_.GetSteps());
    // Without an image resource manager no model maps are made, and the scene view gets a null
    // pointer for them.
    if (services_.images != nullptr) {
        modelMaps_ = std::make_unique<common::ModelMaps>(cacheFolder, std::string(), *services_.images);
        modelMaps_->SetVectorGraphics(services_.models.models, services_.glyphs);
    }
    // Text is laid out with the font manager and drawn with the glyph caches: without both it is left
    // undrawn rather than half set up.
    const bool drawsText = assets_.GetFontManager() != nullptr && services_.glyphs != nullptr;
    sceneView_.Init(SceneViewSetup{.viewport = viewport_,
                                   .scene = &scene_,
                                   .renderScene = services_.renderScene,
                                   .models = services_.models,
                                   .modelMaps = modelMaps_.get(),
                                   .tiledImageLoader = services_.tiledImages,
                                   .resourceFolder = resourceFolder_,
                                   .renderer = services_.renderer,
                                   .images = services_.images,
                                   .assets = &assets_,
                                   .zebAssets = &zebAssets_,
                                   .glyphs = drawsText ? services_.glyphs : nullptr,
                                   .fonts = drawsText ? assets_.GetFontManager() : nullptr,
                                   .fontRegistry = drawsText ? assets_.GetFontRegistry() : nullptr,
                                   .logoType = ToLogoType(logoType),
                                   .ui = services_.ui,
                                   .audio = services_.audio});
    aspectRatio_ = DocumentAspectRatio(document_.GetAspectRatio());
    // The ratio is set after Init, so the view already has its viewport when the document's ratio
    // arrives.
    sceneView_.SetAspectRatio(aspectRatio_);
    scene_.LoadViewsInPathOrder(path_.GetSteps(), &assets_);

    // The default factory is CreatePresentationNavigation; tests may install another through
    // SetNavigationFactory.
    PresentationNavigation navigation = navigationFactory_(type, NavigationContext{.scene = scene_,
                                                                                   .path = path_,
                                                                                   .sceneView = sceneView_,
                                                                                   .sounds = sounds_,
                                                                                   .logger = presentLogger_,
                                                                                   .settings = settings});
    // A factory may still hand back no navigation, and the type check above does not guard against
    // that; everything set up so far is dropped again.
    if (navigation.navigation == nullptr) {
        Reset();
        return false;
    }
    canvasInteraction_ = std::move(navigation.interaction);
    navigationSystem_ = std::move(navigation.navigation);
    if (settings.autoStartAudioPlayback) navigationSystem_->StartAudioPlayback();
    // One update at time zero gives the view a first state before the loading status is computed
    // from the asset counts.
    sceneView_.Update(0.0);
    BeginLoadingStatus();
    return true;
}

void LoadedPresentation::Reset() {
    sceneView_.Reset();
    document_ = Document();
    // Whatever listens to the scene or the navigation goes before them.
    canvasInteraction_.reset();
    navigationSystem_.reset();
    scene_.Reset();
    modelMaps_.reset();
    path_.Clear();
    frameValidUntil_ = 0.0;
    loadingStatus_.emplace(LoadingStatus::NothingLoaded);
    loadingProgress_.emplace(0.0f);
}

void LoadedPresentation::Update(double time) {
    // Interaction and navigation run before the scene and view, so camera and object changes they
    // make this frame are drawn this frame.
    if (canvasInteraction_ != nullptr) canvasInteraction_->Update(time);
    if (navigationSystem_ != nullptr) navigationSystem_->Update(time);
    scene_.Update(time);
    sceneView_.Update(time);
    // Assets the view draws and sounds that channels hold are stamped with the current asset frame
    // before the loading status reads the counts.
    const int32_t frame = assets_.GetFrameCounter();
    sceneView_.MarkAssetsUsed(frame);
    MarkSoundsUsed(frame);
    UpdateLoadingStatus();
}

// Sounds that channels hold keep their downloads' priority, like the media the views draw.
void LoadedPresentation::MarkSoundsUsed(int32_t frame) {
    for (ISoundChannel* channel : sounds_.GetChannels()) {
        if (channel == nullptr) continue;
        if (Asset* asset = sounds_.GetSoundAsset(channel->GetDescriptor())) asset->SetUsedFrame(frame);
    }
}

bool LoadedPresentation::IsFrameUpToDate() const {
    // Render stores 0 in frameValidUntil_ after an incomplete frame, so from any positive view
    // time on the frame counts as out of date until a complete one is drawn.
    return !sceneView_.NeedsRedraw() && sceneView_.GetTime() <= frameValidUntil_;
}

bool LoadedPresentation::IsIdle() const {
    // With no document there is nothing to draw, so the holder counts as idle.
    if (!document_.IsLoaded()) return true;
    // A navigation in flight or signalling animation keeps the viewer busy even when the last
    // frame is still valid.
    if (navigationSystem_ != nullptr && (navigationSystem_->IsInFlight() || navigationSystem_->GetAnimatingSignal().Get())) {
        return false;
    }
    return IsFrameUpToDate();
}

bool LoadedPresentation::Render(render::RenderContext& context, bool waitForComplete) {
    context.Clear();
    // With no document the context stays cleared and the frame is not complete.
    if (scene_.GetDocument() == nullptr) return false;
    const render::RenderSceneResult result = sceneView_.Render(context, waitForComplete, imageAnimationEnabled_);
    const bool complete = !result.contentPending && !result.belowDesiredQuality;
    // A complete frame stays valid until the time the view reports for its next change; an
    // incomplete one is valid for no time at all.
    frameValidUntil_ = complete ? result.nextFrameTime : 0.0;
    sceneView_.SetNeedsRedraw(false);
    // A view still loading may draw nothing yet (no model, no entity of its content): what it will
    // show is waited for as well.
    return !waitForComplete || (complete && sceneView_.AreVisibleViewsLoaded(sceneView_.GetCamera()));
}

std::vector<std::string> LoadedPresentation::DescribeIncomplete() const {
    if (scene_.GetDocument() == nullptr) return {"the document"};
    return sceneView_.DescribeIncomplete(sceneView_.GetCamera());
}

bool LoadedPresentation::RenderThumbnail(render::RenderContext& context, const PathPosition& position, int32_t width,
                                         int32_t height, double time, bool waitForComplete) {
    // A zero or negative size would give no usable aspect ratio for the camera, so such requests
    // are refused.
    if (scene_.GetDocument() == nullptr || navigationSystem_ == nullptr || width <= 0 || height <= 0) return false;
    INavigationSystem& navigation = *navigationSystem_;
    // The camera is fitted to the thumbnail's own ratio: 320 x 180 asks for 320 / 180 ≈ 1.778.
    const Camera camera = navigation.GetCameraForObjectAt(position, static_cast<float>(width) / static_cast<float>(height));

    // The thumbnail shows the position as stepping there shows it: what its fade-ins have revealed so
    // far, in the plain view mode. The live view gets its exact opacities and mode back afterwards.
    std::vector<float> liveOpacities;
    // Opacities are stored in the order of the scene's object list so the restoring loop below can
    // pair them up by index.
    liveOpacities.reserve(scene_.GetObjects().size());
    for (const ZObject* object : scene_.GetObjects()) liveOpacities.push_back(object->GetOpacity());
    const int liveViewMode = navigation.GetViewMode();
    navigation.SetVisibleObjects(navigation.GetVisibleObjectsAt(position));
    if (liveViewMode != 0) navigation.SetViewMode(0);

    bool ready = true;
    // Only objects in the camera's bounds with nonzero opacity count; one entity view among them
    // that has not loaded stops the render.
    for (ZObject* object : scene_.QueryObjects(camera.GetBounds())) {
        const auto* view = dynamic_cast<const EntityView*>(object->GetView());
        if (view != nullptr && object->GetOpacity() != 0.0f && !view->IsLoaded()) {
            ready = false;
            break;
        }
    }
    render::RenderSceneResult result;
    // When not ready nothing is rendered, but the live state is still restored below before
    // returning false.
    if (ready) result = sceneView_.RenderCameraInRect(context, Rect2i(0, 0, width, height), camera, time, waitForComplete);

    if (liveViewMode != 0) navigation.SetViewMode(liveViewMode);
    const std::vector<ZObject*>& objects = scene_.GetObjects();
    // Both sizes bound the loop, so a changed object count cannot read past the stored opacities.
    for (size_t i = 0; i < objects.size() && i < liveOpacities.size(); ++i) objects[i]->SetOpacity(liveOpacities[i]);
    // The render entities take the live opacities again at the scene view's own time.
    sceneView_.Update(sceneView_.GetTime());
    if (!ready) return false;
    return !waitForComplete || (!result.contentPending && !result.belowDesiredQuality);
}

void LoadedPresentation::SetViewport(const Rect2i& viewport) {
    viewport_ = viewport;
    sceneView_.SetViewport(viewport);
    // The navigation is told after the scene view has the new viewport, so it recomputes against
    // the new size.
    if (navigationSystem_ != nullptr) navigationSystem_->OnViewportChanged();
}

void LoadedPresentation::SetAspectRatio(float ratio) {
    aspectRatio_ = ratio;
    sceneView_.SetAspectRatio(ratio);
    if (navigationSystem_ != nullptr) navigationSystem_->OnViewportChanged();
}

float LoadedPresentation::GetDocumentAspectRatio() const { return DocumentAspectRatio(document_.GetAspectRatio()); }

bool LoadedPresentation::HandleEvent(const InputEvent& event) {
    // Disabled input or no interaction leaves the event unhandled and returns false without
    // reaching the interaction.
    return canvasInteraction_ != nullptr && inputEnabled_ && canvasInteraction_->HandleEvent(event);
}

void LoadedPresentation::SaveState(Json::Value& value) {
    if (navigationSystem_ != nullptr) navigationSystem_->SaveState(value);
}

void LoadedPresentation::RestoreState(const Json::Value& value) {
    if (navigationSystem_ != nullptr) navigationSystem_->RestoreState(value);
}

void LoadedPresentation::EnableWebcam(bool on) {
    if (navigationSystem_ != nullptr) navigationSystem_->EnableWebcam(on);
}

void LoadedPresentation::SetPresenterVideoSize(int width, int height) {
    if (navigationSystem_ != nullptr) navigationSystem_->SetPresenterVideoSize(width, height);
}

bool LoadedPresentation::IsViewModeAnimating() {
    return navigationSystem_ != nullptr && navigationSystem_->IsViewModeAnimating();
}

bool LoadedPresentation::SetPresenterNote(const PathPosition& position, const std::string& note) {
    if (navigationSystem_ == nullptr) return false;
    const int index = navigationSystem_->GetNavigableIndex(position);
    // A position the navigation does not count as navigable is passed on as {-1, -1}.
    const PathPosition navigable = index >= 0 ? navigationSystem_->GetNavigablePathPosition(index) : PathPosition{-1, -1};
    return PresentEditingUtils::SetPresenterNote(navigable, note, document_, path_);
}

bool LoadedPresentation::HasKind(ZObjectKind kind) const {
    for (const ZObject* object : scene_.GetObjects()) {
        if (object != nullptr && object->GetKind() == kind) return true;
    }
    return false;
}

bool LoadedPresentation::HasEmbeddedVideo() const { return HasKind(ZObjectKind::VideoEmbedded); }
bool LoadedPresentation::HasExternalVideo() const { return HasKind(ZObjectKind::VideoExternal); }

platform::CursorKind LoadedPresentation::GetCursor() const {
    // Interactions that do not derive from CanvasInteractionBase give the arrow.
    const auto* interaction = dynamic_cast<const CanvasInteractionBase*>(canvasInteraction_.get());
    return interaction != nullptr ? interaction->GetCursor() : platform::CursorKind::Arrow;
}

bool LoadedPresentation::IsKestoDocument() const {
    // The type is read only from a loaded document; an empty holder is never a kesto document.
    return document_.IsLoaded() && document_.GetRoot().GetTalvoType().GetValue() == kKestoDocumentType;
}

void LoadedPresentation::SetLoadingProgress(int32_t done, int32_t total) {
    // Done over total, 1 when the total is zero: 3 of 12 gives 0.25.
    loadingProgress_->Set(total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total));
}

void LoadedPresentation::CountAssets(int32_t& done, int32_t& total) const {
    // Requests for asset information count along with the assets themselves, so both must finish
    // before downloading ends.
    total = assets_.GetAssetCount() + assets_.GetInfoRequestCount();
    done = assets_.GetPreparedCount() + assets_.GetInfoAnswerCount();
}

void LoadedPresentation::SetStatus(LoadingStatus status, const char* line) {
    loadingStatus_->Set(status);
    log::Info("%s", line);
}

void LoadedPresentation::BeginLoadingStatus() {
    // With no assets the downloading stage is skipped and progress starts at 1.
    if (assets_.GetAssetCount() > 0) {
        int32_t done = 0;
        int32_t total = 0;
        CountAssets(done, total);
        loadingStatus_->Set(LoadingStatus::DownloadingAssets);
        SetLoadingProgress(done, total);
        log::Info("Loading status: downloading assets (%s assets)", total);
    } else {
        loadingStatus_->Set(LoadingStatus::LoadingAssets);
        loadingProgress_->Set(1.0f);
        log::Info("Loading status: loading assets");
    }
}

void LoadedPresentation::UpdateLoadingStatus() {
    // The stages are checked one after another, not as alternatives, so a single call can move
    // through several of them when each condition already holds.
    if (GetLoadingStatus() == LoadingStatus::DownloadingAssets) {
        int32_t done = 0;
        int32_t total = 0;
        CountAssets(done, total);
        SetLoadingProgress(done, total);
        // Downloading ends only when done equals total exactly, counting prepared assets and
        // answered information requests together.
        if (done == total) SetStatus(LoadingStatus::LoadingAssets, "Loading status: loading assets");
    }
    if (GetLoadingStatus() == LoadingStatus::LoadingAssets && sceneView_.AreLoadingViewsReady()) {
        SetStatus(LoadingStatus::ProcessingAssets, "Loading status: processing assets");
    }
    if (GetLoadingStatus() == LoadingStatus::ProcessingAssets && sceneView_.IsFullyLoaded()) {
        SetStatus(LoadingStatus::Loaded, "Loading status: loaded");
    }
}

}  // namespace talvo::viewer
