#pragma once
// The settings of kesto navigation, read from the viewer configuration by the loaded presentation
// and copied into the navigation system, its state machine and its filters.

namespace talvo::viewer::kesto {

struct NavigationConfig {
    float panSpringFactor = 0.2f;
    float zoomMinSpringFactor = 1.0f;
    float zoomMaxSpringFactor = 1.0f;
    // Carried for the configuration's sake: kesto cameras never snap their rotation.
    float rotateSnapThreshold = 1.0f;
    float pathStepSpeed = 1.0f;
    bool enableVideoPlayback = true;
    float zoomInSnapRatio = 0.6f;
    float zoomOutSnapRatio = 1.6f;
    float zoomSnapCenterDistanceRatio = 0.2f;
    float panBoundsRatio = 1.1f;
    float zoomMaxSizeRatio = 1.05f;
    bool focusChangePausesVideos = true;
};

}  // namespace talvo::viewer::kesto
