/*
 * Draws a text model either from glyph raster pages or, when its largest glyph on screen is bigger
 * than the largest raster the glyph cache makes, from glyph outline shapes. DrawTextModel draws
 * the decorations as shape instances first. It then draws the glyph outlines if every visible one
 * has a ready level, and otherwise the glyph pages at a size class chosen from the glyphs' screen
 * size. The returned counts keep shape instances apart from glyph pages.
 */
#include "render/canvas/TextDraws.h"

#include <glm/gtc/type_ptr.hpp>

#include "render/backend/UniformBlocks.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/GlyphPages.h"
#include "render/core/BoxFilter.h"
#include "render/models/ShapeModel.h"
#include "render/text/GlyphTextureCache.h"
#include "render/text/TextModel.h"

namespace talvo::render {

namespace {

// Searching from level 0 upward and then downward means any ready level counts.
bool HasReadyLevel(const ShapeModelImpl& shape) { return FindReadyLevel(shape, 0) >= 0; }

// The glyph outlines that meet `visible`, or none (and the frame below the desired quality) while
// any of them has no level ready yet; those are asked for.
void CollectReadyGlyphShapes(const ShapeDrawContext& context, TextModelImpl& model, const TBounds2D<float>& visible,
                             int32_t level, std::vector<ShapeInstance>& glyphShapes) {
    model.CollectGlyphShapes(visible, glyphShapes);
    bool missing = false;
    for (const ShapeInstance& instance : glyphShapes) {
        auto* shape =
            instance.model != nullptr ? static_cast<ShapeModelImpl*>(instance.model->GetModelImpl()) : nullptr;
        if (shape == nullptr || HasReadyLevel(*shape)) continue;
        shape->RequestLOD(level, true);
        // The shape is checked again after the request, since a level may already be ready then.
        missing = missing || !HasReadyLevel(*shape);
    }
    if (missing) {
        // All or nothing: clearing the list makes DrawTextModel fall back to glyph pages for the
        // whole model.
        glyphShapes.clear();
        context.result.belowDesiredQuality = true;
    }
}

int32_t DrawGlyphPage(const ShapeDrawContext& context, TextModelImpl& model, float unitScale, float screenSize,
                      PipelineIndex pipeline) {
    const int32_t wanted = GlyphTextureCache::GetSizeClass(screenSize);
    const int32_t sizeClass = ChooseGlyphSizeClass(model, wanted);
    // Any size class other than the wanted one lowers the quality flag; a negative one draws
    // nothing.
    if (sizeClass != wanted) context.result.belowDesiredQuality = true;
    if (sizeClass < 0) return 0;
    if (!SetPipeline(context.pass, pipeline, context.state)) return 0;
    Cxform cxform = context.colorTransform;
    // Alpha is folded into the colour transform's alpha scale: 0.5 times 0.5 gives 0.25.
    cxform.scale.w *= context.alpha;
    const ColorTransformBlock pixel = MakeCxformBlock(cxform);
    // The vertex uniforms hold only the matrix.
    context.pass.SetUniforms(glm::value_ptr(context.matrix), sizeof(glm::mat4), &pixel, sizeof(pixel));
    return DrawGlyphPages(context.pass, model, sizeClass, unitScale);
}

}  // namespace

bool IsLargerThanGlyphRasters(const TextModelImpl& model, float unitScale) {
    // For example, a 40-unit maximum glyph at unitScale 3 is 120 pixels, which is compared with
    // the cache's largest raster size.
    return model.GetMaxGlyphPixelSize() * unitScale > static_cast<float>(GlyphTextureCache::GetMaxRasterSize());
}

TextDrawCounts DrawTextModel(const ShapeDrawContext& context, TextModelImpl& model, float unitScale,
                             const TBounds2D<float>& visible, PipelineIndex glyphPipeline,
                             std::vector<ShapeInstance>& glyphShapes) {
    const float screenSize = model.GetMaxGlyphPixelSize() * unitScale;
    const int32_t shapeLevel = ShapeModelImpl::SelectLODForText(screenSize);
    // The caller's vector is cleared, so glyph shapes from an earlier model are never drawn.
    glyphShapes.clear();
    if (IsLargerThanGlyphRasters(model, unitScale)) {
        CollectReadyGlyphShapes(context, model, visible, shapeLevel, glyphShapes);
    }
    TextDrawCounts counts;
    counts.shapeInstances = DrawShapeInstances(context, model.GetDecorations(), shapeLevel);
    if (!glyphShapes.empty()) {
        counts.shapeInstances += DrawShapeInstances(context, glyphShapes, shapeLevel);
    } else {
        counts.glyphPages = DrawGlyphPage(context, model, unitScale, screenSize, glyphPipeline);
    }
    return counts;
}

}  // namespace talvo::render
