/*
 * Ties the navigation controller to the scene: the camera, opacity fades, view modes, path audio
 * and video playback. Commands pass through a chain of preprocessors while camera constraints are
 * enabled. The remaining commands are either handled here (video, autoplay, view modes) or
 * forwarded to the controller. The controller acts back through the INavigationSystemActions
 * methods below, which move the camera, fade topics in and out, arm the slideshow timer and drive
 * embedded videos. Update advances the fade player, view modes, audio and slideshow timer, then
 * sets the animating and state signals. Focus changes from the controller close the video player
 * and start the newly focused video.
 */
#include "viewer/kesto/NavigationSystem.h"

#include <algorithm>

#include "foundation/log/Log.h"

#include "viewer/camera/CreateCameraTransition.h"
#include "viewer/kesto/CameraConstraints.h"
#include "viewer/kesto/FadeTiming.h"
#include "viewer/kesto/SmartNavigator.h"
#include "viewer/kesto/UpNavigator.h"
#include "viewer/kesto/ZoomInOutPreprocessor.h"
#include "viewer/navigation/AlphaFadeClip.h"
#include "viewer/navigation/NavigationStateJson.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/VideoSource.h"

namespace talvo::viewer::kesto {

namespace {

ZVideoEmbedded* AsEmbeddedVideo(ZObject* object) {
    if (object == nullptr || object->GetKind() != ZObjectKind::VideoEmbedded) return nullptr;
    return static_cast<ZVideoEmbedded*>(object);
}

// Every step, then each of its zoom actions: fade actions are not places the host can step to.
std::vector<PathPosition> CollectNavigablePositions(const ZPath& path) {
    // Position {i, 0} is step i itself; a zoom action at index j becomes {i, j + 1}. For example,
    // a step whose actions are fade, zoom, zoom gives {i,0}, {i,2} and {i,3}.
    std::vector<PathPosition> positions;
    const auto& steps = path.GetSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        positions.push_back({static_cast<int32_t>(i), 0});
        for (size_t j = 0; j < steps[i].actions.size(); ++j) {
            if (std::holds_alternative<ZoomToAction>(steps[i].actions[j].action)) {
                positions.push_back({static_cast<int32_t>(i), static_cast<int32_t>(j + 1)});
            }
        }
    }
    return positions;
}

}  // namespace

NavigationSystem::NavigationSystem(Scene& scene, const ZPath& path, SoundManager& sounds, PresentLogger& reporter,
                                   const NavigationConfig& config)
    : NavigationSystemBase(scene, path, &reporter),
      config_(config),
      controller_(*this, path, config_),
      viewModes_(scene, *this),
      audioPlayer_(sounds),
      pathAudio_(path.GetSteps(), audioPlayer_),
      objectIdSignal_(controller_.GetFocusSignal()) {
    SetNavigablePositions(CollectNavigablePositions(path));
    // The connection is kept so the destructor can detach this system before the controller's
    // signal outlives it.
    focusConnection_ = controller_.GetFocusSignal().Connect(
        MakeObserver<ZObject*>([this](ZObject* object) { OnFocusChanged(object); }), false);
    visibility_.Reset(scene.GetObjects(), path.GetSteps());
    // Without a document, startPosition_ keeps the value it was initialized with.
    if (const Document* document = scene.GetDocument()) startPosition_ = document->GetStartPosition();
    viewModes_.Reset();
    controller_.GoToPathPosition(startPosition_);
    stepVideos_.Build(path.GetSteps(), visibility_, scene.GetObjects());

    // GetCameraForObject takes a non-const object, so the const that the preprocessors hand over
    // is cast away here.
    const auto cameraForObject = [this](const ZObject* object) {
        return GetCameraForObject(const_cast<ZObject*>(object));
    };
    CameraController& cameras = GetCameraController();
    // The push order is the order HandleCommand runs them in: rotate filter, zoom in/out, smart
    // navigator, constraints, then the up navigator. Each one sees the previous one's output.
    preprocessors_.push_back(std::make_unique<RotateFilter>());
    preprocessors_.push_back(std::make_unique<ZoomInOutPreprocessor>(cameras));
    auto smart = std::make_unique<SmartNavigator>(controller_, cameraForObject, scene, cameras, reporter);
    smart->SetSnapRatios(config_.zoomInSnapRatio, config_.zoomOutSnapRatio);
    smart->SetSnapCenterDistanceRatio(config_.zoomSnapCenterDistanceRatio);
    preprocessors_.push_back(std::move(smart));
    auto constraints = std::make_unique<CameraConstraints>(cameras, controller_, cameraForObject);
    constraints->SetPanSpringFactor(config_.panSpringFactor);
    constraints->SetZoomSpringFactors(config_.zoomMinSpringFactor, config_.zoomMaxSpringFactor);
    constraints->SetBoundsRatio(config_.panBoundsRatio);
    constraints->SetMaxSizeRatio(config_.zoomMaxSizeRatio);
    preprocessors_.push_back(std::move(constraints));
    preprocessors_.push_back(std::make_unique<UpNavigator>(controller_));
}

NavigationSystem::~NavigationSystem() {
    controller_.GetFocusSignal().Disconnect(focusConnection_);
    // A flight still under way would call back into this system when it ends.
    GetCameraController().StopTransition();
}

// ---- INavigator

void NavigationSystem::StartAudioPlayback() {
    // Only the first call does anything; later calls leave the running audio alone.
    if (audioPlaybackStarted_) return;
    audioPlaybackStarted_ = true;
    pathAudio_.Restart(controller_.GetPathPosition());
}

// Ids are 1-based indices into videoHandles_, which only grows, so an id stays the same for the
// system's lifetime. An object that is not an embedded video, or has no playback controller, gets
// 0. For example, a first call with videos A and B gives [1, 2]; a later call with B and C gives
// [2, 3].
std::vector<int> NavigationSystem::GetVideoViewIdsAt(const PathPosition& position) {
    std::vector<int> ids;
    for (ZObject* object : stepVideos_.VideosAt(position)) {
        const ZVideoEmbedded* video = AsEmbeddedVideo(object);
        common::IVideoPlaybackController* playback = video != nullptr ? video->GetPlaybackController() : nullptr;
        if (playback == nullptr) {
            ids.push_back(0);
            continue;
        }
        auto found = std::find(videoHandles_.begin(), videoHandles_.end(), playback);
        if (found == videoHandles_.end()) found = videoHandles_.insert(videoHandles_.end(), playback);
        ids.push_back(static_cast<int>(found - videoHandles_.begin()) + 1);
    }
    return ids;
}

common::IVideoPlaybackController* NavigationSystem::GetVideoPlaybackController(int id) const {
    // Id 0 (no controller) and any id never handed out map to null.
    if (id < 1 || static_cast<size_t>(id) > videoHandles_.size()) return nullptr;
    return videoHandles_[static_cast<size_t>(id) - 1];
}

std::string NavigationSystem::GetCurrentTopicId() {
    return GetObjectId(GetTopicContainer(controller_.GetCurrentTopic()));
}

// ---- INavigationSystem

void NavigationSystem::Update(double now) {
    now_ = now;
    NavigationSystemBase::Update(now);
    fadePlayer_.Update(now);
    viewModes_.Update(now);
    pathAudio_.Update(now);
    // The timer is disarmed before OnSlideshowEnded runs. That way, a reaction which arms it again
    // through StartSlideshowTimer is not wiped out afterwards.
    if (slideshowTimerArmed_ && now >= slideshowEndTime_) {
        slideshowTimerArmed_ = false;
        controller_.OnSlideshowEnded();
    }
    RefreshAnimatingSignal();
    // The state signal is false only while on the path with neither a topic nor an object in
    // focus; off the path it is always true.
    const bool unfocused = controller_.IsOnPath() && controller_.GetCurrentTopic() == nullptr &&
                           controller_.GetCurrentObject() == nullptr;
    GetStateSignal().Set(!unfocused);
}

void NavigationSystem::HandleCommand(NavigationCommand command) {
    if (AreCameraConstraintsEnabled()) {
        // Each preprocessor writes into a fresh command, which becomes the input of the next. A
        // None result stops the chain, and the switch below then ignores it.
        for (const auto& preprocessor : preprocessors_) {
            NavigationCommand out;
            preprocessor->Process(out, command);
            command = out;
            if (command.GetKind() == CommandKind::None) break;
        }
    }
    MediaPlayer* video = GetVideoPlayer();
    switch (command.GetKind()) {
        case CommandKind::None: return;
        case CommandKind::StopVideoPlay:
            CloseVideo();
            GetVideoPlayingSignal().Set(false);  // no player left
            break;
        case CommandKind::StartAutoPlay: GetAutoPlay().StartAutoPlay(command.Get<AutoPlayPayload>()->intervalMs); break;
        case CommandKind::StartAutoPlayWithVoiceover: GetAutoPlay().StartAutoPlayWithVoiceover(); break;
        case CommandKind::StopAutoPlay: GetAutoPlay().StopAutoPlay(); break;
        case CommandKind::ResumeVideo:
            if (video != nullptr) video->Play();
            break;
        case CommandKind::PauseVideo:
            if (video != nullptr) video->Pause();
            break;
        case CommandKind::SeekVideo:
            if (video != nullptr) video->SeekTo(command.Get<SeekPayload>()->position);
            break;
        case CommandKind::SetViewMode: {
            const ViewModePayload& mode = *command.Get<ViewModePayload>();
            viewModes_.SetViewMode(mode.mode, mode.animated);
            break;
        }
        case CommandKind::EnableWebcam: viewModes_.EnableWebcam(command.Get<WebcamPayload>()->on); break;
        // Every kind not handled above, such as the path and flight commands, goes to the
        // controller.
        default: controller_.HandleCommand(command); break;
    }
    // The command may have started a flight or a fade, so the signal is brought up to date at once
    // rather than on the next Update.
    RefreshAnimatingSignal();
}

void NavigationSystem::SaveState(Json::Value& value) {
    NavigationState state;
    state.path = controller_.GetPathPosition();
    // During a flight the target is saved, so a restore lands where the flight was heading rather
    // than midway. With no object, the raw camera is saved instead.
    const ZObject* object = controller_.IsInFlight() ? controller_.GetTargetObject() : controller_.GetCurrentObject();
    if (object != nullptr) {
        state.focus = object->GetId();
    } else {
        state.focus = GetCameraController().GetCamera();
    }
    const ViewModeState modes = viewModes_.GetState();
    state.viewMode = modes.mode;
    state.isWebcamEnabled = modes.webcamEnabled;
    WriteNavigationStateJson(value, state);
}

void NavigationSystem::RestoreState(const Json::Value& value) {
    NavigationState state;
    // Unreadable JSON leaves everything, view modes included, as it was.
    if (!ReadNavigationStateJson(value, state)) return;
    if (const auto* camera = std::get_if<Camera>(&state.focus);
        camera != nullptr && !IsCameraWithinReach(*camera, GetOverviewBounds(GetScene()))) {
        log::Error("NavigationSystem::RestoreState: the saved camera %s is out of the document's reach; the view "
                   "stays as it is",
                   *camera);
        return;
    }
    if (const auto* id = std::get_if<std::string>(&state.focus)) {
        // An object focus is restored with an instant transition at speed factor 1, so no flight
        // is visible.
        SetNavigationStateFocused(state.path, *id, false, static_cast<int>(FlightTransitionType::Instant), 1.0f);
    } else if (const auto* camera = std::get_if<Camera>(&state.focus)) {
        SetNavigationStateFree(state.path, camera->GetPosition(), camera->GetRotation(), camera->GetSize(), false, false);
    }
    viewModes_.RestoreState({.mode = state.viewMode, .webcamEnabled = state.isWebcamEnabled});
    storedPosition_ = state.path;
    // Audio is only restarted if playback was already started; otherwise StartAudioPlayback picks
    // up the position later.
    if (audioPlaybackStarted_) pathAudio_.Restart(controller_.GetPathPosition());
}

void NavigationSystem::PlayVideoOf(ZObject* videoObject) {
    if (!config_.enableVideoPlayback || videoObject == nullptr) return;
    // The view knows what plays: the online id of a hosted video, the bundle's own file of a video
    // file (its online address is only where the file came from).
    const auto* source = dynamic_cast<const IVideoSource*>(videoObject->GetView());
    const std::string url = source != nullptr ? source->GetVideoUrl() : std::string();
    // A missing IVideoSource also ends up here with an empty url, so source is only dereferenced
    // when it exists.
    if (url.empty()) {
        log::Info("kesto::NavigationSystem::PlayVideoOf: the video has nothing to play yet");
        return;
    }
    PlayVideo(source->GetVideoType(), url);
}

bool NavigationSystem::IsVideoEnded() {
    MediaPlayer* video = GetVideoPlayer();
    return video != nullptr && video->HasEnded();
}

// What stepping to the position shows (an embedded video alone; else its topic: the overview after a
// zoom out of its step's topic, the topic above a cover object), so that a thumbnail shows what the
// window shows there.
ObjectSet NavigationSystem::GetVisibleObjectsAt(const PathPosition& position) {
    ZObject* object = NavigationSM::FindPathPositionObject(GetPath(), position);
    if (NavigationSM::IsShownAlone(object)) return OnlyObjectSet(object);
    return VisibleObjectsAt(visibility_, NavigationSM::FindPathPositionTopic(GetPath(), position), position);
}

ObjectSet NavigationSystem::OnlyObjectSet(const ZObject* object) {
    ObjectSet set;
    // Every scene object starts out hidden and only the given one is set.
    InitObjectSet(set, GetScene().GetObjects(), false);
    SetObject(set, object, true);
    return set;
}

// What stepping to the position shows, so that its thumbnail is the view a user reaches there.
ZObject* NavigationSystem::GetObjectAt(const PathPosition& position) {
    return NavigationSM::FindPathPositionObject(GetPath(), position);
}

// ---- INavigationSystemActions

void NavigationSystem::PanCamera(glm::dvec2 center) { GetCameraController().PanTo(center); }
void NavigationSystem::ZoomCamera(glm::dvec2 anchor, glm::dvec2 size) { GetCameraController().ZoomTo(anchor, size); }
void NavigationSystem::RotateCamera(glm::dvec2 anchor, float angle) { GetCameraController().RotateTo(anchor, angle); }
void NavigationSystem::MoveCamera(const Camera& camera) { GetCameraController().AnimateTo(camera); }
void NavigationSystem::SetCamera(const Camera& camera) { GetCameraController().SetCamera(camera); }
void NavigationSystem::JumpToObject(ZObject* object) { GetCameraController().SetCamera(GetCameraForObject(object)); }

void NavigationSystem::TransitionToObject(ZObject* object, FlightTransitionType type, float speedFactor) {
    CameraController& cameras = GetCameraController();
    const Camera target = GetCameraForObject(object);
    // The flight speed is pathStepSpeed times speedFactor: with a step speed of 1.5 and a factor
    // of 3, the transition runs at 4.5. When it finishes, the callback tells the controller the
    // flight ended.
    cameras.StartTransition(CreateCameraTransition(cameras.GetCamera(), target, type == FlightTransitionType::FreeEagle,
                                                   config_.pathStepSpeed * speedFactor),
                            [this] { controller_.OnFlightEnded(); });
    if (audioPlaybackStarted_) pathAudio_.GoTo(controller_.GetPathPosition());
}

void NavigationSystem::ShowTopic(TopicInfo* topic, const PathPosition& position, TransitionType type) {
    // The delay and duration come from the transition kind and the step speed, so the fade keeps
    // pace with the camera flight.
    const FadeTiming timing = GetTransitionFadeTiming(type, config_.pathStepSpeed);
    viewModes_.SetSingleObjectShown(false, type != TransitionType::Instant, timing.delay, timing.duration);
    ApplyVisibleSet(VisibleObjectsAt(visibility_, topic, position), type);
}

void NavigationSystem::ShowOnlyObject(ZObject* object, TransitionType type) {
    const FadeTiming timing = GetTransitionFadeTiming(type, config_.pathStepSpeed);
    viewModes_.SetSingleObjectShown(true, type != TransitionType::Instant, timing.delay, timing.duration);
    ApplyVisibleSet(OnlyObjectSet(object), type);
}

void NavigationSystem::ApplyVisibleSet(const ObjectSet& set, TransitionType type) {
    // An empty set changes nothing, so the current opacities stay.
    if (set.size == 0) return;
    const FadeTiming timing = GetTransitionFadeTiming(type, config_.pathStepSpeed);
    const std::vector<ZObject*>& objects = GetScene().GetObjects();
    // Index i of the set matches index i of the scene's object list; the loop stops at the shorter
    // of the two.
    for (size_t i = 0; i < set.size && i < objects.size(); ++i) {
        ZObject* object = objects[i];
        const float target = set.Test(static_cast<int32_t>(i)) ? 1.0f : 0.0f;
        // Any clip still fading this object is dropped first, so two clips never fight over it.
        // For example, an object halfway through fading to 1 and now told to hide gets a single
        // new clip from its current opacity to 0.
        if (const auto running = fades_.find(object); running != fades_.end()) {
            fadePlayer_.Remove(running->second);
            fades_.erase(running);
        }
        // Objects already at their target get no clip. This also holds right after a running clip
        // was removed above.
        if (object->GetOpacity() == target) continue;
        if (type == TransitionType::Instant) {
            object->SetOpacity(target);
        } else {
            // The clip's handle is kept per object so a later set can cancel it.
            fades_[object] =
                fadePlayer_.Add(CreateAlphaFadeClip(object, object->GetOpacity(), target, timing.delay, timing.duration));
        }
    }
}

void NavigationSystem::StartSlideshowTimer() {
    slideshowTimerArmed_ = true;
    // now_ is the time of the latest Update, so the burst is measured from that frame. Calling
    // this again while armed pushes the end time out.
    slideshowEndTime_ = now_ + static_cast<double>(kSlideshowSeconds);
    if (audioPlaybackStarted_) pathAudio_.GoTo(controller_.GetPathPosition());
}

void NavigationSystem::PlayEmbeddedVideo(ZObject* object) {
    ZVideoEmbedded* video = AsEmbeddedVideo(object);
    // When video playback is disabled in the config, the object stays paused and no activity is
    // reported.
    if (!config_.enableVideoPlayback || video == nullptr) return;
    video->StartPlayback();
    ReportVideoActivity(1);
}

void NavigationSystem::PauseEmbeddedVideo(ZObject* object) {
    if (ZVideoEmbedded* video = AsEmbeddedVideo(object)) video->PausePlayback();
}

void NavigationSystem::PauseAllEmbeddedVideos() { PauseEmbeddedVideos(); }

void NavigationSystem::PauseOtherEmbeddedVideos(ZObject* object) {
    // Objects that are not embedded videos pass through PauseEmbeddedVideo without effect.
    for (ZObject* other : GetScene().GetObjects()) {
        if (other != object) PauseEmbeddedVideo(other);
    }
}

std::vector<ZObject*> NavigationSystem::GetStepVideos(const PathPosition& position) {
    return stepVideos_.VideosAt(position);
}

// ---- Helpers

void NavigationSystem::OnFocusChanged(ZObject* object) {
    // Any focus change, even to nothing, closes the external video player before the new focus is
    // looked at.
    CloseVideo();
    if (config_.focusChangePausesVideos) PauseEmbeddedVideos();
    if (object == nullptr) return;
    // Only the two video kinds start playback; for any other object, the focus change just stops
    // what was playing.
    if (object->GetKind() == ZObjectKind::VideoEmbedded) PlayEmbeddedVideo(object);
    if (object->GetKind() == ZObjectKind::VideoExternal) PlayVideoOf(object);
}

void NavigationSystem::RefreshAnimatingSignal() {
    // The system counts as animating while any opacity fade clip is registered or a camera
    // transition runs.
    GetAnimatingSignal().Set(fadePlayer_.Count() != 0 || GetCameraController().IsInTransition());
}

}  // namespace talvo::viewer::kesto
