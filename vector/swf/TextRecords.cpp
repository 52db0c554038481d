/*
 * Reads DEFINETEXT's text records with their glyph entries, and font kerning records, field by
 * field from an SWFStream. Each record is read inside a FieldGroup named after it, so a listener
 * on the stream sees its fields grouped. The glyph bit widths and the text version come from the
 * caller.
 */
#include "vector/swf/TextRecords.h"

namespace talvo::xvg::swf {

GLYPHENTRY ReadGLYPHENTRY(SWFStream& stream, int32_t indexBits, int32_t advanceBits) {
    FieldGroup group(stream, "GLYPHENTRY");
    GLYPHENTRY entry;
    entry.index = static_cast<int32_t>(stream.ReadUB(indexBits, "index"));
    entry.advance = stream.ReadSB(advanceBits, "advance");
    return entry;
}

TEXTRECORD ReadTEXTRECORD(SWFStream& stream, int32_t textVersion, int32_t indexBits, int32_t advanceBits) {
    FieldGroup group(stream, "TEXTRECORD");
    TEXTRECORD record;
    record.flags = stream.ReadUI8("flags");
    // A zero flags byte is the list's end marker: the record comes back with no other field read.
    if (record.flags == 0) return record;
    if (record.HasFont()) record.font = stream.ReadUI16("font");
    if (record.HasColour()) record.colour = textVersion == 1 ? ReadRGB(stream) : ReadRGBA(stream);
    if (record.HasXOffset()) record.x_offset = stream.ReadSI16("x_offset");
    if (record.HasYOffset()) record.y_offset = stream.ReadSI16("y_offset");
    // The height shares the font flag but follows the offsets, so it is read here rather than
    // beside the font ID.
    if (record.HasFont()) record.height = stream.ReadUI16("height");
    const uint8_t count = stream.ReadUI8("glyph_count");
    // The count is one byte, so a record holds at most 255 glyphs; reserving first keeps the
    // vector from regrowing.
    record.glyphs.reserve(count);
    for (uint8_t i = 0; i < count; ++i) record.glyphs.push_back(ReadGLYPHENTRY(stream, indexBits, advanceBits));
    return record;
}

KERNINGRECORD ReadKERNINGRECORD(SWFStream& stream, bool wideCodes) {
    FieldGroup group(stream, "KERNINGRECORD");
    KERNINGRECORD record;
    record.code1 = wideCodes ? stream.ReadUI16("code1") : stream.ReadUI8("code1");
    record.code2 = wideCodes ? stream.ReadUI16("code2") : stream.ReadUI8("code2");
    // Read unsigned and cast, so 0xFFFE becomes an adjustment of -2.
    record.adjustment = static_cast<int16_t>(stream.ReadUI16("adjustment"));
    return record;
}

}  // namespace talvo::xvg::swf
