#pragma once
// The canvas interaction of moren presentations: a click picks with moren's frame-aware picker
// against the object in focus, and the hand shows only over external videos and text links.

#include <functional>
#include <vector>

#include "viewer/interaction/CanvasInteractionBase.h"
#include "viewer/moren/FrameContainment.h"

namespace talvo::viewer::moren {

// The object a click at the world point addresses among the candidates, or null; `current` is the
// object in focus. SelectFrameTarget over the frame containment unless a test says otherwise.
using ObjectPicker = std::function<ZObject*(glm::dvec2 worldPoint, const std::vector<ZObject*>& candidates,
                                            const Camera& camera, ZObject* current)>;

class CanvasInteraction final : public CanvasInteractionBase {
public:
    // `containment` is the frame containment the moren navigation system keeps for the scene.
    CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                      INavigationSystem& navigationSystem, const FrameContainmentGraph& containment,
                      PresentLogger& reporter, const CanvasInteractionSettings& settings,
                      ObjectPicker picker = nullptr);

    ZObject* PickObjectAt(glm::dvec2 worldPoint) override;
    // Links of objects and rich text, and zoom areas, show no hand here.
    bool IsClickableAt(glm::dvec2 worldPoint) override;

private:
    ObjectPicker picker_;
};

}  // namespace talvo::viewer::moren
