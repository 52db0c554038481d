#pragma once
// The canvas interaction of kesto presentations: a click picks with kesto's object picker against
// the object in focus (or a running flight's target) and the topic in focus, and the hand shows over
// links, videos, zoom areas that would zoom in and topics one can enter.

#include <functional>
#include <vector>

#include "viewer/interaction/CanvasInteractionBase.h"
#include "viewer/kesto/INavigationController.h"
#include "viewer/kesto/TapTarget.h"
#include "viewer/scene/TopicInfo.h"

namespace talvo::viewer::kesto {

// The object a click at the world point addresses among the candidates, or null; `reference` is
// the object in focus (or the flight's target). PickObject unless a test says otherwise.
using ObjectPicker = std::function<ZObject*(glm::dvec2 worldPoint, const Scene& scene,
                                            const std::vector<ZObject*>& candidates, const Camera& camera,
                                            ZObject* reference, const TopicInfo* topic, bool enableParentSelection)>;

class CanvasInteraction final : public CanvasInteractionBase {
public:
    // `focus` is the controller of the kesto navigation system behind `navigationSystem`: it knows
    // the topic in focus and a running flight's target.
    CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                      INavigationSystem& navigationSystem, const INavigationController& focus,
                      PresentLogger& reporter, const CanvasInteractionSettings& settings,
                      ObjectPicker picker = &PickObject);

    ZObject* PickObjectAt(glm::dvec2 worldPoint) override;
    bool IsClickableAt(glm::dvec2 worldPoint) override;

private:
    bool IsClickableZoomArea(ZObject* object);
    bool IsClickableTopic(ZObject* object);

    const INavigationController& focus_;
    bool enableParentSelection_;
    ObjectPicker picker_;
};

}  // namespace talvo::viewer::kesto
