/*
 * Turns each viewer request into a NavigationCommand and passes it through ExecuteCommand, which
 * stops a running autoplay for user-driven kinds before the concrete system's HandleCommand sees
 * it. Queries read the path's steps and the navigable positions a concrete system stores with
 * SetNavigablePositions; presenter notes are looked up after snapping a position down to a
 * navigable one. The camera helpers fit the overview bounds or an object's focus box to an aspect
 * ratio, and the video helpers own at most one host player, created by PlayVideo and released by
 * CloseVideo.
 */
#include "viewer/navigation/NavigationSystemBase.h"

#include "engine/media/MediaPlayerFactory.h"
#include "foundation/log/Log.h"
#include "foundation/url/URLCoding.h"
#include "viewer/camera/CameraFraming.h"
#include "viewer/navigation/NavigationStateJson.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer {

namespace {

// The host's player for a video type: YouTube (0), Vimeo (2), a video file for every other type.
MediaPlayerKind ToHostPlayerKind(int videoType) {
    if (videoType == 0) return MediaPlayerKind::YouTube;
    if (videoType == 2) return MediaPlayerKind::Vimeo;
    return MediaPlayerKind::VideoFile;
}

bool IsBefore(const PathPosition& a, const PathPosition& b) { return a < b; }

}  // namespace

// The camera controller is fetched from the scene once here and cached; the autoplay timer is
// handed this system.
NavigationSystemBase::NavigationSystemBase(Scene& scene, const ZPath& path, PresentLogger* reporter)
    : scene_(&scene),
      cameraController_(&scene.GetCameraController()),
      path_(&path),
      autoPlay_(*this),
      reporter_(reporter) {}

NavigationSystemBase::~NavigationSystemBase() = default;

// ---- INavigator: requests become commands

void NavigationSystemBase::GoToOverview() { ExecuteCommand(NavigationCommand::FlyToOverview(1)); }
void NavigationSystemBase::StepForward() { ExecuteCommand(NavigationCommand::Step(true)); }
void NavigationSystemBase::StepBackward() { ExecuteCommand(NavigationCommand::Step(false)); }
void NavigationSystemBase::Step(bool forward) { ExecuteCommand(NavigationCommand::Step(forward)); }
void NavigationSystemBase::Up() { ExecuteCommand(NavigationCommand::Up()); }

void NavigationSystemBase::GoToPathPosition(const PathPosition& position) {
    ExecuteCommand(NavigationCommand::GoToPath(position));
}

void NavigationSystemBase::GoToStartPosition() {
    // A path without steps leaves the view as it is; with steps but no document, the start is {0,
    // 0}.
    if (path_->GetSteps().empty()) return;
    const Document* document = scene_->GetDocument();
    GoToPathPosition(document != nullptr ? document->GetStartPosition() : PathPosition{0, 0});
}

void NavigationSystemBase::GoToLastStep() {
    const auto& steps = path_->GetSteps();
    if (steps.empty()) return;
    // The position just past the last step's final action: for three steps whose last has two
    // actions this is {2, 2}.
    GoToPathPosition({static_cast<int32_t>(steps.size()) - 1, static_cast<int32_t>(steps.back().actions.size())});
}

void NavigationSystemBase::FlyToDocumentObject(const std::string& objectId) {
    // An empty id asks to fly to no object; an id that matches nothing is ignored without a
    // message.
    if (objectId.empty()) {
        FlyToObject(nullptr);
        return;
    }
    if (ZObject* object = scene_->FindObject(objectId)) FlyToObject(object);
}

void NavigationSystemBase::ZoomIn() {
    // The zoom command is framed by gesture begin and end commands, and all three pass through
    // ExecuteCommand.
    BeginGesture();
    ExecuteCommand(NavigationCommand::ZoomIn());
    EndGesture();
}

void NavigationSystemBase::ZoomOut() {
    BeginGesture();
    ExecuteCommand(NavigationCommand::ZoomOut());
    EndGesture();
}

void NavigationSystemBase::StopVideoPlay() { ExecuteCommand(NavigationCommand::StopVideoPlay()); }
void NavigationSystemBase::StartAutoPlay(int intervalMs) { ExecuteCommand(NavigationCommand::StartAutoPlay(intervalMs)); }
void NavigationSystemBase::StartAutoPlayWithVoiceover() { ExecuteCommand(NavigationCommand::StartAutoPlayWithVoiceover()); }
void NavigationSystemBase::StopAutoPlay() { ExecuteCommand(NavigationCommand::StopAutoPlay()); }
bool NavigationSystemBase::IsAutoPlaying() { return autoPlay_.IsActive(); }
bool NavigationSystemBase::GetStateFlag() { return stateSignal_.Get(); }
int NavigationSystemBase::GetAutoPlayInterval() { return autoPlay_.GetIntervalSignal().Get(); }

void NavigationSystemBase::SetNavigationStateFree(const PathPosition& position, const glm::dvec2& centre, float rotation,
                                                  const glm::dvec2& size, bool animateTopic, bool animateCamera) {
    const Camera camera(centre, rotation, ExpandToAspect(size, cameraController_->GetTargetSize()));
    ExecuteCommand(NavigationCommand::SetNavigationStateFree(position, camera, animateTopic, animateCamera));
}

void NavigationSystemBase::SetNavigationStateFocused(const PathPosition& position, const std::string& objectId,
                                                     bool animateTopic, int transition, float speedFactor) {
    ZObject* object = nullptr;
    // An empty id means no focused object; an unknown id is logged and the command is still sent,
    // with a null object.
    if (!objectId.empty()) {
        object = scene_->FindObject(objectId);
        if (object == nullptr) {
            log::Warn("SetNavigationStateFocused: unknown object_id \"%s\"", SavedTextExcerpt(objectId));
        }
    }
    ExecuteCommand(NavigationCommand::SetNavigationStateFocused(position, object, animateTopic, transition, speedFactor));
}

void NavigationSystemBase::ResumeVideo() { ExecuteCommand(NavigationCommand::ResumeVideo()); }
void NavigationSystemBase::PauseVideo() { ExecuteCommand(NavigationCommand::PauseVideo()); }
void NavigationSystemBase::SeekVideo(int position) { ExecuteCommand(NavigationCommand::SeekVideo(position)); }
void NavigationSystemBase::SetAutoStartVideos(bool autoStart) { autoStartVideos_ = autoStart; }

std::string NavigationSystemBase::GetObjectIdAt(const PathPosition& position) {
    const ZObject* object = GetObjectAt(position);
    return object != nullptr ? object->GetId() : std::string();
}

bool NavigationSystemBase::IsVideoObjectAt(const PathPosition& position) {
    const ZObject* object = GetObjectAt(position);
    return object != nullptr && object->GetKind() == ZObjectKind::VideoExternal;
}

int NavigationSystemBase::GetSubStepCount(int step) {
    const auto& steps = path_->GetSteps();
    if (step < 0 || step >= static_cast<int>(steps.size())) return 0;
    return static_cast<int>(steps[static_cast<size_t>(step)].actions.size());
}

int NavigationSystemBase::GetStepCount() { return static_cast<int>(path_->GetSteps().size()); }
int NavigationSystemBase::GetNavigablePositionCount() { return static_cast<int>(navigablePositions_.size()); }

PathPosition NavigationSystemBase::GetNavigablePathPosition(int index) {
    // Out-of-range indices, including the -1 that GetNavigableIndex can return, are logged and
    // give kInvalidPathPosition.
    if (index >= 0 && index < GetNavigablePositionCount()) return navigablePositions_[static_cast<size_t>(index)];
    log::Warn("NavigationSystemBase::GetNavigablePathPosition: invalid index: %s", index);
    return kInvalidPathPosition;
}

int NavigationSystemBase::GetNavigableIndex(const PathPosition& position) {
    // The walk expects the navigable positions to ascend: with p0 < p1 < p2 and a position after
    // p1 but before p2, the answer is 1. A position before p0 gives -1, one after p2 gives 2, and
    // an invalid position or empty path gives -1.
    if (!IsValidPosition(position) || path_->GetSteps().empty()) return -1;
    const int count = GetNavigablePositionCount();
    for (int i = 0; i < count; ++i) {
        const PathPosition& p = navigablePositions_[static_cast<size_t>(i)];
        if (p == position) return i;
        if (IsBefore(position, p)) return i - 1;
    }
    return count - 1;
}

std::string NavigationSystemBase::GetCurrentObjectId() {
    const ZObject* object = GetCurrentObject();
    return object != nullptr ? object->GetId() : std::string();
}

std::string NavigationSystemBase::GetCurrentTopicId() { return {}; }

const std::string& NavigationSystemBase::GetPresenterNote(const PathPosition& position) {
    // A function-local static lets the no-note case return a reference that stays valid after the
    // call.
    static const std::string kNoNote;
    // The position is snapped to the navigable one at or before it, so a sub-step between two
    // navigable positions shows the earlier one's note; an index of -1 turns into
    // kInvalidPathPosition here.
    const PathPosition p = GetNavigablePathPosition(GetNavigableIndex(position));
    const auto& steps = path_->GetSteps();
    if (!IsValidPosition(p) || p.step >= static_cast<int32_t>(steps.size())) return kNoNote;
    const PathStep& step = steps[static_cast<size_t>(p.step)];
    // Action 0 stands for the step itself and gives the step's note; action k reads the k-th
    // action's narrative, stored at k - 1, and a k past the action count gives no note.
    if (p.action == 0) return step.presenterNote;
    if (p.action > static_cast<int32_t>(step.actions.size())) return kNoNote;
    return step.actions[static_cast<size_t>(p.action) - 1].narrative;
}

const std::string& NavigationSystemBase::GetCurrentPresenterNote() { return GetPresenterNote(GetCurrentPathPosition()); }

void NavigationSystemBase::SetViewMode(int mode) { ExecuteCommand(NavigationCommand::SetViewMode(mode, false)); }
void NavigationSystemBase::SetViewModeAnimated(int mode) { ExecuteCommand(NavigationCommand::SetViewMode(mode, true)); }
void NavigationSystemBase::GoToStep(int step, int subStep) { GoToPathPosition({step, subStep}); }

// ---- INavigationSystem

void NavigationSystemBase::Update(double timeSeconds) {
    // The autoplay timer is advanced first; the video flag is then recomputed from the player on
    // every update and set on the signal.
    autoPlay_.Update(timeSeconds);
    const bool playing = videoPlayer_ != nullptr && videoPlayer_->IsSuspended();
    videoPlayingSignal_.Set(playing);
}

void NavigationSystemBase::FlyToObject(ZObject* object) { ExecuteCommand(NavigationCommand::FlyToObject(object, 1)); }

void NavigationSystemBase::ExecuteCommand(const NavigationCommand& command) {
    // Autoplay stops before the handler runs, and only for user-driven kinds, so gesture framing,
    // view-mode or webcam commands leave it running.
    if (autoPlay_.IsActive() && IsUserNavigationKind(command)) autoPlay_.StopAutoPlay();
    HandleCommand(command);
}

void NavigationSystemBase::BeginGesture() { ExecuteCommand(NavigationCommand::BeginGesture()); }
void NavigationSystemBase::EndGesture() { ExecuteCommand(NavigationCommand::EndGesture()); }
void NavigationSystemBase::Pan(const glm::dvec2& targetCentre) { ExecuteCommand(NavigationCommand::Pan(targetCentre)); }

void NavigationSystemBase::Zoom(const glm::dvec2& point, const glm::dvec2& size) {
    ExecuteCommand(NavigationCommand::Zoom(point, size));
}

void NavigationSystemBase::Rotate(const glm::dvec2& point, float angle) {
    ExecuteCommand(NavigationCommand::Rotate(point, angle));
}

// The base has no step audio: no duration and never playing.
int NavigationSystemBase::GetStepAudioDuration(const PathPosition&) { return 0; }
bool NavigationSystemBase::IsAudioPlaying() { return false; }

void NavigationSystemBase::OnViewportChanged() {
    // With no current object nothing moves, and during a camera transition the running flight is
    // left alone rather than replaced.
    ZObject* current = GetCurrentObject();
    if (current != nullptr && !cameraController_->IsInTransition()) {
        cameraController_->SetCamera(GetCameraForObject(current));
    }
}

ObjectSet NavigationSystemBase::GetVisibleObjects() {
    ObjectSet set;
    // Starts all clear and sets a bit for each object whose opacity is above zero.
    InitObjectSet(set, scene_->GetObjects(), false);
    for (ZObject* object : scene_->GetObjects()) {
        if (object->GetOpacity() > 0.0f) SetObject(set, object, true);
    }
    return set;
}

void NavigationSystemBase::SetVisibleObjects(const ObjectSet& objects) {
    // Opacity becomes exactly 1 or 0, so partial opacities do not survive a get and set round
    // trip.
    for (ZObject* object : scene_->GetObjects()) object->SetOpacity(objects.Contains(object) ? 1.0f : 0.0f);
}

Camera NavigationSystemBase::GetCameraForObjectAt(const PathPosition& position, float aspect) {
    return GetCameraForObjectWithAspect(GetObjectAt(position), aspect);
}

bool NavigationSystemBase::IsVideoActive() {
    // An open player: suspended (shown), or loaded and playing or paused.
    return videoPlayer_ != nullptr && (videoPlayer_->IsSuspended() || videoPlayer_->IsPlaying() ||
                                       videoPlayer_->IsPaused());
}

void NavigationSystemBase::EnableWebcam(bool on) { ExecuteCommand(NavigationCommand::EnableWebcam(on)); }

void NavigationSystemBase::CloseVideo() {
    // Resume after Stop lifts the suspension PlayVideo applied before the player is released;
    // without a player nothing happens.
    if (videoPlayer_ == nullptr) return;
    videoPlayer_->Stop();
    videoPlayer_->Resume();
    videoPlayer_.reset();
}

// ---- Camera operations

Camera NavigationSystemBase::GetOverviewCameraForAspect(float aspect) {
    const TBounds2D<double> bounds = GetOverviewBounds(*scene_);
    const glm::dvec2 size = bounds.GetSize();
    // Widens the short side for the aspect (width over height): bounds 400 by 100 at aspect 2 give
    // 400 by 200; bounds 100 by 100 give 200 by 100.
    const glm::dvec2 widened = size.y * aspect < size.x ? glm::dvec2(size.x, size.x / aspect)
                                                        : glm::dvec2(size.y * aspect, size.y);
    return Camera(bounds.GetCenter(), 0.0f, widened);
}

Camera NavigationSystemBase::GetOverviewCamera() {
    return GetOverviewCameraForAspect(cameraController_->GetAspectRatio());
}

Camera NavigationSystemBase::GetCameraForObjectWithAspect(ZObject* object, float aspect) {
    if (object == nullptr) return GetOverviewCameraForAspect(aspect);
    const OrientedBox box = GetFocusBox(object, aspect);
    // A NaN scale is not zero and passes on; a zero one (or no box at all) keeps the view where it is.
    const bool usable = box.GetTransform().scale != 0.0 && object->GetTransform().scale != 0.0 && !box.IsEmpty();
    return usable ? CameraForOrientedBox(box) : cameraController_->GetCamera();
}

Camera NavigationSystemBase::GetCameraForObject(ZObject* object) {
    return GetCameraForObjectWithAspect(object, cameraController_->GetAspectRatio());
}

// ---- Helpers of the concrete systems

bool NavigationSystemBase::IsUserNavigationKind(const NavigationCommand& command) {
    const auto kind = static_cast<int32_t>(command.GetKind());
    // Bit k of the mask says whether kind k stops autoplay; kinds outside 0..14 never do.
    return kind >= 0 && kind <= 14 && ((0x7CFE >> kind) & 1) != 0;
}

void NavigationSystemBase::PlayVideo(int videoType, const std::string& url) {
    // Assigning releases any earlier player; when the host gives none, the member is null, so
    // IsVideoActive reports no video and no activity is reported.
    videoPlayer_ = CreateMediaPlayer(ToHostPlayerKind(videoType));
    if (videoPlayer_ == nullptr) {
        log::Error("NavigationSystemBase::PlayVideo: couldn't create media player for %s", UrlForLog(url));
        return;
    }
    // Activity is reported only once a player exists; loading and suspending come before the
    // optional Play.
    ReportVideoActivity(videoType);
    videoPlayer_->Load(url);
    videoPlayer_->Suspend();
    if (autoStartVideos_) videoPlayer_->Play();
}

void NavigationSystemBase::StopEmbeddedVideos() {
    for (ZObject* object : scene_->GetObjects()) {
        // The kind check is what makes the static_cast to ZVideoEmbedded valid.
        if (object->GetKind() == ZObjectKind::VideoEmbedded) static_cast<ZVideoEmbedded*>(object)->StopPlayback();
    }
}

void NavigationSystemBase::PauseEmbeddedVideos() {
    for (ZObject* object : scene_->GetObjects()) {
        if (object->GetKind() == ZObjectKind::VideoEmbedded) static_cast<ZVideoEmbedded*>(object)->PausePlayback();
    }
}

void NavigationSystemBase::ReportVideoActivity(int videoType) {
    // Without a reporter nothing is sent; video types 0, 1 and 2 pick the table's codes in order,
    // and any other type is not reported.
    if (reporter_ == nullptr) return;
    static constexpr int32_t kCodes[] = {7, 6, 8};
    if (videoType >= 0 && videoType <= 2) reporter_->Report(kCodes[videoType]);
}

}  // namespace talvo::viewer
