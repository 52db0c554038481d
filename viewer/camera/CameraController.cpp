/*
 * Moves the camera through Update, which first steps the pending pan, zoom, rotation and
 * whole-camera moves in that order and then samples the transition, whose result overwrites
 * whatever the steps produced. Each step covers a share of the remaining gap that grows with the
 * frame time. Zoom and rotation steps go through KeepPointWhile so that their centre point stays
 * put on screen. Transition callbacks run only from EndTransition, which is reached when Update
 * sees the duration pass or when FinishTransition jumps to the end.
 */
#include "viewer/camera/CameraController.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/Log.h"

namespace talvo::viewer {

namespace {

constexpr float kSmoothingBaseFloat = static_cast<float>(CameraController::kSmoothingBase);
constexpr double kSizeSnap = 5e-6f;  // in zoom space, 1000 / size
constexpr float kRotationSnap = 0.05f;

// The share of the remaining way covered in dt seconds: 0 for dt = 0, rising towards 1 as dt
// grows.
double SmoothingShare(float dt) { return 1.0 - std::pow(CameraController::kSmoothingBase, static_cast<double>(dt)); }

}  // namespace

glm::dvec2 CameraController::StepPosition(const Camera& camera, glm::dvec2 target, float dt, bool& snapped) {
    const glm::dvec2 d = target - camera.GetPosition();
    const double distance = std::sqrt(d.x * d.x + d.y * d.y);
    // The snap distance scales with the view width: at sx = 1000 the camera snaps once it is under
    // about 0.26 world units from the target.
    snapped = camera.sx / 3840.0 > distance;
    if (snapped) return target;
    return camera.GetPosition() + d * SmoothingShare(dt);
}

glm::dvec2 CameraController::StepSize(const Camera& camera, glm::dvec2 target, float dt, bool& snapped) {
    // Steps in zoom space so that the scale changes by similar ratios. From size 1000 (zoom 1)
    // towards 250 (zoom 4), a share of 0.5 gives zoom 2.5 and size 400, not 625.
    const glm::dvec2 a = 1000.0 / target;
    const glm::dvec2 b = 1000.0 / camera.GetSize();
    const glm::dvec2 d = a - b;
    snapped = kSizeSnap > std::sqrt(d.x * d.x + d.y * d.y);
    const glm::dvec2 zoom = snapped ? a : b + d * SmoothingShare(dt);
    return 1000.0 / zoom;
}

// The difference wraps before smoothing: from r = 350 towards 10, 10 - 350 + 180 = -160 normalises
// to 200, so d = 20 and the turn goes forward through 360.
float CameraController::StepRotation(const Camera& camera, float target, float dt, bool& snapped) {
    // The signed short-way difference in [-180, 180).
    const float d = Camera::NormalizeRotation(target - camera.r + 180.0f) - 180.0f;
    snapped = std::fabs(d) < kRotationSnap;
    if (snapped) return target;
    const float share = 1.0f - static_cast<float>(std::pow(static_cast<double>(kSmoothingBaseFloat), static_cast<double>(dt)));
    return camera.r + d * share;
}

// Moves the centre onto `point`, applies the change, then moves back by the same NDC offset
// converted under the new camera, so `point` ends at its old NDC position.
void CameraController::KeepPointWhile(glm::dvec2 point, const std::function<void(Camera&)>& change) {
    const glm::vec2 ndc = camera_.WorldToNDC(point);
    camera_.Translate(camera_.NDCDeltaToWorld(ndc));
    change(camera_);
    camera_.Translate(-camera_.NDCDeltaToWorld(ndc));
}

void CameraController::SetCamera(const Camera& camera) {
    transition_.reset();
    CancelPendingMoves();
    camera_ = camera;
}

void CameraController::SetSizeAbout(glm::dvec2 point, glm::dvec2 size) {
    KeepPointWhile(point, [size](Camera& c) { c.SetSize(size); });
}

void CameraController::SetRotationAbout(glm::dvec2 point, float degrees) {
    KeepPointWhile(point, [degrees](Camera& c) { c.SetRotation(degrees); });
}

void CameraController::CancelPendingMoves() { panPending_ = zoomPending_ = rotatePending_ = cameraPending_ = false; }

void CameraController::ApplyPendingMoves() {
    if (panPending_) camera_.SetPosition(panTarget_);
    if (zoomPending_) SetSizeAbout(zoomCenter_, zoomTargetSize_);
    if (rotatePending_) SetRotationAbout(rotateCenter_, rotateTarget_);
    if (cameraPending_) camera_ = targetCamera_;
    CancelPendingMoves();
}

void CameraController::EndTransition() {
    // Reset before the callback, so inside it IsInTransition() is false and a transition it starts
    // is not dropped afterwards.
    transition_.reset();
    // Taken out first: a callback that starts the next flight stores that flight's callback.
    std::function<void()> onEnd = std::move(onTransitionEnd_);
    onTransitionEnd_ = nullptr;
    if (onEnd) onEnd();
}

void CameraController::FinishTransition() {
    if (!transition_) return;
    camera_ = transition_->Sample(transition_->GetDuration());
    EndTransition();
}

void CameraController::SetAspectRatio(float aspect) {
    if (!(std::isfinite(aspect) && aspect > 0.0f)) {
        log::Error("CameraController::SetAspectRatio: invalid aspect ratio %s", aspect);
        return;
    }
    if (aspect == GetAspectRatio()) return;
    // Settles first: a later pending step or transition sample would set the size again from
    // targets shaped for the old aspect ratio.
    ApplyPendingMoves();
    FinishTransition();
    // 1000 x 800 going to aspect 1.5 keeps m = 800 and gives 1200 x 800; going to 0.5 it gives 800
    // x 1600.
    const double m = std::min(camera_.sy, camera_.sx);
    if (aspect > 1.0f) {
        camera_.SetSize({aspect * m, m});
    } else {
        camera_.SetSize({m, m / aspect});
    }
}

void CameraController::PanTo(glm::dvec2 center) {
    transition_.reset();
    panPending_ = true;
    panTarget_ = center;
    zoomPending_ = rotatePending_ = cameraPending_ = false;
}

void CameraController::ZoomTo(glm::dvec2 center, glm::dvec2 size) {
    if (center == zoomCenter_ && size == zoomTargetSize_) return;
    transition_.reset();
    zoomPending_ = true;
    zoomCenter_ = center;
    zoomTargetSize_ = size;
    // Zoom and rotation leave each other pending, so both can run in the same frames; a pan clears
    // both.
    panPending_ = cameraPending_ = false;
}

void CameraController::RotateTo(glm::dvec2 center, float degrees) {
    transition_.reset();
    rotatePending_ = true;
    rotateCenter_ = center;
    rotateTarget_ = degrees;
    panPending_ = cameraPending_ = false;
}

void CameraController::AnimateTo(const Camera& camera) {
    transition_.reset();
    cameraPending_ = true;
    targetCamera_ = camera;
    panPending_ = zoomPending_ = rotatePending_ = false;
}

void CameraController::StartTransition(std::unique_ptr<CameraTransition> transition, std::function<void()> onEnd) {
    // A null transition is refused, and the running transition and pending moves are left as they
    // were.
    if (!transition) {
        log::Error("CameraController::StartTransition: no transition");
        return;
    }
    CancelPendingMoves();
    transitionStartTime_ = lastUpdateTime_;
    onTransitionEnd_ = std::move(onEnd);
    transition_ = std::move(transition);
}

void CameraController::Update(double time) {
    // On the first call dt is 0, so the share is 0 and pending moves either snap or stay where
    // they are.
    const double previous = lastUpdateTime_ < 0.0 ? time : lastUpdateTime_;
    lastUpdateTime_ = time;
    const float dt = static_cast<float>(time - previous);

    bool snapped = false;
    if (panPending_) {
        camera_.SetPosition(StepPosition(camera_, panTarget_, dt, snapped));
        panPending_ = !snapped;
    }
    if (zoomPending_) {
        const glm::dvec2 size = StepSize(camera_, zoomTargetSize_, dt, snapped);
        SetSizeAbout(zoomCenter_, size);
        zoomPending_ = !snapped;
    }
    if (rotatePending_) {
        const float rotation = StepRotation(camera_, rotateTarget_, dt, snapped);
        SetRotationAbout(rotateCenter_, rotation);
        rotatePending_ = !snapped;
    }
    if (cameraPending_) {
        // Each part snaps on its own and then keeps returning its target; the move ends only when
        // all three have arrived.
        bool positionSnapped = false, sizeSnapped = false, rotationSnapped = false;
        const glm::dvec2 position = StepPosition(camera_, targetCamera_.GetPosition(), dt, positionSnapped);
        const glm::dvec2 size = StepSize(camera_, targetCamera_.GetSize(), dt, sizeSnapped);
        const float rotation = StepRotation(camera_, targetCamera_.r, dt, rotationSnapped);
        // The full constructor: near the wrap the rotation may stay a little outside [0, 360) until
        // the next step.
        camera_ = Camera(position, rotation, size);
        cameraPending_ = !(positionSnapped && sizeSnapped && rotationSnapped);
    }

    if (transition_) {
        const float duration = transition_->GetDuration();
        const float elapsed = static_cast<float>(time - transitionStartTime_);
        // Clamped, so the frame that reaches the duration shows exactly the end camera before the
        // callback runs.
        camera_ = transition_->Sample(std::min(duration, elapsed));
        if (elapsed >= duration) EndTransition();
    }
}

}  // namespace talvo::viewer
