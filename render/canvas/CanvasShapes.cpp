// The shape entities of the canvas walk: level-of-detail choice and the draw of each visible range
// with its solid, gradient, stroke or bitmap fill.

#include <algorithm>

#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/ShapeDraws.h"
#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/models/TiledImage.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"
#include "render/text/TextModel.h"

namespace talvo::render {

namespace {

bool Overlaps(const TBounds2D<float>& a, const TBounds2D<float>& b) {
    return a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y;
}

}  // namespace

void CanvasRenderer::DrawShapeEntity(EntityImpl& entity, ShapeModelImpl& model) {
    // A picture at rest over this model's entity gives its meshes back only where nothing else
    // draws them (RestingPictures).
    model.NoteDrawn(Renderer::Get().GetFrameNumber());
    const glm::mat4& matrix = entity.GetDrawMatrix();
    TBounds2D<float> bounds;
    model.GetBounds(bounds);
    // An empty model asks for the level of a zero on-screen size instead of projecting an empty
    // box.
    const glm::vec2 extent = bounds.IsEmpty() ? glm::vec2(0.0f) : ProjectedExtent(bounds.GetSize(), matrix, *view_);
    // The longer projected side picks the level, so a thin shape is detailed by its length: an
    // extent of (400, 20) selects as 400 would.
    const int32_t wanted = ShapeModelImpl::SelectLOD(std::max(extent.x, extent.y));
    const TBounds2D<float> visible = GetVisibleLocalRect(entity, *view_);
    // A level other than the wanted one may be drawn in the meantime; a negative level means
    // nothing is drawable yet.
    int32_t level = FindReadyLevel(model, wanted);
    if (level != wanted) {
        // The wanted level is requested even while another ready level is drawn, so a later frame
        // can switch to it.
        model.RequestLOD(wanted, true);
        // A request served at once (rounded rectangles, dashed strokes, no worker) is drawn now.
        if (model.IsLODReady(wanted)) {
            level = wanted;
        } else {
            result_.belowDesiredQuality = true;
            // With no ready level at all, the entity is skipped and its counters below are not
            // increased.
            if (level < 0) return;
        }
    }
    // Dashed screen-space strokes get the stroke scale ratio from the world transform and then
    // their lengths updated, in that order, each time the shape is drawn.
    if (model.HasDashedScreenSpaceStroke()) {
        model.SetStrokeScaleRatio(entity.GetWorldTransformRef());
        model.UpdateStrokeLengthsIfNeeded();
    }
    MeshManager& meshes = GetMeshManager();
    for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(level).GetMeshes()) {
        if (entry.mesh == nullptr) continue;
        // The mesh is touched before its ranges are tested, so it is touched even when none of
        // them turns out visible.
        meshes.Touch(entry.mesh);
        for (const DrawRange& range : entry.ranges) {
            if (!Overlaps(range.bounds, visible)) continue;
            const ShapeFill& fill = model.GetFill(range.fillIndex);
            // In a mask only coverage counts, so every masking range is drawn as the same opaque
            // solid with the default draw state.
            if (recordingMask_) {
                // A mask is the shape's plain footprint: dashes and hairlines do not mask.
                if (fill.dashPattern >= 0 || fill.screenSpace || range.primitive == PrimitiveKind::Lines) continue;
                if (SetSolidFill(*pass_, matrix, Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, DrawState())) {
                    DrawMeshRange(*pass_, *entry.mesh, range);
                }
            } else if (!IsRangeDrawn(range, fill, matrix, *view_)) {
                continue;
            } else if (fill.fill.GetKind() == FillKind::Bitmap) {
                // Queued hairlines are flushed before a bitmap fill so that they land beneath it,
                // in walk order.
                FlushHairlines();
                DrawBitmapFill(entity, *entry.mesh, range, fill);
            } else {
                const ShapeDrawContext context = EntityShapeContext(entity);
                // A range that can wait is queued in the hairline batch and drawn later with the
                // others in one flush.
                if (HairlineBatch::CanWait(range, fill, context.state)) {
                    hairlines_.Add(context, *entry.mesh, range, fill);
                    continue;
                }
                // A range drawn at once flushes the batch only when it touches queued hairlines on
                // the viewport; disjoint ranges leave the batch growing.
                if (hairlines_.Touches(range, matrix, view_->viewport)) FlushHairlines();
                DrawShapeFillRange(context, *entry.mesh, range, fill);
            }
        }
    }
    // Counted once per entity, whatever the number of ranges drawn, including none.
    ++stats_.shapesDrawn;
    ++stats_.entitiesDrawn;
}

ShapeDrawContext CanvasRenderer::EntityShapeContext(EntityImpl& entity) {
    return ShapeDrawContext{.pass = *pass_,
                            .view = *view_,
                            .matrix = entity.GetDrawMatrix(),
                            .colorTransform = entity.GetWorldColorTransform(),
                            .alpha = entity.GetWorldAlpha(),
                            .state = DrawState(),
                            .result = result_};
}

// Returns true only when every listed entity can be drawn at full quality. The loop never stops
// early, so all the requests of one call are made. Entities with a child list or no model are
// skipped, and model kinds not handled below count as not ready.
bool CanvasRenderer::AreEntitiesReady(const std::vector<EntityImpl*>& entities, const ViewState& view) {
    bool ready = true;
    for (EntityImpl* entity : entities) {
        RenderModelImpl* model = entity->GetModel();
        if (HasChildList(entity->GetKind()) || model == nullptr) continue;
        // The world transform is brought up to date before the draw matrix is computed from the
        // entity below.
        entity->UpdateWorldTransform();
        if (model->GetKind() == ModelKind::Shape) {
            auto* shape = static_cast<ShapeModelImpl*>(model);
            TBounds2D<float> bounds;
            shape->GetBounds(bounds);
            const glm::vec2 extent =
                bounds.IsEmpty() ? glm::vec2(0.0f) : ProjectedExtent(bounds.GetSize(), ComputeDrawMatrix(*entity, view), view);
            const int32_t wanted = ShapeModelImpl::SelectLOD(std::max(extent.x, extent.y));
            // Readiness needs the exact wanted level; a lower ready level, which drawing would
            // accept, does not count.
            if (!shape->IsLODReady(wanted)) {
                shape->RequestLOD(wanted, true);
                ready = false;
                continue;
            }
            for (const ShapeModelImpl::LODMesh& entry : shape->GetLOD(wanted).GetMeshes()) {
                for (const DrawRange& range : entry.ranges) {
                    // Every range of the level is checked here, not only the visible ones.
                    const BitmapFillBinding* binding = shape->GetFill(range.fillIndex).bitmapFillBinding;
                    if (binding == nullptr || binding->imageModel == nullptr) continue;
                    ImageResource* resource = binding->imageModel->GetImageResource();
                    // Missing and failed images do not hold readiness back.
                    if (resource == nullptr || resource->IsFailed()) continue;
                    if (resource->GetKind() == ImageResourceType::Tiled) {
                        auto& tiled = static_cast<TiledImageImpl&>(*resource->GetImpl());
                        // A tiled image needs only its small static levels; touching it starts
                        // their loading.
                        if (!tiled.AreStaticLevelsLoaded()) {
                            tiled.Touch();
                            ready = false;
                        }
                    } else if (AcquireImageTexture(*resource->GetImpl()).texture == nullptr) {
                        ready = false;
                    }
                }
            }
        } else if (model->GetKind() == ModelKind::Image) {
            ImageResource* resource = static_cast<ImageModelImpl*>(model)->GetImageResource();
            // Video resources never hold readiness back.
            if (resource == nullptr || resource->IsFailed() || resource->GetKind() == ImageResourceType::Video) continue;
            if (resource->GetKind() == ImageResourceType::Tiled) {
                if (!IsTiledImageReady(*entity, static_cast<TiledImageImpl&>(*resource->GetImpl()), view)) ready = false;
            } else if (resource->GetKind() == ImageResourceType::GIF || resource->GetKind() == ImageResourceType::ZEB) {
                if (!IsAnimatedImageReady(*entity, *resource->GetImpl(), view)) ready = false;
            } else if (AcquireImageTexture(*resource->GetImpl()).texture == nullptr) {
                ready = false;
            }
        } else if (model->GetKind() == ModelKind::Text) {
            if (!IsTextReady(*entity, *static_cast<TextModelImpl*>(model), view)) ready = false;
        } else {
            ready = false;
        }
    }
    return ready;
}

void CanvasRenderer::DrawBitmapFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range,
                                    const ShapeFill& fill) {
    // Three outcomes: a tiled source goes to the tile path, a missing texture draws a placeholder,
    // and any other source draws its texture.
    const BitmapFillSource source = AcquireBitmapFillSource(fill);
    if (source.tiled) {
        ImageResource* resource = fill.bitmapFillBinding->imageModel->GetImageResource();
        DrawTiledBitmapFill(entity, mesh, range, *fill.bitmapFillBinding,
                            static_cast<TiledImageImpl&>(*resource->GetImpl()));
        return;
    }
    if (source.texture == nullptr) {
        // The pending flag is only ever set here, never cleared, so an earlier draw's pending
        // state survives.
        result_.contentPending |= source.pending;
        DrawPlaceholderFill(EntityShapeContext(entity), mesh, range);
        return;
    }
    DrawBitmapFillTexture(EntityShapeContext(entity), mesh, range, *fill.bitmapFillBinding, source.texture,
                          source.textureSpan, source.wrap);
    ++stats_.texturedDraws;
}

}  // namespace talvo::render
