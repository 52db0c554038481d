#pragma once
// Glyph-map faces of plain rectangles, for glyph cache tests that need bitmaps of exact sizes: at a
// raster size of R pixels to the em, a glyph of w x h glyph units renders as w * R / 24 x h * R / 24
// pixels of full coverage, its bottom edge on the baseline.

#include <cstdint>
#include <utility>
#include <vector>

#include "text/fonts/FontManager.h"

namespace talvo::render::test {

// Glyph i of the face is a rectangle of sizes[i] = {width, height} pixels at `rasterSize`.
inline text::FaceHandle AddRectangleFace(text::FontManager& fonts, const std::vector<std::pair<int, int>>& sizes,
                                         int rasterSize) {
    text::GlyphOutlineMap glyphs;
    const double unitsPerPixel = 24.0 / rasterSize;
    for (uint32_t code = 0; code < sizes.size(); ++code) {
        const double w = sizes[code].first * unitsPerPixel;
        const double h = sizes[code].second * unitsPerPixel;
        GlyphOutline outline;
        outline.MoveTo(0.0, -h);
        outline.LineTo(w, -h);
        outline.LineTo(w, 0.0);
        outline.LineTo(0.0, 0.0);
        outline.LineTo(0.0, -h);
        glyphs.emplace(code, std::move(outline));
    }
    return fonts.AddGlyphMapFace(std::move(glyphs));
}

}  // namespace talvo::render::test
