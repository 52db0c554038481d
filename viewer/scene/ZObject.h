#pragma once
// The scene object: one per canvas object of the document, with its kind, id, topic role, the
// document object it came from and its place in the object tree. The entity store creates and owns
// every one (SceneEntityStore); the concrete kinds are in SceneObjects.h.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/generated/Model_objects.h"
#include "viewer/scene/Components.h"
#include "viewer/scene/ObjectKind.h"
#include "viewer/scene/SceneEntity.h"

namespace talvo::viewer {

class ZObject : public SceneEntity, public HasPaddingComponent {
public:
    ZObject(Scene* scene, const tinyzdom2::ZObject& documentObject, const ElementStyle& style,
            const ColorFilter& filter, ZObjectKind kind);

    // The visibility the scene gives the object when it builds the scene.
    virtual bool IsInitiallyVisible() const { return true; }
    // The object's link, or null.
    virtual const HasHyperlinkComponent* GetLink() const { return nullptr; }

    ZObjectKind GetKind() const { return kind_; }
    const std::string& GetId() const { return id_; }
    int32_t GetIndex() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }
    const tinyzdom2::ZObject& GetDocumentObject() const { return *documentObject_; }
    TopicRole GetTopicRole() const { return topicRole_; }
    void SetTopicRole(TopicRole role) { topicRole_ = role; }

    ZObject* GetParent() const { return parent_; }
    void SetParent(ZObject* parent) { parent_ = parent; }
    bool HasParent() const { return parent_ != nullptr; }
    const std::vector<ZObject*>& GetChildren() const { return children_; }
    void SetChildren(const std::vector<ZObject*>& children) { children_ = children; }
    void AddChild(ZObject* child) { children_.push_back(child); }
    bool HasChildren() const { return !children_.empty(); }

    bool IsContainerKind() const { return viewer::IsContainerKind(kind_); }
    // The view's bounds once a view is attached, else the local bounds.
    TBounds2D<float> GetBounds() const;
    // The axis-aligned box of the bounds' corners mapped through the placement.
    TBounds2D<double> GetWorldBounds() const;

private:
    ZObjectKind kind_;
    TopicRole topicRole_ = TopicRole::Content;
    std::string id_;
    int32_t index_ = -1;
    const tinyzdom2::ZObject* documentObject_;
    ZObject* parent_ = nullptr;
    std::vector<ZObject*> children_;
};

inline ZObject* ParentOf(const ZObject* object) { return object->GetParent(); }

// The placement's corners of `local`, as an axis-aligned world box; empty for an empty box.
TBounds2D<double> ToWorldBounds(const TBounds2D<float>& local, const SimilarityTransform& placement);

// Narrowed to floats, clamped to the float range; an empty box stays empty.
TBounds2D<float> ToFloatBounds(const TBounds2D<double>& bounds);

// "[<kind> id:<id>]".
void PrintObject(std::ostream& out, const ZObject& object);
std::string ToString(const ZObject* object, const std::string& fallback);
std::string GetObjectId(const ZObject* object);
std::string DescribeTarget(const std::optional<const ZObject*>& target, const std::string& fallback);

}  // namespace talvo::viewer
