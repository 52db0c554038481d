#pragma once
// What both presentation types' navigation systems share: every request becomes a command run
// through ExecuteCommand (which stops autoplay for user-driven kinds) into the concrete system's
// HandleCommand; the base keeps the navigable positions, the autoplay timer, the player of a path
// video and the three flags the host observes, and answers the camera questions both systems ask.
// It holds no navigation policy of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/MediaPlayer.h"
#include "foundation/signal/Signal.h"
#include "viewer/camera/Camera.h"
#include "viewer/camera/CameraController.h"
#include "viewer/navigation/AutoPlayTimer.h"
#include "viewer/navigation/INavigationSystem.h"
#include "viewer/navigation/PresentLogger.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

class NavigationSystemBase : public INavigationSystem {
public:
    // Scene, path and reporter outlive the system; the reporter may be null.
    NavigationSystemBase(Scene& scene, const ZPath& path, PresentLogger* reporter);
    ~NavigationSystemBase() override;
    NavigationSystemBase(const NavigationSystemBase&) = delete;
    NavigationSystemBase& operator=(const NavigationSystemBase&) = delete;

    // INavigator
    void GoToOverview() override;
    void StepForward() override;
    void StepBackward() override;
    void Step(bool forward) override;
    void Up() override;
    void GoToPathPosition(const PathPosition& position) override;
    void GoToStartPosition() override;
    void GoToLastStep() override;
    void FlyToDocumentObject(const std::string& objectId) override;
    void ZoomIn() override;
    void ZoomOut() override;
    void StopVideoPlay() override;
    void StartAutoPlay(int intervalMs) override;
    void StartAutoPlayWithVoiceover() override;
    void StopAutoPlay() override;
    bool IsAutoPlaying() override;
    bool GetStateFlag() override;
    int GetAutoPlayInterval() override;
    void SetNavigationStateFree(const PathPosition& position, const glm::dvec2& centre, float rotation,
                                const glm::dvec2& size, bool animateTopic, bool animateCamera) override;
    void SetNavigationStateFocused(const PathPosition& position, const std::string& objectId, bool animateTopic,
                                   int transition, float speedFactor) override;
    void ResumeVideo() override;
    void PauseVideo() override;
    void SeekVideo(int position) override;
    void SetAutoStartVideos(bool autoStart) override;
    std::string GetObjectIdAt(const PathPosition& position) override;
    bool IsVideoObjectAt(const PathPosition& position) override;
    int GetSubStepCount(int step) override;
    int GetStepCount() override;
    int GetNavigablePositionCount() override;
    PathPosition GetNavigablePathPosition(int index) override;
    int GetNavigableIndex(const PathPosition& position) override;
    std::string GetCurrentObjectId() override;
    std::string GetCurrentTopicId() override;
    const std::string& GetPresenterNote(const PathPosition& position) override;
    const std::string& GetCurrentPresenterNote() override;
    Signal<bool>& GetAnimatingSignal() override { return animatingSignal_; }
    Signal<bool>& GetStateSignal() override { return stateSignal_; }
    Signal<bool>& GetVideoPlayingSignal() override { return videoPlayingSignal_; }
    void SetViewMode(int mode) override;
    void SetViewModeAnimated(int mode) override;
    Signal<int>& GetAutoPlayIntervalSignal() override { return autoPlay_.GetIntervalSignal(); }
    void SetCameraConstraintsEnabled(bool enabled) override { cameraConstraintsEnabled_ = enabled; }
    void GoToStep(int step, int subStep) override;

    // INavigationSystem
    void Update(double timeSeconds) override;
    void FlyToObject(ZObject* object) override;
    void ExecuteCommand(const NavigationCommand& command) override;
    void BeginGesture() override;
    void EndGesture() override;
    void Pan(const glm::dvec2& targetCentre) override;
    void Zoom(const glm::dvec2& point, const glm::dvec2& size) override;
    void Rotate(const glm::dvec2& point, float angle) override;
    int GetStepAudioDuration(const PathPosition& position) override;
    bool IsAudioPlaying() override;
    void OnViewportChanged() override;
    ObjectSet GetVisibleObjects() override;
    void SetVisibleObjects(const ObjectSet& objects) override;
    Camera GetCameraForObjectAt(const PathPosition& position, float aspect) override;
    bool IsVideoActive() override;
    void EnableWebcam(bool on) override;
    void CloseVideo() override;

    // Camera operations both systems share.
    // Centred on the overview bounds, unrotated, widened to the aspect.
    virtual Camera GetOverviewCameraForAspect(float aspect);
    virtual Camera GetOverviewCamera();
    // None gives the overview; an object without a usable placement keeps the current camera.
    virtual Camera GetCameraForObjectWithAspect(ZObject* object, float aspect);
    virtual Camera GetCameraForObject(ZObject* object);
    // The object the view shows at the position, or null.
    virtual ZObject* GetObjectAt(const PathPosition& position) = 0;

    // Step, GoToPath, Up, SetCamera, FlyToObject, ZoomIn, ZoomOut, Pan, Zoom, Rotate, MoveCamera and
    // StopVideoPlay: the kinds that stop autoplay.
    static bool IsUserNavigationKind(const NavigationCommand& command);
    CameraController& GetCameraController() { return *cameraController_; }
    // The current path video, or null.
    MediaPlayer* GetVideoPlayer() const { return videoPlayer_.get(); }
    bool GetAutoStartVideos() const { return autoStartVideos_; }

protected:
    // Asks the host for a player of the video type and starts it (loaded and suspended; played only
    // with auto-start on). Without a player from the host the error is logged and there is no video.
    void PlayVideo(int videoType, const std::string& url);
    void StopEmbeddedVideos();
    void PauseEmbeddedVideos();
    void ReportVideoActivity(int videoType);

    Scene& GetScene() { return *scene_; }
    const ZPath& GetPath() const { return *path_; }
    AutoPlayTimer& GetAutoPlay() { return autoPlay_; }
    PresentLogger* GetReporter() const { return reporter_; }
    bool AreCameraConstraintsEnabled() const { return cameraConstraintsEnabled_; }
    void SetNavigablePositions(std::vector<PathPosition> positions) { navigablePositions_ = std::move(positions); }

private:
    Scene* scene_;
    CameraController* cameraController_;
    const ZPath* path_;
    // The positions the host's step counter walks; filled by the concrete system.
    std::vector<PathPosition> navigablePositions_;
    AutoPlayTimer autoPlay_;
    std::unique_ptr<MediaPlayer> videoPlayer_;
    bool cameraConstraintsEnabled_ = true;
    bool autoStartVideos_ = true;
    PresentLogger* reporter_;
    // True while a camera transition or an opacity animation runs (written by the concrete systems).
    Signal<bool> animatingSignal_{false};
    // The kesto system's focus state; stays false in moren.
    Signal<bool> stateSignal_{false};
    Signal<bool> videoPlayingSignal_{false};
};

}  // namespace talvo::viewer
