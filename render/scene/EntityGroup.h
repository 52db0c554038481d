#pragma once
// Entity groups: an ordered list of child entities (the list order is the drawing order) and the
// bounds of the children, grown from the children that reported a change. Groups do not own their
// children; the scene does.

#include <string>

#include "render/scene/Entity.h"

namespace talvo::render {

class EntityGroup : public Entity {
public:
    EntityGroupImpl* GetGroupImpl() const;

    // The child leaves the list it is in (possibly another group's) and goes to the given place.
    void AddChild(Entity* child);
    void PrependChild(Entity* child);
    void InsertChildAfter(Entity* position, Entity* child);
    void InsertChildBefore(Entity* position, Entity* child);
    void InsertChildAt(ChildIterator<Entity> position, Entity* child);
    ChildRange<EntityGroup> GetChildGroups() const;

private:
    friend class EntityGroupImpl;
    explicit EntityGroup(EntityImpl* impl) : Entity(impl) {}
};

class EntityGroupImpl : public EntityImpl {
public:
    EntityGroupImpl(SceneImpl* scene);
    ~EntityGroupImpl() override;

    EntityGroup* GetHandle() const { return static_cast<EntityGroup*>(EntityImpl::GetHandle()); }

    // The union of the children's bounds under their local transforms, the unit rectangle when they
    // give nothing. After the first computation only the changed children are added, so the bounds
    // only grow.
    TBounds2D<float> GetBounds() override;
    // The bounds, widened by what the children draw beyond theirs (walked each time: only subtrees
    // with filters or such strokes below take this road).
    TBounds2D<float> GetDrawnBounds() override;
    void InvalidateColorTransform() override;
    void InvalidateAlpha() override;
    void InvalidateTransform() override;
    // A child's bounds may have changed: it is queued for the next bounds update and the change
    // travels up the tree.
    virtual void OnChildInvalidated(EntityImpl* child);

    void AddChild(EntityImpl* child) { InsertChildBefore(&children_, child); }
    void PrependChild(EntityImpl* child) { InsertChildBefore(children_.next, child); }
    void InsertChildAfter(EntityImpl* position, EntityImpl* child) {
        InsertChildBefore(static_cast<EntitySiblingNode*>(position)->next, child);
    }
    void InsertChildBefore(EntityImpl* position, EntityImpl* child) {
        InsertChildBefore(static_cast<EntitySiblingNode*>(position), child);
    }
    // Puts the child before `node` (an element of this list or its head).
    void InsertChildBefore(IntrusiveListNode* node, EntityImpl* child);

    IntrusiveListNode* GetChildList() { return &children_; }
    EntityImpl* GetFirstChild() const {
        return children_.IsLinked() ? EntityImpl::FromSiblingNode(children_.next) : nullptr;
    }

protected:
    EntityGroupImpl(SceneImpl* scene, EntityKind kind, EntityGroup* handle);

private:
    // The bounds of a child under its local transform united into `into`.
    static void UniteChildBounds(EntityImpl* child, TBounds2D<double>& into);

    EntityGroup groupHandle_{this};
    IntrusiveListNode children_;
    IntrusiveListNode changedChildren_;
    TBounds2D<float> bounds_;
    bool boundsComputed_ = false;
};

// One line per entity, depth first: two spaces per level, the entity's address, its kind's name.
std::string DumpEntityTree(Entity* entity);

}  // namespace talvo::render
