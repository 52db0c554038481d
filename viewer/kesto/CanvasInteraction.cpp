#include "viewer/kesto/CanvasInteraction.h"

#include "viewer/camera/CameraFraming.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer::kesto {

CanvasInteraction::CanvasInteraction(Scene& scene, SceneView& sceneView, CameraController& cameraController,
                                     INavigationSystem& navigationSystem, const INavigationController& focus,
                                     PresentLogger& reporter, const CanvasInteractionSettings& settings,
                                     ObjectPicker picker)
    : CanvasInteractionBase(scene, sceneView, cameraController, navigationSystem, reporter, settings),
      focus_(focus),
      enableParentSelection_(settings.enableParentSelection),
      picker_(picker ? std::move(picker) : ObjectPicker(&PickObject)) {}

ZObject* CanvasInteraction::PickObjectAt(glm::dvec2 worldPoint) {
    INavigationSystem& navigation = GetNavigationSystem();
    ZObject* reference = navigation.IsInFlight() ? focus_.GetTargetObject() : navigation.GetCurrentObject();
    return picker_(worldPoint, GetScene(), GetScene().GetPickableObjectsAt(worldPoint),
                   GetCameraController().GetCamera(), reference, focus_.GetCurrentTopic(), enableParentSelection_);
}

bool CanvasInteraction::IsClickableAt(glm::dvec2 worldPoint) {
    ZObject* object = PickObjectAt(worldPoint);
    if (object == nullptr) return false;
    if (const HasHyperlinkComponent* link = object->GetLink()) {
        // A SWF without a link of its own may still carry links in its content.
        if (link->HasHyperlink() || object->GetKind() != ZObjectKind::SwfGraphics) return link->HasHyperlink();
    }
    switch (object->GetKind()) {
        case ZObjectKind::SwfGraphics:
            return !GetViewLinkAt(object, worldPoint).empty();
        case ZObjectKind::ZoomArea:
            return IsClickableZoomArea(object);
        case ZObjectKind::Text:
            return !GetTextLinkAt(object, worldPoint).empty();
        case ZObjectKind::RichText:
            return !GetRichTextLinkAt(object, worldPoint).empty();
        case ZObjectKind::VideoExternal:
        case ZObjectKind::VideoEmbedded:
            return true;
        case ZObjectKind::TopicContainer:
            return IsClickableTopic(object);
        default:
            return false;
    }
}

// A zoom area is worth a click when flying there would zoom in.
bool CanvasInteraction::IsClickableZoomArea(ZObject* object) {
    INavigationSystem& navigation = GetNavigationSystem();
    if (object == navigation.GetCurrentObject()) return false;
    if (navigation.IsInFlight() && object == focus_.GetTargetObject()) return false;
    const glm::dvec2 cameraSize = GetCameraController().GetCamera().GetSize();
    const glm::dvec2 fitted = ExpandToAspect(object->GetWorldBounds().GetSize(), cameraSize);
    return cameraSize.x > fitted.x;
}

// A topic is worth a click unless it is the one in focus or a page is in focus; with a topic in
// focus, its parent is not entered by a click either.
bool CanvasInteraction::IsClickableTopic(ZObject* object) {
    const TopicInfo* topic = FindEnclosingTopic(object);
    const TopicInfo* current = focus_.GetCurrentTopic();
    if (topic == current) return false;
    if (current == nullptr) return true;
    if (current->GetTopicType() == TopicType::Page) return false;
    return topic != current->GetParentTopic();
}

}  // namespace talvo::viewer::kesto
