#pragma once
// Text records of DEFINETEXT with their glyph entries, and the kerning records of fonts.

#include <cstdint>
#include <vector>

#include "vector/swf/Records.h"

namespace talvo::xvg::swf {

struct GLYPHENTRY {
    int32_t index = 0;
    int32_t advance = 0;  // twips
};

struct TEXTRECORD {
    std::vector<GLYPHENTRY> glyphs;
    RGBA colour;
    int16_t x_offset = 0;
    int16_t y_offset = 0;
    uint16_t font = 0;
    uint16_t height = 0;  // twips
    uint8_t flags = 0;    // 0x08 font, 0x04 colour, 0x02 y offset, 0x01 x offset; 0 ends the list

    bool HasFont() const { return (flags & 0x08) != 0; }
    bool HasColour() const { return (flags & 0x04) != 0; }
    bool HasYOffset() const { return (flags & 0x02) != 0; }
    bool HasXOffset() const { return (flags & 0x01) != 0; }
};

struct KERNINGRECORD {
    uint16_t code1 = 0;
    uint16_t code2 = 0;
    int16_t adjustment = 0;
};

GLYPHENTRY ReadGLYPHENTRY(SWFStream& stream, int32_t indexBits, int32_t advanceBits);
// `textVersion` 1 reads colours as RGB, 2 as RGBA. A record whose flags are 0 is the end marker.
TEXTRECORD ReadTEXTRECORD(SWFStream& stream, int32_t textVersion, int32_t indexBits, int32_t advanceBits);
KERNINGRECORD ReadKERNINGRECORD(SWFStream& stream, bool wideCodes);

}  // namespace talvo::xvg::swf
