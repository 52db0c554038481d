// The text entities of the canvas walk: glyph quads from the atlas page of the on-screen size
// class, or glyph outlines once the text is larger on screen than the largest glyph raster.

#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"
#include "render/text/TextModel.h"

namespace talvo::render {

namespace {

// The class to draw: the wanted one, or for an incremental model whose wanted page is still
// building, the nearest finished one (finer first); -1 when none is finished.
int32_t ChooseSizeClass(TextModelImpl& model, int32_t wanted) {
    const TextPageState state = model.GetPageState(wanted);
    if (state == TextPageState::Missing) model.RequestPage(wanted);
    // A synchronous model has built the page on request.
    if (state == TextPageState::Ready || !model.IsIncremental()) return wanted;
    for (int32_t c = wanted + 1; c < kGlyphSizeClassCount; ++c) {
        if (model.GetPageState(c) == TextPageState::Ready) return c;
    }
    for (int32_t c = wanted - 1; c >= 0; --c) {
        if (model.GetPageState(c) == TextPageState::Ready) return c;
    }
    return -1;
}

bool HasReadyLevel(const ShapeModelImpl& shape) {
    for (int32_t level = 0; level < kShapeLODCount; ++level) {
        if (shape.IsLODReady(level)) return true;
    }
    return false;
}

}  // namespace

void CanvasRenderer::DrawTextEntity(EntityImpl& entity, TextModelImpl& model) {
    const float k = ProjectedUnitScale(entity.GetDrawMatrix(), *view_);
    const float screenSize = model.GetMaxGlyphPixelSize() * k;
    const int32_t shapeLevel = ShapeModelImpl::SelectLODForText(screenSize);

    glyphShapes_.clear();
    if (screenSize > static_cast<float>(GlyphTextureCache::GetMaxRasterSize())) {
        model.CollectGlyphShapes(GetVisibleLocalRect(entity, *view_), glyphShapes_);
        bool missing = false;
        for (const ShapeInstance& instance : glyphShapes_) {
            auto* shape = instance.model != nullptr ? static_cast<ShapeModelImpl*>(instance.model->GetModelImpl())
                                                    : nullptr;
            if (shape == nullptr || HasReadyLevel(*shape)) continue;
            shape->RequestLOD(shapeLevel, true);
            missing = missing || !HasReadyLevel(*shape);
        }
        if (missing) {
            // Outlines still tessellating: the atlas stands in for this frame.
            glyphShapes_.clear();
            result_.belowDesiredQuality = true;
        }
    }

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
    const int32_t sizeClass = ChooseSizeClass(model, wanted);
    if (sizeClass != wanted) result_.belowDesiredQuality = true;
    if (sizeClass < 0) return;

    const int32_t pipeline = recordingMask_ ? kPipelineAlphaMask : kPipelineAlphaCutout;
    if (!SetPipeline(*pass_, pipeline, DrawState())) return;
    const ColorTransformBlock pixel = EntityColorUniforms(entity);
    pass_->SetUniforms(glm::value_ptr(entity.GetDrawMatrix()), sizeof(glm::mat4), &pixel, sizeof(pixel));
    const GlyphTextureCache& atlases = model.GetTextureCache();
    for (const auto& buffer : model.GetPageBuffers(sizeClass)) {
        if (buffer->mesh == nullptr || buffer->indexCount == 0) continue;
        // Glyphs under a pixel on screen add nothing.
        if (buffer->maxQuadWidth * unitScale < 1.0f && buffer->maxQuadHeight * unitScale < 1.0f) continue;
        Image* atlas = atlases.GetAtlasImage(sizeClass, buffer->atlasId);
        TextureObject* texture = atlas != nullptr ? atlas->GetTexture() : nullptr;
        if (texture == nullptr) continue;
        pass_->SetTextureAtSlot(texture, 0, TextureWrap::Clamp);
        const DrawRange whole{.primitive = PrimitiveKind::Triangles, .firstVertex = 0, .firstIndex = 0,
                              .indexCount = buffer->indexCount, .fillIndex = 0, .bounds = {}};
        DrawMeshRange(*pass_, *buffer->mesh, whole);
        ++stats_.glyphPagesDrawn;
    }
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
