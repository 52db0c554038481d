#pragma once
// Smart zoom snapping of kesto presentations: a free zoom that comes close to framing an object is
// turned into a flight that frames it exactly. Zooming in near a child of the focused topic snaps
// into it, zooming out near the enclosing object snaps out to it; other zooms pass on, and a zoom
// that keeps the height (a pinch that only pans) is cancelled.

#include <optional>
#include <vector>

#include "viewer/camera/CameraController.h"
#include "viewer/kesto/CameraForObject.h"
#include "viewer/kesto/INavigationController.h"
#include "viewer/navigation/NavCmdPreprocessor.h"
#include "viewer/navigation/PresentLogger.h"

namespace talvo::viewer {
class Scene;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

class SmartNavigator final : public NavCmdPreprocessor {
public:
    // Everything passed outlives the filter.
    SmartNavigator(const INavigationController& navigationController, CameraForObject cameraForObject,
                   const Scene& scene, const CameraController& cameraController, PresentLogger& reporter);

    void Process(NavigationCommand& out, const NavigationCommand& in) override;
    std::string GetName() const override { return "SmartNavigator"; }

    // A snap happens when the framing camera is between zoomIn and 1 (in), or 1 and zoomOut (out)
    // times the requested height.
    void SetSnapRatios(double zoomIn, double zoomOut) { zoomInSnapRatio_ = zoomIn, zoomOutSnapRatio_ = zoomOut; }
    // ... and its centre is nearer than this share of the view's diagonal.
    void SetSnapCenterDistanceRatio(double ratio) { centerDistanceRatio_ = ratio; }

private:
    NavigationCommand SnapOut(const NavigationCommand& in, const ZoomPayload& zoom) const;
    NavigationCommand SnapIn(const NavigationCommand& in, const ZoomPayload& zoom) const;
    // The object to snap to; a null object is the overview, no value means none.
    std::optional<ZObject*> FindCandidate(glm::dvec2 point, bool zoomOut) const;
    double Ratio(const ZObject* object, const ZoomPayload& zoom) const;
    bool IsClose(const ZObject* object) const;

    const INavigationController& navigationController_;
    CameraForObject cameraForObject_;
    const Scene& scene_;
    const CameraController& cameraController_;
    PresentLogger& reporter_;
    double zoomInSnapRatio_ = 0.6;
    double zoomOutSnapRatio_ = 1.6;
    double centerDistanceRatio_ = 0.2;
};

}  // namespace talvo::viewer::kesto
