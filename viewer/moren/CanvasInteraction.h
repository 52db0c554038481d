#pragma once
// The canvas interaction of moren presentations: a click picks with moren's frame-aware picker
// against the object in focus, and the hand shows only over external videos and text links.

#include <functional>
#include <vector>

#include "viewer/interaction/CanvasInteractionBase.h"

namespace talvo::viewer::moren {

// Moren's object picker over the navigation system's frame containment: the object a click at the
// world point addresses among the candidates, or null; `current` is the object in focus.
using ObjectPicker = std::function<ZObject*(glm::dvec2 worldPoint, const std::vector<ZObject*>& candidates,
                                            const Camera& camera, ZObject* current)>;

class CanvasInteraction final : public CanvasInteractionBase {
public:
    CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                      INavigationSystem& navigationSystem, PresentLogger& reporter,
                      const CanvasInteractionSettings& settings, ObjectPicker picker);

    ZObject* PickObjectAt(glm::dvec2 worldPoint) override;
    // Links of objects and rich text, and zoom areas, show no hand here.
    bool IsClickableAt(glm::dvec2 worldPoint) override;

private:
    ObjectPicker picker_;
};

}  // namespace talvo::viewer::moren
