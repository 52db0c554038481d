#pragma once
// Shaped text: positioned glyphs (in font units) grouped into one run per glyph cluster.

#include <cstddef>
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

// The glyphs of one cluster: nearly always one, so the first is kept in place and only clusters
// of several glyphs allocate.
class GlyphList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const GlyphRecord* begin() const { return size_ > 1 ? more_.data() : &first_; }
    const GlyphRecord* end() const { return begin() + size_; }
    const GlyphRecord& operator[](std::size_t i) const { return begin()[i]; }
    const GlyphRecord& front() const { return *begin(); }
    const GlyphRecord& back() const { return begin()[size_ - 1]; }

    void push_back(const GlyphRecord& glyph) {
        if (size_ == 0) {
            first_ = glyph;
        } else {
            if (size_ == 1) more_.push_back(first_);
            more_.push_back(glyph);
        }
        ++size_;
    }

private:
    GlyphRecord first_;
    std::vector<GlyphRecord> more_;  // all of them once there are two or more
    std::size_t size_ = 0;
};

struct TextRun {
    int32_t start = 0;   // paragraph index of the cluster's first character
    int32_t length = 0;  // characters in the cluster
    GlyphList glyphs;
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
