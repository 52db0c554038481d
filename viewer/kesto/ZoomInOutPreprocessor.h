#pragma once
// Zoom keys and buttons become ordinary zooms by 1.4 about the pending zoom's anchor, so the later
// filters treat them like a pinch. Successive presses build on the pending target size.

#include "viewer/camera/CameraController.h"
#include "viewer/navigation/NavCmdPreprocessor.h"

namespace talvo::viewer::kesto {

class ZoomInOutPreprocessor final : public NavCmdPreprocessor {
public:
    static constexpr double kStep = 1.4;

    // The controller outlives the filter.
    explicit ZoomInOutPreprocessor(const CameraController& cameraController) : cameraController_(cameraController) {}
    void Process(NavigationCommand& out, const NavigationCommand& in) override;
    std::string GetName() const override { return "ZoomInOutPreprocessor"; }

private:
    const CameraController& cameraController_;
};

}  // namespace talvo::viewer::kesto
