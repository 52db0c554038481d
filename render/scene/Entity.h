#pragma once
// Render entities place render models on the canvas. An entity carries a local transform, an alpha,
// a colour transform, a visibility flag and an optional mask, and caches what the canvas drawing asks
// for every frame (world transform, colour transform, alpha, bounds and the bounds' diagonal) behind
// valid flags. Every change that can move an entity's world bounds is reported up the tree and to
// the scene, which re-files the entity in its spatial grid before the next query.
//
// Entities are made, owned and destroyed by their scene (SceneImpl). Callers outside the renderer
// hold the small handle objects embedded in the implementations (Entity, EntityGroup), which forward
// every call.

#include <cstdint>
#include <iterator>
#include <memory>

#include <glm/mat4x4.hpp>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"
#include "foundation/types/Affine2D.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "geometry/Effects.h"
#include "render/backend/GeometryNames.h"
#include "render/scene/EntityKind.h"

namespace talvo::render {

class EntityGroup;
class EntityGroupImpl;
// What an entity without bounds of its own (or a group without children) counts as.
inline const TBounds2D<float> kUnitBounds(glm::vec2(0.0f), glm::vec2(1.0f));

class EntityImpl;
class RenderModelImpl;
class SceneImpl;
class TextModel;

// The three lists an entity can be in, one link each: its parent's children, its parent's changed
// children and the scene's entities whose bounds changed.
struct EntitySiblingNode : IntrusiveListNode {};
struct EntityChangedNode : IntrusiveListNode {};
struct EntityDirtyNode : IntrusiveListNode {};

// Forward iteration over a group's children, yielding their handles (Entity, or EntityGroup for
// callers that know the children are groups). A null head is an empty range.
template <class Handle>
class ChildIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Handle*;
    using difference_type = std::ptrdiff_t;
    using pointer = Handle**;
    using reference = Handle*;

    ChildIterator() = default;
    explicit ChildIterator(IntrusiveListNode* node) : node_(node) {}

    Handle* operator*() const;
    ChildIterator& operator++() {
        node_ = node_->next;
        return *this;
    }
    ChildIterator operator++(int) {
        ChildIterator before = *this;
        node_ = node_->next;
        return before;
    }
    bool operator==(const ChildIterator& o) const { return node_ == o.node_; }
    IntrusiveListNode* GetNode() const { return node_; }

private:
    IntrusiveListNode* node_ = nullptr;
};

template <class Handle>
class ChildRange {
public:
    explicit ChildRange(IntrusiveListNode* head) : head_(head) {}
    ChildIterator<Handle> begin() const { return ChildIterator<Handle>(head_ ? head_->next : nullptr); }
    ChildIterator<Handle> end() const { return ChildIterator<Handle>(head_); }
    bool empty() const { return head_ == nullptr || !head_->IsLinked(); }

private:
    IntrusiveListNode* head_;
};

// The handle of an entity. It lives inside its implementation and is never made on its own.
class Entity {
public:
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    EntityImpl* GetImpl() const { return impl_; }

    // Shape, image, UI and loading-proxy models are given when the scene makes the entity.
    void SetModel(TextModel* model);
    RenderModelImpl* GetModel() const;
    void SetTransform(const Affine2D& transform);
    const Affine2D& GetTransform() const;
    void SetAlpha(float alpha);
    float GetAlpha() const;
    void SetColorTransform(const Cxform& cxform);
    const Cxform& GetColorTransform() const;
    void SetVisible(bool visible);
    bool IsVisible() const;
    TBounds2D<float> GetBounds() const;
    // Null removes the mask.
    void SetMask(Entity* mask);
    Entity* GetMask() const;
    EntityGroup* GetParent() const;
    EntityKind GetKind() const;
    // Empty for entities that are not groups.
    ChildRange<Entity> GetChildren() const;

protected:
    friend class EntityImpl;
    explicit Entity(EntityImpl* impl) : impl_(impl) {}

private:
    EntityImpl* impl_;
};

class EntityImpl : public EntitySiblingNode, public EntityChangedNode, public EntityDirtyNode, NonCopyable {
public:
    // A plain entity (kind base) drawing `model`, which may be null.
    EntityImpl(SceneImpl* scene, RenderModelImpl* model);
    virtual ~EntityImpl();

    static EntityImpl* FromSiblingNode(IntrusiveListNode* node) {
        return static_cast<EntityImpl*>(static_cast<EntitySiblingNode*>(node));
    }
    static EntityImpl* FromChangedNode(IntrusiveListNode* node) {
        return static_cast<EntityImpl*>(static_cast<EntityChangedNode*>(node));
    }
    static EntityImpl* FromDirtyNode(IntrusiveListNode* node) {
        return static_cast<EntityImpl*>(static_cast<EntityDirtyNode*>(node));
    }

    void SetVisible(bool visible);
    // The model's bounds; the unit rectangle without a model or when the model's bounds are empty.
    virtual TBounds2D<float> GetBounds();
    // What the entity and its subtree may draw, in its own space, before its own effects: beyond
    // GetBounds where filters below spread or strokes reach.
    virtual TBounds2D<float> GetDrawnBounds() { return GetBounds(); }
    virtual void InvalidateColorTransform();
    virtual void InvalidateAlpha();
    virtual void InvalidateTransform();

    SceneImpl* GetScene() const { return scene_; }
    Entity* GetHandle() const { return handle_; }
    EntityKind GetKind() const { return kind_; }
    EntityGroupImpl* GetParent() const { return parent_; }

    void SetModel(RenderModelImpl* model);
    RenderModelImpl* GetModel() const { return model_; }

    // Stored every time, and every time the world transform and bounds are invalidated.
    void SetTransform(const Affine2D& transform);
    const Affine2D& GetTransform() const { return localTransform_; }
    // Changes invalidate; setting the value already held does nothing.
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }
    void SetColorTransform(const Cxform& cxform);
    const Cxform& GetColorTransformRef() const { return colorTransform_; }
    bool IsVisible() const { return visible_; }

    // Mask links are one to one both ways: taking a mask that masks another entity takes it away
    // from that entity. Null removes the mask. Masks invalidate nothing.
    void SetMask(EntityImpl* mask);
    EntityImpl* GetMask() const { return mask_; }
    EntityImpl* GetMaskedEntity() const { return maskedEntity_; }
    bool IsMask() const { return maskedEntity_ != nullptr; }

    // Filters and a blend mode, drawn through an offscreen picture of the entity and its subtree;
    // effects that change nothing are not kept. Null for none: the common case costs nothing.
    void SetEffects(const EntityEffects& effects);
    const EntityEffects* GetEffects() const { return effects_.get(); }

    int32_t GetRegistryIndex() const { return registryIndex_; }
    void SetRegistryIndex(int32_t index) { registryIndex_ = index; }

    // The parent's world transform times the local one; call before reading the world transform,
    // bounds or diagonal, which use the stored world transform as it is.
    void UpdateWorldTransform();
    const Affine2D& GetWorldTransformRef() const { return worldTransform_; }
    const Cxform& GetWorldColorTransform();
    float GetWorldAlpha();
    // What the entity may draw, in world space: its drawn bounds, and its own filters' reach.
    const TBounds2D<double>& GetWorldBounds();
    double GetWorldBoundsDiagonal();
    // Its drawn bounds under its local transform, widened by its own filters' reach.
    TBounds2D<double> GetDrawnBoundsInParent();
    bool DrawsBeyondBounds() const { return drawsBeyondBounds_; }
    // Something in the subtree draws beyond GetBounds: the entity and its ancestors take their drawn
    // bounds (walked) in place of their bounds.
    void MarkDrawsBeyondBounds();

    // Clears the cached bounds and tells the parent and the scene.
    void NotifyBoundsChanged();
    // Counts the changes to what this entity or anything below it draws (transform, alpha, colour,
    // visibility, model, mask, effects, children and their order): a picture of the subtree stays
    // good while the count holds, along with the entity's world matrix, alpha and colour transform.
    // A change counts for the entity and each of its ancestors; the entity's own transform, alpha
    // and colour transform count for its ancestors only, since they show in those three.
    uint64_t GetContentRevision() const { return contentRevision_; }
    void MarkContentChanged();
    void MarkAncestorsChanged();
    // Hangs the entity below `group` without entering its child list, so a subtree can be drawn as
    // if it belonged there.
    void SetParentLink(EntityGroupImpl* group);

    int32_t GetImageLevel() const { return imageLevel_; }
    void SetImageLevel(int32_t level) { imageLevel_ = level; }
    int32_t GetVisibleStamp() const { return visibleStamp_; }
    void SetVisibleStamp(int32_t stamp) { visibleStamp_ = stamp; }
    const glm::mat4& GetDrawMatrix() const { return drawMatrix_; }
    void SetDrawMatrix(const glm::mat4& m) { drawMatrix_ = m; }

protected:
    EntityImpl(SceneImpl* scene, RenderModelImpl* model, EntityKind kind, Entity* handle);

    bool IsWorldTransformValid() const { return worldTransformValid_; }
    bool IsWorldColorTransformValid() const { return worldColorTransformValid_; }
    bool IsWorldAlphaValid() const { return worldAlphaValid_; }

private:
    friend class EntityGroupImpl;

    SceneImpl* scene_;
    RenderModelImpl* model_;
    Affine2D localTransform_;
    float alpha_ = 1.0f;
    Cxform colorTransform_;
    bool visible_ = true;
    Entity ownHandle_{this};
    Entity* handle_;

    Cxform worldColorTransform_;
    bool worldColorTransformValid_ = false;
    float worldAlpha_ = 1.0f;
    bool worldAlphaValid_ = false;
    Affine2D worldTransform_;
    bool worldTransformValid_ = false;
    TBounds2D<double> worldBounds_;
    bool worldBoundsValid_ = false;
    double worldDiagonal_ = 0.0;
    bool worldDiagonalValid_ = false;

    int32_t registryIndex_ = -1;
    EntityKind kind_;
    EntityGroupImpl* parent_ = nullptr;
    EntityImpl* mask_ = nullptr;
    EntityImpl* maskedEntity_ = nullptr;
    std::unique_ptr<EntityEffects> effects_;
    bool drawsBeyondBounds_ = false;

    int32_t visibleStamp_ = 0;
    int32_t imageLevel_ = -1;
    uint64_t contentRevision_ = 0;
    glm::mat4 drawMatrix_{1.0f};
};

template <class Handle>
Handle* ChildIterator<Handle>::operator*() const {
    return static_cast<Handle*>(EntityImpl::FromSiblingNode(node_)->GetHandle());
}

}  // namespace talvo::render
