/*
 * Precomputes the embedded videos that belong on screen for each path position. A position's own
 * object is used when it is a video; otherwise the enclosing topic's videos that the visibility
 * context shows there are used. Build fills a map keyed by position, and VideosAt reads that map,
 * returning a shared empty list for positions without an entry.
 */
#include "viewer/navigation/PathVideoIndex.h"

#include <unordered_map>

#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer {

namespace {

bool IsEmbeddedVideo(const ZObject* object) { return object != nullptr && object->GetKind() == ZObjectKind::VideoEmbedded; }

// The object a position arrives at: the step's target, or the target of the zoom action just played.
ZObject* PositionObject(const PathStep& step, int32_t action) {
    // Position a comes after action a - 1, so only a zoom action that was just played gives the
    // position an object; any other action leaves it null.
    if (action == 0) return step.target;
    const auto* zoom = std::get_if<ZoomToAction>(&step.actions[static_cast<size_t>(action) - 1].action);
    return zoom != nullptr ? zoom->target : nullptr;
}

}  // namespace

void PathVideoIndex::Build(const std::vector<PathStep>& steps, VisibilityContext& context,
                           const std::vector<ZObject*>& sceneObjects) {
    // A path with at most one position, meaning one step and no actions, is left without entries.
    if (steps.empty() || (steps.size() == 1 && steps[0].actions.empty())) return;
    videos_.clear();
    // Each topic's video children are memoized so that a topic shared by many positions is scanned
    // once. The lambda returns a reference into this map, and unordered_map references survive
    // later insertions.
    std::unordered_map<const TopicInfo*, std::vector<ZObject*>> topicVideos;
    const auto videosOf = [&](const TopicInfo* topic) -> const std::vector<ZObject*>& {
        auto found = topicVideos.find(topic);
        if (found != topicVideos.end()) return found->second;
        std::vector<ZObject*> videos;
        if (topic != nullptr) {
            for (ZObject* child : topic->GetContainer()->GetChildren()) {
                if (IsEmbeddedVideo(child)) videos.push_back(child);
            }
        } else {
            // With no topic, the candidates are the top-level scene objects, those without a
            // parent.
            for (ZObject* object : sceneObjects) {
                if (object->GetParent() == nullptr && IsEmbeddedVideo(object)) videos.push_back(object);
            }
        }
        return topicVideos.emplace(topic, std::move(videos)).first->second;
    };

    for (size_t s = 0; s < steps.size(); ++s) {
        const PathStep& step = steps[s];
        // The inclusive bound visits every position of the step, from 0 through the action count.
        for (int32_t a = 0; a <= static_cast<int32_t>(step.actions.size()); ++a) {
            const PathPosition position{static_cast<int32_t>(s), a};
            ZObject* own = PositionObject(step, a);
            std::vector<ZObject*> list;
            // A position that arrives at a video shows that video alone, without consulting
            // visibility.
            if (IsEmbeddedVideo(own)) {
                list.push_back(own);
            } else {
                // The topic comes from the step's target, even when a zoom action has moved the
                // position to another object.
                const TopicInfo* topic = FindEnclosingTopic(step.target);
                const ObjectSet visible = VisibleObjectsAt(context, topic, position);
                for (ZObject* video : videosOf(topic)) {
                    if (visible.Contains(video)) list.push_back(video);
                }
            }
            // Only positions with at least one video get an entry, which lets VideosAt fall back
            // to the empty list.
            if (!list.empty()) videos_[position] = std::move(list);
        }
    }
}

const std::vector<ZObject*>& PathVideoIndex::VideosAt(const PathPosition& position) const {
    // A static empty vector lets the method return a reference even when nothing is stored.
    static const std::vector<ZObject*> kNone;
    const auto found = videos_.find(position);
    return found != videos_.end() ? found->second : kNone;
}

}  // namespace talvo::viewer
