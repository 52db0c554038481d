#pragma once
// The drawable form of laid-out text, handed to the render layer's text model: glyph instances,
// list bullets, underline decorations and the text box. Glyph outlines and bounds live in a glyph
// space of 24 units to the em, so a glyph's scale is its font size / 24.

#include <cstdint>
#include <vector>

#include "text/fonts/FaceHandle.h"
#include "text/layout/TableMemory.h"

namespace talvo::text {

struct GlyphInstance {
    float x = 0.0f;  // glyph origin on the baseline
    float y = 0.0f;
    float scale = 0.0f;
    uint32_t color = 0;
    GlyphKey key;

    bool operator==(const GlyphInstance&) const = default;
};

// Drawn as a filled circle.
struct BulletInstance {
    float centerX = 0.0f;
    float centerY = 0.0f;
    float radius = 0.0f;
    uint32_t color = 0;

    bool operator==(const BulletInstance&) const = default;
};

struct DecorationInstance {
    float x = 0.0f;
    float y = 0.0f;  // baseline - underline position
    float width = 0.0f;
    float thickness = 0.0f;
    uint32_t color = 0;
    int32_t lineIndex = 0;
    int32_t charIndex = 0;
    uint8_t isLink = 0;

    bool operator==(const DecorationInstance&) const = default;
};

struct TextBounds {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    bool operator==(const TextBounds&) const = default;
};

// A long text's glyphs are a large table written once: it comes from the thread's kept table
// blocks like the layout's own tables.
using GlyphInstanceList = std::vector<GlyphInstance, TableAllocator<GlyphInstance>>;

struct TextModelData {
    GlyphInstanceList glyphs;
    std::vector<BulletInstance> bullets;
    std::vector<DecorationInstance> decorations;
    TextBounds bounds;
    // Added to every position above (glyphs, bullets, decorations, bounds) where the text is drawn:
    // geometry built before the text's box is known (its centre depends on its finished height)
    // is placed there without another pass over its glyphs.
    float originX = 0.0f;
    float originY = 0.0f;
};

}  // namespace talvo::text
