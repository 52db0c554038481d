#pragma once
// The gesture thresholds and click behaviour a canvas interaction copies at construction; the
// loaded presentation fills it from the viewer settings.

namespace talvo::viewer {

struct CanvasInteractionSettings {
    float dragMinimumDistance = 15.0f;     // pixels ("viewer.gestures.drag.minimum_distance", an integer)
    float rotateMinimumAngle = 10.0f;      // degrees ("viewer.gestures.rotate.minimum_angle")
    float pinchMinimumDistance = 0.05f;    // scale beyond 1 ("viewer.gestures.pinch.minimum_distance")
    bool flyOnSingleTap = false;           // "viewer.navigation.fly_on_single_tap"
    bool enableParentSelection = false;    // kesto only: "viewer.navigation.kesto.enable_parent_selection"
};

}  // namespace talvo::viewer
