// Tiled images on the canvas: the level and the tile requests are chosen first (TileChoice), then
// the visible tiles of the chosen level are drawn one quad each.

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "foundation/log/Log.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/TileChoice.h"
#include "render/core/Renderer.h"
#include "render/models/ShapeModel.h"
#include "render/models/TiledImage.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"

namespace talvo::render {

namespace {

// The smallest power of two not below n.
int32_t PowerOfTwoAtLeast(int32_t n) {
    // The bits below the highest set bit are smeared to ones and one is added: 300 gives 299,
    // smeared to 511, returning 512; 256 returns 256; anything up to 1 returns 1.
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

// Falls back to the error image's texture, logging the caller's name; returns nullptr only when
// that is missing too.
TextureObject* TileTexture(const TiledImageImpl& image, int32_t flatIndex, const char* caller) {
    Image* tile = image.GetTileImage(flatIndex);
    TextureObject* texture = tile != nullptr ? tile->GetTexture() : nullptr;
    if (texture != nullptr) return texture;
    log::Error("{}: missing texture", caller);
    Image* error = GetImageManager().GetErrorImage();
    return error != nullptr ? error->GetTexture() : nullptr;
}

// The image as the tile choice reads it: its pyramid, and its tiles over one rectangle.
class ImageTileLevels final : public TileLevels {
public:
    // The rectangle is converted once here and the image is held by reference, so an instance must
    // not outlive the image; ChooseAndRequestTiles builds one only for the length of one call.
    ImageTileLevels(TiledImageImpl& image, const TBounds2D<float>& rect, bool repeat)
        : image_(image), rect_(ToTileRect(rect)), repeat_(repeat) {}

    int32_t GetLevelCount() const override { return image_.GetLevelCount(); }
    Size2i GetLevelSize(int32_t level) const override {
        const image::TileLayout& layout = image_.GetLevel(level).layout;
        return Size2i(layout.width, layout.height);
    }
    // Loaded state covers only the tiles of the stored rectangle, with the stored repeat flag.
    bool AreTilesLoaded(int32_t level) const override { return image_.AreTilesLoaded(level, rect_, repeat_); }

private:
    TiledImageImpl& image_;
    image::TileRect rect_;
    bool repeat_;
};

// An image drawn without its small levels is touched, which starts loading them (and may find them
// at once, or fail).
void TouchWhileStaticLevelsMissing(TiledImageImpl& image) {
    if (!image.AreStaticLevelsLoaded()) image.Touch();
}

// What an image entity drawn with `drawMatrix` shows of its image; the image is touched first
// when its small levels are missing.
TileView EntityTileView(EntityImpl& entity, TiledImageImpl& image, const glm::mat4& drawMatrix,
                        const ViewState& view) {
    // Touching first lets the staticLevelsLoaded read below see levels that load at once.
    TouchWhileStaticLevelsMissing(image);
    TBounds2D<float> visible = CanvasRenderer::GetVisibleLocalRect(entity, view);
    // The visible part is clipped to the entity's own bounds.
    visible.Intersect(entity.GetBounds());
    const Size2i size = image.GetSize();
    return TileView{
        .staticLevelsLoaded = image.AreStaticLevelsLoaded(),
        .failed = image.IsFailed(),
        .imageSize = size,
        .screenSize = ProjectedExtent(glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height)),
                                      drawMatrix, view),
        .visibleRect = visible,
        .repeat = false,
    };
}

// The choice for what the image shows, with its request made before anything is drawn.
TileChoice ChooseAndRequestTiles(TiledImageImpl& image, const TileView& view) {
    // The request is issued here, so both the draw and the readiness paths make it before either
    // looks at the result.
    const TileChoice choice = ChooseTiles(ImageTileLevels(image, view.visibleRect, view.repeat), view);
    if (choice.request) {
        image.RequestTiles(choice.request->level, ToTileRect(choice.request->rect), choice.request->repeat);
    }
    return choice;
}

}  // namespace

void CanvasRenderer::DrawTiledImageEntity(EntityImpl& entity, ImageResourceImpl& resource) {
    auto& image = static_cast<TiledImageImpl&>(resource);
    const TileChoice choice =
        ChooseAndRequestTiles(image, EntityTileView(entity, image, entity.GetDrawMatrix(), *view_));
    // Both flags are only ever set, never cleared, by this draw.
    result_.contentPending |= choice.contentPending;
    result_.belowDesiredQuality |= choice.belowDesiredQuality;
    switch (choice.show) {
        case TileShow::Nothing:
            return;
        case TileShow::Placeholder:
            DrawPlaceholderImage(entity);
            return;
        case TileShow::Level:
            break;
    }
    // A level held in one texture is drawn as a single quad; larger levels go through the tile
    // pipeline.
    if (image.GetLevel(choice.drawLevel).tileCount > 1) {
        DrawTiledImageLevel(entity, image, choice.drawLevel);
    } else {
        DrawSingleTileLevel(entity, image, choice.drawLevel);
    }
    ++stats_.tiledImagesDrawn;
    ++stats_.entitiesDrawn;
}

bool CanvasRenderer::IsTiledImageReady(EntityImpl& entity, TiledImageImpl& image, const ViewState& view) {
    const TileChoice choice =
        ChooseAndRequestTiles(image, EntityTileView(entity, image, ComputeDrawMatrix(entity, view), view));
    // A placeholder counts as ready only when the image has failed, since no loading can replace
    // it; otherwise the choice must be complete.
    if (choice.show == TileShow::Placeholder) return image.IsFailed();
    return choice.IsComplete();
}

void CanvasRenderer::DrawSingleTileLevel(EntityImpl& entity, const TiledImageImpl& image, int32_t level) {
    const TiledImageLevel& l = image.GetLevel(level);
    TextureObject* texture = TileTexture(image, l.firstTile, "Renderer::RenderImage");
    const TBounds2D<float> bounds = entity.GetBounds();
    if (texture == nullptr || bounds.IsEmpty()) return;
    // A level may live in a texture larger than its content.
    const Size2i size = image.GetSize();
    // Texture coordinate per image pixel: for an image 1000 wide, a level 250 wide and a texture
    // 256 wide, ku = 250 / 256 / 1000, so the full width maps to u in 0 to about 0.977 and the
    // padding is never sampled.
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
    // Image pixels per level pixel: an image 4000 wide with a level 1000 wide gives 4.
    const float toImageX = static_cast<float>(size.width) / static_cast<float>(layout.width);
    const float toImageY = static_cast<float>(size.height) / static_cast<float>(layout.height);

    // Level pixels to image pixels to clip space.
    glm::mat4 matrix = entity.GetDrawMatrix();
    // Scaling the first two columns lets the matrix take level pixels as its input.
    matrix[0] *= toImageX;
    matrix[1] *= toImageY;
    TileVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(matrix), sizeof(vertex.mvpMatrix));
    const TBounds2D<float> bounds = entity.GetBounds();
    // The entity's bounds in level pixels, for the shader to clip against.
    const float clip[4] = {bounds.min.x / toImageX, bounds.min.y / toImageY, bounds.max.x / toImageX,
                           bounds.max.y / toImageY};
    std::memcpy(vertex.clipRect, clip, sizeof(clip));
    vertex.imageSize[0] = static_cast<float>(layout.width);
    vertex.imageSize[1] = static_cast<float>(layout.height);
    vertex.numTiles[0] = static_cast<float>(layout.tilesX);
    vertex.numTiles[1] = static_cast<float>(layout.tilesY);
    // Edge tiles are stored in power-of-two textures; interior ones are exactly a tile.
    const Rect2i last = layout.GetTileRect(layout.tilesX * layout.tilesY - 1);
    // From the last tile's size: a last tile 100 wide lives in a 128-wide texture, giving 1/128.
    vertex.edgeUvScale[0] = 1.0f / static_cast<float>(PowerOfTwoAtLeast(last.width));
    vertex.edgeUvScale[1] = 1.0f / static_cast<float>(PowerOfTwoAtLeast(last.height));
    const ColorTransformBlock pixel = EntityColorUniforms(entity);

    const TBounds2D<float> visible = GetVisibleLocalRect(entity, *view_);
    const image::TileRange range = image.GetLevelTileRange(level, ToTileRect(visible));
    // The range is clamped to the layout, so a range partly outside it draws only the tiles that
    // exist, and a range wholly outside it draws none.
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
            // The shader reads the column and row back from this number to place the quad.
            vertex.tile = column + 256 * row;
            pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
            // Uniforms are set before the pipeline for each tile; a failed pipeline abandons the
            // remaining tiles.
            if (!SetPipeline(*pass_, PipelineIndex::TiledImage, state)) return;
            pass_->SetTextureAtSlot(texture, 0, TextureWrap::Clamp);
            // One quad: the shader places it by the tile number.
            quads.Draw(*pass_, SharedMeshKind::TileQuads, 6);
            ++stats_.texturedDraws;
        }
    }
}

namespace {

// Image pixels to the shape's local space, as a 4 x 4 matrix for the clip-space chain.
glm::mat4 ImageToShape(const glm::mat3& m) {
    // The linear part of the 2-D affine map fills the first two columns and its translation the
    // fourth, leaving z unchanged.
    glm::mat4 out(1.0f);
    out[0] = glm::vec4(m[0][0], m[0][1], 0.0f, 0.0f);
    out[1] = glm::vec4(m[1][0], m[1][1], 0.0f, 0.0f);
    out[3] = glm::vec4(m[2][0], m[2][1], 0.0f, 1.0f);
    return out;
}

// The bounding box of a rectangle carried through an affine map.
TBounds2D<float> MapBounds(const glm::mat3& m, const TBounds2D<float>& r) {
    TBounds2D<float> out;
    // All four corners are mapped, since under rotation or shear any of them can be extreme.
    for (const glm::vec2 corner : {r.min, glm::vec2(r.max.x, r.min.y), glm::vec2(r.min.x, r.max.y), r.max}) {
        const glm::vec3 p = m * glm::vec3(corner, 1.0f);
        out.Extend(glm::vec2(p.x, p.y));
    }
    return out;
}

// Marks the shape's pixels inside the current mask in the stencil's top bit, drawing no colour.
PipelineStateBlock FillMarkState(int32_t maskDepth) {
    PipelineStateBlock state = PremultipliedAlphaState;
    state.stencilEnable = 1;
    state.stencilReadMask = 0xFF;
    state.stencilWriteMask = 0x80;
    // The reference holds only the kMaskDepthBits of the depth, and the full read mask makes the
    // test compare the top bit too, so a pixel already marked fails and keeps its mark;
    // overlapping triangles mark it once.
    state.stencilRef = static_cast<uint8_t>(maskDepth & kMaskDepthBits);
    state.stencilCompare = StencilCompareCode::Equal;
    state.stencilFailOp = StencilOpCode::Keep;
    state.stencilDepthFailOp = StencilOpCode::Keep;
    // The write mask limits the invert to the top bit, leaving the mask depth bits untouched.
    state.stencilPassOp = StencilOpCode::Invert;
    state.writeMask = 0;
    return state;
}

// Draws where the top bit is set and clears it, so overlapping tile borders blend once and the
// stencil is left as it was.
PipelineStateBlock FillCoverState() {
    PipelineStateBlock state = PremultipliedAlphaState;
    state.stencilEnable = 1;
    state.stencilReadMask = 0x80;
    state.stencilWriteMask = 0x80;
    state.stencilRef = 0x80;
    state.stencilCompare = StencilCompareCode::Equal;
    state.stencilFailOp = StencilOpCode::Keep;
    state.stencilDepthFailOp = StencilOpCode::Keep;
    // Zeroing only the top bit lets one tile claim each marked pixel; a later tile over the same
    // pixel fails the test.
    state.stencilPassOp = StencilOpCode::Zero;
    state.writeMask = 15;
    return state;
}

// Tile numbers are packed as column + 256 x row.
constexpr int32_t kMaxCoverTiles = 256;

}  // namespace

void CanvasRenderer::DrawTiledBitmapFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range,
                                         const BitmapFillBinding& binding, TiledImageImpl& image) {
    // The image is touched first so the static-level read below can see levels that load at once.
    TouchWhileStaticLevelsMissing(image);
    const Size2i size = image.GetSize();
    const bool clamp = binding.wrapMode == BitmapWrapMode::Clamp;
    // Image pixels to the shape's local space to clip space.
    const glm::mat4 combined = entity.GetDrawMatrix() * ImageToShape(binding.inverse);
    TBounds2D<float> visibleShape = GetVisibleLocalRect(entity, *view_);
    visibleShape.Intersect(range.bounds);
    const TBounds2D<float> visible =
        visibleShape.IsEmpty() ? TBounds2D<float>() : MapBounds(binding.matrix, visibleShape);
    const TileView tileView{
        .staticLevelsLoaded = image.AreStaticLevelsLoaded(),
        .failed = image.IsFailed(),
        .imageSize = size,
        .screenSize = ProjectedExtent(glm::vec2(static_cast<float>(size.width), static_cast<float>(size.height)),
                                      combined, *view_),
        .visibleRect = visible,
        .repeat = !clamp,
    };
    const TileChoice choice = ChooseAndRequestTiles(image, tileView);
    result_.contentPending |= choice.contentPending;
    result_.belowDesiredQuality |= choice.belowDesiredQuality;
    switch (choice.show) {
        case TileShow::Nothing:
            return;
        case TileShow::Placeholder:
            DrawPlaceholderFill(entity, mesh, range);
            return;
        case TileShow::Level:
            break;
    }
    const int32_t level = choice.drawLevel;
    const TiledImageLevel& l = image.GetLevel(level);
    const image::TileLayout& layout = l.layout;

    // One tile: a single texture, when it can repeat by itself (or need not repeat at all).
    if (l.tileCount <= 1 || recordingMask_) {
        TextureObject* texture = TileTexture(image, l.firstTile, "Renderer::RenderBitmapFill");
        if (texture == nullptr) return;
        // A texture the exact size of the level has no padding, so hardware repeat wraps at the
        // content's edge; a padded texture that must repeat falls through to the stencil path.
        const bool exact = texture->GetWidth() == layout.width && texture->GetHeight() == layout.height;
        if (clamp || exact || recordingMask_) {
            // Image pixels to level pixels to the texture's span.
            const glm::vec2 span(static_cast<float>(size.width) * static_cast<float>(texture->GetWidth()) /
                                     static_cast<float>(layout.width),
                                 static_cast<float>(size.height) * static_cast<float>(texture->GetHeight()) /
                                     static_cast<float>(layout.height));
            DrawBitmapFillTexture(entity, mesh, range, binding, texture, span,
                                  clamp ? TextureWrap::Clamp : TextureWrap::Repeat);
            return;
        }
    }

    // Mark the shape, then cover it with the level's tiles over the visible part.
    if (!SetSolidFill(*pass_, entity.GetDrawMatrix(), Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f,
                      FillMarkState(static_cast<int32_t>(maskStack_.size())))) {
        return;
    }
    DrawMeshRange(*pass_, mesh, range);

    // Level pixels to image pixels to clip space.
    glm::mat4 matrix = combined;
    // As in DrawTiledImageLevel, the matrix now takes level pixels.
    matrix[0] *= static_cast<float>(size.width) / static_cast<float>(layout.width);
    matrix[1] *= static_cast<float>(size.height) / static_cast<float>(layout.height);
    const Rect2i last = layout.GetTileRect(layout.tilesX * layout.tilesY - 1);
    const float edgeU = 1.0f / static_cast<float>(PowerOfTwoAtLeast(last.width));
    const float edgeV = 1.0f / static_cast<float>(PowerOfTwoAtLeast(last.height));
    TileVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(matrix), sizeof(vertex.mvpMatrix));
    if (clamp) {
        // Copies beside the image repeat its edge texels.
        vertex.clipRect[2] = static_cast<float>(layout.width - last.x) * edgeU;
        vertex.clipRect[3] = static_cast<float>(layout.height - last.y) * edgeV;
        vertex.clampTexCoords = 1;
    }
    vertex.imageSize[0] = static_cast<float>(layout.width);
    vertex.imageSize[1] = static_cast<float>(layout.height);
    vertex.numTiles[0] = static_cast<float>(layout.tilesX);
    vertex.numTiles[1] = static_cast<float>(layout.tilesY);
    vertex.edgeUvScale[0] = edgeU;
    vertex.edgeUvScale[1] = edgeV;
    // This range is not clamped: with repeat it may run past the layout or below zero, and
    // baseTile is its origin.
    const image::TileRange tiles = image.GetLevelTileRange(level, ToTileRect(visible));
    vertex.baseTile[0] = static_cast<float>(tiles.x);
    vertex.baseTile[1] = static_cast<float>(tiles.y);
    const ColorTransformBlock pixel = EntityColorUniforms(entity);
    const PipelineStateBlock state = FillCoverState();
    const SharedMeshes& quads = Renderer::Get().GetSharedMeshes();
    const int32_t columns = std::min(tiles.columns, kMaxCoverTiles);
    const int32_t rows = std::min(tiles.rows, kMaxCoverTiles);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t x = tiles.x + i;
            const int32_t y = tiles.y + r;
            // Clamp reuses the edge tile; repeat takes a floored modulo, so x = -1 with 4 columns
            // gives -1 - 4 × floor(-0.25) = 3.
            const int32_t column = clamp ? std::clamp(x, 0, layout.tilesX - 1)
                                         : x - layout.tilesX * static_cast<int32_t>(std::floor(
                                                                   static_cast<double>(x) / layout.tilesX));
            const int32_t row = clamp ? std::clamp(y, 0, layout.tilesY - 1)
                                      : y - layout.tilesY * static_cast<int32_t>(std::floor(
                                                                static_cast<double>(y) / layout.tilesY));
            TextureObject* texture =
                TileTexture(image, l.firstTile + column + row * layout.tilesX, "Renderer::RenderImageTile");
            if (texture == nullptr) continue;
            // The number is the offset from baseTile, not the wrapped column, so repeated copies
            // are placed beside the image.
            vertex.tile = i + kMaxCoverTiles * r;
            pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
            if (!SetPipeline(*pass_, PipelineIndex::TiledBitmapFill, state)) return;
            pass_->SetTextureAtSlot(texture, 0, TextureWrap::Clamp);
            quads.Draw(*pass_, SharedMeshKind::TileQuads, 6);
            ++stats_.texturedDraws;
        }
    }
}

}  // namespace talvo::render
