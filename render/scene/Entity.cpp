/*
 * Implements scene entities. Each EntityImpl holds a local transform, alpha, colour transform,
 * visibility, model, effects and mask. World transform, alpha, colour transform, bounds and
 * diagonal are cached behind valid flags and rebuilt on demand, each asking the parent chain
 * first. Setters clear their own cache and raise contentRevision_ on ancestors. Bounds changes go
 * through NotifyBoundsChanged, which informs the parent group and the scene. Entity handles
 * forward to impl_, and mask links are kept paired in both directions.
 */
#include "render/scene/Entity.h"

#include <cmath>

#include "render/models/ModelHandles.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/SceneImpl.h"
#include "render/scene/Transforms.h"

namespace talvo::render {

// A value missing from the switch writes nothing.
std::ostream& operator<<(std::ostream& out, EntityKind kind) {
    switch (kind) {
        case EntityKind::Base: return out << "base";
        case EntityKind::Group: return out << "group";
        case EntityKind::Image: return out << "image";
        case EntityKind::XVG: return out << "xvg";
    }
    return out;
}


EntityImpl::EntityImpl(SceneImpl* scene, RenderModelImpl* model) : EntityImpl(scene, model, EntityKind::Base, nullptr) {}

// Without a given handle the entity uses its own ownHandle_, so GetHandle returns a non-null
// pointer.
EntityImpl::EntityImpl(SceneImpl* scene, RenderModelImpl* model, EntityKind kind, Entity* handle)
    : scene_(scene), model_(model), handle_(handle ? handle : &ownHandle_), kind_(kind) {}

// Both mask links are cleared so that neither partner keeps a pointer to this entity. The entity
// is then taken out of all three intrusive lists it belongs to.
EntityImpl::~EntityImpl() {
    // A parent that goes first unlinks its children: only a linked entity still has one.
    if (parent_ != nullptr && static_cast<EntitySiblingNode*>(this)->IsLinked()) parent_->MarkContentChanged();
    if (mask_) mask_->maskedEntity_ = nullptr;
    if (maskedEntity_) maskedEntity_->mask_ = nullptr;
    static_cast<EntitySiblingNode*>(this)->Unlink();
    static_cast<EntityChangedNode*>(this)->Unlink();
    static_cast<EntityDirtyNode*>(this)->Unlink();
}

// An entity with no model, or with an empty model, reports kUnitBounds.
TBounds2D<float> EntityImpl::GetBounds() {
    if (model_) {
        TBounds2D<float> b;
        model_->GetBounds(b);
        if (!b.IsEmpty()) return b;
    }
    return kUnitBounds;
}

void EntityImpl::InvalidateColorTransform() { worldColorTransformValid_ = false; }

void EntityImpl::InvalidateAlpha() { worldAlphaValid_ = false; }

void EntityImpl::InvalidateTransform() {
    worldTransformValid_ = false;
    NotifyBoundsChanged();
}

void EntityImpl::SetModel(RenderModelImpl* model) {
    model_ = model;
    MarkContentChanged();
    NotifyBoundsChanged();
}

void EntityImpl::SetTransform(const Affine2D& transform) {
    localTransform_ = transform;
    MarkAncestorsChanged();
    InvalidateTransform();
}

void EntityImpl::SetAlpha(float alpha) {
    // A NaN never equals itself, so it always counts as a change.
    if (alpha == alpha_) return;
    alpha_ = alpha;
    MarkAncestorsChanged();
    InvalidateAlpha();
}

void EntityImpl::SetColorTransform(const Cxform& cxform) {
    // An equal colour transform changes nothing and marks nothing.
    if (cxform == colorTransform_) return;
    colorTransform_ = cxform;
    MarkAncestorsChanged();
    InvalidateColorTransform();
}

// Empty effects drop the stored copy. Effects that reach outside the bounds flag this entity and
// its ancestors as drawing beyond their bounds.
void EntityImpl::SetEffects(const EntityEffects& effects) {
    MarkContentChanged();
    if (effects.IsEmpty()) {
        effects_.reset();
    } else {
        effects_ = std::make_unique<EntityEffects>(effects);
        if (geometry::EffectsReach(effects) != glm::vec2(0.0f)) MarkDrawsBeyondBounds();
    }
    NotifyBoundsChanged();
}

void EntityImpl::MarkDrawsBeyondBounds() {
    // The walk stops at the first entity that is already flagged.
    for (EntityImpl* entity = this; entity != nullptr && !entity->drawsBeyondBounds_; entity = entity->parent_) {
        entity->drawsBeyondBounds_ = true;
    }
    NotifyBoundsChanged();
}

TBounds2D<double> EntityImpl::GetDrawnBoundsInParent() {
    // Effects grow the box on both sides. Bounds from 0 to 10 with a reach of (4, 4) become -4 to
    // 14.
    TBounds2D<double> bounds = TransformBounds(localTransform_, GetDrawnBounds());
    if (effects_ != nullptr && !bounds.IsEmpty()) {
        const glm::dvec2 reach(geometry::EffectsReach(*effects_));
        bounds.min -= reach;
        bounds.max += reach;
    }
    return bounds;
}

// The mask relation is one to one. If A is masked by M and B then calls SetMask(M), A loses its
// mask and M points back to B.
void EntityImpl::SetMask(EntityImpl* mask) {
    MarkContentChanged();
    if (mask_) mask_->maskedEntity_ = nullptr;
    if (mask) {
        if (mask->maskedEntity_) mask->maskedEntity_->mask_ = nullptr;
        mask_ = mask;
        mask->maskedEntity_ = this;
    } else {
        mask_ = nullptr;
    }
}

void EntityImpl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    MarkContentChanged();
}

void EntityImpl::MarkContentChanged() {
    // The revision is raised on this entity and on every ancestor up to the root.
    for (EntityImpl* entity = this; entity != nullptr; entity = entity->parent_) ++entity->contentRevision_;
}

// Transform, alpha and colour changes raise only the ancestors' revisions, not this entity's own.
void EntityImpl::MarkAncestorsChanged() {
    if (parent_ != nullptr) parent_->MarkContentChanged();
}

// The parent's world transform is brought up to date first, and this entity's world transform is
// the parent's times the local transform.
void EntityImpl::UpdateWorldTransform() {
    if (worldTransformValid_) return;
    if (parent_) {
        parent_->UpdateWorldTransform();
        worldTransform_ = parent_->worldTransform_ * localTransform_;
    } else {
        worldTransform_ = localTransform_;
    }
    worldTransformValid_ = true;
}

const Cxform& EntityImpl::GetWorldColorTransform() {
    if (!worldColorTransformValid_) {
        const Cxform parentWorld = parent_ ? parent_->GetWorldColorTransform() : Cxform();
        // An identity parent transform is not concatenated.
        worldColorTransform_ = parentWorld.IsIdentity() ? colorTransform_ : Cxform::Concat(colorTransform_, parentWorld);
        worldColorTransformValid_ = true;
    }
    return worldColorTransform_;
}

float EntityImpl::GetWorldAlpha() {
    if (!worldAlphaValid_) {
        // A parent world alpha of 0.5 and an own alpha of 0.4 give 0.2.
        worldAlpha_ = (parent_ ? parent_->GetWorldAlpha() : 1.0f) * alpha_;
        worldAlphaValid_ = true;
    }
    return worldAlpha_;
}

// worldTransform_ is read as stored, so UpdateWorldTransform has to run before this.
const TBounds2D<double>& EntityImpl::GetWorldBounds() {
    if (!worldBoundsValid_) {
        if (!drawsBeyondBounds_) {
            worldBounds_ = TransformBounds(worldTransform_, GetBounds());
        } else if (effects_ == nullptr) {
            worldBounds_ = TransformBounds(worldTransform_, GetDrawnBounds());
        } else {
            // The filters' reach is given in the parent's units.
            const TBounds2D<double> inParent = GetDrawnBoundsInParent();
            const TBounds2D<float> near(glm::vec2(inParent.min), glm::vec2(inParent.max));
            worldBounds_ = parent_ != nullptr ? TransformBounds(parent_->worldTransform_, near) : inParent;
        }
        worldBoundsValid_ = true;
    }
    return worldBounds_;
}

double EntityImpl::GetWorldBoundsDiagonal() {
    if (!worldDiagonalValid_) {
        const TBounds2D<double>& b = GetWorldBounds();
        // Bounds 3 wide and 4 high give a diagonal of 5.
        worldDiagonal_ = std::sqrt(b.GetWidth() * b.GetWidth() + b.GetHeight() * b.GetHeight());
        worldDiagonalValid_ = true;
    }
    return worldDiagonal_;
}

// Both bounds caches are cleared here; the parent group and the scene are then told about the
// change.
void EntityImpl::NotifyBoundsChanged() {
    worldBoundsValid_ = false;
    worldDiagonalValid_ = false;
    if (parent_) parent_->OnChildInvalidated(this);
    if (scene_) scene_->MarkDirty(this);
}

// Each inherited cache depends on the parent, so all of them are invalidated.
void EntityImpl::SetParentLink(EntityGroupImpl* group) {
    parent_ = group;
    MarkContentChanged();
    InvalidateAlpha();
    InvalidateTransform();
    InvalidateColorTransform();
}

// Handle forwarders.

void Entity::SetModel(TextModel* model) { impl_->SetModel(model ? model->GetModelImpl() : nullptr); }
RenderModelImpl* Entity::GetModel() const { return impl_->GetModel(); }
void Entity::SetTransform(const Affine2D& transform) { impl_->SetTransform(transform); }
const Affine2D& Entity::GetTransform() const { return impl_->GetTransform(); }
void Entity::SetAlpha(float alpha) { impl_->SetAlpha(alpha); }
float Entity::GetAlpha() const { return impl_->GetAlpha(); }
void Entity::SetColorTransform(const Cxform& cxform) { impl_->SetColorTransform(cxform); }
const Cxform& Entity::GetColorTransform() const { return impl_->GetColorTransformRef(); }
void Entity::SetVisible(bool visible) { impl_->SetVisible(visible); }
bool Entity::IsVisible() const { return impl_->IsVisible(); }
TBounds2D<float> Entity::GetBounds() const { return impl_->GetBounds(); }
void Entity::SetMask(Entity* mask) { impl_->SetMask(mask ? mask->impl_ : nullptr); }
// The mask is returned as its handle, or null when there is none.
Entity* Entity::GetMask() const { return impl_->GetMask() ? impl_->GetMask()->GetHandle() : nullptr; }
EntityGroup* Entity::GetParent() const { return impl_->GetParent() ? impl_->GetParent()->GetHandle() : nullptr; }
EntityKind Entity::GetKind() const { return impl_->GetKind(); }

ChildRange<Entity> Entity::GetChildren() const {
    // Kinds without a child list give an empty range; the others are read as groups.
    if (!HasChildList(impl_->GetKind())) return ChildRange<Entity>(nullptr);
    return ChildRange<Entity>(static_cast<EntityGroupImpl*>(impl_)->GetChildList());
}

}  // namespace talvo::render
