#pragma once
// The object a tap or click on the canvas of a kesto presentation flies to, from what lies under
// the point, the topic and object in focus and how the zoom areas there compare with the view.

#include <vector>

#include <glm/vec2.hpp>

#include "viewer/camera/Camera.h"

namespace talvo::viewer {
class Scene;
class TopicInfo;
class ZObject;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

// `candidates`: the scene's objects at the point, in scene order. `current`: the object in focus,
// or a running flight's target. With `parentSelection` a tap on nothing new goes one level out.
// Null: the overview.
ZObject* PickObject(glm::dvec2 point, const Scene& scene, const std::vector<ZObject*>& candidates,
                    const Camera& camera, ZObject* current, const TopicInfo* topic, bool parentSelection);

}  // namespace talvo::viewer::kesto
