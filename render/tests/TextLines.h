#pragma once
// The line of text the text drawing tests draw, and where its glyphs' ink lands.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "render/gl/testing/GLFixture.h"
#include "text/content/TextContent.h"
#include "text/fonts/FontManager.h"
#include "text/layout/TextLayout.h"

namespace talvo::render::test {

// "HI" in white at 40 pixels to the em, its box's top-left corner at `origin`.
inline text::TextModelData LayOutHiLine(text::FontManager& fonts, glm::vec2 origin) {
    CharacterStyleContainer style = DefaultCharacterStyle;
    style.SetFontSize(40.0f);
    style.SetColor(0xFFFFFFFF);
    const text::TextContent content({MakeShared<Paragraph>("HI", ParagraphFormat(), style)}, -1.0);
    const text::TextLayout layout(fonts, nullptr, content, style);
    text::TextModelData data;
    layout.BuildGlyphGeometry(data, origin.x, origin.y);
    return data;
}

// The glyph's ink box, from the font's own bounds, for text placed at `offset` and scaled by `scale`.
inline text::FloatRect GlyphInkBox(text::FontManager& fonts, const text::GlyphInstance& glyph,
                                   glm::vec2 offset = {}, float scale = 1.0f) {
    text::FloatRect box;
    EXPECT_TRUE(fonts.GetGlyphBounds(glyph.key, box));
    return text::FloatRect{.x = offset.x + (glyph.x + box.x * glyph.scale) * scale,
                           .y = offset.y + (glyph.y - box.y * glyph.scale) * scale,
                           .width = box.width * glyph.scale * scale,
                           .height = box.height * glyph.scale * scale};
}

// The line is drawn where its layout, moved by `offset` and scaled by `scale`, puts it: lit pixels
// (red over 128) fill over a third of each glyph's ink box, as an H and an I do, and none lies
// outside the boxes grown by a pixel and a half (scaled).
inline void ExpectGlyphsWhereTheLayoutPutsThem(text::FontManager& fonts, const text::TextModelData& data,
                                               const std::vector<RGBA>& pixels, int32_t width, int32_t height,
                                               glm::vec2 offset = {}, float scale = 1.0f) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    std::vector<text::FloatRect> boxes;
    for (const auto& glyph : data.glyphs) boxes.push_back(GlyphInkBox(fonts, glyph, offset, scale));
    auto inside = [](const text::FloatRect& r, float x, float y, float margin) {
        return x >= r.x - margin && x <= r.x + r.width + margin && y >= r.y - margin && y <= r.y + r.height + margin;
    };
    std::vector<int> lit(boxes.size(), 0), area(boxes.size(), 0);
    int stray = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool on = pixels[static_cast<size_t>(y) * width + x].r > 128;
            bool near = false;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (inside(boxes[i], cx, cy, 0.0f)) {
                    ++area[i];
                    lit[i] += on ? 1 : 0;
                }
                near = near || inside(boxes[i], cx, cy, 1.5f * scale);
            }
            if (on && !near) ++stray;
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_GT(area[i], 40) << "glyph " << i;
        EXPECT_GT(lit[i] * 3, area[i]) << "glyph " << i << ": " << lit[i] << " of " << area[i];
    }
    EXPECT_EQ(stray, 0);
}

}  // namespace talvo::render::test
