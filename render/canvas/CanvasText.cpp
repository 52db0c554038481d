// The text entities of the canvas walk: glyph quads from the atlas page of the on-screen size
// class, or glyph outlines once the text is larger on screen than the largest glyph raster.

#include "render/backend/PipelineTable.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/TextDraws.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"
#include "render/text/TextModel.h"

namespace talvo::render {

void CanvasRenderer::DrawTextEntity(EntityImpl& entity, TextModelImpl& model) {
    const float k = ProjectedUnitScale(entity.GetDrawMatrix(), *view_);
    const TBounds2D<float> visible =
        IsLargerThanGlyphRasters(model, k) ? GetVisibleLocalRect(entity, *view_) : TBounds2D<float>();
    const TextDrawCounts counts = DrawTextModel(EntityShapeContext(entity), model, k, visible,
                                                recordingMask_ ? PipelineIndex::AlphaMask : PipelineIndex::AlphaCutout, glyphShapes_);
    stats_.glyphPagesDrawn += counts.glyphPages;
    stats_.shapeInstancesDrawn += counts.shapeInstances;
    ++stats_.textsDrawn;
    ++stats_.entitiesDrawn;
}

bool CanvasRenderer::IsTextReady(EntityImpl& entity, TextModelImpl& model, const ViewState& view) {
    const float screenSize = model.GetMaxGlyphPixelSize() * ProjectedUnitScale(ComputeDrawMatrix(entity, view), view);
    // Larger texts are drawn from outlines.
    if (screenSize > static_cast<float>(GlyphTextureCache::GetMaxRasterSize())) return true;
    const int32_t sizeClass = GlyphTextureCache::GetSizeClass(screenSize);
    const TextPageState state = model.GetPageState(sizeClass);
    if (state == TextPageState::Missing) model.RequestPage(sizeClass);
    return !model.IsIncremental() || model.GetPageState(sizeClass) == TextPageState::Ready;
}

}  // namespace talvo::render
