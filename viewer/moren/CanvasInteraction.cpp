/*
 * Picks the object a click addresses by handing a picker the scene's pickable objects under the
 * point, the camera and the navigation system's current object. The picked object's kind then
 * decides whether the point counts as clickable.
 */
#include "viewer/moren/CanvasInteraction.h"

namespace talvo::viewer::moren {

CanvasInteraction::CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                                     INavigationSystem& navigationSystem, const FrameContainmentGraph& containment,
                                     PresentLogger& reporter, const CanvasInteractionSettings& settings,
                                     ObjectPicker picker)
    : CanvasInteractionBase(scene, sceneView, cameraController, navigationSystem, reporter, settings),
      picker_(std::move(picker)) {
    // Without a given picker, the frame-aware selection is used. The lambda holds a reference to
    // the containment graph, so the graph must outlive this interaction.
    if (!picker_) {
        picker_ = [&containment](glm::dvec2 point, const std::vector<ZObject*>& hits, const Camera& camera,
                                 ZObject* current) { return SelectFrameTarget(point, hits, containment, camera, current); };
    }
}

ZObject* CanvasInteraction::PickObjectAt(glm::dvec2 worldPoint) {
    return picker_(worldPoint, GetScene().GetPickableObjectsAt(worldPoint), GetCameraController().GetCamera(),
                   GetNavigationSystem().GetCurrentObject());
}

bool CanvasInteraction::IsClickableAt(glm::dvec2 worldPoint) {
    ZObject* object = PickObjectAt(worldPoint);
    if (object == nullptr) return false;
    // External videos count wherever they are picked; text and SWF graphics count only where a
    // link lies under the point; every other kind shows no hand.
    switch (object->GetKind()) {
        case ZObjectKind::VideoExternal:
            return true;
        case ZObjectKind::Text:
            return !GetTextLinkAt(object, worldPoint).empty();
        case ZObjectKind::SwfGraphics:
            return !GetViewLinkAt(object, worldPoint).empty();
        default:
            return false;
    }
}

}  // namespace talvo::viewer::moren
