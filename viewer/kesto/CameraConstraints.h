#pragma once
// The camera constraints of kesto presentations: the box and the size limit follow the topic in
// focus (or the overview without one), re-derived on the first command after the topic or the
// aspect ratio changed. Nothing is held while a flight runs.

#include "viewer/kesto/CameraForObject.h"
#include "viewer/kesto/INavigationController.h"
#include "viewer/navigation/CameraConstraintsBase.h"

namespace talvo::viewer::kesto {

class CameraConstraints final : public CameraConstraintsBase {
public:
    // Everything passed outlives the filter. Derives the box at once.
    CameraConstraints(CameraController& cameraController, INavigationController& navigationController,
                      CameraForObject cameraForObject);

    void Process(NavigationCommand& out, const NavigationCommand& in) override;

    // The box is this many times the framed size; the view may grow to maxSizeRatio times it.
    void SetBoundsRatio(double ratio);
    void SetMaxSizeRatio(double ratio);

private:
    void DeriveBox();

    INavigationController& navigationController_;
    CameraForObject cameraForObject_;
    double boundsRatio_ = 1.1;
    double maxSizeRatio_ = 1.05;
    const TopicInfo* cachedTopic_ = nullptr;
    float cachedAspect_ = 1.0f;
};

}  // namespace talvo::viewer::kesto
