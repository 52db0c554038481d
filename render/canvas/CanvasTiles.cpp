// Tiled images on the canvas: the level the image's on-screen size wants, the nearest loaded
// level while that one streams in, and the visible tiles of a level drawn one quad each.

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "foundation/log/Log.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/Renderer.h"
#include "render/models/TiledImage.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"

namespace talvo::render {

namespace {

// The smallest power of two not below n.
int32_t PowerOfTwoAtLeast(int32_t n) {
    uint32_t v = static_cast<uint32_t>(std::max(n, 1)) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int32_t>(v + 1);
}

image::TileRect ToTileRect(const TBounds2D<float>& r) {
    return image::TileRect{.left = r.min.x, .top = r.min.y, .right = r.max.x, .bottom = r.max.y};
}

TextureObject* TileTexture(const TiledImageImpl& image, int32_t flatIndex, const char* caller) {
    Image* tile = image.GetTileImage(flatIndex);
    TextureObject* texture = tile != nullptr ? tile->GetTexture() : nullptr;
    if (texture != nullptr) return texture;
    log::Error("{}: missing texture", caller);
    Image* error = GetImageManager().GetErrorImage();
    return error != nullptr ? error->GetTexture() : nullptr;
}

}  // namespace

int32_t CanvasRenderer::WantedTileLevel(const TiledImageImpl& image, glm::vec2 screenSize) {
    for (int32_t level = image.GetLevelCount() - 1; level > 0; --level) {
        const image::TileLayout& layout = image.GetLevel(level).layout;
        if (static_cast<float>(layout.width) >= screenSize.x && static_cast<float>(layout.height) >= screenSize.y) {
            return level;
        }
    }
    return 0;
}

int32_t CanvasRenderer::FindLoadedLevel(TiledImageImpl& image, const TBounds2D<float>& visibleRect, int32_t wanted,
                                        bool repeat) {
    const image::TileRect rect = ToTileRect(visibleRect);
    if (image.AreTilesLoaded(wanted, rect, repeat)) return wanted;
    // A finer level already here beats a coarser one; a missing level is approached one step at
    // a time from the coarse side.
    for (int32_t level = wanted - 1; level >= 0; --level) {
        if (image.AreTilesLoaded(level, rect, repeat)) {
            image.RequestTiles(wanted, rect, repeat);
            return level;
        }
    }
    for (int32_t level = wanted + 1; level < image.GetLevelCount(); ++level) {
        if (image.AreTilesLoaded(level, rect, repeat)) {
            image.RequestTiles(level - 1, rect, repeat);
            return level;
        }
    }
    return -1;
}

void CanvasRenderer::DrawTiledImageEntity(EntityImpl& entity, ImageResourceImpl& resource) {
    auto& image = static_cast<TiledImageImpl&>(resource);
    if (!image.AreStaticLevelsLoaded()) {
        image.Touch();
        if (!image.AreStaticLevelsLoaded()) {
            if (!image.IsFailed()) result_.contentPending = true;
            DrawPlaceholderImage(entity);
            return;
        }
    }
    const TBounds2D<float> bounds = entity.GetBounds();
    TBounds2D<float> visible = GetVisibleLocalRect(entity, *view_);
    visible.Intersect(bounds);
    if (visible.IsEmpty() || image.GetLevelCount() == 0) return;

    const Size2i size = image.GetSize();
    const glm::mat4& matrix = entity.GetDrawMatrix();
    const glm::vec2 screen =
        ProjectedExtent(glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height)), matrix, *view_);
    const int32_t wanted = WantedTileLevel(image, screen);
    int32_t level = FindLoadedLevel(image, visible, wanted, false);
    if (level < 0) {
        level = wanted;
    } else if (level != wanted) {
        result_.belowDesiredQuality = true;
    }
    if (image.GetLevel(level).tileCount > 1) {
        DrawTiledImageLevel(entity, image, level);
    } else {
        DrawSingleTileLevel(entity, image, level);
    }
    ++stats_.tiledImagesDrawn;
    ++stats_.entitiesDrawn;
}

bool CanvasRenderer::IsTiledImageReady(EntityImpl& entity, TiledImageImpl& image, const ViewState& view) {
    if (!image.AreStaticLevelsLoaded()) {
        image.Touch();
        if (!image.AreStaticLevelsLoaded()) return image.IsFailed();
    }
    TBounds2D<float> visible = GetVisibleLocalRect(entity, view);
    visible.Intersect(entity.GetBounds());
    if (visible.IsEmpty() || image.GetLevelCount() == 0) return true;
    const Size2i size = image.GetSize();
    const glm::vec2 screen = ProjectedExtent(glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height)),
                                             ComputeDrawMatrix(entity, view), view);
    const int32_t wanted = WantedTileLevel(image, screen);
    return FindLoadedLevel(image, visible, wanted, false) == wanted;
}

void CanvasRenderer::DrawSingleTileLevel(EntityImpl& entity, const TiledImageImpl& image, int32_t level) {
    const TiledImageLevel& l = image.GetLevel(level);
    TextureObject* texture = TileTexture(image, l.firstTile, "Renderer::RenderImage");
    const TBounds2D<float> bounds = entity.GetBounds();
    if (texture == nullptr || bounds.IsEmpty()) return;
    // A level may live in a texture larger than its content.
    const Size2i size = image.GetSize();
    const float ku = static_cast<float>(l.layout.width) / static_cast<float>(texture->GetWidth()) /
                     static_cast<float>(size.width);
    const float kv = static_cast<float>(l.layout.height) / static_cast<float>(texture->GetHeight()) /
                     static_cast<float>(size.height);
    DrawTexturedQuad(entity, MapUnitQuad(entity.GetDrawMatrix(), bounds), texture,
                     glm::vec4(bounds.min.x * ku, bounds.min.y * kv, bounds.GetWidth() * ku, bounds.GetHeight() * kv));
    ++stats_.texturedDraws;
}

void CanvasRenderer::DrawTiledImageLevel(EntityImpl& entity, TiledImageImpl& image, int32_t level) {
    const TiledImageLevel& l = image.GetLevel(level);
    const image::TileLayout& layout = l.layout;
    const Size2i size = image.GetSize();
    const float toImageX = static_cast<float>(size.width) / static_cast<float>(layout.width);
    const float toImageY = static_cast<float>(size.height) / static_cast<float>(layout.height);

    // Level pixels to image pixels to clip space.
    glm::mat4 matrix = entity.GetDrawMatrix();
    matrix[0] *= toImageX;
    matrix[1] *= toImageY;
    TileVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(matrix), sizeof(vertex.mvpMatrix));
    const TBounds2D<float> bounds = entity.GetBounds();
    const float clip[4] = {bounds.min.x / toImageX, bounds.min.y / toImageY, bounds.max.x / toImageX,
                           bounds.max.y / toImageY};
    std::memcpy(vertex.clipRect, clip, sizeof(clip));
    vertex.imageSize[0] = static_cast<float>(layout.width);
    vertex.imageSize[1] = static_cast<float>(layout.height);
    vertex.numTiles[0] = static_cast<float>(layout.tilesX);
    vertex.numTiles[1] = static_cast<float>(layout.tilesY);
    // Edge tiles are stored in power-of-two textures; interior ones are exactly a tile.
    const Rect2i last = layout.GetTileRect(layout.tilesX * layout.tilesY - 1);
    vertex.edgeUvScale[0] = 1.0f / static_cast<float>(PowerOfTwoAtLeast(last.width));
    vertex.edgeUvScale[1] = 1.0f / static_cast<float>(PowerOfTwoAtLeast(last.height));
    const ColorTransformBlock pixel = EntityColorUniforms(entity);

    const TBounds2D<float> visible = GetVisibleLocalRect(entity, *view_);
    const image::TileRange range = image.GetLevelTileRange(level, ToTileRect(visible));
    const int32_t x0 = std::clamp(range.x, 0, layout.tilesX);
    const int32_t x1 = std::clamp(range.x + range.columns, 0, layout.tilesX);
    const int32_t y0 = std::clamp(range.y, 0, layout.tilesY);
    const int32_t y1 = std::clamp(range.y + range.rows, 0, layout.tilesY);
    const PipelineStateBlock state = DrawState();
    const SharedMeshes& quads = Renderer::Get().GetSharedMeshes();
    for (int32_t row = y0; row < y1; ++row) {
        for (int32_t column = x0; column < x1; ++column) {
            TextureObject* texture =
                TileTexture(image, l.firstTile + column + row * layout.tilesX, "Renderer::RenderImageTile");
            if (texture == nullptr) continue;
            vertex.tile = column + 256 * row;
            pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
            if (!SetPipeline(*pass_, kPipelineTiledImage, state)) return;
            pass_->SetTextureAtSlot(texture, 0, TextureWrap::Clamp);
            // One quad: the shader places it by the tile number.
            quads.Draw(*pass_, kSharedTileQuads, 6);
            ++stats_.texturedDraws;
        }
    }
}

}  // namespace talvo::render
