#pragma once
// Owns the scene's current camera and is the only thing that moves it. Two kinds of motion:
// - pending moves for direct manipulation (drag, wheel, pinch, rotate, keyboard zoom, snapping):
//   each frame covers a fixed share of the remaining way, scaled by the frame time, until the camera
//   is close enough and snaps;
// - a transition for flights, sampled each frame, with a callback run once when it arrives.
// Starting a transition clears the pending moves; setting the camera or starting a pending move
// drops the transition without running its callback.

#include <functional>
#include <memory>

#include <glm/vec2.hpp>

#include "viewer/camera/Camera.h"
#include "viewer/camera/CameraTransition.h"

namespace talvo::viewer {

class CameraController {
public:
    // After dt seconds of smoothing K^dt of the remaining way is left (about 87% after 1/60 s).
    static constexpr double kSmoothingBase = 0.00023741235384;

    CameraController() = default;
    CameraController(CameraController&&) = default;
    CameraController& operator=(CameraController&&) = default;
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    const Camera& GetCamera() const { return camera_; }
    float GetAspectRatio() const { return camera_.GetAspectRatio(); }
    bool IsInTransition() const { return transition_ != nullptr; }
    float GetTransitionDuration() const { return transition_ ? transition_->GetDuration() : 0.0f; }
    // The targets of the pending moves, or the current values when none runs: successive gestures
    // build on the target rather than on the lagging camera.
    glm::dvec2 GetTargetPosition() const { return panPending_ ? panTarget_ : camera_.GetPosition(); }
    glm::dvec2 GetTargetSize() const { return zoomPending_ ? zoomTargetSize_ : camera_.GetSize(); }
    glm::dvec2 GetZoomCenter() const { return zoomPending_ ? zoomCenter_ : camera_.GetPosition(); }
    float GetTargetRotation() const { return rotatePending_ ? rotateTarget_ : camera_.r; }
    glm::dvec2 GetRotationCenter() const { return rotatePending_ ? rotateCenter_ : camera_.GetPosition(); }

    // Drops the transition and the pending moves.
    void SetCamera(const Camera& camera);
    void SetPositionNow(glm::dvec2 position) { camera_.SetPosition(position); }
    // At once, keeping `point` where it is on screen.
    void SetSizeAbout(glm::dvec2 point, glm::dvec2 size);
    void SetRotationAbout(glm::dvec2 point, float degrees);
    // Drops the transition; its callback stays stored and never runs.
    void StopTransition() { transition_.reset(); }
    void CancelPendingMoves();
    // Every pending move jumps to its target.
    void ApplyPendingMoves();
    // Jumps to the transition's end and runs its callback.
    void FinishTransition();
    // Keeps the shorter side of the view and derives the longer one; ends pending moves and the
    // transition first. An aspect ratio that is not a positive finite number is refused.
    void SetAspectRatio(float aspect);

    void PanTo(glm::dvec2 center);
    // Does nothing at all when center and size are exactly the last zoom's.
    void ZoomTo(glm::dvec2 center, glm::dvec2 size);
    void RotateTo(glm::dvec2 center, float degrees);
    void AnimateTo(const Camera& camera);

    void StartTransition(std::unique_ptr<CameraTransition> transition, std::function<void()> onEnd);
    // `time`: the frame time in seconds.
    void Update(double time);

    // One smoothing step towards a target over `dt` seconds; `snapped` tells whether it arrived.
    static glm::dvec2 StepPosition(const Camera& camera, glm::dvec2 target, float dt, bool& snapped);
    static glm::dvec2 StepSize(const Camera& camera, glm::dvec2 target, float dt, bool& snapped);
    static float StepRotation(const Camera& camera, float target, float dt, bool& snapped);

private:
    // Changes the size or rotation while `point` keeps its place on screen.
    void KeepPointWhile(glm::dvec2 point, const std::function<void(Camera&)>& change);
    void EndTransition();

    Camera camera_;
    double lastUpdateTime_ = -1.0;
    std::unique_ptr<CameraTransition> transition_;
    double transitionStartTime_ = 0.0;
    std::function<void()> onTransitionEnd_;
    bool panPending_ = false;
    glm::dvec2 panTarget_{0.0};
    bool zoomPending_ = false;
    glm::dvec2 zoomCenter_{0.0};
    glm::dvec2 zoomTargetSize_{0.0};
    bool rotatePending_ = false;
    glm::dvec2 rotateCenter_{0.0};
    float rotateTarget_ = 0.0f;
    bool cameraPending_ = false;
    Camera targetCamera_;
};

}  // namespace talvo::viewer
