#pragma once
// Which objects a kesto presentation may show: the topic set (the focused topic and its
// surroundings) and the position set (what the path's fades have brought in by a position and not
// yet taken out). The visible objects are both. Each set is computed once and cached.

#include <map>
#include <unordered_map>
#include <vector>

#include "viewer/navigation/ObjectSet.h"
#include "viewer/scene/PathPosition.h"
#include "viewer/scene/TopicInfo.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

class VisibilityContext {
public:
    // Takes the scene's objects in scene order and a copy of the path steps; forgets every set.
    void Reset(const std::vector<ZObject*>& objects, const std::vector<PathStep>& steps);

    // A null topic is the overview.
    const ObjectSet& GetTopicVisibility(const TopicInfo* topic);
    const ObjectSet& GetPositionVisibility(const PathPosition& position);

private:
    ObjectSet ComputeTopicSet(const TopicInfo* topic) const;
    ObjectSet ComputePositionSet(const PathPosition& position) const;

    std::vector<ZObject*> objects_;
    std::vector<PathStep> steps_;
    std::unordered_map<const TopicInfo*, ObjectSet> topicSets_;
    std::map<PathPosition, ObjectSet> positionSets_;
};

ObjectSet VisibleObjectsAt(VisibilityContext& context, const TopicInfo* topic, const PathPosition& position);

// Every descendant of the object (itself excluded), each node's children together in child order.
std::vector<ZObject*> CollectDescendants(const ZObject* object);
// Parent steps from the object up to the ancestor (0 for the object itself); up to the top when
// the ancestor is not above it.
int32_t GetDepthBelow(const ZObject* ancestor, const ZObject* object);
// A proper ancestor: an object is not its own.
bool IsAncestorOf(const ZObject* ancestor, const ZObject* object);

}  // namespace talvo::viewer
