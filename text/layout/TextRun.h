#pragma once
// Shaped text: positioned glyphs (in font units) grouped into one run per glyph cluster.

#include <cstdint>
#include <vector>

#include "text/fonts/FaceHandle.h"

namespace talvo::text {

struct GlyphRecord {
    GlyphKey key;
    uint32_t cluster = 0;  // index in the unit's shaping text of the cluster's first character
    int32_t xAdvance = 0;
    int32_t yAdvance = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t xBearing = 0;  // ink extents, 0 when the glyph has none
    int32_t width = 0;
};

struct TextRun {
    int32_t start = 0;   // paragraph index of the cluster's first character
    int32_t length = 0;  // characters in the cluster
    std::vector<GlyphRecord> glyphs;
    // The shaping unit's metrics, scaled.
    float scale = 0.0f;
    float size = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    float underlinePosition = 0.0f;
    float underlineThickness = 0.0f;
    double advanceX = 0.0;
    double advanceY = 0.0;
};

}  // namespace talvo::text
