#pragma once
// Keeps a freely moved camera near the content: pans may not leave a (rotated) bounds box by more
// than a spring allowance, zooms stay between a minimum and a maximum size, and when a gesture ends
// the camera settles back inside the allowed region. A command filter; the navigation system sets
// the box and the limits.

#include <string>

#include <glm/vec2.hpp>

#include "viewer/camera/CameraController.h"
#include "viewer/navigation/NavCmdPreprocessor.h"

namespace talvo::viewer {

struct ConstraintBounds {
    glm::dvec2 center{0.0};
    glm::dvec2 size{0.0};
    float rotation = 0.0f;  // degrees
};

class CameraConstraintsBase : public NavCmdPreprocessor {
public:
    // The controller outlives the filter.
    explicit CameraConstraintsBase(CameraController& cameraController) : cameraController_(cameraController) {}

    // Pan, Zoom, Rotate and EndGesture are held to the limits; every other kind passes.
    void Process(NavigationCommand& out, const NavigationCommand& in) override;
    std::string GetName() const override { return "CameraConstraints"; }

    void SetBounds(glm::dvec2 center, glm::dvec2 size, float rotation) { bounds_ = {center, size, rotation}; }
    // How far past the box a drag may pull, as a share of the view.
    void SetPanSpringFactor(double factor) { panSpringFactor_ = factor; }
    void SetSizeLimits(glm::dvec2 minSize, glm::dvec2 maxSize) { minSize_ = minSize, maxSize_ = maxSize; }
    // The minimum factor relaxes the upper size limit, the maximum factor the lower one.
    void SetZoomSpringFactors(double minFactor, double maxFactor) { zoomMinSpringFactor_ = minFactor, zoomMaxSpringFactor_ = maxFactor; }
    // Rotations closer to upright than this many degrees snap upright; 0 never snaps.
    void SetRotateSnapThreshold(float degrees) { rotateSnapThreshold_ = degrees; }

    const ConstraintBounds& GetBounds() const { return bounds_; }
    glm::dvec2 GetMinSize() const { return minSize_; }
    glm::dvec2 GetMaxSize() const { return maxSize_; }

    // The smallest size of the reference's aspect that contains `box`.
    static glm::dvec2 Cover(glm::dvec2 box, glm::dvec2 reference);

protected:
    CameraController& cameraController_;

private:
    NavigationCommand Settle() const;
    NavigationCommand ClampPan(const PanPayload& pan) const;
    NavigationCommand ClampZoom(const ZoomPayload& zoom) const;
    NavigationCommand SnapRotation(const NavigationCommand& in, const RotatePayload& rotate) const;
    // Offsets between the world and the box's own axes.
    glm::dvec2 ToBox(glm::dvec2 v) const;
    glm::dvec2 FromBox(glm::dvec2 v) const;

    ConstraintBounds bounds_;
    double panSpringFactor_ = 0.2;
    glm::dvec2 minSize_{0.0};
    glm::dvec2 maxSize_{0.0};
    double zoomMinSpringFactor_ = 1.0;
    double zoomMaxSpringFactor_ = 1.0;
    float rotateSnapThreshold_ = 0.0f;
};

}  // namespace talvo::viewer
