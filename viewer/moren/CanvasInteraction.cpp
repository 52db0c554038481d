#include "viewer/moren/CanvasInteraction.h"

namespace talvo::viewer::moren {

CanvasInteraction::CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                                     INavigationSystem& navigationSystem, PresentLogger& reporter,
                                     const CanvasInteractionSettings& settings, ObjectPicker picker)
    : CanvasInteractionBase(scene, sceneView, cameraController, navigationSystem, reporter, settings),
      picker_(std::move(picker)) {}

ZObject* CanvasInteraction::PickObjectAt(glm::dvec2 worldPoint) {
    if (!picker_) return nullptr;
    return picker_(worldPoint, GetScene().GetPickableObjectsAt(worldPoint), GetCameraController().GetCamera(),
                   GetNavigationSystem().GetCurrentObject());
}

bool CanvasInteraction::IsClickableAt(glm::dvec2 worldPoint) {
    ZObject* object = PickObjectAt(worldPoint);
    if (object == nullptr) return false;
    switch (object->GetKind()) {
        case ZObjectKind::VideoExternal:
            return true;
        case ZObjectKind::Text:
            return !GetTextLinkAt(object, worldPoint).empty();
        default:
            return false;
    }
}

}  // namespace talvo::viewer::moren
