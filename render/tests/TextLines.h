#pragma once
// The line of text the text drawing tests draw, and where its glyphs' ink lands.

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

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

}  // namespace talvo::render::test
