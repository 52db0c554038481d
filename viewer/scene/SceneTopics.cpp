// The topics of kesto documents: each topic container's record gets its parent topic, its
// children by behaviour with their roles, its subtopics, its shape and its focusing behaviour;
// then every container is placed by its focus box.

#include "foundation/log/Log.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/SceneVisitors.h"

namespace talvo::viewer {

namespace {

// Null for a position of a kind this viewer does not know.
std::unique_ptr<TopicFocusingBehaviour> ConvertToFocusingBehaviour(const tinyzdom2::Position* position) {
    // A missing position also gives null; TopicInfo::SetFocusingBehaviour turns either null into a
    // wrap behaviour of rotation 0.
    if (position == nullptr) return nullptr;
    switch (position->GetKind()) {
        case tinyzdom2::WrapChildrenNoBaseline::kKind:
            // The wrap behaviour keeps the document's rotation in radians as the frame in which it
            // gathers the children's boxes.
            return std::make_unique<WrapChildrenNoBaselineFocusing>(
                static_cast<const tinyzdom2::WrapChildrenNoBaseline&>(*position).GetRotationRad());
        case tinyzdom2::Absolute::kKind:
            // The absolute behaviour keeps only the converted placement; its focus box is the
            // fixed 16 by 9 frame mapped by it, whatever the topic holds.
            return std::make_unique<AbsolutePositionFocusing>(
                ConvertTransform(static_cast<const tinyzdom2::Absolute&>(*position).GetLocalToWorld()));
        default: return nullptr;
    }
}

// Gathered while the children are walked, so each list of the record is replaced once at the end
// and keeps document order.
struct ChildLists {
    TopicInfo::Objects visual, cover, content, master, surface;
};

// Files an object under the document behaviour of its topic child and writes the matching role;
// the two numberings differ (Surface and Master swap), so each case is spelled out.
void FileByBehaviour(const tinyzdom2::TopicChildBehaviour* behaviour, ZObject* object, ChildLists& lists) {
    // With no behaviour the object joins no list and keeps the role it already had, which for a
    // new ZObject is Content.
    if (behaviour == nullptr) return;
    switch (behaviour->GetKind()) {
        case tinyzdom2::Content::kKind:
            object->SetTopicRole(TopicRole::Content);
            lists.content.push_back(object);
            break;
        case tinyzdom2::Cover::kKind:
            object->SetTopicRole(TopicRole::Cover);
            lists.cover.push_back(object);
            break;
        case tinyzdom2::Visual::kKind:
            object->SetTopicRole(TopicRole::Visual);
            lists.visual.push_back(object);
            break;
        case tinyzdom2::Surface::kKind:
            object->SetTopicRole(TopicRole::Surface);
            lists.surface.push_back(object);
            break;
        case tinyzdom2::Master::kKind:
            object->SetTopicRole(TopicRole::Master);
            lists.master.push_back(object);
            break;
        default: break;  // a child of the container, in no list and without a role
    }
}

// Missing ids are logged and skipped, and so are children that would close a cycle. Each other
// child is linked below the container. A child that is itself a topic container becomes a subtopic
// and is not filed by behaviour, so it gets no role here.
void AssignTopicChildren(const Scene& scene, const std::vector<tinyzdom2::topicChild>& children,
                         ZTopicContainer& container) {
    TopicInfo& info = container.GetTopicInfo();
    std::vector<ZObject*> childObjects;
    std::vector<TopicInfo*> subtopics;
    ChildLists lists;
    for (const tinyzdom2::topicChild& child : children) {
        ZObject* object = scene.FindObject(child.GetChild());
        if (object == nullptr) {
            log::Warn("Missing entity \"%s\" from scene", child.GetChild());
            continue;
        }
        // Checked before SetParent, so a cycle never enters the tree; IsInSubtree relies on that
        // for its walk to end.
        if (WouldContainItself(&container, object)) continue;
        childObjects.push_back(object);
        object->SetParent(&container);
        if (IsTopicContainer(object)) {
            // The walk starts at the object itself, so for a topic container this is its own
            // record.
            TopicInfo* subtopic = FindEnclosingTopic(object);
            subtopic->SetParentTopic(&info);
            subtopics.push_back(subtopic);
            continue;
        }
        FileByBehaviour(child.GetBehaviour().get(), object, lists);
    }
    // Children and the five lists replace what was there; subtopics are appended to the ones
    // already recorded, in document order.
    container.SetChildren(childObjects);
    info.SetVisualObjects(std::move(lists.visual));
    info.SetCoverObjects(std::move(lists.cover));
    info.SetContentObjects(std::move(lists.content));
    info.SetMasterObjects(std::move(lists.master));
    info.SetSurfaceObjects(std::move(lists.surface));
    for (TopicInfo* subtopic : subtopics) info.AddSubtopic(subtopic);
}

// A top-level chapter has a null parent, which FindEnclosingTopic answers. If the enclosing
// chapter is built later, its AssignTopicChildren sets this record's parent topic again, so the
// result does not depend on the order of objects_.
void BuildChapter(const Scene& scene, const tinyzdom2::HasTopicChildren& chapter, ZTopicContainer& container) {
    container.GetTopicInfo().SetParentTopic(FindEnclosingTopic(container.GetParent()));
    AssignTopicChildren(scene, chapter.GetTopicChildren(), container);
}

// Page children are plain ids without behaviours. Each gets the Content role but goes into the
// visual list, topic containers included. The page's own parent topic is set by its enclosing
// chapter's AssignTopicChildren, not here.
void BuildPage(const Scene& scene, const tinyzdom2::Page& page, ZTopicContainer& container) {
    std::vector<ZObject*> children;
    std::vector<TopicInfo*> subtopics;
    TopicInfo& info = container.GetTopicInfo();
    for (const std::string& id : page.GetChildren()) {
        ZObject* child = scene.FindObject(id);
        if (child == nullptr) {
            log::Warn("Missing entity \"%s\" from scene", id);
            continue;
        }
        if (WouldContainItself(&container, child)) continue;
        child->SetTopicRole(TopicRole::Content);
        child->SetParent(&container);
        if (IsTopicContainer(child)) {
            TopicInfo& subtopic = static_cast<ZTopicContainer*>(child)->GetTopicInfo();
            subtopics.push_back(&subtopic);
            subtopic.SetParentTopic(&info);
        }
        children.push_back(child);
    }
    container.SetChildren(children);
    // Subtopic containers are visual objects of the page too, so a wrap focus box takes in both
    // their object boxes and their focus boxes.
    info.SetVisualObjects(children);
    info.SetSubtopics(std::move(subtopics));
}

}  // namespace

// One pass over objects_ in store order; objects that are not topic containers, and containers
// without a document topic, are skipped. Placement waits until every record is complete, because a
// focus box reads the children and subtopics of other records.
void Scene::BuildTopics() {
    for (ZObject* object : objects_) {
        if (!IsTopicContainer(object)) continue;
        auto& container = static_cast<ZTopicContainer&>(*object);
        const tinyzdom2::Topic* topic = container.GetTopic();
        if (topic == nullptr) continue;
        TopicInfo& info = container.GetTopicInfo();
        switch (topic->GetKind()) {
            case tinyzdom2::PlanetChapter::kKind: {
                const auto& planet = static_cast<const tinyzdom2::PlanetChapter&>(*topic);
                BuildChapter(*this, planet, container);
                // ConvertSmartStructure gives the baseline object or null; either way the shape
                // becomes present, and the wrap behaviour then leaves that object out of the
                // content boxes.
                info.SetTopicShape(ConvertSmartStructure(*this, planet.GetSmartStructure().get()));
                // An unknown position kind leaves the default behaviour (SetFocusingBehaviour(null)).
                info.SetFocusingBehaviour(ConvertToFocusingBehaviour(planet.GetPosition().get()));
                break;
            }
            case tinyzdom2::StackChapter::kKind: {
                const auto& stack = static_cast<const tinyzdom2::StackChapter&>(*topic);
                BuildChapter(*this, stack, container);
                // A stack chapter always wraps at rotation 0. Its own position is handed to its
                // page subtopics instead.
                info.SetFocusingBehaviour(std::make_unique<WrapChildrenNoBaselineFocusing>(0.0));
                // Reads the subtopics BuildChapter has just recorded, so it must run after it.
                // BuildPage sets no behaviour, so a page built later keeps this one; a null or
                // unknown position gives the page the default wrap.
                for (TopicInfo* subtopic : info.GetSubtopics()) {
                    if (subtopic->GetTopicType() == TopicType::Page) {
                        subtopic->SetFocusingBehaviour(ConvertToFocusingBehaviour(stack.GetPosition().get()));
                    }
                }
                break;
            }
            case tinyzdom2::Page::kKind:
                BuildPage(*this, static_cast<const tinyzdom2::Page&>(*topic), container);
                break;
            default: break;
        }
    }
    PlaceTopicContainers();
}

}  // namespace talvo::viewer
