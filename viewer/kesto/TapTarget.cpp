/*
 * Turns a tap point into the object to fly to. PickObject splits the hits under the point into
 * zoom areas and other objects. It moves child-topic content to the front unless the top hit is a
 * link or a video. ChooseHit then maps the first hit in or below the topic to what tapping it
 * means. Four targets are tried in order: a topic container other than the focused topic's, the
 * widest fitting zoom area, the chosen hit, and the narrowest larger area. A tap on nothing new
 * falls back to the current object or its navigation parent.
 */
#include "viewer/kesto/TapTarget.h"

#include <algorithm>

#include "viewer/kesto/ObjectHits.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer::kesto {

namespace {

bool HasHyperlink(const ZObject* object) {
    const HasHyperlinkComponent* link = object->GetLink();
    return link != nullptr && link->HasHyperlink();
}

bool IsVideo(const ZObject* object) {
    return object->GetKind() == ZObjectKind::VideoEmbedded || object->GetKind() == ZObjectKind::VideoExternal;
}

// A topic container stands for the first page below it, when it has one.
ZObject* FirstPageOrSelf(ZObject* target) {
    // When there is no first page below the container's topic, the container itself is returned.
    if (ZObject* page = FirstPageSubtopic(FindEnclosingTopic(target))) return page;
    return target;
}

// The hit that decides, mapped to what a tap on it means within the topic.
ZObject* ChooseHit(const std::vector<ZObject*>& others, const TopicInfo* topic) {
    // Only hits in the topic or in one of its child topics can decide, and the first such hit in
    // the current order wins.
    const auto decides = [&](const ZObject* o) { return IsInTopic(topic, o) || IsInChildTopicOf(topic, o); };
    const auto found = std::find_if(others.begin(), others.end(), decides);
    ZObject* chosen = found != others.end() ? *found : nullptr;
    // In a stack chapter, a hit inside the chapter picks the chapter's container, and anything
    // else picks nothing.
    if (IsStackChapterTopic(topic)) return IsInTopic(topic, chosen) ? GetTopicContainer(topic) : nullptr;
    // A hit inside a child topic selects that child topic's container.
    if (IsInChildTopicOf(topic, chosen)) return GetTopicContainer(FindEnclosingTopic(chosen));
    // A topic's cover object stands for its parent.
    if (IsCoverObjectOfTopic(chosen)) return chosen->GetParent();
    return chosen;
}

}  // namespace

ZObject* PickObject(glm::dvec2 point, const Scene& scene, const std::vector<ZObject*>& candidates,
                    const Camera& camera, ZObject* current, const TopicInfo* topic, bool parentSelection) {
    std::vector<ZObject*> zoomAreas;
    std::vector<ZObject*> others;
    for (ZObject* candidate : candidates) {
        // Null entries and topic shapes never count, and the rest must pass IsHitAt.
        if (candidate == nullptr || IsTopicShape(scene, candidate) || !IsHitAt(*candidate, point)) continue;
        if (candidate->GetKind() == ZObjectKind::ZoomArea) {
            // The zoom area already in focus is dropped, so a tap inside it moves on to another
            // area.
            if (candidate != current) zoomAreas.push_back(candidate);
        } else {
            others.push_back(candidate);
        }
    }
    // A plain object prefers what lies in a child topic; a link or a video keeps the scene order.
    if (!others.empty() && !HasHyperlink(others.front()) && !IsVideo(others.front())) {
        std::stable_partition(others.begin(), others.end(),
                              [&](const ZObject* o) { return IsInChildTopicOf(topic, o); });
    }
    ZObject* const chosen = ChooseHit(others, topic);
    ZObject* const topicContainer = GetTopicContainer(topic);

    ZObject* target = nullptr;
    // A topic container other than the focused topic's wins over every zoom area.
    if (IsTopicContainer(chosen) && chosen != topicContainer) {
        target = chosen;
    } else if (ZObject* fitting = FindLargestFittingArea(zoomAreas, camera)) {
        target = fitting;
    } else if (chosen != nullptr) {
        target = chosen;
    } else {
        // Last comes the narrowest area wider than the view, or null.
        target = FindSmallestLargerArea(zoomAreas, camera);
    }

    // In a stack chapter, landing on the chapter's own container opens its first page.
    if (IsStackChapterTopic(topic) && target == topicContainer) return FirstPageSubtopic(topic);
    if (target != nullptr && target != current) return IsTopicContainer(target) ? FirstPageOrSelf(target) : target;
    // With nothing new to go to, the tap stays on the current object, or with parentSelection goes
    // one level out.
    return parentSelection ? GetNavigationParent(current) : current;
}

}  // namespace talvo::viewer::kesto
