#pragma once
// The navigation of moren presentations: a path of steps, each flying the camera to one target
// object (or the overview), whose actions reveal objects one after the other. A change of step
// starts an eagle flight to the step's target; a change of sub-step fades the objects of one
// fade-in action in (or back out). Off the path the user roams freely. The system also plays the
// background sound and each step's own sound on two channels, plays the external video a step
// lands on, and saves its position under "presentation_state".

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "viewer/moren/FrameContainment.h"
#include "viewer/navigation/AnimationPlayer.h"
#include "viewer/navigation/CameraConstraintsBase.h"
#include "viewer/navigation/NavigationStateJson.h"
#include "viewer/navigation/NavigationSystemBase.h"
#include "viewer/navigation/ObjectIdSignal.h"
#include "viewer/navigation/PathCursor.h"
#include "viewer/sound/PathSoundIndex.h"
#include "viewer/sound/SoundManager.h"

namespace talvo::viewer::moren {

// Copied at construction from the viewer settings.
struct NavigationSettings {
    float panSpringFactor = 0.2f;      // "viewer.camera.pan.spring_factor"
    float zoomMinSpringFactor = 1.0f;  // "viewer.camera.zoom.min_spring_factor"
    float zoomMaxSpringFactor = 1.0f;  // "viewer.camera.zoom.max_spring_factor"
    float rotateSnapThreshold = 1.0f;  // "viewer.camera.rotate.snap_threshold"
    float fadeInDuration = 0.3f;       // seconds, "viewer.animation.fade_in_duration"
    float fadeOutDuration = 0.0f;      // seconds, "viewer.animation.fade_out_duration"
    bool enableVideoPlayback = true;   // "viewer.navigation.enable_video_playback"
    float flyToSpeed = 1.0f;           // "viewer.navigation.fly_to_speed"
    float pathStepSpeed = 1.0f;        // "viewer.navigation.path_step_speed"
    float overviewZoom = 0.9f;         // "viewer.navigation.moren.overview_zoom"
};

class NavigationSystem final : public NavigationSystemBase {
public:
    // Scene, path, sound manager and reporter outlive the system; the reporter may be null. Shows
    // the first step's target (or the overview of a path without steps) at once.
    NavigationSystem(Scene& scene, const ZPath& path, SoundManager& soundManager, PresentLogger* reporter,
                     const NavigationSettings& settings);
    ~NavigationSystem() override;

    // INavigator
    void StartAudioPlayback() override;
    bool IsAudioPlaybackStarted() override { return audioStarted_; }
    std::vector<int> GetVideoViewIdsAt(const PathPosition&) override { return {}; }
    PathPosition GetCurrentPathPosition() override { return cursor_.GetPosition(); }
    bool HasAudioAt(const PathPosition& position) override;
    Signal<std::string>& GetObjectIdSignal() override { return objectIdSignal_; }
    PathPosition GetStartPosition() override { return {0, 0}; }
    PathPosition GetStoredPathPosition() override { return {0, 0}; }
    Signal<PathPosition>& GetPathPositionSignal() override { return cursor_.GetPositionSignal(); }
    int GetViewMode() override { return 0; }

    // INavigationSystem
    void Update(double timeSeconds) override;
    void HandleCommand(NavigationCommand command) override;
    void SaveState(Json::Value& value) override;
    void RestoreState(const Json::Value& value) override;
    void PlayVideoOf(ZObject* videoObject) override;
    bool IsStepMediaPlaying() override { return IsVideoActive() || IsAudioPlaying(); }
    bool IsVideoEnded() override;
    int GetStepAudioDuration(const PathPosition& position) override;
    // Asked to play and not ended: a step sound that has played out no longer holds autoplay.
    bool IsAudioPlaying() override { return stepChannel_->IsReady() && stepChannel_->IsPlaying(); }
    ZObject* GetCurrentObject() override { return currentObject_.Get(); }
    Signal<ZObject*>& GetCurrentObjectSignal() override { return currentObject_; }
    void OnSceneObjectsChanged(const std::vector<ZObject*>& changed) override;
    ObjectSet GetVisibleObjectsAt(const PathPosition& position) override;
    bool IsInFlight() override { return flying_; }
    bool HasPathSounds() override { return pathSounds_.HasSounds(); }
    void SetPresenterVideoSize(int, int) override {}
    bool IsViewModeAnimating() override { return false; }

    // The target of the position's step (null for an overview step); the sub-step is not looked at.
    ZObject* GetObjectAt(const PathPosition& position) override;
    // Which objects each frame-like object encloses (the canvas interaction's tap targets).
    const FrameContainmentGraph& GetFrameContainment() const { return containment_; }
    // The objects that fade in with the single-target fade-in action of each target.
    const std::vector<ZObject*>& GetFadeGroup(const ZObject* target) const;

private:
    using FadeGroups = std::unordered_map<const ZObject*, std::vector<ZObject*>>;

    void MoveAlongPath(bool forward);
    void StepOntoPath(const PathPosition& position);
    void EagleTo(ZObject* target);
    void OnFlightEnded();
    void ResetFades();
    void ShowInitialView();
    void UpdateConstraintBounds(const TBounds2D<double>& bounds);
    const std::vector<ZObject*>& GetFadeGroupAt(const PathPosition& position) const;
    void ApplyFadeAction(const PathPosition& position, bool forward, bool animated);
    void AnimateObjectsOpacity(const std::vector<ZObject*>& objects, bool show, float duration);
    FadeGroups BuildFadeGroups() const;
    void RebuildFadeGroups();
    void PlayStepAudio();
    void ResumeBackgroundSound();
    void RecordNavigationState(const NavigationCommand& command);
    void FinishCameraCommand();
    ZObject* StepTarget(int32_t step) const;

    NavigationSettings settings_;
    SoundManager* soundManager_;
    int32_t sceneListenerId_ = -1;
    FrameContainmentGraph containment_;
    bool onPath_ = false;
    PathCursor cursor_;
    bool flying_ = false;
    bool flightByCommand_ = false;
    CameraConstraintsBase constraints_;
    PresentationState recordedState_;
    ZObject* flightTarget_ = nullptr;
    Signal<ZObject*> currentObject_{nullptr};
    ObjectIdSignal objectIdSignal_{currentObject_};
    AnimationPlayer animations_;
    std::unordered_map<const ZObject*, int32_t> fadeAnimationIds_;
    FadeGroups fadeGroups_;
    bool audioStarted_ = false;
    ISoundChannel* backgroundChannel_ = nullptr;
    ISoundChannel* stepChannel_ = nullptr;
    PathSoundIndex pathSounds_;
};

}  // namespace talvo::viewer::moren
