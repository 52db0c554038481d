#pragma once
// What a tap or a zoom at a world point addresses: which objects count as hit there, and how large
// a zoom area would be on screen compared with the current view.

#include <vector>

#include <glm/vec2.hpp>

#include "viewer/camera/Camera.h"

namespace talvo::viewer {
class ZObject;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

// Visible; drawn by a view, or a bare topic container, or a zoom area; the point (world) lies in
// its local bounds, edges included, and its view's hit test accepts it.
bool IsHitAt(const ZObject& object, glm::dvec2 worldPoint);

// The width of the smallest rectangle of the camera's aspect that holds the area's bounds at its
// placement's scale.
double FramingWidth(const ZObject& area, const Camera& camera);
// Among the areas no wider than the view, the widest; the earlier one on a tie. Null when none.
ZObject* FindLargestFittingArea(const std::vector<ZObject*>& areas, const Camera& camera);
// Among the areas wider than the view, the narrowest; the earlier one on a tie. Null when none.
ZObject* FindSmallestLargerArea(const std::vector<ZObject*>& areas, const Camera& camera);

}  // namespace talvo::viewer::kesto
