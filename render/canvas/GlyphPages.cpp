/*
 * Picks which glyph size class of a text model to draw and draws that class's page buffers.
 * ChooseGlyphSizeClass asks the model to build a missing page as a side effect. Its result, when
 * not -1, is a class whose buffers DrawGlyphPages can draw.
 */
#include "render/canvas/GlyphPages.h"

#include "render/backend/RenderPass.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/text/GlyphTextureCache.h"
#include "render/text/TextModel.h"

namespace talvo::render {

int32_t ChooseGlyphSizeClass(TextModelImpl& model, int32_t wanted) {
    // The state is read before the request, so a synchronous model returns wanted even when this
    // read said Missing.
    const TextPageState state = model.GetPageState(wanted);
    if (state == TextPageState::Missing) model.RequestPage(wanted);
    // A synchronous model has built the page on request.
    if (state == TextPageState::Ready || !model.IsIncremental()) return wanted;
    // Larger classes are tried first, then smaller ones. For wanted 3 the order is 4, 5, … up to
    // the last class, then 2, 1, 0.
    for (int32_t c = wanted + 1; c < kGlyphSizeClassCount; ++c) {
        if (model.GetPageState(c) == TextPageState::Ready) return c;
    }
    for (int32_t c = wanted - 1; c >= 0; --c) {
        if (model.GetPageState(c) == TextPageState::Ready) return c;
    }
    return -1;
}

int32_t DrawGlyphPages(RenderPass& pass, const TextModelImpl& model, int32_t sizeClass, float unitScale) {
    int32_t drawn = 0;
    const GlyphTextureCache& atlases = model.GetTextureCache();
    for (const auto& buffer : model.GetPageBuffers(sizeClass)) {
        if (buffer->mesh == nullptr || buffer->indexCount == 0) continue;
        // Glyphs under a pixel on screen add nothing.
        if (buffer->maxQuadWidth * unitScale < 1.0f && buffer->maxQuadHeight * unitScale < 1.0f) continue;
        Image* atlas = atlases.GetAtlasImage(sizeClass, buffer->atlasId);
        TextureObject* texture = atlas != nullptr ? atlas->GetTexture() : nullptr;
        if (texture == nullptr) continue;
        pass.SetTextureAtSlot(texture, 0, TextureWrap::Clamp);
        // The whole index range of the buffer is drawn, starting at index 0.
        const DrawRange whole{.primitive = PrimitiveKind::Triangles, .firstVertex = 0, .firstIndex = 0,
                              .indexCount = buffer->indexCount, .fillIndex = 0, .bounds = {}};
        DrawMeshRange(pass, *buffer->mesh, whole);
        ++drawn;
    }
    return drawn;
}

}  // namespace talvo::render
