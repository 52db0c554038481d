/*
 * Renders an entity's subtree into a reusable offscreen target and reads the pixels back into an
 * image. Render creates the target on first use, detaches the entity from its parent, mask, colour
 * transform, alpha and transform so that it draws on its own, collects its tree, and draws it with
 * impostors switched off. A tree that is not ready, or a render that is pending or below the
 * desired quality, gives NotReady, so the caller may ask again later. ReleaseTarget drops the
 * target, and the next Render creates it again.
 */
#include "render/vector/ImpostorRenderer.h"

#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/OffscreenTarget.h"
#include "render/core/RenderContext.h"
#include "render/scene/EntityGroup.h"
#include "render/vector/VectorDrawing.h"

namespace talvo::render {
namespace {

// What the render changes on the entity, put back afterwards in reverse order.
class DetachedForRender {
public:
    // Each value is captured before the constructor body resets it, so the destructor can restore
    // it.
    explicit DetachedForRender(EntityImpl& entity)
        : entity_(entity),
          parent_(entity.GetParent()),
          mask_(entity.GetMask()),
          colorTransform_(entity.GetColorTransformRef()),
          alpha_(entity.GetAlpha()),
          transform_(entity.GetTransform()) {
        // With no parent link, mask, colour transform or transform, the subtree draws in the
        // entity's own space, at full alpha and unmasked.
        entity.SetParentLink(nullptr);
        entity.SetMask(nullptr);
        entity.SetColorTransform(Cxform());
        entity.SetAlpha(1.0f);
        entity.SetTransform(Affine2D());
    }
    ~DetachedForRender() {
        entity_.SetMask(mask_);
        entity_.SetTransform(transform_);
        entity_.SetAlpha(alpha_);
        entity_.SetColorTransform(colorTransform_);
        entity_.SetParentLink(parent_);
    }
    DetachedForRender(const DetachedForRender&) = delete;
    DetachedForRender& operator=(const DetachedForRender&) = delete;

private:
    EntityImpl& entity_;
    EntityGroupImpl* parent_;
    EntityImpl* mask_;
    Cxform colorTransform_;
    float alpha_;
    Affine2D transform_;
};

// Impostors stay off while the tree renders: nested vector graphics draw their vectors.
class ImpostorsOff {
public:
    explicit ImpostorsOff(VectorDrawing& drawing) : drawing_(drawing), was_(drawing.AreImpostorsEnabled()) {
        drawing_.SetImpostorsEnabled(false);
    }
    ~ImpostorsOff() { drawing_.SetImpostorsEnabled(was_); }
    ImpostorsOff(const ImpostorsOff&) = delete;
    ImpostorsOff& operator=(const ImpostorsOff&) = delete;

private:
    VectorDrawing& drawing_;
    bool was_;
};

// Below the root only what is visible is drawn; the root itself is drawn even where it is hidden (a
// converter's entity, say): the picture shows what it would show.
void CollectTree(EntityImpl& entity, std::vector<EntityImpl*>& out, bool root) {
    if (!root && !entity.IsVisible()) return;
    if (EntityImpl* mask = entity.GetMask()) CollectTree(*mask, out, false);
    if (HasChildList(entity.GetKind())) {
        auto& group = static_cast<EntityGroupImpl&>(entity);
        // The child list is circular, with the group's own node as its head, so the walk stops
        // when it comes back to that node.
        for (IntrusiveListNode* node = group.GetChildList()->next; node != group.GetChildList(); node = node->next) {
            CollectTree(*EntityImpl::FromSiblingNode(node), out, false);
        }
    }
    // The entity is pushed after its mask and its children, so each entity's mask and subtree come
    // before it in `out`.
    out.push_back(&entity);
}

}  // namespace

void CollectEntityTree(EntityImpl& entity, std::vector<EntityImpl*>& out) { CollectTree(entity, out, true); }

ImpostorRenderer::ImpostorRenderer(CanvasRenderer& canvas, VectorDrawing& drawing) : canvas_(canvas), drawing_(drawing) {}

ImpostorRenderer::~ImpostorRenderer() = default;

xvg::RenderOutcome ImpostorRenderer::Render(EntityImpl& entity, const TBounds2D<float>& view, image::ImageData& pixels,
                                            xvg::RowOrder& order) {
    if (target_ == nullptr) {
        // The target is always made at the largest impostor size, and each image reads only its
        // own corner of it.
        target_ = std::make_unique<OffscreenTarget>(xvg::kImpostorMaxPixels, xvg::kImpostorMaxPixels, false);
        if (!target_->IsUsable()) {
            // An unusable target is dropped, so the next call tries to create it again.
            target_.reset();
            return xvg::RenderOutcome::NoTarget;
        }
        target_->GetDrawingContext()->SetScale(static_cast<float>(target_->GetScaleFactor()));
    }
    // This lives until Render returns, so the entity is restored on every path, NotReady included.
    const DetachedForRender detached(entity);
    // The list is kept between calls to reuse its storage.
    entities_.clear();
    CollectEntityTree(entity, entities_);
    for (EntityImpl* e : entities_) e->UpdateWorldTransform();

    ViewParams params;
    params.camera.SetOrthographic(view.min.x, view.max.x, view.max.y, view.min.y, -1, 1);
    // The viewport covers only the requested image, which is the same rectangle ReadPixels reads
    // below.
    params.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(pixels.width), static_cast<float>(pixels.height));
    const ViewState state(params, static_cast<float>(target_->GetScaleFactor()));
    // Returning here leaves the target unused, with nothing cleared or drawn.
    if (!canvas_.AreEntitiesReady(entities_, state)) return xvg::RenderOutcome::NotReady;

    RenderContext& context = *target_->GetDrawingContext();
    context.Clear();
    RenderSceneResult result;
    {
        // Impostors are switched back on when this block ends, before the result is checked.
        const ImpostorsOff off(drawing_);
        result = canvas_.RenderEntities(context, entity, entities_, state);
    }
    if (result.contentPending || result.belowDesiredQuality) {
        // An unfinished picture is discarded rather than finished, so nothing is read back into
        // `pixels`.
        target_->Discard();
        return xvg::RenderOutcome::NotReady;
    }
    target_->Finish();
    target_->GetResultContext()->ReadPixels(Rect2i(0, 0, pixels.width, pixels.height), pixels.Pixels());
    // The engine's framebuffers keep the top row first.
    order = xvg::RowOrder::TopDown;
    return xvg::RenderOutcome::Rendered;
}

void ImpostorRenderer::ReleaseTarget() { target_.reset(); }

}  // namespace talvo::render
