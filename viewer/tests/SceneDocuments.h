/*
 * Tests build tz::talvo documents in memory with these helpers. AddObject is the shared step: it
 * gives each object an id and a placement and appends it to the root, and the rect and topic
 * helpers build on it. Topic helpers put each topic inside a ZTopicContainer that carries the id.
 * LoadedScene turns a finished root into a Document and a Scene over it.
 */
#pragma once
// Small documents for the scene tests, made in the document model: objects added to the root's
// canvas list with an id and a placement, topics, path steps, and a loaded scene over them.

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/generated/Model.h"
#include "document/open/Document.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"

namespace talvo::viewer::testing {

namespace tz = tinyzdom2;

// A kesto document unless another type is given.
inline tz::talvo NewRoot(int32_t type = tz::TalvoType::kKesto) {
    tz::talvo root;
    root.SetTalvoType(tz::TalvoType(type));
    return root;
}

template <class T>
T& AddObject(tz::talvo& root, const std::string& id, tz::Transform2D placement = {}) {
    auto object = std::make_unique<T>();
    object->SetId(id);
    object->SetLocalToWorld(placement);
    T& added = *object;
    root.MutableZObjects().push_back(std::move(object));
    return added;
}

inline tz::ZRectangleFrame& AddRect(tz::talvo& root, const std::string& id, double w, double h,
                                    tz::Transform2D placement = {}) {
    // Size is set after the shared id and placement step.
    auto& rect = AddObject<tz::ZRectangleFrame>(root, id, placement);
    rect.SetWidth(w);
    rect.SetHeight(h);
    return rect;
}

template <class T>
std::unique_ptr<T> Make() {
    return std::make_unique<T>();
}

inline tz::topicChild Child(const std::string& id, const char* behaviour) {
    tz::topicChild child;
    child.SetChild(id);
    // The behaviour is given by name and turned into a value by TopicChildBehaviour::Create.
    child.SetBehaviour(tz::TopicChildBehaviour::Create(behaviour));
    return child;
}

inline tz::UniquePtr<tz::PathStep> FlyTo(const std::string& id) {
    auto step = std::make_unique<tz::FlyToObject>();
    // Only the target id is set. Nothing here checks that an object with that id exists.
    step->SetTarget(id);
    return step;
}

// A kesto document of 10 x 10 rectangles with the given ids.
inline tz::talvo RootWithRects(std::initializer_list<const char*> ids) {
    tz::talvo root = NewRoot();
    // Every rectangle gets the default placement, so they all sit at the same spot.
    for (const char* id : ids) AddRect(root, id, 10, 10);
    return root;
}

// The text a value prints.
template <class T>
std::string Printed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Topics: a planet or stack chapter over its children, a page over its children.
inline tz::UniquePtr<tz::Position> Absolute(tz::Transform2D placement) {
    auto position = std::make_unique<tz::Absolute>();
    position->SetLocalToWorld(placement);
    return position;
}

inline tz::UniquePtr<tz::Position> Wrap(double rotation) {
    auto position = std::make_unique<tz::WrapChildrenNoBaseline>();
    position->SetRotationRad(rotation);
    return position;
}

inline tz::PlanetChapter& AddPlanet(tz::talvo& root, const std::string& id, std::vector<tz::topicChild> children,
                             tz::UniquePtr<tz::Position> position) {
    auto planet = std::make_unique<tz::PlanetChapter>();
    planet->SetTopicChildren(std::move(children));
    planet->SetPosition(std::move(position));
    // Planets get the unifiedSmartStructure; AddStack sets no smart structure.
    planet->SetSmartStructure(tz::SmartStructure::Create("unifiedSmartStructure"));
    tz::PlanetChapter& added = *planet;
    // The id goes on the container object; the topic inside it gets none.
    AddObject<tz::ZTopicContainer>(root, id).SetTopic(std::move(planet));
    return added;
}

inline tz::StackChapter& AddStack(tz::talvo& root, const std::string& id, std::vector<tz::topicChild> children,
                           tz::UniquePtr<tz::Position> position) {
    auto stack = std::make_unique<tz::StackChapter>();
    stack->SetTopicChildren(std::move(children));
    stack->SetPosition(std::move(position));
    tz::StackChapter& added = *stack;
    AddObject<tz::ZTopicContainer>(root, id).SetTopic(std::move(stack));
    return added;
}

inline void AddPage(tz::talvo& root, const std::string& id, std::vector<std::string> children) {
    auto page = std::make_unique<tz::Page>();
    // Page children are plain object ids, unlike the topicChild entries used by planets and
    // stacks.
    page->MutableChildren() = std::move(children);
    AddObject<tz::ZTopicContainer>(root, id).SetTopic(std::move(page));
}

template <class... C>
std::vector<tz::topicChild> Children(C&&... children) {
    // The fold below moves each argument in order, so the list keeps the call order.
    std::vector<tz::topicChild> list;
    (list.push_back(std::move(children)), ...);
    return list;
}

inline const TopicInfo& TopicOf(const Scene& scene, const std::string& id) {
    // The object must exist and be a ZTopicContainer. The static_cast does not check either.
    return static_cast<const ZTopicContainer*>(scene.FindObject(id))->GetTopicInfo();
}

// A document and the scene loaded from it; the scene points into the document.
struct LoadedScene {
    // The document is on the heap, so the pointer the scene keeps does not change if the
    // LoadedScene is moved. Members are built in declaration order, so the document exists before
    // scene.Load runs, and the scene is destroyed before the document.
    explicit LoadedScene(tz::talvo root, const SceneOptions& options = {})
        : document(std::make_unique<Document>(std::move(root))) {
        scene.Load(document.get(), options);
    }
    std::unique_ptr<Document> document;
    Scene scene;
};

}  // namespace talvo::viewer::testing
