/*
 * Decides which objects a world point hits, and how wide a zoom area would be when framed in the
 * current camera. IsHitAt tests visibility first, then whether the object can be hit at all, then
 * its local bounds, and last the view's own hit test. FramingWidth feeds the two area finders.
 * Each finder makes one pass over the areas and keeps either the widest area that fits the view or
 * the narrowest area wider than it.
 */
#include "viewer/kesto/ObjectHits.h"

#include "viewer/camera/CameraFraming.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZObject.h"
#include "viewer/views/EntityView.h"

namespace talvo::viewer::kesto {

bool IsHitAt(const ZObject& object, glm::dvec2 worldPoint) {
    if (!object.IsVisible()) return false;
    const SceneEntityView* view = object.GetView();
    if (view == nullptr && !IsBareTopicContainer(&object) && object.GetKind() != ZObjectKind::ZoomArea) return false;
    // The world point is taken into the object's own space by inverting its placement, so the
    // bounds test works in unscaled local units.
    const glm::dvec2 local = object.GetTransform().ApplyInverse(worldPoint);
    if (!object.GetLocalBounds().Contains(glm::vec2(local))) return false;
    const auto* entityView = dynamic_cast<const EntityView*>(view);
    // An object with no view, or whose view is not an EntityView, counts as hit on its bounds
    // alone.
    return entityView == nullptr || entityView->HitTest(glm::vec2(local));
}

double FramingWidth(const ZObject& area, const Camera& camera) {
    // Example: 100x50 bounds at scale 2 give 200x100. In a 16:9 camera the holding rectangle is
    // 200x112.5, so the framing width is 200.
    const glm::dvec2 size = glm::dvec2(area.GetLocalBounds().GetSize()) * area.GetTransform().scale;
    return ExpandToAspect(size, camera.GetSize()).x;
}

ZObject* FindLargestFittingArea(const std::vector<ZObject*>& areas, const Camera& camera) {
    ZObject* best = nullptr;
    double bestWidth = 0.0;
    for (ZObject* area : areas) {
        const double w = FramingWidth(*area, camera);
        if (w <= camera.sx && (best == nullptr || w > bestWidth)) best = area, bestWidth = w;
    }
    return best;
}

ZObject* FindSmallestLargerArea(const std::vector<ZObject*>& areas, const Camera& camera) {
    ZObject* best = nullptr;
    double bestWidth = 0.0;
    for (ZObject* area : areas) {
        const double w = FramingWidth(*area, camera);
        if (w > camera.sx && (best == nullptr || w < bestWidth)) best = area, bestWidth = w;
    }
    return best;
}

}  // namespace talvo::viewer::kesto
