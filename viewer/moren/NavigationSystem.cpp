/*
 * Drives navigation for moren presentations: commands move along the path, fly to objects or move
 * the camera freely, while fades reveal objects step by step and two channels play background and
 * step sounds. HandleCommand passes each command through the camera constraints, closes any path
 * video and then dispatches it. Path moves go through the cursor, and a change of step starts a
 * flight whose end plays a video or the step audio and sets the current object. Fade groups come
 * from the path's single-object fade-ins and the frame containment graph, and both are rebuilt
 * when scene bounds change.
 */
#include "viewer/moren/NavigationSystem.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/log/Log.h"
#include "viewer/camera/CameraFraming.h"
#include "viewer/camera/CreateCameraTransition.h"
#include "viewer/navigation/AlphaFadeClip.h"
#include "viewer/scene/VideoSource.h"
#include "viewer/scene/Components.h"
#include "viewer/scene/SceneLayer.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer::moren {

namespace {

constexpr float kBackgroundVolume = 1.0f;
// The background is lowered while a step speaks.
constexpr float kBackgroundVolumeUnderStep = 0.6f;
// Each zoom press scales the target size by this factor: out by 1.4, in by 1/1.4.
constexpr double kZoomStep = 1.4;

// The target of a fade-in action that reveals exactly one object, or null.
ZObject* SingleFadeInTarget(const ZPathAction& action) {
    // Only a fade-in with exactly one object counts. A fade-out or a fade of several objects
    // yields null, and so no fade group.
    const auto* fade = std::get_if<FadeAction>(&action.action);
    if (fade == nullptr || !fade->fadeIn || fade->objects.size() != 1) return nullptr;
    return fade->objects.front();
}

// Shared empty result, returned by reference when no fade group applies.
const std::vector<ZObject*> kNoObjects;

}  // namespace

NavigationSystem::NavigationSystem(Scene& scene, const ZPath& path, SoundManager& soundManager,
                                   PresentLogger* reporter, const NavigationSettings& settings)
    : NavigationSystemBase(scene, path, reporter),
      settings_(settings),
      soundManager_(&soundManager),
      cursor_(path),
      constraints_(scene.GetCameraController()) {
    // The containment graph is built before the fade groups, because BuildFadeGroups reads frame
    // contents from it.
    containment_.Build(scene);
    constraints_.SetPanSpringFactor(settings_.panSpringFactor);
    constraints_.SetZoomSpringFactors(settings_.zoomMinSpringFactor, settings_.zoomMaxSpringFactor);
    constraints_.SetRotateSnapThreshold(settings_.rotateSnapThreshold);
    fadeGroups_ = BuildFadeGroups();

    // Both channels are destroyed in the destructor. The background channel loops and is lowered
    // while step audio plays.
    backgroundChannel_ = soundManager_->CreateChannel();
    stepChannel_ = soundManager_->CreateChannel();
    pathSounds_.Build(path.GetSteps());
    const Document* document = scene.GetDocument();
    // With no document or no background sound, the background channel stays unloaded, and the
    // sound code checks that through IsLoaded.
    if (const tinyzdom2::HasSound* background = document != nullptr ? document->GetBackgroundSound() : nullptr) {
        backgroundChannel_->Load(MediaAssetFromDocument(*background));
    }

    // Hides every fade group member and resets the cursor before the first view, so objects
    // revealed later start invisible.
    ResetFades();
    ShowInitialView();
    // Bounds changes rebuild the containment and fade groups; the destructor removes the listener
    // by this id.
    sceneListenerId_ =
        scene.AddBoundsListener([this](const std::vector<ZObject*>& changed) { OnSceneObjectsChanged(changed); });

    std::vector<PathPosition> positions;
    // Every step is listed as navigable at sub-step 0; sub-steps are not listed.
    for (int32_t i = 0; i < GetStepCount(); ++i) positions.push_back({i, 0});
    SetNavigablePositions(std::move(positions));
    // The scene's first layer, if there is one, is hidden.
    if (SceneLayer* layer = scene.GetFirstLayer()) layer->SetVisible(false);
}

NavigationSystem::~NavigationSystem() {
    GetScene().RemoveBoundsListener(sceneListenerId_);
    // A flight of ours must not call back into a system that is gone.
    if (flying_) GetCameraController().StopTransition();
    soundManager_->DestroyChannel(stepChannel_);
    soundManager_->DestroyChannel(backgroundChannel_);
}

// ---- Queries

bool NavigationSystem::HasAudioAt(const PathPosition& position) {
    return pathSounds_.HasSoundStartingAt(position.step, position.action);
}

ZObject* NavigationSystem::StepTarget(int32_t step) const {
    const auto& steps = GetPath().GetSteps();
    // A step out of range gives null instead of indexing past the steps.
    return step >= 0 && step < static_cast<int32_t>(steps.size()) ? steps[static_cast<size_t>(step)].target : nullptr;
}

ZObject* NavigationSystem::GetObjectAt(const PathPosition& position) { return StepTarget(position.step); }

int NavigationSystem::GetStepAudioDuration(const PathPosition& position) {
    const auto& steps = GetPath().GetSteps();
    if (position.step < 0 || position.step >= static_cast<int32_t>(steps.size())) return 0;
    const MediaAsset& sound = steps[static_cast<size_t>(position.step)].media;
    // A step without media has length zero, without asking the sound manager.
    return sound.IsEmpty() ? 0 : soundManager_->GetMediaLength(sound);
}

// True only while a path video is active and its player reports the end.
bool NavigationSystem::IsVideoEnded() { return IsVideoActive() && GetVideoPlayer()->HasEnded(); }

// ---- Commands

void NavigationSystem::HandleCommand(NavigationCommand command) {
    // Constraints run first, so every case below acts on the constrained command.
    if (AreCameraConstraintsEnabled()) {
        NavigationCommand constrained;
        constraints_.Process(constrained, command);
        command = constrained;
    }
    // Cleared for each command and set again only by FlyToObject. EagleTo therefore uses the
    // fly-to speed only for flights that a FlyToObject command starts, including those that go
    // through StepOntoPath.
    flightByCommand_ = false;
    // Whatever comes next, a running path video closes first.
    CloseVideo();
    // User navigation kinds also bring the background loop back.
    if (IsUserNavigationKind(command)) ResumeBackgroundSound();

    CameraController& camera = GetCameraController();
    switch (command.GetKind()) {
        case CommandKind::Step:
            MoveAlongPath(command.Get<StepPayload>()->forward);
            break;
        case CommandKind::GoToPath:
            StepOntoPath(command.Get<GoToPathPayload>()->position);
            break;
        case CommandKind::SetCamera:
            onPath_ = false;
            camera.SetCamera(command.Get<SetCameraPayload>()->camera);
            FinishCameraCommand();
            break;
        case CommandKind::FlyToObject: {
            onPath_ = false;
            flightByCommand_ = true;
            ZObject* object = command.Get<FlyToObjectPayload>()->object;
            // An object on the path is reached through its path position, so the fades up to it
            // replay; any other object, null included, goes to EagleTo.
            const PathPosition position = object != nullptr ? FindPathPositionOfObject(GetPath(), object) : kInvalidPathPosition;
            if (IsValidPosition(position)) {
                StepOntoPath(position);
            } else {
                EagleTo(object);
            }
            break;
        }
        case CommandKind::ZoomIn:
        case CommandKind::ZoomOut: {
            // Zoom in divides the target size by 1.4 and zoom out multiplies it, so a target size
            // of 14 goes to 10 or to 19.6.
            const double factor = command.GetKind() == CommandKind::ZoomIn ? 1.0 / kZoomStep : kZoomStep;
            onPath_ = false;
            camera.ZoomTo(camera.GetZoomCenter(), camera.GetTargetSize() * factor);
            FinishCameraCommand();
            break;
        }
        case CommandKind::Pan:
            // A flight goes on: panning does not interrupt it.
            if (IsInFlight()) break;
            onPath_ = false;
            camera.PanTo(command.Get<PanPayload>()->targetCenter);
            FinishCameraCommand();
            break;
        case CommandKind::Zoom:
            onPath_ = false;
            camera.ZoomTo(command.Get<ZoomPayload>()->point, command.Get<ZoomPayload>()->size);
            FinishCameraCommand();
            break;
        case CommandKind::Rotate:
            onPath_ = false;
            camera.RotateTo(command.Get<RotatePayload>()->point, command.Get<RotatePayload>()->angle);
            FinishCameraCommand();
            break;
        case CommandKind::MoveCamera:
            onPath_ = false;
            camera.AnimateTo(command.Get<MoveCameraPayload>()->camera);
            FinishCameraCommand();
            break;
        case CommandKind::StopVideoPlay:
            CloseVideo();
            StopEmbeddedVideos();
            break;
        case CommandKind::StartAutoPlay:
            ResumeBackgroundSound();
            // Step audio starts only when the view rests on the path.
            if (onPath_) PlayStepAudio();
            GetAutoPlay().StartAutoPlay(command.Get<AutoPlayPayload>()->intervalMs);
            break;
        case CommandKind::StartAutoPlayWithVoiceover:
            ResumeBackgroundSound();
            if (onPath_) PlayStepAudio();
            GetAutoPlay().StartAutoPlayWithVoiceover();
            break;
        case CommandKind::StopAutoPlay:
            // A channel is stopped only if it is loaded and ready and audio has started. The
            // background then goes back to full volume for later playback.
            for (ISoundChannel* channel : {backgroundChannel_, stepChannel_}) {
                if (channel->IsLoaded() && channel->IsReady() && audioStarted_) channel->Stop();
            }
            if (backgroundChannel_->IsLoaded()) backgroundChannel_->SetVolume(kBackgroundVolume);
            GetAutoPlay().StopAutoPlay();
            break;
        default:
            break;
    }
    // Recorded after the command has acted, so a camera command stores the camera it produced.
    RecordNavigationState(command);
    // Reports animation while fades run or the camera is still in a transition.
    GetAnimatingSignal().Set(animations_.Count() > 0 || camera.IsInTransition());
}

void NavigationSystem::FinishCameraCommand() {
    onPath_ = false;
    flying_ = false;
    GetCameraController().StopTransition();
    // With the flight target cleared, OnFlightEnded returns early should it still be called.
    currentObject_.Set(nullptr);
    flightTarget_ = nullptr;
}

// ---- The path

void NavigationSystem::MoveAlongPath(bool forward) {
    // An empty path leaves everything as it is.
    if (GetPath().GetSteps().empty()) return;
    if (onPath_) {
        const PathPosition old = cursor_.GetPosition();
        cursor_.Step(forward);
        const PathPosition now = cursor_.GetPosition();
        // A new step flies to its target. A move within a step applies the fade of the sub-step it
        // crosses: the new position going forward, the old one going back.
        if (now.step != old.step) {
            EagleTo(StepTarget(now.step));
        } else if (now.action != old.action) {
            ApplyFadeAction(forward ? now : old, forward, true);
        }
        return;
    }
    // Back onto the path where the cursor stands: fly there and replay every fade up to it.
    onPath_ = true;
    const PathPosition target = cursor_.GetPosition();
    EagleTo(StepTarget(target.step));
    // Fades before the cursor are applied at once without animation; the fade at the cursor
    // animates only when moving forward.
    PathCursor replay(GetPath());
    while (replay.GetPosition() != target) {
        ApplyFadeAction(replay.GetPosition(), true, false);
        // If Next fails, the path ran out before the target and the replay stops.
        if (!replay.Next()) break;
    }
    ApplyFadeAction(target, true, forward);
}

void NavigationSystem::StepOntoPath(const PathPosition& position) {
    if (position.step < 0 || position.step >= GetStepCount()) {
        log::Error("NavigationSystem::StepOntoPath: path step %i is out of range", position.step);
        return;
    }
    // Refused before anything is reset: the cursor would drop a bad sub-step and silently take the
    // view back to the start of the path.
    if (!cursor_.IsValid(position)) {
        log::Error("NavigationSystem::StepOntoPath: sub-step %i of path step %i is out of range", position.action,
                   position.step);
        return;
    }
    // The direction is judged against the cursor before it moves, and it decides whether the last
    // fade animates.
    const bool forward = position > cursor_.GetPosition();
    // Clears all fade groups and resets the cursor. Together with onPath_ false, this sends
    // MoveAlongPath down its off-path branch, which replays every fade from the start up to
    // position.
    ResetFades();
    onPath_ = false;
    cursor_.SetPosition(position);
    MoveAlongPath(forward);
}

// ---- Fades

const std::vector<ZObject*>& NavigationSystem::GetFadeGroup(const ZObject* target) const {
    const auto found = fadeGroups_.find(target);
    return found != fadeGroups_.end() ? found->second : kNoObjects;
}

NavigationSystem::FadeGroups NavigationSystem::BuildFadeGroups() const {
    const ZPath& path = GetPath();
    std::unordered_set<const ZObject*> fadeInTargets;
    for (const PathStep& step : path.GetSteps()) {
        for (const ZPathAction& action : step.actions) {
            if (ZObject* target = SingleFadeInTarget(action)) fadeInTargets.insert(target);
        }
    }
    // Which target a revealed object belongs to; the first target to claim an object keeps it.
    std::unordered_map<const ZObject*, const ZObject*> owner;
    const auto ownedByOther = [&owner](const ZObject* object, const ZObject* target) {
        const auto found = owner.find(object);
        return found != owner.end() && found->second != target;
    };

    FadeGroups groups;
    for (const PathStep& step : path.GetSteps()) {
        for (const ZPathAction& action : step.actions) {
            ZObject* target = SingleFadeInTarget(action);
            if (target == nullptr) continue;
            const bool isGroup = target->GetKind() == ZObjectKind::Group;
            // A group target reveals its children; any other target reveals what the containment
            // graph says it encloses.
            std::vector<ZObject*> members = isGroup ? target->GetChildren() : containment_.Contents(target);
            std::unordered_set<const ZObject*> excluded;
            if (!isGroup) {
                // Members already claimed by an earlier target are left out of this group.
                for (const ZObject* member : members) {
                    if (ownedByOther(member, target)) excluded.insert(member);
                    // A nested frame that fades in by itself takes what it encloses along with it.
                    if (!IsFadedInOnPath(path, member)) continue;
                    for (const ZObject* inner : containment_.Contents(member)) {
                        if (!ownedByOther(inner, member)) excluded.insert(inner);
                    }
                    excluded.insert(member);
                }
            }
            // Objects that are fade-in targets themselves are removed too, since they have groups
            // of their own.
            std::erase_if(members, [&](const ZObject* m) { return excluded.count(m) > 0 || fadeInTargets.count(m) > 0; });
            for (const ZObject* member : members) owner[member] = target;
            // The target joins its own group. Sorting by pointer lets RebuildFadeGroups look
            // members up with binary_search.
            members.push_back(target);
            std::sort(members.begin(), members.end());
            groups[target] = std::move(members);
        }
    }
    return groups;
}

void NavigationSystem::RebuildFadeGroups() {
    // The old groups are kept for comparison, so only the difference changes any opacity.
    const FadeGroups before = std::move(fadeGroups_);
    fadeGroups_ = BuildFadeGroups();
    const auto setOpacity = [this](ZObject* object, float opacity) {
        // Any running fade on the object is cancelled first, so it cannot overwrite the value set
        // here.
        animations_.Remove(fadeAnimationIds_[object]);
        object->SetOpacity(opacity);
    };
    for (const auto& [target, group] : fadeGroups_) {
        const auto old = before.find(target);
        // A target with no old group is skipped, and its members keep whatever opacity they have.
        if (old == before.end()) continue;
        // Newly revealed by the target: hidden until it fades in. No longer its: shown.
        for (ZObject* object : group) {
            if (!std::binary_search(old->second.begin(), old->second.end(), object)) setOpacity(object, 0.0f);
        }
        for (ZObject* object : old->second) {
            if (!std::binary_search(group.begin(), group.end(), object)) setOpacity(object, 1.0f);
        }
    }
}

const std::vector<ZObject*>& NavigationSystem::GetFadeGroupAt(const PathPosition& position) const {
    const auto& steps = GetPath().GetSteps();
    if (position.step < 0 || position.step >= static_cast<int32_t>(steps.size())) return kNoObjects;
    const PathStep& step = steps[static_cast<size_t>(position.step)];
    // Sub-step 0 has no fade; sub-step k uses the step's action k - 1. A step with three actions
    // therefore has fades at sub-steps 1 to 3.
    if (position.action <= 0 || position.action > static_cast<int32_t>(step.actions.size())) return kNoObjects;
    const ZObject* target = SingleFadeInTarget(step.actions[static_cast<size_t>(position.action) - 1]);
    return target != nullptr ? GetFadeGroup(target) : kNoObjects;
}

void NavigationSystem::ApplyFadeAction(const PathPosition& position, bool forward, bool animated) {
    // An unanimated fade takes zero time. Otherwise forward uses the fade-in duration and backward
    // the fade-out duration.
    const float duration = !animated ? 0.0f : forward ? settings_.fadeInDuration : settings_.fadeOutDuration;
    AnimateObjectsOpacity(GetFadeGroupAt(position), forward, duration);
}

void NavigationSystem::AnimateObjectsOpacity(const std::vector<ZObject*>& objects, bool show, float duration) {
    const float target = show ? 1.0f : 0.0f;
    for (ZObject* object : objects) {
        // One animation id per object, made on first use. The old fade is removed first, so two
        // fades never run on one object.
        int32_t& id = fadeAnimationIds_[object];
        animations_.Remove(id);
        if (duration > 0.0f) {
            // The fade starts from the current opacity, so reversing halfway continues from where
            // it stands.
            id = animations_.Add(CreateAlphaFadeClip(object, object->GetOpacity(), target, 0.0f, duration));
        } else {
            object->SetOpacity(target);
        }
    }
}

void NavigationSystem::ResetFades() {
    // The cursor goes back to the start along with the fades, which keeps the opacities and the
    // cursor in step.
    cursor_.Reset();
    for (const auto& [target, group] : fadeGroups_) {
        for (ZObject* object : group) {
            animations_.Remove(fadeAnimationIds_[object]);
            object->SetOpacity(0.0f);
        }
    }
}

ObjectSet NavigationSystem::GetVisibleObjectsAt(const PathPosition& position) {
    ObjectSet visible;
    // Starts with every object visible, then hides each group that is revealed after the position.
    InitObjectSet(visible, GetScene().GetObjects(), true);
    PathCursor later(GetPath());
    later.SetPosition(position);
    while (later.Next()) SetObjects(visible, GetFadeGroupAt(later.GetPosition()), false);
    return visible;
}

// ---- Flights

void NavigationSystem::EagleTo(ZObject* target) {
    // A repeated flight to the same target while one is under way is ignored rather than
    // restarted.
    if (target == flightTarget_ && IsInFlight()) return;
    currentObject_.Set(nullptr);
    flightTarget_ = target;
    CameraController& camera = GetCameraController();
    const Camera to = GetCameraForObject(target);
    const float speed = flightByCommand_ ? settings_.flyToSpeed : settings_.pathStepSpeed;
    // The transition's end calls OnFlightEnded. The destructor stops a running flight, so this
    // callback does not reach a destroyed system.
    camera.StartTransition(CreateCameraTransition(camera.GetCamera(), to, false, speed), [this] { OnFlightEnded(); });
    flying_ = true;
}

void NavigationSystem::OnFlightEnded() {
    flying_ = false;
    if (flightTarget_ == nullptr) return;
    // Arrival at an external video plays it, and step audio follows.
    if (flightTarget_->GetKind() == ZObjectKind::VideoExternal) PlayVideoOf(flightTarget_);
    PlayStepAudio();
    // The current object is set only on arrival; it stays null during the flight.
    currentObject_.Set(flightTarget_);
    flightTarget_ = nullptr;
}

void NavigationSystem::ShowInitialView() {
    // Constraint bounds are set before the first camera is placed.
    UpdateConstraintBounds(GetScene().GetPaddedContentBounds());
    CameraController& camera = GetCameraController();
    if (GetPath().GetSteps().empty()) {
        // Without path steps the view opens on the overview, zoomed by the setting, and records a
        // free camera; otherwise it opens on the first step's target.
        Camera overview = GetOverviewCamera();
        overview.Zoom(settings_.overviewZoom);
        camera.SetCamera(overview);
        onPath_ = false;
        recordedState_.type = PresentationStateType::FreeCamera;
    } else {
        ZObject* first = StepTarget(0);
        camera.SetCamera(GetCameraForObject(first));
        onPath_ = true;
        currentObject_.Set(first);
        recordedState_.type = PresentationStateType::Path;
    }
    recordedState_.camera = camera.GetCamera();
}

void NavigationSystem::UpdateConstraintBounds(const TBounds2D<double>& bounds) {
    // Zero or negative area, or NaN, leaves the constraints as they are.
    if (!(bounds.GetArea() > 0.0)) return;
    constraints_.SetSizeLimits(glm::dvec2(0.0), bounds.GetSize());
    // Size is capped at the content's size, and the bounds span 1.5 times it about its centre:
    // content of 100 by 60 gives bounds of 150 by 90.
    constraints_.SetBounds(bounds.GetCenter(), bounds.GetSize() * 1.5, 0.0f);
}

// ---- Sound and video

void NavigationSystem::StartAudioPlayback() {
    // Audio starts only once. Until then, ResumeBackgroundSound and PlayStepAudio return early.
    if (audioStarted_) return;
    audioStarted_ = true;
    ResumeBackgroundSound();
    PlayStepAudio();
}

void NavigationSystem::ResumeBackgroundSound() {
    if (!backgroundChannel_->IsLoaded() || backgroundChannel_->IsReady() || !audioStarted_) return;
    backgroundChannel_->SetLooping(true);
    backgroundChannel_->Play();
}

void NavigationSystem::PlayStepAudio() {
    const auto& steps = GetPath().GetSteps();
    if (steps.empty() || !audioStarted_) return;
    // The sound is taken from the cursor's step, not from the flight target.
    const MediaAsset& sound = steps[static_cast<size_t>(cursor_.GetPosition().step)].media;
    if (sound.IsEmpty()) {
        // A silent step restores full background volume and unloads the previous step's sound.
        backgroundChannel_->SetVolume(kBackgroundVolume);
        stepChannel_->Unload();
        return;
    }
    // While a step speaks, the background plays at 0.6.
    backgroundChannel_->SetVolume(kBackgroundVolumeUnderStep);
    stepChannel_->Load(sound);
    stepChannel_->Play();
}

void NavigationSystem::PlayVideoOf(ZObject* videoObject) {
    if (!settings_.enableVideoPlayback || videoObject == nullptr) return;
    // The URL comes from the object's view when it is a video source; without a URL nothing plays.
    const auto* source = dynamic_cast<const IVideoSource*>(videoObject->GetView());
    const std::string url = source != nullptr ? source->GetVideoUrl() : std::string();
    if (url.empty()) return;
    // Background and step sound are silenced before the video starts.
    backgroundChannel_->Stop();
    stepChannel_->Unload();
    PlayVideo(source->GetVideoType(), url);
}

// ---- Per frame, scene changes and saved state

void NavigationSystem::Update(double timeSeconds) {
    NavigationSystemBase::Update(timeSeconds);
    // Fade animations advance after the base update.
    animations_.Update(timeSeconds);
    GetAnimatingSignal().Set(animations_.Count() > 0 || GetCameraController().IsInTransition());
}

void NavigationSystem::OnSceneObjectsChanged(const std::vector<ZObject*>& changed) {
    if (changed.empty()) return;
    // Containment is rebuilt first because the fade groups are built from it; the constraint
    // bounds then follow the new content bounds.
    containment_.Build(GetScene());
    RebuildFadeGroups();
    UpdateConstraintBounds(GetScene().GetPaddedContentBounds());
}

void NavigationSystem::RecordNavigationState(const NavigationCommand& command) {
    switch (command.GetKind()) {
        case CommandKind::SetCamera:
        case CommandKind::Pan:
        case CommandKind::Zoom:
        case CommandKind::Rotate:
        case CommandKind::MoveCamera:
            recordedState_.type = PresentationStateType::FreeCamera;
            recordedState_.camera = GetCameraController().GetCamera();
            break;
        case CommandKind::Step:
        case CommandKind::GoToPath:
            // With an empty path, a step command does not mark the state as on the path.
            if (!GetPath().GetSteps().empty()) recordedState_.type = PresentationStateType::Path;
            break;
        case CommandKind::FlyToObject: {
            const ZObject* object = command.Get<FlyToObjectPayload>()->object;
            recordedState_.type = PresentationStateType::FocusObject;
            // A null object is stored as an empty id.
            recordedState_.objectId = object != nullptr ? object->GetId() : std::string();
            break;
        }
        default:
            break;
    }
}

void NavigationSystem::SaveState(Json::Value& value) {
    // The path position comes from the cursor and the camera from the controller at save time.
    // Only the type and the object id come from the recorded state.
    const PresentationState state{.path = cursor_.GetPosition(),
                                  .type = recordedState_.type,
                                  .camera = GetCameraController().GetCamera(),
                                  .objectId = recordedState_.objectId};
    WritePresentationStateJson(value["presentation_state"], state);
    soundManager_->SaveState(value);
}

void NavigationSystem::RestoreState(const Json::Value& value) {
    PresentationState state;
    // A value that is not an object is read as null.
    const Json::Value& saved = value.isObject() ? value["presentation_state"] : Json::Value::nullSingleton();
    if (!ReadPresentationStateJson(saved, state)) {
        log::Error("NavigationSystem::RestoreState: the saved state is not usable; the view stays as it is");
        return;
    }
    // A camera outside the overview's reach is refused, and the view stays as it is.
    if (!IsCameraWithinReach(state.camera, GetOverviewBounds(GetScene()))) {
        log::Error("NavigationSystem::RestoreState: the saved camera %s is out of the document's reach; the view "
                   "stays as it is",
                   state.camera);
        return;
    }
    Camera camera = state.camera;
    // The saved size is widened to the aspect of the current target size, so the camera fits this
    // view.
    camera.SetSize(ExpandToAspect(camera.GetSize(), GetCameraController().GetTargetSize()));
    // Camera first, then path position. GoToPath resets the fades and replays them up to the saved
    // position, and the type then decides the final view.
    HandleCommand(NavigationCommand::SetCamera(camera));
    HandleCommand(NavigationCommand::GoToPath(state.path));
    switch (state.type) {
        case PresentationStateType::FreeCamera:
            // Also ends the flight the step above started.
            HandleCommand(NavigationCommand::SetCamera(camera));
            break;
        case PresentationStateType::FocusObject: {
            ZObject* object = state.objectId.empty() ? nullptr : GetScene().FindObject(state.objectId);
            // An empty or unknown id gives a null object. That object has no path position, so
            // FlyToObject passes it to EagleTo.
            HandleCommand(NavigationCommand::FlyToObject(object, 1));
            break;
        }
        // A path state keeps the flight that GoToPath started.
        case PresentationStateType::Path:
            break;
    }
    // Reached only when the saved navigation state was usable, so a refused state leaves the sound
    // state untouched too.
    soundManager_->LoadState(value);
}

}  // namespace talvo::viewer::moren
