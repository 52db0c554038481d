#pragma once
// Turns the glyphs of a laid-out text into textured quads for one size class, one batch of quads per
// glyph atlas. A batch has 16-bit indices, so it holds at most 16,384 quads: more glyphs on one
// atlas open another batch for it. While the batches are being filled (an incremental text page may
// take several frames) the builder holds a use on every class-0 atlas it draws from, so the atlas is
// not released under it.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/base/NonCopyable.h"
#include "geometry/MeshData.h"
#include "geometry/VertexTypes.h"
#include "render/backend/GeometryNames.h"
#include "render/text/GlyphTextureCache.h"
#include "text/layout/TextModelData.h"

namespace talvo::render {

// The quads of one size class on one atlas: vertex type 4 (position, texture coordinate, packed
// colour), 16-bit indices.
struct GlyphBatch {
    static constexpr int32_t kMaxQuads = 65536 / 4;

    MeshData mesh{VertexType::Position2TexcoordColor, 0, 0, false};
    int32_t quads = 0;
    // The largest quad in model units: drawing skips batches whose quads are under a pixel on screen.
    float maxQuadWidth = 0.0f;
    float maxQuadHeight = 0.0f;
    // The furthest point of the atlas, in row order, that the quads need.
    AtlasRegion region;
    int32_t atlasId = -1;
};

class GlyphBatchBuilder : NonCopyable {
public:
    // `glyphCount` is the whole text's: a batch reserves room for it (up to a batch's limit) so
    // that appending never reallocates. `origin` is added to every glyph's position.
    GlyphBatchBuilder(GlyphTextureCache& cache, int32_t sizeClass, size_t glyphCount, glm::vec2 origin = {});
    // Gives back the atlas uses.
    ~GlyphBatchBuilder();

    // Appends the quads of these glyphs; glyphs without a bitmap add none.
    void Add(std::span<const text::GlyphInstance> glyphs);
    // The batches holding quads, in the order they were opened; the builder is empty afterwards.
    std::vector<GlyphBatch> TakeBatches();

private:
    GlyphBatch& BatchFor(int32_t atlasId);
    void ReleaseUses();

    GlyphTextureCache& cache_;
    int32_t sizeClass_;
    int32_t rasterSize_;
    float atlasSize_;
    int32_t reserveQuads_;
    glm::vec2 origin_;
    std::vector<GlyphBatch> batches_;
    // Atlas id -> the batch still taking quads for it.
    std::unordered_map<int32_t, size_t> open_;
    int32_t currentAtlas_ = -1;
    size_t currentBatch_ = 0;
};

}  // namespace talvo::render
