#pragma once
// The canvas interaction of kesto presentations: a click picks with kesto's object picker against
// the object in focus (or a running flight's target) and the topic in focus, and the hand shows over
// links, videos, zoom areas that would zoom in and topics one can enter.

#include <functional>
#include <vector>

#include "viewer/interaction/CanvasInteractionBase.h"
#include "viewer/scene/TopicInfo.h"

namespace talvo::viewer::kesto {

// What the interaction reads of kesto navigation besides the shared navigation interface.
class IFocusState {
public:
    virtual ~IFocusState() = default;
    // Where the running flight goes.
    virtual ZObject* GetTargetObject() = 0;
    // Null when no topic is in focus.
    virtual TopicInfo* GetCurrentTopic() = 0;
};

// Kesto's object picker: the object a click at the world point addresses among the candidates, or
// null; `reference` is the object in focus (or the flight's target).
using ObjectPicker = std::function<ZObject*(glm::dvec2 worldPoint, Scene& scene, const std::vector<ZObject*>& candidates,
                                            const Camera& camera, ZObject* reference, TopicInfo* topic,
                                            bool enableParentSelection)>;

class CanvasInteraction final : public CanvasInteractionBase {
public:
    // `focus` is the kesto navigation system behind `navigationSystem`.
    CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                      INavigationSystem& navigationSystem, IFocusState& focus, PresentLogger& reporter,
                      const CanvasInteractionSettings& settings, ObjectPicker picker);

    ZObject* PickObjectAt(glm::dvec2 worldPoint) override;
    bool IsClickableAt(glm::dvec2 worldPoint) override;

private:
    bool IsClickableZoomArea(ZObject* object);
    bool IsClickableTopic(ZObject* object);

    IFocusState& focus_;
    bool enableParentSelection_;
    ObjectPicker picker_;
};

}  // namespace talvo::viewer::kesto
