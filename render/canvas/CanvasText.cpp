// The text entities of the canvas walk: glyph quads from the atlas page of the on-screen size
// class, or glyph outlines once the text is larger on screen than the largest glyph raster.

#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/GlyphPages.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"
#include "render/text/TextModel.h"

namespace talvo::render {

namespace {

// True when any of the kShapeLODCount levels is ready; the outline path accepts any level.
bool HasReadyLevel(const ShapeModelImpl& shape) {
    for (int32_t level = 0; level < kShapeLODCount; ++level) {
        if (shape.IsLODReady(level)) return true;
    }
    return false;
}

}  // namespace

void CanvasRenderer::DrawTextEntity(EntityImpl& entity, TextModelImpl& model) {
    // k is the on-screen size of one local unit: a largest glyph size of 32 at k = 4 gives a
    // screen size of 128.
    const float k = ProjectedUnitScale(entity.GetDrawMatrix(), *view_);
    const float screenSize = model.GetMaxGlyphPixelSize() * k;
    const int32_t shapeLevel = ShapeModelImpl::SelectLODForText(screenSize);

    // The list is reused across calls and cleared here; an empty list below means the text is
    // drawn from the atlas.
    glyphShapes_.clear();
    if (screenSize > static_cast<float>(GlyphTextureCache::GetMaxRasterSize())) {
        model.CollectGlyphShapes(GetVisibleLocalRect(entity, *view_), glyphShapes_);
        bool missing = false;
        for (const ShapeInstance& instance : glyphShapes_) {
            auto* shape = instance.model != nullptr ? static_cast<ShapeModelImpl*>(instance.model->GetModelImpl())
                                                    : nullptr;
            if (shape == nullptr || HasReadyLevel(*shape)) continue;
            // A request may be served at once, so readiness is tested again right after it.
            shape->RequestLOD(shapeLevel, true);
            // Once any glyph lacks a ready level, missing stays true.
            missing = missing || !HasReadyLevel(*shape);
        }
        if (missing) {
            // Outlines still tessellating: the atlas stands in for this frame.
            glyphShapes_.clear();
            result_.belowDesiredQuality = true;
        }
    }

    // Decorations are drawn from shapes on both paths, before the glyphs.
    DrawShapeInstances(entity, model.GetDecorations(), shapeLevel);
    if (!glyphShapes_.empty()) {
        DrawShapeInstances(entity, glyphShapes_, shapeLevel);
    } else {
        DrawGlyphPage(entity, model, k, screenSize);
    }
    ++stats_.textsDrawn;
    ++stats_.entitiesDrawn;
}

void CanvasRenderer::DrawGlyphPage(EntityImpl& entity, TextModelImpl& model, float unitScale, float screenSize) {
    const int32_t wanted = GlyphTextureCache::GetSizeClass(screenSize);
    // The chosen class may differ from the wanted one, which flags lower quality, or be negative,
    // which draws nothing.
    const int32_t sizeClass = ChooseGlyphSizeClass(model, wanted);
    if (sizeClass != wanted) result_.belowDesiredQuality = true;
    if (sizeClass < 0) return;

    const PipelineIndex pipeline = recordingMask_ ? PipelineIndex::AlphaMask : PipelineIndex::AlphaCutout;
    if (!SetPipeline(*pass_, pipeline, DrawState())) return;
    const ColorTransformBlock pixel = EntityColorUniforms(entity);
    // The vertex uniforms are the draw matrix; the pixel uniforms are the entity's colour
    // transform.
    pass_->SetUniforms(glm::value_ptr(entity.GetDrawMatrix()), sizeof(glm::mat4), &pixel, sizeof(pixel));
    stats_.glyphPagesDrawn += DrawGlyphPages(*pass_, model, sizeClass, unitScale);
}

bool CanvasRenderer::IsTextReady(EntityImpl& entity, TextModelImpl& model, const ViewState& view) {
    // Same screen size as DrawTextEntity, but with a matrix computed for the given view.
    const float screenSize = model.GetMaxGlyphPixelSize() * ProjectedUnitScale(ComputeDrawMatrix(entity, view), view);
    // Larger texts are drawn from outlines.
    if (screenSize > static_cast<float>(GlyphTextureCache::GetMaxRasterSize())) return true;
    const int32_t sizeClass = GlyphTextureCache::GetSizeClass(screenSize);
    const TextPageState state = model.GetPageState(sizeClass);
    // A missing page is requested, and its state is read again in case the request completed at
    // once.
    if (state == TextPageState::Missing) model.RequestPage(sizeClass);
    // Text that is not incremental counts as ready even before its page is.
    return !model.IsIncremental() || model.GetPageState(sizeClass) == TextPageState::Ready;
}

}  // namespace talvo::render
