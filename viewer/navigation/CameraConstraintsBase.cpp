/*
 * Turns camera gestures into commands that keep the view within a rotated box. Pans and zooms are
 * clamped as they arrive, near-upright rotations snap to zero, and the end of a gesture settles
 * size and centre without spring.
 */
#include "viewer/navigation/CameraConstraintsBase.h"

#include <cmath>

#include <glm/common.hpp>

namespace talvo::viewer {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

}  // namespace

// Returns the smallest size with the reference's aspect that covers the box; for example, a 4 by 2
// box with a square reference gives 4 by 4.
glm::dvec2 CameraConstraintsBase::Cover(glm::dvec2 box, glm::dvec2 reference) {
    const double a = box.x, b = box.y, c = reference.x, d = reference.y;
    if (a * d > b * c) return {a, a * d / c};
    return {b * c / d, b};
}

glm::dvec2 CameraConstraintsBase::ToBox(glm::dvec2 v) const {
    const double theta = bounds_.rotation * kDegreesToRadians;
    const double c = std::cos(theta), s = std::sin(theta);
    return {c * v.x - s * v.y, c * v.y + s * v.x};
}

glm::dvec2 CameraConstraintsBase::FromBox(glm::dvec2 v) const {
    const double theta = bounds_.rotation * kDegreesToRadians;
    const double c = std::cos(theta), s = std::sin(theta);
    return {c * v.x + s * v.y, c * v.y - s * v.x};
}

void CameraConstraintsBase::Process(NavigationCommand& out, const NavigationCommand& in) {
    switch (in.GetKind()) {
        case CommandKind::EndGesture: out = Settle(); return;
        case CommandKind::Pan: out = ClampPan(*in.Get<PanPayload>()); return;
        case CommandKind::Zoom: out = ClampZoom(*in.Get<ZoomPayload>()); return;
        case CommandKind::Rotate: out = SnapRotation(in, *in.Get<RotatePayload>()); return;
        default: out = in; return;
    }
}

// Brings the target size within the limits and the target centre within the box.
NavigationCommand CameraConstraintsBase::Settle() const {
    const glm::dvec2 size = cameraController_.GetTargetSize();
    const glm::dvec2 offset = ToBox(cameraController_.GetTargetPosition() - bounds_.center);
    // Per axis, the size goes no smaller than the covered minimum and no larger than the covered
    // maximum.
    const glm::dvec2 settled = glm::min(Cover(maxSize_, size), glm::max(Cover(minSize_, size), size));
    const glm::dvec2 slack = glm::abs(bounds_.size - settled);
    const glm::dvec2 inside = glm::clamp(offset, -slack / 2.0, slack / 2.0);
    if (settled == size && inside == offset) return NavigationCommand();
    return NavigationCommand::MoveCamera(
        Camera(bounds_.center + FromBox(inside), cameraController_.GetTargetRotation(), settled));
}

// A view larger than the box may move around the box's centre by half the difference; the spring
// term lets a drag overshoot until the gesture ends.
NavigationCommand CameraConstraintsBase::ClampPan(const PanPayload& pan) const {
    const glm::dvec2 size = cameraController_.GetTargetSize();
    const glm::dvec2 offset = ToBox(pan.targetCenter - bounds_.center);
    // With a box 10 wide, a view 4 wide and a spring of 0.2, the allowed span is 6 + 0.8, so the
    // centre stays within 3.4 of the box's centre.
    const glm::dvec2 allowed = glm::abs(bounds_.size - size) + panSpringFactor_ * size;
    const glm::dvec2 inside = glm::clamp(offset, -allowed / 2.0, allowed / 2.0);
    return NavigationCommand::Pan(bounds_.center + FromBox(inside));
}

NavigationCommand CameraConstraintsBase::ClampZoom(const ZoomPayload& zoom) const {
    // Spring factors of 1 keep the exact limits. A larger maximum factor lowers the lower limit,
    // and a smaller minimum factor raises the upper one.
    const glm::dvec2 lower = Cover(minSize_, zoom.size) / zoomMaxSpringFactor_;
    const glm::dvec2 upper = Cover(maxSize_, zoom.size) / zoomMinSpringFactor_;
    return NavigationCommand::Zoom(zoom.point, glm::min(upper, glm::max(lower, zoom.size)));
}

NavigationCommand CameraConstraintsBase::SnapRotation(const NavigationCommand& in, const RotatePayload& rotate) const {
    // An angle equal to the camera's current rotation passes through unsnapped.
    if (rotate.angle == cameraController_.GetCamera().GetRotation()) return in;
    float a = rotate.angle + 180.0f;
    // This puts a in [0, 360), so |a - 180| is the angle's distance from upright. For example,
    // 359.5 gives 539.5, then 179.5, a distance of 0.5, which snaps under a threshold of 1.
    if (a < 0.0f || a >= 360.0f) a -= 360.0f * std::floor(a / 360.0f);
    if (rotateSnapThreshold_ > std::fabs(a - 180.0f)) return NavigationCommand::Rotate(rotate.point, 0.0f);
    return in;
}

}  // namespace talvo::viewer
