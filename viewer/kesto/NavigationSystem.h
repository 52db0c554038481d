#pragma once
// The navigation system of kesto presentations. On top of the shared base it runs every command
// through the kesto filter chain into the state machine, and carries out what the machine asks:
// camera moves and flights, fading the scene to a topic or a single object, the slideshow timer,
// embedded videos, the presenter view modes and the path audio. It also saves and restores where
// the viewer stood.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "viewer/kesto/INavigationSystemActions.h"
#include "viewer/kesto/NavigationConfig.h"
#include "viewer/kesto/NavigationController.h"
#include "viewer/kesto/ViewModeController.h"
#include "viewer/navigation/AnimationPlayer.h"
#include "viewer/kesto/MultiChannelAudioPlayer.h"
#include "viewer/navigation/NavCmdPreprocessor.h"
#include "viewer/navigation/NavigationSystemBase.h"
#include "viewer/navigation/ObjectIdSignal.h"
#include "viewer/navigation/ObjectVisibility.h"
#include "viewer/navigation/PathVideoIndex.h"
#include "viewer/kesto/StepAudioSequencer.h"

namespace talvo::common {
class IVideoPlaybackController;
}  // namespace talvo::common

namespace talvo::viewer::kesto {

class NavigationSystem final : public NavigationSystemBase, public INavigationSystemActions {
public:
    static constexpr float kSlideshowSeconds = 1.2f;

    // Everything passed outlives the system. Places the camera on the start position at once.
    NavigationSystem(Scene& scene, const ZPath& path, SoundManager& sounds, PresentLogger& reporter,
                     const NavigationConfig& config);
    ~NavigationSystem() override;

    // INavigator
    void StartAudioPlayback() override;
    bool IsAudioPlaybackStarted() override { return audioPlaybackStarted_; }
    // Ids of the playback controllers of the position's embedded videos (0 for a video without one);
    // GetVideoPlaybackController turns an id back.
    std::vector<int> GetVideoViewIdsAt(const PathPosition& position) override;
    PathPosition GetCurrentPathPosition() override { return controller_.GetPathPosition(); }
    bool HasAudioAt(const PathPosition& position) override { return pathAudio_.HasSoundsAt(position); }
    Signal<std::string>& GetObjectIdSignal() override { return objectIdSignal_; }
    std::string GetCurrentTopicId() override;
    PathPosition GetStartPosition() override { return startPosition_; }
    PathPosition GetStoredPathPosition() override { return storedPosition_; }
    Signal<PathPosition>& GetPathPositionSignal() override { return controller_.GetPathPositionSignal(); }
    int GetViewMode() override { return viewModes_.GetMode(); }

    // INavigationSystem
    void Update(double now) override;
    void HandleCommand(NavigationCommand command) override;
    void SaveState(Json::Value& value) override;
    void RestoreState(const Json::Value& value) override;
    void PlayVideoOf(ZObject* videoObject) override;
    bool IsStepMediaPlaying() override { return IsVideoActive(); }
    bool IsVideoEnded() override;
    ZObject* GetCurrentObject() override { return controller_.GetCurrentObject(); }
    Signal<ZObject*>& GetCurrentObjectSignal() override { return controller_.GetFocusSignal(); }
    void OnSceneObjectsChanged(const std::vector<ZObject*>&) override {}
    ObjectSet GetVisibleObjectsAt(const PathPosition& position) override;
    bool IsInFlight() override { return controller_.IsInFlight(); }
    bool HasPathSounds() override { return pathAudio_.HasAnySound(); }
    void SetPresenterVideoSize(int width, int height) override { viewModes_.SetPresenterVideoSize(width, height); }
    bool IsViewModeAnimating() override { return viewModes_.IsAnimating(); }
    // What stepping there shows: the latest zoom action's target at or before the position within
    // its step, else the container of the topic around the step's target.
    ZObject* GetObjectAt(const PathPosition& position) override;

    // INavigationSystemActions
    void PanCamera(glm::dvec2 center) override;
    void ZoomCamera(glm::dvec2 anchor, glm::dvec2 size) override;
    void RotateCamera(glm::dvec2 anchor, float angle) override;
    void MoveCamera(const Camera& camera) override;
    void SetCamera(const Camera& camera) override;
    void JumpToObject(ZObject* object) override;
    void TransitionToObject(ZObject* object, FlightTransitionType type, float speedFactor) override;
    void ShowTopic(TopicInfo* topic, const PathPosition& position, TransitionType type) override;
    void ShowOnlyObject(ZObject* object, TransitionType type) override;
    void StartSlideshowTimer() override;
    void PlayEmbeddedVideo(ZObject* object) override;
    void PauseEmbeddedVideo(ZObject* object) override;
    void PauseAllEmbeddedVideos() override;
    void PauseOtherEmbeddedVideos(ZObject* object) override;
    std::vector<ZObject*> GetStepVideos(const PathPosition& position) override;

    const INavigationController& GetController() const { return controller_; }
    const std::vector<std::unique_ptr<NavCmdPreprocessor>>& GetPreprocessors() const { return preprocessors_; }
    // Null for an id GetVideoViewIdsAt did not hand out.
    common::IVideoPlaybackController* GetVideoPlaybackController(int id) const;
    // Whether some object's opacity is still fading.
    bool IsFading() { return fadePlayer_.Count() != 0; }

private:
    // Every object of the scene off but `object`.
    ObjectSet OnlyObjectSet(const ZObject* object);
    void OnFocusChanged(ZObject* object);
    void ApplyVisibleSet(const ObjectSet& set, TransitionType type);
    void RefreshAnimatingSignal();

    NavigationConfig config_;
    NavigationController controller_;
    std::vector<std::unique_ptr<NavCmdPreprocessor>> preprocessors_;
    ViewModeController viewModes_;
    VisibilityContext visibility_;
    AnimationPlayer fadePlayer_;
    std::unordered_map<const ZObject*, int32_t> fades_;
    bool audioPlaybackStarted_ = false;
    MultiChannelAudioPlayer audioPlayer_;
    StepAudioSequencer pathAudio_;
    PathVideoIndex stepVideos_;
    PathPosition startPosition_{0, 0};
    // The path position of the last saved state restored; the navigation bar marks it.
    PathPosition storedPosition_{0, 0};
    ObjectIdSignal objectIdSignal_;
    int32_t focusConnection_ = 0;
    double now_ = -1.0;
    double slideshowEndTime_ = 0.0;
    bool slideshowTimerArmed_ = false;
    // The playback controllers handed out as ids: id i + 1 is entry i.
    std::vector<common::IVideoPlaybackController*> videoHandles_;
};

}  // namespace talvo::viewer::kesto
