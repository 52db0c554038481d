/*
 * Places the object's render entity from the object and keeps it in step, and reports loading to
 * the observer. SyncWithEntity re-applies the transform and colour filter only when the object's
 * change flag is set, clearing the flag afterwards, while opacity and visibility are pushed every
 * frame. Each Update method does nothing until a subclass hands over an entity through
 * SyncRenderEntity, which then applies all four at once.
 */
#include "viewer/views/EntityView.h"

#include "viewer/views/FillBorderStyles.h"

namespace talvo::viewer {

Affine2D PlacementMatrix(const SimilarityTransform& placement, bool mirrored) {
    Affine2D m(placement);
    // Negating the first column mirrors x before the scale and rotation act; e.g. an identity
    // placement sends (1, 0) to (-1, 0).
    if (mirrored) m.linear[0] = -m.linear[0];  // first column: the image of the x axis
    return m;
}

EntityView::EntityView(ZObject* object, IEntityViewObserver* observer) : object_(object), observer_(observer) {
    object_->SetView(this);
}

EntityView::~EntityView() { LoadingListNode::Unlink(); }

void EntityView::SyncWithEntity() {
    // The flag is cleared only after the update, so each change is applied once.
    if (object_->IsTransformChanged()) {
        UpdateTransform();
        object_->ClearTransformChanged();
    }
    if (object_->IsColorFilterChanged()) {
        UpdateColorTransform();
        object_->ClearColorFilterChanged();
    }
    // No flag guards these two; UpdateOpacity skips SetAlpha when the value already matches.
    UpdateOpacity();
    UpdateVisibility();
}

TBounds2D<float> EntityView::GetBounds() const {
    return entity_ ? entity_->GetBounds() : object_->GetLocalBounds();
}

void EntityView::Load(AssetManager*) {
    NotifyLoading();
    FinishLoading();
}

bool EntityView::HitTest(glm::vec2 p) const {
    const TBounds2D<float> b = GetBounds();
    // Edges count: with bounds (0,0)-(10,10), the point (10, 5) hits.
    return b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y;
}

void EntityView::UpdateTransform() {
    if (!entity_) return;
    // The object's content flag chooses the mirroring.
    entity_->SetTransform(PlacementMatrix(object_->GetTransform(), object_->GetContentFlag()));
}

void EntityView::UpdateOpacity() {
    if (!entity_) return;
    const float opacity = object_->GetOpacity();
    if (!(entity_->GetAlpha() == opacity)) entity_->SetAlpha(opacity);
}

void EntityView::UpdateColorTransform() {
    if (entity_) entity_->SetColorTransform(ColorFilterToCxform(object_->GetColorFilter()));
}

void EntityView::UpdateVisibility() {
    if (entity_) entity_->SetVisible(object_->GetVisibleFlag());
}

void EntityView::NotifyLoading() {
    // The flag is set before the observer is told, so the observer already sees the new IsLoaded
    // state.
    loaded_ = false;
    if (observer_) observer_->OnViewLoading(this);
}

void EntityView::FinishLoading() {
    loaded_ = true;
    if (observer_) observer_->OnViewLoaded(this);
}

void EntityView::SyncRenderEntity(render::Entity* entity) {
    // The entity is stored first because every Update method returns early while it is null.
    entity_ = entity;
    UpdateTransform();
    UpdateOpacity();
    UpdateColorTransform();
    UpdateVisibility();
}

}  // namespace talvo::viewer
