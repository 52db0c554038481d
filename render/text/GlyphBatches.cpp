/*
 * Turns glyph instances into textured quads, grouped into one mesh batch per glyph atlas, for text
 * drawn at one size class. Add looks up each glyph's placement in the glyph texture cache and
 * appends four vertices and six indices to the batch of that glyph's atlas. An atlas the builder
 * uses for the first time gets one use registered with the cache. That use is released when
 * TakeBatches hands the batches over or the builder is destroyed. Each batch also records the last
 * atlas rows its glyphs need, so the caller can check those rows have reached the texture.
 */
#include "render/text/GlyphBatches.h"

#include <algorithm>

#include "foundation/types/Color.h"

namespace talvo::render {
namespace {

// Four floats and a packed colour; the assert below pins the vertex layout at 20 bytes.
struct GlyphVertex {
    float x, y, u, v;
    ColorPack color;
};
static_assert(sizeof(GlyphVertex) == 20);

}  // namespace

GlyphBatchBuilder::GlyphBatchBuilder(GlyphTextureCache& cache, int32_t sizeClass, size_t glyphCount, glm::vec2 origin)
    : cache_(cache),
      sizeClass_(sizeClass),
      rasterSize_(GlyphTextureCache::GetRasterSize(sizeClass)),
      atlasSize_(static_cast<float>(cache.GetAtlasSize(sizeClass))),
      reserveQuads_(static_cast<int32_t>(std::min<size_t>(glyphCount, GlyphBatch::kMaxQuads))),
      origin_(origin) {}

GlyphBatchBuilder::~GlyphBatchBuilder() { ReleaseUses(); }

void GlyphBatchBuilder::ReleaseUses() {
    // open_ has one entry per atlas, so each use taken in BatchFor is released exactly once;
    // clearing it keeps the destructor from releasing again after TakeBatches.
    for (const auto& [atlasId, batch] : open_) cache_.ReleaseAtlasUse(atlasId);
    open_.clear();
    currentAtlas_ = -1;
}

GlyphBatch& GlyphBatchBuilder::BatchFor(int32_t atlasId) {
    if (atlasId != currentAtlas_) {
        // Only the first batch of an atlas registers a use; later overflow batches for the same
        // atlas reuse that one entry.
        auto [found, inserted] = open_.try_emplace(atlasId, batches_.size());
        if (inserted) {
            cache_.AddAtlasUse(atlasId);
            batches_.emplace_back();
        }
        currentAtlas_ = atlasId;
        currentBatch_ = found->second;
    }
    if (batches_[currentBatch_].quads >= GlyphBatch::kMaxQuads) {
        // A full batch: its indices cannot address another quad.
        currentBatch_ = batches_.size();
        open_[atlasId] = currentBatch_;
        batches_.emplace_back();
    }
    GlyphBatch& batch = batches_[currentBatch_];
    // A batch whose atlasId is still negative has not been set up, so it is reserved only once.
    if (batch.atlasId < 0) {
        batch.atlasId = atlasId;
        batch.mesh.ReserveVertices(4 * reserveQuads_);
        batch.mesh.ReserveIndices(6 * reserveQuads_);
    }
    return batch;
}

void GlyphBatchBuilder::Add(std::span<const text::GlyphInstance> glyphs) {
    for (const text::GlyphInstance& glyph : glyphs) {
        const GlyphPlacement& placement = cache_.GetGlyph(glyph.key, sizeClass_);
        const text::FloatRect& box = placement.bounds;
        if (box.width == 0.0f || box.height == 0.0f) continue;  // no ink, as a space
        GlyphBatch& batch = BatchFor(placement.atlasId);

        // Atlas pixels to model units: the glyph's em is 24 x scale units and rasterSize pixels.
        const float s = glyph.scale * 24.0f / static_cast<float>(rasterSize_);
        const float x = glyph.x + origin_.x;
        const float y = glyph.y + origin_.y;
        const float left = x + box.x * s;
        const float top = y - box.y * s;
        const float right = x + (box.x + box.width) * s;
        const float bottom = y + (box.height - box.y) * s;
        const float uMin = placement.atlasX / atlasSize_;
        const float vMin = placement.atlasY / atlasSize_;
        const float uMax = (placement.atlasX + box.width) / atlasSize_;
        const float vMax = (placement.atlasY + box.height) / atlasSize_;
        const ColorPack color(Color(glyph.color));

        const GlyphVertex corners[4] = {{left, top, uMin, vMin, color},
                                        {left, bottom, uMin, vMax, color},
                                        {right, bottom, uMax, vMax, color},
                                        {right, top, uMax, vMin, color}};
        const auto base = static_cast<uint16_t>(batch.mesh.GetVertexCount());
        batch.mesh.AppendVertices(corners, 4);
        // Two triangles, corners (0,1,3) and (3,1,2), share the left-bottom to right-top diagonal.
        const uint16_t indices[6] = {base,
                                     static_cast<uint16_t>(base + 1),
                                     static_cast<uint16_t>(base + 3),
                                     static_cast<uint16_t>(base + 3),
                                     static_cast<uint16_t>(base + 1),
                                     static_cast<uint16_t>(base + 2)};
        batch.mesh.AppendIndices(indices, 6);
        ++batch.quads;
        batch.maxQuadWidth = std::max(batch.maxQuadWidth, right - left);
        batch.maxQuadHeight = std::max(batch.maxQuadHeight, bottom - top);

        AtlasRegion& region = batch.region;
        const auto atlasX = static_cast<int32_t>(placement.atlasX);
        const auto atlasY = static_cast<int32_t>(placement.atlasY);
        // Only the glyph on the lowest shelf, with the largest atlasY, matters: a glyph at y 40
        // replaces a region at top 10, and one at top 10 is ignored. GlyphAtlas::IsUploaded treats
        // rows above the uploaded shelf as complete.
        if (atlasY > region.top) {
            region = AtlasRegion{.right = atlasX + placement.width, .top = atlasY, .height = placement.height};
        } else if (atlasY == region.top) {
            region.right = std::max(region.right, atlasX + placement.width);
            region.height = std::max(region.height, placement.height);
        }
    }
}

std::vector<GlyphBatch> GlyphBatchBuilder::TakeBatches() {
    std::vector<GlyphBatch> taken;
    for (GlyphBatch& batch : batches_) {
        // Batches are moved out, so the builder's copies are left empty and are cleared next.
        if (batch.quads > 0) taken.push_back(std::move(batch));
    }
    batches_.clear();
    ReleaseUses();
    return taken;
}

}  // namespace talvo::render
