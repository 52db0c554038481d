// The image and UI entities of the canvas walk.

#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/Renderer.h"
#include "render/core/UIDrawing.h"
#include "render/models/ImageResource.h"
#include "render/models/UIModel.h"
#include "render/scene/Entity.h"

namespace talvo::render {

// Tiled, GIF and ZEB kinds go to their own drawers; file, data and video images become one
// textured quad; every other kind is ignored.
void CanvasRenderer::DrawImageEntity(EntityImpl& entity, ImageResourceImpl& resource) {
    if (resource.GetType() == ImageResourceType::Tiled) {
        DrawTiledImageEntity(entity, resource);
        return;
    }
    if (resource.GetType() == ImageResourceType::GIF) {
        DrawGIFEntity(entity, resource);
        return;
    }
    if (resource.GetType() == ImageResourceType::ZEB) {
        DrawZEBEntity(entity, resource);
        return;
    }
    if (resource.GetType() != ImageResourceType::File && resource.GetType() != ImageResourceType::Data && resource.GetType() != ImageResourceType::Video) {
        return;
    }
    const ImageTexture source = AcquireImageTexture(resource);
    if (source.texture == nullptr) {
        // A video without a frame yet shows nothing; a picture still loading shows the placeholder.
        if (resource.GetType() == ImageResourceType::Video) return;
        // A failed image is not marked pending, so a caller waiting for a complete frame does not
        // wait for it, yet it still shows the placeholder.
        if (!resource.IsFailed()) result_.contentPending = true;
        DrawPlaceholderImage(entity);
        return;
    }
    const auto w = static_cast<float>(source.size.width);
    const auto h = static_cast<float>(source.size.height);
    const TBounds2D<float> bounds = entity.GetBounds();
    // Empty bounds draw nothing and count nothing.
    if (bounds.IsEmpty()) return;
    // The quad covers the entity's bounds (the cropped part of the image) and samples that part.
    const glm::mat4 quad = MapUnitQuad(entity.GetDrawMatrix(), bounds);
    // The UV rectangle is origin then extent in normalised texture units: for a 200×100 image and
    // bounds (50,25)-(150,75) it is (0.25, 0.25, 0.5, 0.5).
    DrawTexturedQuad(entity, quad, source.texture,
                     glm::vec4(bounds.min.x / w, bounds.min.y / h, bounds.GetWidth() / w, bounds.GetHeight() / h));
    // Only one of the two per-kind counters grows, chosen by the resource kind.
    ++(resource.GetType() == ImageResourceType::Video ? stats_.videosDrawn : stats_.imagesDrawn);
    ++stats_.entitiesDrawn;
}

void CanvasRenderer::DrawTexturedQuad(EntityImpl& entity, const glm::mat4& quadMatrix, TextureObject* texture,
                                      const glm::vec4& uvRect) {
    // The pixel block is the colour transform with world alpha folded in.
    const ColorTransformBlock pixel = EntityColorUniforms(entity);
    DrawTexturedQuadWith(entity, quadMatrix, texture, uvRect, PipelineIndex::Texture2D, &pixel, static_cast<int32_t>(sizeof(pixel)));
}

void CanvasRenderer::DrawTexturedQuadWith(EntityImpl&, const glm::mat4& quadMatrix, TextureObject* texture,
                                          const glm::vec4& uvRect, PipelineIndex pipelineIndex, const void* pixelBlock,
                                          int32_t pixelSize) {
    // The vertex block carries the quad matrix and one texture-coordinate plane per axis.
    TexturedVertexBlock vertex{};
    std::memcpy(vertex.matrix, glm::value_ptr(quadMatrix), sizeof(vertex.matrix));
    // Each plane holds a scale along u, a scale along v and an offset: s takes the rectangle's
    // width and left edge, t its height and top edge.
    const float s[4] = {uvRect.z, 0.0f, uvRect.x, 0.0f};
    const float t[4] = {0.0f, uvRect.w, uvRect.y, 0.0f};
    std::memcpy(vertex.s, s, sizeof(s));
    std::memcpy(vertex.t, t, sizeof(t));
    // Uniforms are set before the pipeline; if SetPipeline fails nothing is drawn and no texture
    // is bound.
    pass_->SetUniforms(&vertex, sizeof(vertex), pixelBlock, pixelSize);
    // Images are sampled clamped whatever another draw of the same texture asked for.
    if (!SetPipeline(*pass_, pipelineIndex, DrawState())) return;
    pass_->SetTextureAtSlot(texture, 0, TextureWrap::Clamp);
    Renderer::Get().GetSharedMeshes().Draw(*pass_, SharedMeshKind::TexturedQuad);
}

void CanvasRenderer::DrawPictureQuad(EntityImpl& entity, TextureObject* texture, const TBounds2D<float>& rect) {
    // Callers outside a walk (null pass), a null texture or an empty rectangle draw nothing; the
    // whole texture is mapped onto the rectangle.
    if (pass_ == nullptr || texture == nullptr || rect.IsEmpty()) return;
    DrawTexturedQuad(entity, MapUnitQuad(entity.GetDrawMatrix(), rect), texture, glm::vec4(0, 0, 1, 1));
}

void CanvasRenderer::DrawPlaceholderImage(EntityImpl& entity) {
    // With no placeholder image, or one not yet uploaded, nothing is drawn.
    Image* placeholder = GetImageManager().GetPlaceholderImage();
    TextureObject* texture = placeholder != nullptr ? placeholder->GetTexture() : nullptr;
    const TBounds2D<float> bounds = entity.GetBounds();
    if (texture == nullptr || bounds.IsEmpty()) return;
    DrawTexturedQuad(entity, MapUnitQuad(entity.GetDrawMatrix(), bounds), texture, glm::vec4(0, 0, 1, 1));
}

void CanvasRenderer::DrawUIEntity(EntityImpl& entity, UIModelImpl& model) {
    // An empty model draws nothing and counts nothing.
    if (model.IsEmpty()) return;
    Cxform cxform = entity.GetWorldColorTransform();
    cxform.scale.w *= entity.GetWorldAlpha();
    // Scale RGBA then offset RGBA, with world alpha folded into the scale as EntityColorUniforms
    // does.
    const float colours[8] = {cxform.scale.x,  cxform.scale.y,  cxform.scale.z,  cxform.scale.w,
                              cxform.offset.x, cxform.offset.y, cxform.offset.z, cxform.offset.w};
    DrawUIModel(*pass_, *model.GetHandle(), glm::value_ptr(entity.GetDrawMatrix()), DrawState(), colours, false);
    ++stats_.uiModelsDrawn;
    ++stats_.entitiesDrawn;
}

}  // namespace talvo::render
