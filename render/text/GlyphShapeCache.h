#pragma once
// Vector shapes of glyphs for text shown too large for the glyph atlases. Every glyph gets one shape
// model, made from its outline on first request and shared by every text and every size, together
// with its ink bounds in the glyph space (24 units to the em, y down). A glyph whose outline or bounds
// cannot be had keeps what it got (an empty shape, zero bounds) and is not tried again.
// Main thread only.

#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "render/gpu/MaterialManager.h"
#include "render/gpu/MeshManager.h"
#include "render/models/ModelManager.h"
#include "text/fonts/FaceHandle.h"
#include "text/fonts/FontManager.h"

namespace talvo::render {

struct GlyphShapeEntry {
    ModelPtr<ShapeModel> model;
    // (left, top above the baseline, width, height) in glyph units: drawn at font size s with its
    // origin at (x, y), the glyph covers x + left * s / 24 .. x + (left + width) * s / 24 and
    // y - top * s / 24 .. y + (height - top) * s / 24.
    text::FloatRect bounds;
};

class GlyphShapeCache : NonCopyable {
public:
    // The shape models are made in `models` and upload through `meshes`.
    GlyphShapeCache(ModelManager& models, MeshManager& meshes, text::FontManager& fonts);
    // Gives every shape model back to the model manager.
    ~GlyphShapeCache();

    // The entry of the glyph, built on the first request; it stays where it is while the cache lives.
    const GlyphShapeEntry& GetShape(const text::GlyphKey& key);

    size_t GetEntryCount() const { return entries_.size(); }

private:
    ModelManager& models_;
    MeshManager& meshes_;
    text::FontManager& fonts_;
    std::unordered_map<text::GlyphKey, GlyphShapeEntry, text::GlyphKey::Hasher> entries_;
};

}  // namespace talvo::render
