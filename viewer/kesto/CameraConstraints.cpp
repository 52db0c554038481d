/*
 * Keeps a kesto camera inside a box taken from the topic in focus, or from the overview camera
 * when there is none. DeriveBox sets the base filter's size limits and bounds and caches the topic
 * and aspect ratio it used. Process compares against that cache before each command is handed to
 * the base, and the ratio setters re-derive the box at once.
 */
#include "viewer/kesto/CameraConstraints.h"

#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer::kesto {

namespace {

// This is 180 divided by pi; it converts the box rotation from radians to degrees.
constexpr double kRadiansToDegrees = 57.29577951308232;

}  // namespace

CameraConstraints::CameraConstraints(CameraController& cameraController, INavigationController& navigationController,
                                     CameraForObject cameraForObject)
    : CameraConstraintsBase(cameraController),
      navigationController_(navigationController),
      cameraForObject_(std::move(cameraForObject)) {
    DeriveBox();
}

void CameraConstraints::SetBoundsRatio(double ratio) {
    boundsRatio_ = ratio;
    DeriveBox();
}

void CameraConstraints::SetMaxSizeRatio(double ratio) {
    maxSizeRatio_ = ratio;
    DeriveBox();
}

void CameraConstraints::Process(NavigationCommand& out, const NavigationCommand& in) {
    // The cache is not refreshed during a flight, so the first command after it re-derives the box
    // if the topic has changed.
    if (navigationController_.IsInFlight()) {
        out = in;
        return;
    }
    if (navigationController_.GetCurrentTopic() != cachedTopic_ || cameraController_.GetAspectRatio() != cachedAspect_) {
        DeriveBox();
    }
    CameraConstraintsBase::Process(out, in);
}

// The topic's focus box grown by the boxes of its visual and content objects; without a topic,
// what the overview camera shows.
void CameraConstraints::DeriveBox() {
    // The cache is written first so that Process compares against exactly the values this box was
    // built from.
    cachedTopic_ = navigationController_.GetCurrentTopic();
    cachedAspect_ = cameraController_.GetAspectRatio();
    if (cachedTopic_ != nullptr) {
        OrientedBox box = GetFocusBox(GetTopicContainer(cachedTopic_), cachedAspect_);
        for (const ZObject* object : cachedTopic_->GetVisualObjects()) box.ExtendBy(GetFocusBox(object, cachedAspect_));
        for (const ZObject* object : cachedTopic_->GetContentObjects()) box.ExtendBy(GetFocusBox(object, cachedAspect_));
        const glm::dvec2 size = box.GetWorldSize();
        // For example, a 1000 by 600 box with the default ratios allows a view up to 1050 by 630,
        // inside bounds of 1100 by 660.
        SetSizeLimits(glm::dvec2(0.0), maxSizeRatio_ * size);
        SetBounds(box.GetWorldCenter(), boundsRatio_ * size,
                  static_cast<float>(-box.GetTransform().rotation * kRadiansToDegrees));
        return;
    }
    // A null object gives the overview camera.
    const Camera overview = cameraForObject_(nullptr);
    SetSizeLimits(glm::dvec2(0.0), maxSizeRatio_ * overview.GetSize());
    SetBounds(overview.GetPosition(), boundsRatio_ * overview.GetSize(), overview.GetRotation());
}

}  // namespace talvo::viewer::kesto
