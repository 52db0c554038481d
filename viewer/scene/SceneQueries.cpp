/*
 * Answers where an object sits in the topic hierarchy by walking parent links up to the nearest
 * topic container and reading its TopicInfo lists. It also turns an object into camera framing:
 * object box, then a padded box, then a box matching an aspect ratio, then a Camera. IsInSubtree
 * and WouldContainItself check for cycles before linking, and GetOverviewBounds sizes the overview
 * from fixed bounds or from content plus a placed frame.
 */
#include "viewer/scene/SceneQueries.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/log/Log.h"
#include "viewer/camera/CameraFraming.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"

namespace talvo::viewer {

namespace {

const TopicInfo* TopicOf(const ZObject* obj) {
    return IsTopicContainer(obj) ? &static_cast<const ZTopicContainer*>(obj)->GetTopicInfo() : nullptr;
}

bool IsListedIn(const TopicInfo::Objects& list, const ZObject* obj) {
    return std::find(list.begin(), list.end(), obj) != list.end();
}

}  // namespace

bool IsTopicContainer(const ZObject* obj) { return obj != nullptr && obj->GetKind() == ZObjectKind::TopicContainer; }
bool IsNullOrTopicContainer(const ZObject* obj) { return obj == nullptr || IsTopicContainer(obj); }

// The walk starts at obj itself, so a topic container is its own enclosing topic; the const_cast
// lets callers change the TopicInfo found through a const object.
TopicInfo* FindEnclosingTopic(const ZObject* obj) {
    for (const ZObject* o = obj; o != nullptr; o = o->GetParent()) {
        if (IsTopicContainer(o)) return &const_cast<ZTopicContainer*>(static_cast<const ZTopicContainer*>(o))->GetTopicInfo();
    }
    return nullptr;
}

ZTopicContainer* GetTopicContainer(const TopicInfo* topic) { return topic != nullptr ? topic->GetContainer() : nullptr; }

bool IsStackChapterTopic(const TopicInfo* topic) {
    return topic != nullptr && topic->GetTopicType() == TopicType::StackChapter;
}
bool IsPlanetChapterTopic(const TopicInfo* topic) {
    return topic != nullptr && topic->GetTopicType() == TopicType::PlanetChapter;
}
bool IsChapterTopic(const TopicInfo* topic) { return IsStackChapterTopic(topic) || IsPlanetChapterTopic(topic); }
bool IsPageTopic(const TopicInfo* topic) { return topic != nullptr && topic->GetTopicType() == TopicType::Page; }
bool IsStackChapterContainer(const ZObject* obj) { return IsStackChapterTopic(TopicOf(obj)); }
bool IsPageTopicContainer(const ZObject* obj) { return IsPageTopic(TopicOf(obj)); }

// With topic null this is true for any object outside every topic.
bool IsInTopic(const TopicInfo* topic, const ZObject* obj) { return obj != nullptr && FindEnclosingTopic(obj) == topic; }

// Because a container counts as inside its own topic, a subtopic's own container is in a child
// topic of the parent topic.
bool IsInChildTopicOf(const TopicInfo* topic, const ZObject* obj) {
    if (obj == nullptr) return false;
    const TopicInfo* enclosing = FindEnclosingTopic(obj);
    return enclosing != nullptr && enclosing->GetParentTopic() == topic;
}

// Two objects outside every topic, or two nulls, count as in the same topic.
bool IsInSameTopic(const ZObject* a, const ZObject* b) { return FindEnclosingTopic(a) == FindEnclosingTopic(b); }

bool IsCoverObjectOfTopic(const ZObject* obj) {
    // Root objects never count, even if a topic lists them.
    if (obj == nullptr || !obj->HasParent()) return false;
    const TopicInfo* topic = FindEnclosingTopic(obj);
    return topic != nullptr && IsListedIn(topic->GetCoverObjects(), obj);
}

bool IsVisualObjectOfTopic(const ZObject* obj) {
    if (obj == nullptr || !obj->HasParent()) return false;
    const TopicInfo* topic = FindEnclosingTopic(obj);
    return topic != nullptr && IsListedIn(topic->GetVisualObjects(), obj);
}

bool IsTopicShape(const Scene& scene, const ZObject* obj) {
    if (obj == nullptr) return false;
    // An object inside a topic is compared only with that topic's shape; only objects outside
    // every topic fall back to the overview's baseline object.
    if (const TopicInfo* topic = FindEnclosingTopic(obj)) return topic->GetTopicShape() && *topic->GetTopicShape() == obj;
    const SceneOverview* overview = scene.GetOverview();
    return overview != nullptr && overview->GetBaselineObject() && *overview->GetBaselineObject() == obj;
}

// True only for a topic container whose cover, visual and surface lists are all empty.
bool IsBareTopicContainer(const ZObject* obj) {
    const TopicInfo* topic = TopicOf(obj);
    return topic != nullptr && topic->GetCoverObjects().empty() && topic->GetVisualObjects().empty() &&
           topic->GetSurfaceObjects().empty();
}

ZTopicContainer* FirstPageSubtopic(const TopicInfo* topic) {
    if (topic == nullptr) return nullptr;
    // Subtopics are scanned in stored order, and the first page wins.
    for (const TopicInfo* subtopic : topic->GetSubtopics()) {
        if (IsPageTopic(subtopic)) return subtopic->GetContainer();
    }
    return nullptr;
}

ZObject* GetNavigationParent(const ZObject* obj) {
    if (obj == nullptr) return nullptr;
    ZObject* parent = obj->GetParent();
    // One stack-chapter level is skipped: an object whose parent is a stack chapter inside page P
    // gets P. A null parent is returned as is.
    if (!IsStackChapterContainer(parent)) return parent;
    return parent->GetParent();
}

std::vector<ZObject*> CollectRootChapterContainers(const std::vector<ZObject*>& objects) {
    std::vector<ZObject*> roots;
    for (ZObject* obj : objects) {
        // Keeps input order; chapter containers that have a parent are skipped.
        if (IsChapterTopic(TopicOf(obj)) && !obj->HasParent()) roots.push_back(obj);
    }
    return roots;
}

bool IsInSubtree(const ZObject* root, const ZObject* object) {
    // Iterative, and each object once: children lists may share objects.
    std::vector<const ZObject*> pending{root};
    std::unordered_set<const ZObject*> seen{root};
    while (!pending.empty()) {
        const ZObject* next = pending.back();
        pending.pop_back();
        // The root itself matches, so IsInSubtree(x, x) is true.
        if (next == object) return true;
        for (const ZObject* child : next->GetChildren()) {
            if (seen.insert(child).second) pending.push_back(child);
        }
    }
    return false;
}

bool WouldContainItself(const ZObject* parent, const ZObject* child) {
    // Linking child below parent would close a cycle if parent is already reachable from child,
    // including when parent equals child.
    if (!IsInSubtree(child, parent)) return false;
    log::Warn("Scene: \"%s\" is not linked below \"%s\": it would contain itself", child->GetId(), parent->GetId());
    return true;
}

OrientedBox GetObjectBox(const ZObject* obj) {
    if (obj == nullptr) return {};
    const SimilarityTransform placement = obj->GetTransform();
    // A null object or zero scale gives a default box; empty local bounds still keep the object's
    // transform.
    if (placement.scale == 0.0) return {};
    const TBounds2D<float> b = obj->GetBounds();
    if (b.IsEmpty()) return OrientedBox(TBounds2D<double>(), placement);
    return OrientedBox(TBounds2D<double>(glm::dvec2(b.min), glm::dvec2(b.max)), placement);
}

void ScaleByPadding(TBounds2D<double>& box, double padding) {
    // padding multiplies the size about the centre rather than adding a margin: 1.2 turns a 10 x 4
    // box into 12 x 4.8, and 0 leaves the box unchanged.
    if (padding == 0.0 || box.IsEmpty()) return;
    const glm::dvec2 center = box.GetCenter();
    const glm::dvec2 half = box.GetSize() * (padding / 2.0);
    box = TBounds2D<double>(center - half, center + half);
}

OrientedBox GetPaddedObjectBox(const ZObject* obj) {
    OrientedBox box = GetObjectBox(obj);
    if (obj == nullptr || obj->padding == 0.0) return box;
    TBounds2D<double> rect = box.GetRect();
    ScaleByPadding(rect, obj->padding);
    return OrientedBox(rect, box.GetTransform());
}

OrientedBox GetFocusBox(const ZObject* obj, double aspect) {
    const OrientedBox b = GetPaddedObjectBox(obj);
    if (b.IsEmpty()) return b;
    const double w = b.GetRect().GetWidth();
    const double h = b.GetRect().GetHeight();
    // The shorter side grows to reach the aspect ratio. With aspect 16/9, w 10 and h 9 give 16 >
    // 10, so (16, 9); w 20 and h 9 give (20, 11.25).
    const glm::dvec2 size = w > h * aspect ? glm::dvec2(w, w / aspect) : glm::dvec2(h * aspect, h);
    return OrientedBox(TBounds2D<double>::FromCenterSize(b.GetRect().GetCenter(), size), b.GetTransform());
}

Camera GetFocusCamera(const ZObject* obj, double aspect, bool* valid) {
    const OrientedBox box = GetFocusBox(obj, aspect);
    // valid is optional; when the box is unusable a default Camera is returned and *valid is
    // false.
    const bool usable = box.GetTransform().scale != 0.0 && !box.IsEmpty();
    if (valid != nullptr) *valid = usable;
    return usable ? CameraForOrientedBox(box) : Camera();
}

TBounds2D<double> GetOverviewBounds(const Scene& scene) {
    const SceneOverview* overview = scene.GetOverview();
    // Fixed overview bounds override both content and placement.
    if (overview != nullptr && overview->GetFixedBounds()) return *overview->GetFixedBounds();
    TBounds2D<double> bounds = scene.GetContentBounds();
    if (overview != nullptr && overview->GetPlacement()) {
        const SimilarityTransform& p = *overview->GetPlacement();
        const double c = std::abs(std::cos(p.rotation));
        const double s = std::abs(std::sin(p.rotation));
        // Half extents of a 16 x 9 box scaled by p.scale and rotated by p.rotation, as an
        // axis-aligned box. With rotation 0 and scale 2, half is (16, 9), so the box spans x ± 16
        // and y ± 9.
        const glm::dvec2 half(p.scale * (16.0 * c + 9.0 * s) / 2.0, p.scale * (9.0 * c + 16.0 * s) / 2.0);
        bounds.Extend(glm::dvec2(p.x, p.y) - half);
        bounds.Extend(glm::dvec2(p.x, p.y) + half);
    }
    return bounds;
}

}  // namespace talvo::viewer
