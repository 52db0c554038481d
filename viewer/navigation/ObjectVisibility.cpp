/*
 * Works out which scene objects a view shows, as the intersection of two cached bitsets: one for
 * the focused topic, built from its object groups and those of its ancestors, and one for the path
 * position, built from the fade actions reached by then. VisibilityContext keeps copies of the
 * objects and steps and memoizes each set per topic pointer and per position; Reset clears both
 * caches and must follow any change to either list.
 */
#include "viewer/navigation/ObjectVisibility.h"

#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer {

namespace {

void SetContainer(ObjectSet& set, const TopicInfo& topic) { SetObject(set, topic.GetContainer(), true); }

}  // namespace

std::vector<ZObject*> CollectDescendants(const ZObject* object) {
    std::vector<ZObject*> result;
    // Depth-first with an explicit stack; the result holds every descendant but not the object
    // itself.
    if (object == nullptr) return result;
    std::vector<const ZObject*> stack = {object};
    while (!stack.empty()) {
        const ZObject* next = stack.back();
        stack.pop_back();
        for (ZObject* child : next->GetChildren()) {
            stack.push_back(child);
            result.push_back(child);
        }
    }
    return result;
}

int32_t GetDepthBelow(const ZObject* ancestor, const ZObject* object) {
    int32_t depth = 0;
    // Counts parent links from the object up to the ancestor: for A, child B, grandchild C, C
    // gives 2. The walk also stops at a root, so an object not under the ancestor gets its depth
    // below its root.
    for (const ZObject* o = object; o != nullptr && o != ancestor && o->GetParent() != nullptr; o = o->GetParent()) ++depth;
    return depth;
}

bool IsAncestorOf(const ZObject* ancestor, const ZObject* object) {
    if (object == nullptr) return false;
    // Starts at the parent, so an object is never its own ancestor.
    for (const ZObject* o = object->GetParent(); o != nullptr; o = o->GetParent()) {
        if (o == ancestor) return true;
    }
    return false;
}

void VisibilityContext::Reset(const std::vector<ZObject*>& objects, const std::vector<PathStep>& steps) {
    objects_ = objects;
    steps_ = steps;
    topicSets_.clear();
    positionSets_.clear();
}

const ObjectSet& VisibilityContext::GetTopicVisibility(const TopicInfo* topic) {
    auto found = topicSets_.find(topic);
    if (found == topicSets_.end()) found = topicSets_.emplace(topic, ComputeTopicSet(topic)).first;
    return found->second;
}

const ObjectSet& VisibilityContext::GetPositionVisibility(const PathPosition& position) {
    auto found = positionSets_.find(position);
    if (found == positionSets_.end()) found = positionSets_.emplace(position, ComputePositionSet(position)).first;
    return found->second;
}

ObjectSet VisibilityContext::ComputeTopicSet(const TopicInfo* topic) const {
    ObjectSet set;
    if (topic == nullptr) {
        // The overview: everything but the insides of top-level chapters, whose covers show.
        InitObjectSet(set, objects_, true);
        for (const ZObject* object : objects_) {
            if (!IsTopicContainer(object) || object->GetParent() != nullptr) continue;
            const TopicInfo& chapter = static_cast<const ZTopicContainer*>(object)->GetTopicInfo();
            if (!IsChapterTopic(&chapter)) continue;
            SetObjects(set, CollectDescendants(object), false);
            SetObjects(set, chapter.GetCoverObjects(), true);
            SetObjects(set, chapter.GetVisualObjects(), true);
            SetObjects(set, chapter.GetSurfaceObjects(), true);
        }
        return set;
    }
    // A topic shows its container, visuals and surfaces; a stack chapter adds only its covers, any
    // other topic adds its master and content objects and each subtopic's container, covers,
    // visuals and surfaces.
    InitObjectSet(set, objects_, false);
    SetContainer(set, *topic);
    SetObjects(set, topic->GetVisualObjects(), true);
    SetObjects(set, topic->GetSurfaceObjects(), true);
    if (IsStackChapterTopic(topic)) {
        SetObjects(set, topic->GetCoverObjects(), true);
    } else {
        SetObjects(set, topic->GetMasterObjects(), true);
        SetObjects(set, topic->GetContentObjects(), true);
        for (const TopicInfo* sub : topic->GetSubtopics()) {
            SetContainer(set, *sub);
            SetObjects(set, sub->GetCoverObjects(), true);
            SetObjects(set, sub->GetVisualObjects(), true);
            SetObjects(set, sub->GetSurfaceObjects(), true);
        }
    }
    // Every ancestor topic up to the root adds its container, visuals and masters.
    for (const TopicInfo* a = topic->GetParentTopic(); a != nullptr; a = a->GetParentTopic()) {
        SetContainer(set, *a);
        SetObjects(set, a->GetVisualObjects(), true);
        SetObjects(set, a->GetMasterObjects(), true);
    }
    return set;
}

ObjectSet VisibilityContext::ComputePositionSet(const PathPosition& position) const {
    ObjectSet set;
    InitObjectSet(set, objects_, true);
    std::unordered_map<const ZObject*, int32_t> depths;
    // Done fades always set their end state, so the last one reached in path order wins and
    // records the depth. A pending fade sets the opposite state only when no earlier action
    // reached the object at the same or a shallower depth; X faded in at {0,1} and out at {0,2} is
    // off at {0,0} and on at {0,1}.
    const auto apply = [&](const ZObject* object, int32_t depth, bool fadeIn, bool done) {
        const auto known = depths.find(object);
        const bool reachedAlready = known != depths.end() && known->second <= depth;
        if (done) {
            SetObject(set, object, fadeIn);
            if (!reachedAlready) depths[object] = depth;
        } else if (!reachedAlready) {
            SetObject(set, object, !fadeIn);
            depths[object] = depth;
        }
    };
    for (size_t s = 0; s < steps_.size(); ++s) {
        const auto& actions = steps_[s].actions;
        for (size_t i = 0; i < actions.size(); ++i) {
            const auto* fade = std::get_if<FadeAction>(&actions[i].action);
            if (fade == nullptr) continue;
            // An action at index i counts as done once the position reaches {s, i + 1}.
            const bool done = PathPosition{static_cast<int32_t>(s), static_cast<int32_t>(i) + 1} <= position;
            for (const ZObject* object : fade->objects) {
                if (object == nullptr) continue;
                apply(object, 0, fade->fadeIn, done);
                for (const ZObject* d : CollectDescendants(object)) apply(d, GetDepthBelow(object, d), fade->fadeIn, done);
            }
        }
    }
    return set;
}

ObjectSet VisibleObjectsAt(VisibilityContext& context, const TopicInfo* topic, const PathPosition& position) {
    // Both operands come from the caches and are computed on first use.
    return Intersect(context.GetTopicVisibility(topic), context.GetPositionVisibility(position));
}

}  // namespace talvo::viewer
