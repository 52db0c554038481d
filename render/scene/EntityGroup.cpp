/*
 * Implements group entities, which hold two lists and a cached bounds. The child list is in
 * drawing order, and the changed list queues children whose bounds may have moved. Inserting a
 * child moves it out of the list it was in, marks the old and new groups' content changed, and
 * invalidates the child's world transform, alpha and colour so they are recomputed under the new
 * parent. Invalidations cascade down the subtree but stop at a group already invalid.
 * OnChildInvalidated fills the changed list and reports upward, and GetBounds drains it. A
 * depth-first text dump of a tree closes the file.
 */
#include "render/scene/EntityGroup.h"

#include <sstream>
#include <utility>
#include <vector>

#include "render/scene/Transforms.h"

namespace talvo::render {

namespace {

// Keeps unlinking the head's successor until the head reports itself unlinked, that is, until the
// list is empty.
void UnlinkAll(IntrusiveListNode& head) {
    while (head.IsLinked()) head.next->Unlink();
}

}  // namespace

EntityGroupImpl::EntityGroupImpl(SceneImpl* scene) : EntityGroupImpl(scene, EntityKind::Group, nullptr) {}

EntityGroupImpl::EntityGroupImpl(SceneImpl* scene, EntityKind kind, EntityGroup* handle)
    : EntityImpl(scene, nullptr, kind, handle ? handle : &groupHandle_) {}

EntityGroupImpl::~EntityGroupImpl() {
    // Children that outlive the group have no parent to tell of their changes.
    for (IntrusiveListNode* n = children_.next; n != &children_; n = n->next) FromSiblingNode(n)->parent_ = nullptr;
    // The parent links are cleared first, so the children keep no pointer to this group once it is
    // gone.
    UnlinkAll(children_);
    UnlinkAll(changedChildren_);
}

void EntityGroupImpl::UniteChildBounds(EntityImpl* child, TBounds2D<double>& into) {
    // Uses the child's plain bounds; what filters or strokes reach beyond them is added only by
    // GetDrawnBounds.
    into.Extend(TransformBounds(child->GetTransform(), child->GetBounds()));
}

TBounds2D<float> EntityGroupImpl::GetBounds() {
    // The first call walks every child. Later calls only extend by the queued children, so space a
    // child has left stays in bounds_. For example, a child moved from (0,0)-(10,10) to
    // (100,100)-(110,110) leaves the bounds at (0,0)-(110,110).
    if (!boundsComputed_) {
        TBounds2D<double> all;
        for (IntrusiveListNode* n = children_.next; n != &children_; n = n->next) {
            UniteChildBounds(FromSiblingNode(n), all);
        }
        // A union that stays empty, with no children or only children reporting empty bounds,
        // falls back to the unit rectangle.
        bounds_ = all.IsEmpty() ? kUnitBounds
                                : TBounds2D<float>(glm::vec2(all.min), glm::vec2(all.max));
        boundsComputed_ = true;
    } else if (changedChildren_.IsLinked()) {
        TBounds2D<double> changed;
        for (IntrusiveListNode* n = changedChildren_.next; n != &changedChildren_; n = n->next) {
            UniteChildBounds(FromChangedNode(n), changed);
        }
        if (!changed.IsEmpty()) bounds_.Extend(TBounds2D<float>(glm::vec2(changed.min), glm::vec2(changed.max)));
    }
    // The queue is cleared on both paths; on the first computation the full walk already covered
    // the queued children.
    UnlinkAll(changedChildren_);
    return bounds_;
}

TBounds2D<float> EntityGroupImpl::GetDrawnBounds() {
    TBounds2D<float> bounds = GetBounds();
    // Groups without the flag skip the child walk entirely.
    if (!DrawsBeyondBounds()) return bounds;
    TBounds2D<double> beyond;
    for (IntrusiveListNode* n = children_.next; n != &children_; n = n->next) {
        EntityImpl* child = FromSiblingNode(n);
        if (child->DrawsBeyondBounds()) beyond.Extend(child->GetDrawnBoundsInParent());
    }
    if (!beyond.IsEmpty()) bounds.Extend(TBounds2D<float>(glm::vec2(beyond.min), glm::vec2(beyond.max)));
    return bounds;
}

void EntityGroupImpl::InvalidateColorTransform() {
    // Returning early ends the cascade, so an already invalid group's subtree is not walked again.
    if (!IsWorldColorTransformValid()) return;
    EntityImpl::InvalidateColorTransform();
    for (IntrusiveListNode* n = children_.next; n != &children_; n = n->next) {
        FromSiblingNode(n)->InvalidateColorTransform();
    }
}

void EntityGroupImpl::InvalidateAlpha() {
    if (!IsWorldAlphaValid()) return;
    EntityImpl::InvalidateAlpha();
    for (IntrusiveListNode* n = children_.next; n != &children_; n = n->next) {
        FromSiblingNode(n)->InvalidateAlpha();
    }
}

void EntityGroupImpl::InvalidateTransform() {
    if (!IsWorldTransformValid()) return;
    EntityImpl::InvalidateTransform();
    for (IntrusiveListNode* n = children_.next; n != &children_; n = n->next) {
        FromSiblingNode(n)->InvalidateTransform();
    }
}

void EntityGroupImpl::OnChildInvalidated(EntityImpl* child) {
    EntityChangedNode* node = child;
    // The move is skipped when this child is already the last one queued, as when one child
    // changes repeatedly.
    if (changedChildren_.prev != node) node->MoveBefore(&changedChildren_);
    // Reports the change to this group's own parent and the scene, so bounds updates climb the
    // tree.
    NotifyBoundsChanged();
}

void EntityGroupImpl::InsertChildBefore(IntrusiveListNode* before, EntityImpl* child) {
    EntitySiblingNode* node = child;
    // Already in place (or asked to go before itself): nothing moves.
    if (node != before && node->next != before) {
        // The group it leaves draws without it (a move within this group changes the order).
        if (child->parent_ != nullptr && node->IsLinked()) child->parent_->MarkContentChanged();
        node->MoveBefore(before);
        MarkContentChanged();
    }
    // A reorder within the same group ends here: sibling order does not affect the child's world
    // values or the group's bounds.
    if (child->parent_ == this) return;
    child->parent_ = this;
    // The flag spreads to the new group; nothing clears it on the group the child left.
    if (child->DrawsBeyondBounds()) MarkDrawsBeyondBounds();
    // Queues the child so the new group's bounds take it in.
    OnChildInvalidated(child);
    child->InvalidateColorTransform();
    child->InvalidateAlpha();
    child->InvalidateTransform();
}

// Handle forwarders.

EntityGroupImpl* EntityGroup::GetGroupImpl() const { return static_cast<EntityGroupImpl*>(GetImpl()); }
void EntityGroup::AddChild(Entity* child) { GetGroupImpl()->AddChild(child->GetImpl()); }
void EntityGroup::PrependChild(Entity* child) { GetGroupImpl()->PrependChild(child->GetImpl()); }
void EntityGroup::InsertChildAfter(Entity* position, Entity* child) {
    GetGroupImpl()->InsertChildAfter(position->GetImpl(), child->GetImpl());
}
void EntityGroup::InsertChildBefore(Entity* position, Entity* child) {
    GetGroupImpl()->InsertChildBefore(position->GetImpl(), child->GetImpl());
}
// The iterator's node goes straight in; an end() iterator is the list head, so the child is
// appended.
void EntityGroup::InsertChildAt(ChildIterator<Entity> position, Entity* child) {
    GetGroupImpl()->InsertChildBefore(position.GetNode(), child->GetImpl());
}
// Each child's handle is cast to EntityGroup as it is, so callers must know the children are
// groups.
ChildRange<EntityGroup> EntityGroup::GetChildGroups() const {
    return ChildRange<EntityGroup>(GetGroupImpl()->GetChildList());
}

std::string DumpEntityTree(Entity* entity) {
    std::ostringstream out;
    if (entity == nullptr) return {};
    // Depth first, children in list order.
    std::vector<std::pair<EntityImpl*, int>> stack{{entity->GetImpl(), 0}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        out << std::string(2 * depth, ' ') << static_cast<const void*>(e) << ' ' << e->GetKind() << '\n';
        if (!HasChildList(e->GetKind())) continue;
        IntrusiveListNode* head = static_cast<EntityGroupImpl*>(e)->GetChildList();
        // Children are pushed last first, so the first child pops first and the output keeps list
        // order.
        for (IntrusiveListNode* n = head->prev; n != head; n = n->prev) {
            stack.push_back({EntityImpl::FromSiblingNode(n), depth + 1});
        }
    }
    return out.str();
}

}  // namespace talvo::render
