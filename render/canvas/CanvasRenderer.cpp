/*
 * RenderScene gathers candidates from the scene grid, or all entities under a projective view,
 * culls them and hands them to RenderEntities. That walk sets the pass, view, stamp, mask stack
 * and result, then walks the tree from the root; only entities stamped with the current
 * drawCounter_ draw. A mask raises the stencil over its geometry before its subtree and a cover
 * lowers it afterwards. Hairlines wait in a batch that is flushed before anything but a shape
 * range is recorded and at every mask, effect and walk boundary. DrawSubtreeInto and the installed
 * drawers re-enter the walk, saving and restoring its state.
 */
#include "render/canvas/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/Log.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/LoadingProxyModel.h"
#include "render/models/ShapeModel.h"
#include "render/models/UIModel.h"
#include "render/scene/SceneImpl.h"
#include "render/text/TextModel.h"
#include "render/scene/Transforms.h"

namespace talvo::render {

// Registering as a hook lets device release and shutdown reach the blur contexts; the destructor
// releases them before unregistering.
CanvasRenderer::CanvasRenderer(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

CanvasRenderer::~CanvasRenderer() {
    blur_.ReleaseContexts();
    renderer_.RemoveHook(this);
}

CanvasRenderer& CanvasRenderer::Get() {
    // Built on the first call, on the process-wide renderer.
    static CanvasRenderer canvas(Renderer::Get());
    return canvas;
}

// In double precision, the 2D world transform's two axes and translation, lying in the plane z =
// 0, are multiplied into the view-projection; the z column is the view-projection's own.
glm::mat4 CanvasRenderer::ComputeDrawMatrix(const EntityImpl& entity, const ViewState& view) {
    const Affine2D& t = entity.GetWorldTransformRef();
    const glm::dmat4& v = view.viewProjection;
    glm::dvec4 x = t.linear[0][0] * v[0] + t.linear[0][1] * v[1];
    glm::dvec4 y = t.linear[1][0] * v[0] + t.linear[1][1] * v[1];
    glm::dvec4 o = t.translation.x * v[0] + t.translation.y * v[1] + v[3];
    x.w = 0.0;
    y.w = 0.0;
    o.w = v[3].w;
    return glm::mat4(glm::vec4(x), glm::vec4(y), glm::vec4(v[2]), glm::vec4(o));
}

TBounds2D<float> CanvasRenderer::GetVisibleLocalRect(const EntityImpl& entity, const ViewState& view) {
    TBounds2D<double> region = view.visibleRegion;
    if (view.IsProjective()) {
        // The view's region at the depth of the entity's origin rather than at view depth 1.
        const glm::dvec2 origin = entity.GetWorldTransformRef().translation;
        const glm::dvec4 clip = view.viewProjection * glm::dvec4(origin, 0.0, 1.0);
        const glm::dmat4 inverse = glm::inverse(view.viewProjection);
        region = TBounds2D<double>();
        for (double cy : {-1.0, 1.0}) {
            for (double cx : {-1.0, 1.0}) {
                // Each clip-space corner at the origin's depth, with x and y scaled by w so it
                // lies on the view's edge, is taken back to world space.
                const glm::dvec4 q = inverse * glm::dvec4(cx * clip.w, cy * clip.w, clip.z, clip.w);
                // A corner that does not map to a finite point makes the whole rectangle empty.
                if (!std::isfinite(q.x / q.w) || !std::isfinite(q.y / q.w)) return {};
                region.Extend(glm::dvec2(q.x / q.w, q.y / q.w));
            }
        }
    }
    // The world region becomes local bounds through the inverse of the world transform.
    if (region.IsEmpty()) return {};
    return InverseTransformBounds(entity.GetWorldTransformRef(), region);
}

RenderSceneResult CanvasRenderer::RenderScene(RenderContext& context, SceneImpl& scene, const ViewParams& viewParams,
                                              bool discardIfIncomplete) {
    RenderPass* pass = context.GetRenderPass();
    // Masks live in the stencil, so without one the result is the default and nothing is recorded.
    if (!context.GetDesc().stencil || pass == nullptr) {
        log::Error("Renderer::RenderScene: a stencil buffer is required for canvas rendering");
        return RenderSceneResult{};
    }
    if (!scene.IsPrepared()) {
        // The first frame of a scene has a coarse mesh for every shape.
        for (const auto& entity : scene.GetEntities()) {
            RenderModelImpl* model = entity->GetModel();
            // Each shape gets at least level 1; the prepared flag keeps this to one time per
            // scene.
            if (model != nullptr && model->GetKind() == ModelKind::Shape) static_cast<ShapeModelImpl*>(model)->EnsureLOD(1);
        }
        scene.SetPrepared(true);
    }
    scene.UpdateGrid();
    visible_.clear();
    const ViewState view(viewParams, context.GetScale());
    // Under a projective view every entity is a candidate; otherwise the grid is queried by the
    // visible region.
    if (view.IsProjective()) {
        scene.GetAllEntities(visible_);
    } else {
        scene.QueryGrid(view.visibleRegion, visible_);
    }
    stats_.gridCulled += static_cast<int32_t>(scene.GetEntityCount() - visible_.size());

    // The world length two pixels cover at the depth of the canvas.
    const glm::dmat4& v = view.view;
    const double depth = -(v[3][0] * v[2][0] + v[3][1] * v[2][1] + v[3][2] * v[2][2]);
    const double w = depth * view.projection[2][3] + view.projection[3][3];
    // For an orthographic projection ([2][3] = 0, [3][3] = 1) w is 1 and the threshold is
    // sizeThreshold itself.
    const double threshold = view.sizeThreshold * w;
    // Only the first failing test is counted; hidden entities count in no statistic. Partition's
    // reordering is harmless because drawing order comes from the tree, and this list only stamps
    // entities.
    const auto kept = std::partition(visible_.begin(), visible_.end(), [&](EntityImpl* entity) {
        if (!entity->IsVisible()) return false;
        if (entity->GetWorldAlpha() == 0.0f) {
            ++stats_.alphaCulled;
            return false;
        }
        if (entity->GetWorldBoundsDiagonal() < threshold) {
            ++stats_.sizeCulled;
            return false;
        }
        return true;
    });
    visible_.erase(kept, visible_.end());

    // The stream length before drawing is kept so an incomplete frame can be cut back to it.
    const size_t streamLength = pass->GetSize();
    EntityImpl* root = scene.GetRoot();
    RenderSceneResult result;
    // Without a root the result is the default, though culling statistics have already grown.
    if (root != nullptr) result = RenderEntities(context, *root, visible_, view);
    if (discardIfIncomplete && (result.contentPending || result.belowDesiredQuality)) {
        pass->Truncate(streamLength);
    }
    return result;
}

RenderSceneResult CanvasRenderer::RenderEntities(RenderContext& context, EntityImpl& root,
                                                 const std::vector<EntityImpl*>& visibleEntities, const ViewState& view) {
    pass_ = context.GetRenderPass();
    if (pass_ == nullptr) return RenderSceneResult{};
    // The caller's walk context is put back on return.
    RenderContext* const outerContext = walkContext_;
    walkContext_ = &context;
    view_ = &view;
    const float noColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Stencil 0 means no masks cover the pixel.
    pass_->Clear(noColor, ClearFlag::Stencil, 0);
    // Viewport values are rounded to the nearest pixel, e.g. 10.5 gives 11.
    pass_->SetViewport(static_cast<int32_t>(view.viewport.x + 0.5f), static_cast<int32_t>(view.viewport.y + 0.5f),
                       static_cast<int32_t>(view.viewport.z + 0.5f), static_cast<int32_t>(view.viewport.w + 0.5f));
    result_ = RenderSceneResult{};
    // A new counter value makes stamps from earlier walks stale, so only this list's entities can
    // draw.
    ++drawCounter_;
    for (EntityImpl* entity : visibleEntities) entity->SetVisibleStamp(drawCounter_);
    maskStack_.clear();
    recordingMask_ = false;
    pendingEntities_.clear();
    walkRoot_ = &root;
    DrawEntityTree(root);
    // Hairlines still waiting are drawn before the viewport is reset.
    FlushHairlines();
    walkRoot_ = nullptr;
    const Size2i size = context.GetSize();
    pass_->SetViewport(0, 0, size.width, size.height);
    pass_ = nullptr;
    view_ = nullptr;
    walkContext_ = outerContext;
    return result_;
}

bool CanvasRenderer::IsDrawingIntoWalkTarget() const {
    // False while recording a mask or while drawing into a pass other than the walk context's, as
    // DrawSubtreeInto does.
    return walkContext_ != nullptr && pass_ != nullptr && pass_ == walkContext_->GetRenderPass() && !recordingMask_;
}

PipelineStateBlock CanvasRenderer::DrawState() const {
    // The stencil depth is the number of masks on the stack.
    return EntityDrawState(static_cast<int32_t>(maskStack_.size()), recordingMask_);
}

void CanvasRenderer::DrawEntityTree(EntityImpl& entity) {
    if (walkRoot_ == nullptr || entity.GetParent() != walkRoot_) {
        DrawEntitySubtree(entity);
        return;
    }
    // A child of the root: remembered when something below it is still pending.
    const bool pendingBefore = result_.contentPending;
    // The flag is cleared so it reports this child only, then ORed back: a pending earlier child
    // keeps the walk's result pending.
    result_.contentPending = false;
    DrawEntitySubtree(entity);
    if (result_.contentPending) pendingEntities_.push_back(&entity);
    result_.contentPending = result_.contentPending || pendingBefore;
}

void CanvasRenderer::DrawEntitySubtree(EntityImpl& entity) {
    // Masks draw only through DrawMask of the entity that uses them, never as ordinary entities.
    if (entity.GetVisibleStamp() != drawCounter_ || entity.IsMask()) return;
    EntityImpl* mask = entity.GetMask();
    if (mask != nullptr) {
        // A mask that was culled hides what it masks.
        if (mask->GetVisibleStamp() != drawCounter_) return;
        // Waiting hairlines are drawn first, at the stencil depth they were batched under.
        FlushHairlines();
        DrawMask(*mask);
    }
    const EntityEffects* effects = entity.GetEffects();
    // Effects apply only with a drawer installed; otherwise the entity draws plainly.
    if (effects != nullptr && effectDrawer_ != nullptr) {
        FlushHairlines();
        effectDrawer_->DrawWithEffects(*this, entity, *effects);
    } else {
        WalkEntityAndChildren(entity);
    }
    if (mask != nullptr) {
        FlushHairlines();
        // Popped before the cover, so the cover restores the outer depth, e.g. one mask: pixels at
        // 1 go back to 0.
        maskStack_.pop_back();
        DrawMaskCover(*mask, static_cast<int32_t>(maskStack_.size()));
    }
}

void CanvasRenderer::DrawEntityAndChildren(EntityImpl& entity) {
    // Whoever asked records next.
    WalkEntityAndChildren(entity);
    FlushHairlines();
}

void CanvasRenderer::FlushHairlines() {
    // Flushing reports into result_.
    if (!hairlines_.IsEmpty() && pass_ != nullptr) hairlines_.Flush(*pass_, result_);
}

void CanvasRenderer::WalkEntityAndChildren(EntityImpl& entity) {
    // A vector-graphics entity's drawer hears whether its subtree drew complete.
    IXVGEntityDrawer* const vectors = entity.GetKind() == EntityKind::XVG ? xvgDrawer_ : nullptr;
    const RenderSceneResult outer = result_;
    // Cleared so AfterXVGChildren judges this subtree alone; the outer flags are ORed back at the
    // end.
    if (vectors != nullptr) result_.contentPending = result_.belowDesiredQuality = false;
    if (DrawEntity(entity) && HasChildList(entity.GetKind())) {
        auto* group = static_cast<EntityGroupImpl*>(&entity);
        // The child list is circular, with the head node as sentinel, walked in drawing order.
        for (IntrusiveListNode* node = group->GetChildList()->next; node != group->GetChildList(); node = node->next) {
            DrawEntityTree(*EntityImpl::FromSiblingNode(node));
        }
        if (vectors != nullptr) {
            FlushHairlines();
            vectors->AfterXVGChildren(*this, entity, !result_.contentPending && !result_.belowDesiredQuality);
        }
    }
    if (vectors != nullptr) {
        result_.contentPending = result_.contentPending || outer.contentPending;
        result_.belowDesiredQuality = result_.belowDesiredQuality || outer.belowDesiredQuality;
    }
}

void CanvasRenderer::DrawSubtreeInto(RenderContext& context, EntityImpl& entity, int32_t originX, int32_t originY) {
    RenderPass* pass = context.GetRenderPass();
    if (pass == nullptr || view_ == nullptr) return;
    // The walk goes on in the other pass with a mask stack of its own (the target's stencil is
    // not there) and comes back to where it was.
    FlushHairlines();
    RenderPass* const outerPass = pass_;
    std::vector<EntityImpl*> outerMasks;
    // The swap leaves the stack empty, matching the freshly cleared stencil of the other pass.
    outerMasks.swap(maskStack_);
    const bool outerRecordingMask = recordingMask_;
    pass_ = pass;
    recordingMask_ = false;
    const float noColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pass_->Clear(noColor, ClearFlag::Color | ClearFlag::Stencil, 0);
    const glm::vec4& v = view_->viewport;
    // The viewport shifts so the target pixel at (originX, originY) falls at the context's corner,
    // e.g. origin (100, 50) moves x 0 to -100.
    pass_->SetViewport(static_cast<int32_t>(v.x + 0.5f) - originX, static_cast<int32_t>(v.y + 0.5f) - originY,
                       static_cast<int32_t>(v.z + 0.5f), static_cast<int32_t>(v.w + 0.5f));
    // The walk, not DrawEntitySubtree, so the entity's own mask and effects are not applied again.
    WalkEntityAndChildren(entity);
    FlushHairlines();
    const Size2i size = context.GetSize();
    pass_->SetViewport(0, 0, size.width, size.height);
    pass_ = outerPass;
    maskStack_.swap(outerMasks);
    recordingMask_ = outerRecordingMask;
}

void CanvasRenderer::DrawMask(EntityImpl& mask) {
    // While recording, DrawState increments at the current depth; the push afterwards makes the
    // subtree draw at the next depth.
    recordingMask_ = true;
    DrawMaskTree(mask);
    recordingMask_ = false;
    maskStack_.push_back(&mask);
}

void CanvasRenderer::DrawMaskTree(EntityImpl& entity) {
    // Culled parts of the mask are left out of the stencil.
    if (entity.GetVisibleStamp() != drawCounter_) return;
    // Masks inside a mask are not honoured there: the subtree is plain geometry.
    if (DrawEntity(entity) && HasChildList(entity.GetKind())) {
        auto* group = static_cast<EntityGroupImpl*>(&entity);
        for (IntrusiveListNode* node = group->GetChildList()->next; node != group->GetChildList(); node = node->next) {
            DrawMaskTree(*EntityImpl::FromSiblingNode(node));
        }
    }
}

void CanvasRenderer::DrawMaskCover(EntityImpl& mask, int32_t depthAfterPop) {
    // The walk keeps draw matrices of drawn entities only; a group mask has none of its own, so
    // the cover's is computed here for every kind of mask.
    mask.UpdateWorldTransform();
    const glm::mat4 matrix = MapUnitQuad(ComputeDrawMatrix(mask, *view_), mask.GetBounds());
    // The colour is irrelevant because MaskCoverState writes no channel; only the stencil changes.
    FillUnitQuad(*pass_, matrix, Color(0.0f, 1.0f, 0.0f, 1.0f), MaskCoverState(depthAfterPop));
}

bool CanvasRenderer::DrawEntity(EntityImpl& entity) {
    // Counted for every entity reaching here, mask geometry included.
    ++stats_.entitiesVisited;
    // Only a shape's ranges are drawn past waiting hairlines.
    RenderModelImpl* const drawn = entity.GetKind() == EntityKind::XVG ? nullptr : entity.GetModel();
    if (drawn == nullptr || drawn->GetKind() != ModelKind::Shape) FlushHairlines();
    // Groups draw nothing, so no matrix is computed for them.
    if (entity.GetKind() != EntityKind::Group) entity.SetDrawMatrix(ComputeDrawMatrix(entity, *view_));
    if (entity.GetKind() == EntityKind::XVG) {
        ++stats_.xvgEntities;
        // Without a drawer the entity acts as a group and its children are drawn.
        return xvgDrawer_ == nullptr || xvgDrawer_->DrawXVGEntity(*this, entity, *view_, result_);
    }
    RenderModelImpl* model = entity.GetModel();
    // An entity with no model still lets its children draw.
    if (model == nullptr) return true;
    switch (model->GetKind()) {
        case ModelKind::Image: {
            ImageResource* resource = static_cast<ImageModelImpl*>(model)->GetImageResource();
            if (resource != nullptr) DrawImageEntity(entity, *resource->GetImpl());
            break;
        }
        case ModelKind::Shape:
            DrawShapeEntity(entity, *static_cast<ShapeModelImpl*>(model));
            break;
        case ModelKind::Text:
            DrawTextEntity(entity, *static_cast<TextModelImpl*>(model));
            break;
        case ModelKind::UI:
            DrawUIEntity(entity, *static_cast<UIModelImpl*>(model));
            break;
        case ModelKind::LoadingProxy:
            // A loading proxy is only updated here; nothing is drawn for it.
            static_cast<LoadingProxyModelImpl*>(model)->Update();
            break;
        default:
            // Vector graphics, impostors and scaled images are drawn through other entities.
            break;
    }
    return true;
}

}  // namespace talvo::render
