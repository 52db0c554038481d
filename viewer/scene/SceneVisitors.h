#pragma once
// The document visitors the scene's loading code shares.

#include <string>
#include <vector>

#include "document/generated/Model_objects.h"
#include "document/generated/Model_topics.h"

namespace talvo::viewer {

class Scene;
class ZObject;

// The child ids of a grouping object (groups, frames, squares, circles, triangles), in document
// order; none for any other kind, topic containers included.
std::vector<std::string> CollectChildIds(const tinyzdom2::ZObject& object);
// The baseline object of a linear smart structure; null for other structures or no baseline.
ZObject* ConvertSmartStructure(const Scene& scene, const tinyzdom2::SmartStructure* structure);

}  // namespace talvo::viewer
