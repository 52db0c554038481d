// Shapes and placements read straight from the bytes in hand must come out as the field-by-field
// reading makes them, also where they only nearly fit that road: heads cut by their tag's length,
// the rarer parts of a placement, widths that do not fit one word of bits, and a tag of one road
// reusing the record the other road filled.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vector/swf/SwfReader.h"
#include "vector/swf/Tags.h"
#include "vector/testing/SilentFieldListener.h"
#include "vector/testing/SwfBuilder.h"

namespace talvo::xvg::swf {
namespace {

using test::BitWriter;

void AddRect(std::string& line, const RECT& r) {
    for (Twips t : {r.xmin, r.xmax, r.ymin, r.ymax}) line += " " + std::to_string(t.GetRaw());
}

void AddMatrix(std::string& line, const MATRIX& m) {
    for (int64_t v : {int64_t{m.x_scale.GetRaw()}, int64_t{m.y_scale.GetRaw()}, int64_t{m.rotate_skew0.GetRaw()},
                      int64_t{m.rotate_skew1.GetRaw()}, int64_t{m.translate_x.GetRaw()},
                      int64_t{m.translate_y.GetRaw()}}) {
        line += " " + std::to_string(v);
    }
}

void AddFill(std::string& line, const FILLSTYLE& fill) {
    line += " f" + std::to_string(fill.fill_type) + ":" + std::to_string(fill.colour.ToRGBA32()) + ":" +
            std::to_string(fill.bitmap_id) + ":" + std::to_string(fill.gradient.count);
    AddMatrix(line, fill.matrix);
}

// Every field of a shape's head or a placement, and where the tag's stream stands after it.
std::string Describe(const Tag& tag, SWFStream* stream) {
    std::string line = std::to_string(static_cast<int>(tag.code)) + " @" + std::to_string(tag.body_offset) + "+" +
                       std::to_string(tag.body_length);
    if (const auto* shape = dynamic_cast<const DEFINESHAPE*>(&tag)) {
        line += " id" + std::to_string(shape->ID) + " v" + std::to_string(shape->version);
        AddRect(line, shape->shape_bounds);
        AddRect(line, shape->edge_bounds);
        line += " " + std::to_string(shape->fill_winding_rule) + std::to_string(shape->has_scaling_strokes) +
                std::to_string(shape->has_non_scaling_strokes);
        const SHAPEWITHSTYLE& s = shape->shape;
        line += " bits" + std::to_string(s.fill_bits) + "/" + std::to_string(s.line_bits) + " sv" +
                std::to_string(s.version) + " end" + std::to_string(s.end_position) + " fin" + std::to_string(s.finished);
        for (const FILLSTYLE& fill : s.fill_styles) AddFill(line, fill);
        for (const LINESTYLE2& l : s.line_styles) {
            line += " l" + std::to_string(l.width) + ":" + std::to_string(l.colour.ToRGBA32());
            for (int v : {int{l.start_cap}, int{l.end_cap}, int{l.join}, int{l.has_fill}, int{l.no_hscale},
                          int{l.no_vscale}, int{l.pixel_hint}, int{l.no_close}, int{l.miter_limit}}) {
                line += ":" + std::to_string(v);
            }
            AddFill(line, l.fill);
        }
    }
    if (const auto* place = dynamic_cast<const PLACEOBJECT*>(&tag)) {
        line += " v" + std::to_string(place->version) + " flags" + std::to_string(ToBits(place->flags)) + " depth" +
                std::to_string(place->depth) + " id" + std::to_string(place->ID);
        AddMatrix(line, place->matrix);
        line += " cx" + std::to_string(place->cxform.has_mul) + std::to_string(place->cxform.red_mul) + " r" +
                std::to_string(place->ratio) + " clip" + std::to_string(place->clip_depth) + " '" + place->name +
                "' '" + place->class_name + "' filters" + std::to_string(place->filters.size()) + " bg" +
                std::to_string(place->background_colour.ToRGBA32()) + " blend" + std::to_string(place->blend_mode) +
                " cache" + std::to_string(place->bitmap_cache) + " vis" + std::to_string(place->visible);
    }
    line += " at" + std::to_string(stream != nullptr ? stream->GetPosition() : -1);
    return line;
}

std::vector<std::string> ReadBack(const std::vector<uint8_t>& file, uint32_t piece, bool named) {
    test::PieceReader pieces(file, piece);
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    IStreamReader& source = piece == 0 ? static_cast<IStreamReader&>(memory) : pieces;
    test::SilentFieldListener listener;
    SwfReader reader = OpenSwfReader(source, named ? &listener : nullptr);
    std::vector<std::string> lines;
    while (true) {
        TagEntry entry = reader.NextTag();
        lines.push_back(Describe(*entry.tag, entry.stream));
        if (entry.tag->code == TagCode::End || reader.IsAtEnd()) break;
    }
    return lines;
}

// A tag of only the first `length` bytes of `body`: the fields past them lie in the next tag (a
// filler follows every case), which must not show through.
std::vector<uint8_t> TagCut(uint16_t code, const std::vector<uint8_t>& body, uint32_t length) {
    return test::MakeTag(code, std::vector<uint8_t>(body.begin(), body.begin() + length));
}

std::vector<uint8_t> Shape(int32_t rectBits, uint32_t fills, bool gradient, uint32_t lines, uint32_t version,
                           uint32_t join = 0, bool filledLine = false) {
    BitWriter w;
    w.UI16(7);
    w.Rect(-3, 100, 5, -60, rectBits);
    if (version == 4) {
        w.Rect(1, 2, 3, 4, rectBits);
        w.UB(0, 5);
        w.UB(0b101, 3);
    }
    w.UI8(fills);
    for (uint32_t i = 0; i < fills; ++i) {
        if (gradient && i == 0) {
            w.UI8(0x10);
            w.Matrix(3, 4);
            w.UB(0, 4);
            w.UB(1, 4);
            w.UI8(9);
            for (uint32_t c = 0; c < (version >= 3 ? 4u : 3u); ++c) w.UI8(c + 1);
            continue;
        }
        w.UI8(0);
        for (uint32_t c = 0; c < (version >= 3 ? 4u : 3u); ++c) w.UI8(i * 16 + c);
    }
    w.UI8(lines);
    for (uint32_t i = 0; i < lines; ++i) {
        w.UI16(20 + i);
        if (version == 4) {
            w.UB(1, 2);
            w.UB(join, 2);
            w.UB(filledLine ? 1 : 0, 1);
            w.UB(0b101, 3);
            w.UB(0, 5);
            w.UB(1, 1);
            w.UB(2, 2);
            if (join == 2) w.UI16(0x0280);
            if (filledLine) {
                w.UI8(0);
                for (uint32_t c = 0; c < 4; ++c) w.UI8(0x40 + c);
                continue;
            }
        }
        for (uint32_t c = 0; c < (version >= 3 ? 4u : 3u); ++c) w.UI8(0x80 + c);
    }
    w.UB(2, 4);
    w.UB(1, 4);
    w.UB(0, 6);  // END
    return w.Get();
}

std::vector<uint8_t> Placement(uint32_t flags, uint32_t moreFlags, bool third, int32_t translateBits, bool scale) {
    BitWriter w;
    w.UI8(flags);
    if (third) w.UI8(moreFlags);
    w.UI16(3);
    if ((flags & 0x02u) != 0) w.UI16(9);
    if ((flags & 0x04u) != 0) {
        w.UB(scale ? 1 : 0, 1);
        if (scale) {
            w.UB(17, 5);
            w.SB(65536, 17);
            w.SB(-65536, 17);
        }
        w.UB(0, 1);
        w.UB(static_cast<uint32_t>(translateBits), 5);
        if (translateBits > 0) {
            w.SB(-(1 << (translateBits - 1)), translateBits);
            w.SB((1 << (translateBits - 1)) - 1, translateBits);
        }
    }
    if ((moreFlags & 0x40u) != 0) w.UI32(0x11223344);  // a background colour
    if ((moreFlags & 0x20u) != 0) w.UI8(0);           // not visible
    return w.Get();
}

// Shapes and placements at the edges of the in-place road, and just past them.
std::vector<std::vector<uint8_t>> Cases() {
    return {
        test::MakeTag(2, Shape(9, 1, false, 0, 1)),      // the common rectangle's head
        test::MakeTag(2, Shape(0, 0, false, 0, 1)),      // no bounds bits, no styles
        test::MakeTag(22, Shape(13, 3, false, 2, 2)),    // the widest bounds in one word
        test::MakeTag(32, Shape(14, 2, false, 1, 3)),    // one bit wider
        test::MakeTag(32, Shape(31, 1, true, 1, 3)),     // a gradient: read field by field
        test::MakeTag(83, Shape(9, 2, false, 2, 4, 2)),  // version-4 lines with a miter limit
        test::MakeTag(83, Shape(9, 1, false, 1, 4, 1, true)),  // a filled line
        test::MakeTag(2, Shape(9, 1, false, 0, 1)),      // plain again after both
        test::MakeTag(26, Placement(0x06, 0, false, 16, false)),
        test::MakeTag(26, Placement(0x06, 0, false, 25, false)),  // the widest translation in one word
        test::MakeTag(26, Placement(0x06, 0, false, 26, false)),
        test::MakeTag(26, Placement(0x05, 0, false, 0, false)),   // a move with an empty matrix
        test::MakeTag(26, Placement(0x07, 0, false, 12, true)),   // scaled
        test::MakeTag(26, Placement(0x01, 0, false, 0, false)),   // a move alone
        test::MakeTag(70, Placement(0x06, 0x80, true, 16, false)),  // the reserved bit set
        test::MakeTag(70, Placement(0x06, 0x20, true, 16, false)),  // a visibility byte
        test::MakeTag(70, Placement(0x06, 0x40, true, 16, false)),  // a background colour
        test::MakeTag(26, Placement(0x06, 0, false, 16, false)),
        test::MakeTag(2, Shape(9, 1, false, 0, 1), true),  // long header
        // Heads cut short by their tag's length: what lies past it reads as zeros.
        TagCut(2, Shape(9, 3, false, 0, 1), 12),          // inside the fills
        TagCut(2, Shape(9, 1, false, 0, 1), 14),          // before the bit counts
        TagCut(83, Shape(9, 1, false, 1, 4, 2), 27),      // inside the miter limit
        TagCut(26, Placement(0x06, 0, false, 16, false), 7),  // inside the matrix
        TagCut(70, Placement(0x06, 0, true, 16, false), 3),   // inside the depth
        test::MakeTag(26, Placement(0x06, 0, false, 16, false)),
    };
}

// Every case followed by a filler (a tag read the general way), then SHOWFRAME and END.
std::vector<uint8_t> CasesBody() {
    const std::vector<uint8_t> filler = test::MakeTag(255, std::vector<uint8_t>(80, 0));
    std::vector<uint8_t> body;
    for (const std::vector<uint8_t>& tag : Cases()) body = test::Concat({body, tag, filler});
    return test::Concat({body, test::MakeTag(1, {}), test::MakeTag(0, {})});
}

TEST(TagsInPlaceTest, AgreeWithNamedReadingAtTheirEdges) {
    const size_t tags = Cases().size();
    const std::vector<uint8_t> body = CasesBody();
    for (bool compressed : {false, true}) {
        const std::vector<uint8_t> file = test::MakeSwf(body, compressed);
        const std::vector<std::string> named = ReadBack(file, 0, true);
        ASSERT_GT(named.size(), 2 * tags);
        for (uint32_t piece : {0u, 4096u, 37u}) {
            EXPECT_EQ(ReadBack(file, piece, false), named) << (compressed ? "compressed" : "plain") << ", piece " << piece;
        }
    }
}

// A placement handed over as its fields alone, without a tag, carries what its tag would (every
// other field of the tag as new), and the stream stands where the tag's reading left it.
TEST(TagsInPlaceTest, PlacementsHandedOverAsFieldsAgreeWithTheirTags) {
    const std::vector<uint8_t> body = CasesBody();
    for (bool compressed : {false, true}) {
        const std::vector<uint8_t> file = test::MakeSwf(body, compressed);
        const std::vector<std::string> named = ReadBack(file, 0, true);
        InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
        SwfReader reader = OpenSwfReader(memory, nullptr);
        std::vector<std::string> lines;
        size_t handedOver = 0;
        while (true) {
            std::optional<PlainPlacement> fields;
            const TagView view = reader.NextTagView([&fields](const PlainPlacement& p) { fields = p; });
            if (view.tag == nullptr) {
                ASSERT_TRUE(fields.has_value());
                ASSERT_LT(lines.size(), named.size());
                // The tag's place and length are not handed over: the line from the version on.
                PLACEOBJECT tag;
                tag.version = fields->version;
                tag.flags = fields->flags;
                tag.depth = fields->depth;
                tag.ID = fields->ID;
                tag.matrix = fields->matrix;
                const std::string& expected = named[lines.size()];
                const std::string line = Describe(tag, &reader.GetStream());
                EXPECT_EQ(line.substr(line.find(" v")), expected.substr(expected.find(" v"))) << expected;
                lines.push_back(expected);
                ++handedOver;
                if (reader.IsAtEnd()) break;
                continue;
            }
            EXPECT_FALSE(fields.has_value());
            lines.push_back(Describe(*view.tag, view.stream));
            if (view.tag->code == TagCode::End || reader.IsAtEnd()) break;
        }
        EXPECT_EQ(lines, named) << (compressed ? "compressed" : "plain");
        // The plain placements of the cases: neither a placement with more nor one cut short.
        EXPECT_EQ(handedOver, 9u);
    }
}

// A tag given away by NextTag is the caller's: the tags read after it, handed out in place in the
// pool's records, leave it as it was read. Every third tag (in-place and general ones alike) is
// kept to the end while the others are only looked at.
TEST(TagsInPlaceTest, TagsGivenAwayStayAsReadBesideTagsLookedAt) {
    const std::vector<uint8_t> file = test::MakeSwf(CasesBody(), false);
    const std::vector<std::string> named = ReadBack(file, 0, true);
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    SwfReader reader = OpenSwfReader(memory, nullptr);
    std::vector<TagEntry> kept;  // ends before the reader
    std::vector<size_t> keptAt;
    std::vector<std::string> lines;
    while (true) {
        Tag* tag = nullptr;
        if (lines.size() % 3 == 1) {
            TagEntry entry = reader.NextTag();
            tag = entry.tag.get();
            lines.push_back(Describe(*tag, entry.stream));
            keptAt.push_back(lines.size() - 1);
            kept.push_back(std::move(entry));
        } else {
            const TagView view = reader.NextTagView();
            tag = view.tag;
            lines.push_back(Describe(*tag, view.stream));
        }
        if (tag->code == TagCode::End || reader.IsAtEnd()) break;
    }
    EXPECT_EQ(lines, named);
    ASSERT_GT(kept.size(), 10u);
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string& line = named[keptAt[i]];
        EXPECT_EQ(Describe(*kept[i].tag, nullptr), line.substr(0, line.rfind(" at")) + " at-1") << "tag " << keptAt[i];
    }
}

}  // namespace
}  // namespace talvo::xvg::swf
