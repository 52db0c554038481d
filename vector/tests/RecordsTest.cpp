// Style and shape records, the tag factory and the typed tag records.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "vector/testing/SilentFieldListener.h"
#include "vector/testing/SwfBuilder.h"
#include "vector/swf/SwfReader.h"
#include "vector/swf/Tags.h"

namespace talvo::xvg::swf {
namespace {

using test::BitWriter;

// A stream over bytes the fixture keeps.
struct Source {
    explicit Source(std::vector<uint8_t> b)
        : bytes(std::move(b)), memory(bytes.data(), static_cast<uint32_t>(bytes.size())), stream(memory) {}
    std::vector<uint8_t> bytes;
    InputMemoryStream memory;
    SWFStream stream;
};

TEST(RecordsTest, RectAndMatrix) {
    BitWriter w;
    w.UB(0, 5);  // RECT with 0 bits
    w.Align();
    w.UB(0, 1);
    w.UB(0, 1);
    w.UB(0, 5);  // MATRIX: identity, translation bits 0
    w.Align();
    w.Matrix(-40, 60, 2 * 65536);
    Source s(w.Get());
    const RECT r = ReadRECT(s.stream);
    EXPECT_EQ(r.xmax, Twips(0));
    EXPECT_EQ(s.stream.GetPosition(), 1);
    const MATRIX identity = ReadMATRIX(s.stream);
    EXPECT_EQ(identity.x_scale, Fixed(65536));
    EXPECT_EQ(identity.translate_x, Twips(0));
    const MATRIX m = ReadMATRIX(s.stream);
    EXPECT_EQ(m.x_scale, Fixed(2 * 65536));
    EXPECT_EQ(m.rotate_skew0, Fixed(0));
    EXPECT_EQ(m.translate_x, Twips(-40));
    EXPECT_EQ(m.translate_y, Twips(60));
}

TEST(RecordsTest, FillStyleArrayCountsByVersion) {
    // A count byte of 255 is the count in DEFINESHAPE, the escape to a 16-bit count later.
    BitWriter w;
    w.UI8(255);
    for (int i = 0; i < 255; ++i) {
        w.UI8(0);
        w.UI8(i);
        w.UI8(2);
        w.UI8(3);
    }
    Source v1(w.Get());
    const auto styles = ReadFillStyleArray(v1.stream, 1);
    ASSERT_EQ(styles.size(), 255u);
    EXPECT_EQ(styles[254].colour, (RGBA{254, 2, 3, 255}));

    BitWriter w2;
    w2.UI8(255);
    w2.UI16(2);
    for (int i = 0; i < 2; ++i) {
        w2.UI8(0);
        w2.UI8(1);
        w2.UI8(2);
        w2.UI8(3);
    }
    Source v2(w2.Get());
    EXPECT_EQ(ReadFillStyleArray(v2.stream, 2).size(), 2u);
}

TEST(RecordsTest, FillStyleKinds) {
    BitWriter w;
    w.UI8(0x11);  // linear gradient layout
    w.Matrix(0, 0);
    w.UB(1, 2);
    w.UB(0, 2);
    w.UB(1, 4);
    w.Align();
    w.UI8(7);
    w.UI8(1);
    w.UI8(2);
    w.UI8(3);
    w.UI8(4);
    w.UI8(0x13);  // focal: focus point after the records
    w.Matrix(0, 0);
    w.UB(0, 8);
    w.UI16(0x0180);
    w.UI8(0x41);  // bitmap
    w.UI16(9);
    w.Matrix(20, 0);
    w.UI8(0x20);  // nothing after the type
    w.UI8(0xEE);
    Source s(w.Get());
    const FILLSTYLE linear = ReadFILLSTYLE(s.stream, 3);
    EXPECT_TRUE(linear.IsGradient());
    EXPECT_EQ(linear.gradient.spread, 1);
    ASSERT_EQ(linear.gradient.count, 1);
    EXPECT_EQ(linear.gradient.records[0].colour, (RGBA{1, 2, 3, 4}));
    const FILLSTYLE focal = ReadFILLSTYLE(s.stream, 3);
    EXPECT_TRUE(focal.gradient.focal);
    EXPECT_EQ(focal.gradient.focus_point, Fixed8(0x0180));
    const FILLSTYLE bitmap = ReadFILLSTYLE(s.stream, 3);
    EXPECT_TRUE(bitmap.IsBitmap());
    EXPECT_EQ(bitmap.bitmap_id, 9);
    EXPECT_EQ(bitmap.matrix.translate_x, Twips(20));
    EXPECT_EQ(ReadFILLSTYLE(s.stream, 3).fill_type, 0x20);
    EXPECT_EQ(s.stream.ReadUI8(), 0xEE);
}

TEST(RecordsTest, LineStyle4WithMiterAndFill) {
    BitWriter w;
    w.UI16(40);
    w.UB(1, 2);  // start cap
    w.UB(2, 2);  // join: miter
    w.UB(1, 1);  // has fill
    w.UB(0, 3);
    w.UB(0, 5);
    w.UB(1, 1);  // no close
    w.UB(2, 2);  // end cap
    w.UI16(3 * 256);
    w.UI8(0);
    w.UI8(9);
    w.UI8(8);
    w.UI8(7);
    w.UI8(6);
    Source s(w.Get());
    const LINESTYLE2 line = ReadLINESTYLE2(s.stream, 4);
    EXPECT_EQ(line.width, 40);
    EXPECT_EQ(line.join, 2);
    EXPECT_EQ(line.miter_limit, 3 * 256);
    EXPECT_TRUE(line.no_close);
    EXPECT_EQ(line.end_cap, 2);
    EXPECT_EQ(line.colour, RGBA{});
    EXPECT_EQ(line.fill.colour, (RGBA{9, 8, 7, 6}));
}

TEST(RecordsTest, ShapeRecordsToEndAndNoFurther) {
    BitWriter w;
    w.UB(2, 4);  // fill bits
    w.UB(0, 4);  // line bits
    w.UB(0, 1);
    w.UB(0b10011, 5);  // new styles, fill0 and move
    w.UB(4, 5);
    w.SB(3, 4);
    w.SB(-2, 4);
    w.UB(1, 2);  // fillstyle0 with 2 fill bits
    w.Align();
    w.UI8(0);  // no fills
    w.UI8(0);  // no lines
    w.UB(3, 4);
    w.UB(0, 4);
    w.UB(1, 1);
    w.UB(1, 1);
    w.UB(2, 4);  // 4-bit deltas
    w.UB(0, 1);
    w.UB(1, 1);  // vertical
    w.SB(-5, 4);
    w.UB(1, 1);
    w.UB(0, 1);
    w.UB(0, 4);
    for (int v : {1, -1, 1, -1}) w.SB(v, 2);
    w.UB(0, 1);
    w.UB(0, 5);  // END
    w.Align();
    w.UI8(0xFF);  // bytes after END are never read as records
    Source s(w.Get());
    SHAPE shape = ReadSHAPE(s.stream, 1, static_cast<int64_t>(s.bytes.size()));
    EXPECT_EQ(shape.fill_bits, 2);
    auto records = ReadShapeRecords(shape, s.stream);
    ASSERT_EQ(records.size(), 4u);
    auto* style = static_cast<SHAPE::STYLE_RECORD*>(records[0].get());
    EXPECT_EQ(style->move_x, Twips(3));
    EXPECT_EQ(style->move_y, Twips(-2));
    EXPECT_EQ(style->fillstyle0, 1);
    EXPECT_EQ(shape.fill_bits, 3);  // replaced by the new styles
    auto* vertical = static_cast<SHAPE::STRAIGHT_EDGE_RECORD*>(records[1].get());
    EXPECT_EQ(vertical->x, 0);
    EXPECT_EQ(vertical->y, -5);
    auto* curve = static_cast<SHAPE::CURVED_EDGE_RECORD*>(records[2].get());
    EXPECT_EQ(curve->cp_y, -1);
    EXPECT_EQ(records[3]->type, SHAPE::RecordType::End);
    EXPECT_EQ(shape.NextRecord(s.stream), nullptr);
}

// A MATRIX with its scale and its rotation each there or not, every part 1 to 31 bits wide (the
// translation also 0 where `emptyTranslation`), the values from `value(bits)`.
template <class Next, class Value>
void WriteMatrix(BitWriter& w, Next& next, Value& value, bool emptyTranslation) {
    w.Align();
    for (int32_t part = 0; part < 2; ++part) {
        const bool present = next(2) == 0;
        w.UB(present ? 1 : 0, 1);
        if (!present) continue;
        const auto bits = static_cast<int32_t>(next(31) + 1);
        w.UB(static_cast<uint32_t>(bits), 5);
        w.SB(value(bits), bits);
        w.SB(value(bits), bits);
    }
    const auto bits = static_cast<int32_t>(emptyTranslation ? next(32) : next(31) + 1);
    w.UB(static_cast<uint32_t>(bits), 5);
    if (bits > 0) {
        w.SB(value(bits), bits);
        w.SB(value(bits), bits);
    }
}

// Several buffers' worth of shape records of every kind and width (new styles among them), then
// RECTs and MATRIXes; the last record is cut by the body's limit. In `version` 4 some new styles
// end with a line's bitmap fill, whose matrix leaves the records after them starting inside a byte.
std::vector<uint8_t> ManyRecords(uint32_t seed, int32_t version = 3) {
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    auto signedIn = [&next](int32_t bits) {
        return static_cast<int32_t>(next(1u << (bits - 1))) * (next(2) == 0 ? 1 : -1);
    };
    BitWriter w;
    w.UB(4, 4);  // fill bits
    w.UB(3, 4);  // line bits
    int32_t fillBits = 4, lineBits = 3;
    for (int32_t i = 0; i < 6000; ++i) {
        const uint32_t kind = next(10);
        if (kind == 0) {
            const bool newStyles = next(8) == 0;
            w.UB(0, 1);
            const uint32_t flags = (newStyles ? 0x10u : 0u) | (next(15) + 1);
            w.UB(flags, 5);
            if (flags & 1u) {
                const auto bits = static_cast<int32_t>(next(31) + 1);
                w.UB(static_cast<uint32_t>(bits), 5);
                w.SB(signedIn(bits), bits);
                w.SB(signedIn(bits), bits);
            }
            if (flags & 2u) w.UB(next(1u << fillBits), fillBits);
            if (flags & 4u) w.UB(next(1u << fillBits), fillBits);
            if (flags & 8u) w.UB(next(1u << lineBits), lineBits);
            if (newStyles && version == 4 && next(2) == 0) {
                w.UI8(0);  // no fills, one line filled with a bitmap
                w.UI8(1);
                w.UI16(next(400));
                w.UB(0, 2);  // start cap
                w.UB(0, 2);  // round join
                w.UB(1, 1);  // has_fill
                w.UB(0, 11);
                w.UI8(0x41);
                w.UI16(next(65536));
                w.Align();  // a matrix of a translation alone, not aligned after
                w.UB(0, 2);
                const auto bits = static_cast<int32_t>(next(20) + 2);
                w.UB(static_cast<uint32_t>(bits), 5);
                w.SB(signedIn(bits), bits);
                w.SB(signedIn(bits), bits);
                fillBits = static_cast<int32_t>(next(16));
                lineBits = static_cast<int32_t>(next(16));
                w.UB(static_cast<uint32_t>(fillBits), 4);
                w.UB(static_cast<uint32_t>(lineBits), 4);
            } else if (newStyles) {
                w.UI8(1);  // one solid fill (RGBA), no lines
                w.UI8(0);
                for (int32_t c = 0; c < 4; ++c) w.UI8(next(256));
                w.UI8(0);
                fillBits = static_cast<int32_t>(next(16));
                lineBits = static_cast<int32_t>(next(16));
                w.UB(static_cast<uint32_t>(fillBits), 4);
                w.UB(static_cast<uint32_t>(lineBits), 4);
            }
        } else {
            const auto bits = static_cast<int32_t>(next(16) + 2);
            w.UB(1, 1);
            const bool straight = kind < 6;
            w.UB(straight ? 1 : 0, 1);
            w.UB(static_cast<uint32_t>(bits - 2), 4);
            if (straight) {
                const uint32_t form = next(3);
                w.UB(form == 0 ? 1 : 0, 1);
                if (form != 0) w.UB(form == 1 ? 1 : 0, 1);
                for (uint32_t k = 0; k < (form == 0 ? 2u : 1u); ++k) w.SB(signedIn(bits), bits);
            } else {
                for (int32_t k = 0; k < 4; ++k) w.SB(signedIn(bits), bits);
            }
        }
    }
    w.UB(0, 6);  // END
    for (int32_t i = 0; i < 3000; ++i) {
        if (next(2) == 0) {
            w.Rect(signedIn(20), signedIn(20), signedIn(20), signedIn(20), static_cast<int32_t>(next(31) + 1));
        } else {
            WriteMatrix(w, next, signedIn, false);
        }
    }
    return w.Get();
}

// Reads the records, RECTs and MATRIXes back as text, one line each, then where the stream stands.
// How the records are pulled: one by one, all handed to a visitor as records, or all handed to a
// visitor of edges.
enum class Pull : uint8_t { Next, ForEach, ForEachEdge };

// Makes the lines ReadBack makes of records from the edge visitor's calls.
struct EdgeLines {
    std::vector<std::string>& lines;
    const std::function<void(const SHAPE::RECORD*)>& add;
    void Straight(int32_t dx, int32_t dy) {
        lines.push_back("1 " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void Curved(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
        std::string line = "2";
        for (int32_t v : {cdx, cdy, adx, ady}) line += " " + std::to_string(v);
        lines.push_back(line);
    }
    void Style(const SHAPE::STYLE_RECORD& style) { add(&style); }
    void End() { lines.push_back("4"); }
};

std::vector<std::string> ReadBack(const std::vector<uint8_t>& bytes, uint32_t piece, uint32_t limit, bool named,
                                  Pull pull = Pull::Next, int32_t version = 3) {
    test::PieceReader pieces(bytes, piece);
    BufferedStreamReader buffered(&pieces);
    SWFStream stream(buffered, limit);
    test::SilentFieldListener listener;
    if (named) stream.SetListener(&listener);
    std::vector<std::string> lines;
    SHAPE shape = ReadSHAPE(stream, version, limit);
    {
        ShapeRecordReader records(shape, stream);
        const std::function<void(const SHAPE::RECORD*)> add = [&lines, &shape](const SHAPE::RECORD* r) {
            std::string line = std::to_string(static_cast<int32_t>(r->type));
            if (r->type == SHAPE::RecordType::StyleChange) {
                const auto& s = static_cast<const SHAPE::STYLE_RECORD&>(*r);
                for (int32_t v : {s.move_x.GetRaw(), s.move_y.GetRaw(), s.fillstyle0, s.fillstyle1, s.linestyle,
                                  static_cast<int32_t>(s.fill_styles.size()), static_cast<int32_t>(shape.fill_bits),
                                  static_cast<int32_t>(shape.line_bits)}) {
                    line += " " + std::to_string(v);
                }
                if (!s.fill_styles.empty()) line += " c" + std::to_string(s.fill_styles[0].colour.ToRGBA32());
            } else if (r->type == SHAPE::RecordType::StraightEdge) {
                const auto& e = static_cast<const SHAPE::STRAIGHT_EDGE_RECORD&>(*r);
                line += " " + std::to_string(e.x) + " " + std::to_string(e.y);
            } else if (r->type == SHAPE::RecordType::CurvedEdge) {
                const auto& c = static_cast<const SHAPE::CURVED_EDGE_RECORD&>(*r);
                for (int32_t v : {c.cp_x, c.cp_y, c.x, c.y}) line += " " + std::to_string(v);
            }
            lines.push_back(line);
        };
        if (pull == Pull::Next) {
            while (const SHAPE::RECORD* r = records.Next()) add(r);
        } else if (pull == Pull::ForEach) {
            records.ForEach([&add](const SHAPE::RECORD& r) { add(&r); });
        } else {
            records.ForEachEdge(EdgeLines{lines, add});
        }
    }
    lines.push_back("records end at " + std::to_string(stream.GetPosition()));
    for (int32_t i = 0; i < 3000 && !stream.AtEnd(); ++i) {
        // The writer alternates at random; reading each as both shows the same bits either way.
        const RECT r = ReadRECT(stream);
        const MATRIX m = ReadMATRIX(stream);
        std::string line;
        for (int32_t v : {r.xmin.GetRaw(), r.xmax.GetRaw(), r.ymin.GetRaw(), r.ymax.GetRaw(), m.x_scale.GetRaw(),
                          m.y_scale.GetRaw(), m.rotate_skew0.GetRaw(), m.rotate_skew1.GetRaw(),
                          m.translate_x.GetRaw(), m.translate_y.GetRaw()}) {
            line += std::to_string(v) + " ";
        }
        lines.push_back(line);
    }
    lines.push_back("ends at " + std::to_string(stream.GetPosition()) + (stream.AtEnd() ? " at end" : ""));
    return lines;
}

// The fast readers take bits from the bytes in place and hand a record that runs past them back to
// the stream: they must read exactly what the field-by-field reading reads, wherever the buffers
// and the body's limit cut the data, whether the records are pulled one by one or visited (as
// records or as edges), and whether they start on a whole byte or inside one.
TEST(RecordsTest, InPlaceReadingAgreesWithNamedReading) {
    for (const auto& [seed, version] : {std::pair{1u, 3}, std::pair{2u, 3}, std::pair{3u, 3}, std::pair{4u, 4}}) {
        const std::vector<uint8_t> bytes = ManyRecords(seed, version);
        ASSERT_GT(bytes.size(), 3u * BufferedStreamReader::kBufferSize);
        for (uint32_t piece : {8192u, 777u, 13u}) {
            for (uint32_t limit : {static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()) - 3u,
                                   20000u + seed}) {
                const std::vector<std::string> fast = ReadBack(bytes, piece, limit, false, Pull::Next, version);
                const std::vector<std::string> named = ReadBack(bytes, piece, limit, true, Pull::Next, version);
                ASSERT_EQ(fast, named) << "seed " << seed << ", piece " << piece << ", limit " << limit;
                for (Pull pull : {Pull::ForEach, Pull::ForEachEdge}) {
                    ASSERT_EQ(ReadBack(bytes, piece, limit, false, pull, version), named)
                        << "visited " << (pull == Pull::ForEach ? "records" : "edges") << "; seed " << seed
                        << ", piece " << piece << ", limit " << limit;
                }
                EXPECT_GT(fast.size(), limit < 20100 ? 3000u : 6000u);
            }
        }
    }
}

// The records of a file's shapes are decoded into places kept with the tag the reader reuses from
// shape to shape: new styles read for one shape must not show in a later shape's style change,
// whichever way its records are pulled.
TEST(RecordsTest, NewStylesStayWithTheirShape) {
    const auto shape = [](bool newStyles) {
        BitWriter w;
        w.UI16(1);
        w.Rect(0, 100, 0, 100, 8);
        w.UI8(0);  // no fills
        w.UI8(0);  // no lines
        w.UB(1, 4);
        w.UB(0, 4);
        w.UB(0b000100, 6);  // fill 1
        w.UB(1, 1);
        for (int32_t i = 0; i < 8; ++i) {  // straight edges: enough bytes for a run over them
            w.UB(0b11, 2);
            w.UB(0, 4);
            w.UB(1, 1);
            w.SB(1, 2);
            w.SB(1, 2);
        }
        if (newStyles) {  // the shape's last style change
            w.UB(0b010000, 6);
            w.UI8(1);  // a solid fill
            w.UI8(0);
            for (uint32_t c : {0x11u, 0x22u, 0x33u}) w.UI8(c);
            w.UI8(0);
            w.UB(1, 4);
            w.UB(0, 4);
        }
        w.UB(0, 6);  // END
        return test::MakeTag(22, w.Get());
    };
    // A filler after them: the shapes lie in hand with room to spare, and are read in place.
    const std::vector<uint8_t> file = test::MakeSwf(
        test::Concat({shape(true), shape(false), shape(true), shape(false),
                      test::MakeTag(255, std::vector<uint8_t>(100, 0)), test::MakeTag(0, {})}),
        false);
    for (Pull pull : {Pull::Next, Pull::ForEach, Pull::ForEachEdge}) {
        InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
        SwfReader reader = OpenSwfReader(memory, nullptr);
        std::string fills;
        for (TagView view = reader.NextTagView(); view.tag->code != TagCode::End; view = reader.NextTagView()) {
            if (view.tag->code != TagCode::DefineShape2) continue;
            ShapeRecordReader records(static_cast<DEFINESHAPE&>(*view.tag).shape, *view.stream);
            const auto add = [&fills](const SHAPE::RECORD& record) {
                if (record.type != SHAPE::RecordType::StyleChange) return;
                fills += std::to_string(static_cast<const SHAPE::STYLE_RECORD&>(record).fill_styles.size());
            };
            if (pull == Pull::Next) {
                while (const SHAPE::RECORD* record = records.Next()) add(*record);
            } else if (pull == Pull::ForEach) {
                records.ForEach(add);
            } else {
                std::vector<std::string> unused;
                const std::function<void(const SHAPE::RECORD*)> style = [&add](const SHAPE::RECORD* r) { add(*r); };
                records.ForEachEdge(EdgeLines{unused, style});
            }
            fills += " ";
        }
        EXPECT_EQ(fills, "01 0 01 0 ") << static_cast<int>(pull);
    }
}

// A version-4 style block of `fills` fill styles and `lines` line styles of every kind, then the
// bit counts and the marker 0xBEEF.
std::vector<uint8_t> ManyStyles(uint32_t seed, uint32_t fills, uint32_t lines) {
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    BitWriter w;
    const auto fill = [&w, &next] {
        constexpr std::array<uint8_t, 6> kTypes{0x00, 0x10, 0x12, 0x13, 0x41, 0x20};
        const uint8_t type = kTypes[next(kTypes.size())];
        w.UI8(type);
        if (type == 0x00) {
            for (int32_t c = 0; c < 4; ++c) w.UI8(next(256));
        } else if ((type & 0xf0) == 0x10) {
            w.Matrix(static_cast<int32_t>(next(5000)), -static_cast<int32_t>(next(5000)), next(2) == 0 ? 0 : 70000);
            const uint32_t count = next(15) + 1;
            w.UB(next(4), 2);
            w.UB(next(4), 2);
            w.UB(count, 4);
            for (uint32_t r = 0; r < 5 * count; ++r) w.UI8(next(256));
            if (type == 0x13) w.UI16(next(65536));
        } else if (type == 0x41) {
            w.UI16(next(65536));
            w.Matrix(static_cast<int32_t>(next(100)), 7);
        }
    };
    w.UI8(255);
    w.UI16(fills);
    for (uint32_t i = 0; i < fills; ++i) fill();
    w.UI8(255);
    w.UI16(lines);
    for (uint32_t i = 0; i < lines; ++i) {
        w.UI16(next(400));
        const bool hasFill = next(3) == 0;
        const uint32_t join = next(3);
        w.UB(next(4), 2);
        w.UB(join, 2);
        w.UB(hasFill ? 1 : 0, 1);
        w.UB(next(8), 3);  // no_hscale, no_vscale, pixel_hint
        w.UB(0, 5);
        w.UB(next(2), 1);
        w.UB(next(4), 2);
        if (join == 2) w.UI16(next(65536));
        if (hasFill) {
            fill();
        } else {
            for (int32_t c = 0; c < 4; ++c) w.UI8(next(256));
        }
    }
    w.UB(5, 4);
    w.UB(3, 4);
    w.UI16(0xBEEF);
    return w.Get();
}

std::string Describe(const FILLSTYLE& f) {
    std::string text = std::to_string(f.fill_type) + " " + std::to_string(f.colour.ToRGBA32()) + " " +
                       std::to_string(f.bitmap_id) + " " + std::to_string(f.matrix.x_scale.GetRaw()) + " " +
                       std::to_string(f.matrix.translate_x.GetRaw()) + " " +
                       std::to_string(f.matrix.translate_y.GetRaw()) + " g" + std::to_string(f.gradient.spread) +
                       std::to_string(f.gradient.interpolation) + " " + std::to_string(f.gradient.focal) + " " +
                       std::to_string(f.gradient.focus_point.GetRaw());
    for (uint8_t i = 0; i < f.gradient.count; ++i) {
        text += " " + std::to_string(f.gradient.records[i].ratio) + ":" +
                std::to_string(f.gradient.records[i].colour.ToRGBA32());
    }
    return text;
}

std::vector<std::string> ReadStylesBack(const std::vector<uint8_t>& bytes, uint32_t piece, uint32_t limit, bool named) {
    test::PieceReader pieces(bytes, piece);
    BufferedStreamReader buffered(&pieces);
    SWFStream stream(buffered, limit);
    test::SilentFieldListener listener;
    if (named) stream.SetListener(&listener);
    SHAPEWITHSTYLE shape;
    ReadSHAPEWITHSTYLE(stream, 4, limit, shape);
    std::vector<std::string> lines;
    for (const FILLSTYLE& f : shape.fill_styles) lines.push_back(Describe(f));
    for (const LINESTYLE2& l : shape.line_styles) {
        lines.push_back(std::to_string(l.width) + " " + std::to_string(l.start_cap) + std::to_string(l.join) +
                        std::to_string(l.end_cap) + std::to_string(l.has_fill) + std::to_string(l.no_hscale) +
                        std::to_string(l.no_close) + " " + std::to_string(l.miter_limit) + " " +
                        std::to_string(l.colour.ToRGBA32()) + " " + (l.has_fill ? Describe(l.fill) : ""));
    }
    const uint16_t marker = stream.ReadUI16();
    lines.push_back("bits " + std::to_string(shape.fill_bits) + " " + std::to_string(shape.line_bits) + " then " +
                    std::to_string(marker) + " at " + std::to_string(stream.GetPosition()));
    return lines;
}

// Style arrays longer than a buffer are read in runs over the bytes in place, each element that
// runs past them from the stream: the styles must be those the field-by-field reading gives,
// wherever the buffers and the body's limit cut the data.
TEST(RecordsTest, LongStyleArraysAgreeWithNamedReading) {
    for (uint32_t seed : {1u, 2u}) {
        const std::vector<uint8_t> bytes = ManyStyles(seed, 2000, 600);
        ASSERT_GT(bytes.size(), 4u * BufferedStreamReader::kBufferSize);
        const auto size = static_cast<uint32_t>(bytes.size());
        for (uint32_t piece : {8192u, 777u, 13u}) {
            for (uint32_t limit : {size, size - 3u, size / 2 + seed}) {
                const std::vector<std::string> named = ReadStylesBack(bytes, piece, limit, true);
                ASSERT_EQ(ReadStylesBack(bytes, piece, limit, false), named)
                    << "seed " << seed << ", piece " << piece << ", limit " << limit;
                if (limit == size) {
                    ASSERT_EQ(named.size(), 2601u);
                    EXPECT_EQ(named.back(), "bits 5 3 then 48879 at " + std::to_string(size));
                }
            }
        }
    }
}

// Opens the tags as a whole file and returns each tag's record.
std::vector<std::unique_ptr<Tag>> ReadTags(const std::vector<uint8_t>& tags) {
    static std::vector<uint8_t> file;
    file = test::MakeSwf(tags, false);
    static std::unique_ptr<InputMemoryStream> memory;
    memory = std::make_unique<InputMemoryStream>(file.data(), static_cast<uint32_t>(file.size()));
    SwfReader reader = OpenSwfReader(*memory, nullptr);
    std::vector<std::unique_ptr<Tag>> out;
    while (true) {
        TagEntry entry = reader.NextTag();
        const bool end = entry.tag->code == TagCode::End;
        out.push_back(std::move(entry.tag));
        if (end) break;
    }
    return out;
}

TEST(RecordsTest, TagHeadersAndNames) {
    EXPECT_STREQ(SwfTagName(9), "SETBACKGROUND");
    EXPECT_STREQ(SwfTagName(27), "?");
    EXPECT_STREQ(SwfTagName(93), "ENABLETELEMETRY");
    EXPECT_STREQ(SwfTagName(94), "?");
    EXPECT_FALSE(IsKnownSwfTagCode(94));
    const auto tags = ReadTags(test::Concat({test::MakeTag(12, std::vector<uint8_t>(62, 1)),
                                             test::MakeTag(12, std::vector<uint8_t>(5, 2), true),
                                             test::MakeTag(9, {1, 2, 3})}));
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[0]->body_length, 62u);
    EXPECT_EQ(tags[0]->body_offset, 8 + 13 + 2);
    EXPECT_EQ(tags[1]->body_offset, tags[0]->GetEnd() + 6);
    auto* background = dynamic_cast<SETBACKGROUNDCOLOR*>(tags[2].get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->b, 3);
}

TEST(RecordsTest, SignaturesAndHeader) {
    for (std::string signature : {"FWT", "XWS"}) {
        std::vector<uint8_t> bytes(signature.begin(), signature.end());
        bytes.resize(20, 0);
        test::PieceReader source(bytes, 100);
        SwfReader reader = OpenSwfReader(source, nullptr);
        EXPECT_EQ(reader.GetKind(), SwfKind::NotRecognised);
        EXPECT_FALSE(reader.IsValid());
        EXPECT_EQ(source.GetPosition(), 20);  // the file reader buffers, but decides on 3 bytes
    }
    std::vector<uint8_t> zws = test::MakeSwf({}, false);
    zws[0] = 'Z';
    test::PieceReader source(zws, 100);
    SwfReader reader = OpenSwfReader(source, nullptr);
    EXPECT_EQ(reader.GetKind(), SwfKind::Lzma);
    EXPECT_EQ(reader.GetStream().GetPosition(), 8);

    const std::vector<uint8_t> file = test::MakeSwf(test::MakeTag(1, {}), true);
    test::PieceReader cws(file, 100);
    SwfReader compressed = OpenSwfReader(cws, nullptr);
    EXPECT_TRUE(compressed.IsCompressed());
    EXPECT_EQ(compressed.GetFrameSize().xmax, Twips(11000));
    EXPECT_EQ(compressed.GetFrameRate(), Fixed8(24 * 256));
    EXPECT_EQ(compressed.NextTag().tag->code, TagCode::ShowFrame);
    EXPECT_TRUE(compressed.IsAtEnd());  // the 8 header bytes count toward the file length
    EXPECT_EQ(compressed.NextTag().tag->code, TagCode::End);  // past the data: END again
}

TEST(RecordsTest, PlaceObjectVersions) {
    BitWriter p1;
    p1.UI16(3);
    p1.UI16(7);
    p1.Matrix(20, 40);
    BitWriter p1cx = p1;
    p1cx.UB(1, 1);
    p1cx.UB(0, 1);
    p1cx.UB(8, 4);
    for (int v : {10, 20, 30}) p1cx.SB(v, 8);
    BitWriter p3;
    p3.UB(0b00000110, 8);  // read first to last: ..., has_matrix, has_character_id, has_move
    p3.UB(0, 1);
    p3.UB(0b0110000, 7);  // has_visible, has_image
    p3.UI16(5);           // depth
    p3.UI16(9);           // ID
    p3.Matrix(0, 0);
    p3.UI8(0);            // visible
    BitWriter p3bg;
    p3bg.UB(0b00000000, 8);
    p3bg.UB(0, 1);
    p3bg.UB(0b1100001, 7);  // opaque background, visible, filter list
    p3bg.UI16(5);
    p3bg.UI8(1);  // one filter: blur
    p3bg.UI8(1);
    p3bg.UI32(65536);
    p3bg.UI32(65536);
    p3bg.UB(2, 5);
    p3bg.UB(0, 3);
    p3bg.UI8(1);  // visible
    for (int v : {1, 2, 3, 4}) p3bg.UI8(v);
    BitWriter p3class;  // a class name (a string) between the depth and the character and matrix
    p3class.UB(0b00000110, 8);
    p3class.UB(0, 1);
    p3class.UB(0b0001000, 7);
    p3class.UI16(6);
    for (char c : std::string("Star")) p3class.UI8(static_cast<uint8_t>(c));
    p3class.UI8(0);
    p3class.UI16(11);
    p3class.Matrix(60, 80);
    const auto tags = ReadTags(test::Concat({test::MakeTag(4, p1.Get()), test::MakeTag(4, p1cx.Get()),
                                             test::MakeTag(70, p3.Get()), test::MakeTag(70, p3bg.Get()),
                                             test::MakeTag(70, p3class.Get())}));
    auto* plain = dynamic_cast<PLACEOBJECT*>(tags[0].get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->flags, PlaceFlag::HasMatrix | PlaceFlag::HasCharacterId);
    EXPECT_EQ(plain->matrix.translate_y, Twips(40));
    auto* withCx = dynamic_cast<PLACEOBJECT*>(tags[1].get());
    EXPECT_TRUE(withCx->Has(PlaceFlag::HasCxform));
    EXPECT_EQ(withCx->cxform.red_add, 10);
    EXPECT_FALSE(withCx->cxform.with_alpha);
    auto* three = dynamic_cast<PLACEOBJECT*>(tags[2].get());
    EXPECT_TRUE(three->Has(PlaceFlag::HasVisible));
    EXPECT_TRUE(three->Has(PlaceFlag::HasImage));
    EXPECT_FALSE(three->Has(PlaceFlag::HasClassName));
    EXPECT_EQ(three->ID, 9);
    EXPECT_EQ(three->visible, 0);
    auto* background = dynamic_cast<PLACEOBJECT*>(tags[3].get());
    ASSERT_EQ(background->filters.size(), 1u);
    EXPECT_EQ(background->filters[0]->kind, FilterKind::Blur);
    EXPECT_EQ(background->visible, 1);
    EXPECT_EQ(background->background_colour, (RGBA{1, 2, 3, 4}));
    auto* named = dynamic_cast<PLACEOBJECT*>(tags[4].get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->class_name, "Star");
    EXPECT_EQ(named->depth, 6);
    EXPECT_EQ(named->ID, 11);
    EXPECT_EQ(named->matrix.translate_x, Twips(60));
    EXPECT_EQ(named->matrix.translate_y, Twips(80));
}

// What a shape or placement tag read, as text.
std::string DescribeTag(const Tag& tag) {
    std::string text = std::to_string(ToBits(tag.code));
    auto add = [&text](int64_t v) { text += " " + std::to_string(v); };
    if (const auto* shape = dynamic_cast<const DEFINESHAPE*>(&tag)) {
        for (int64_t v : {int64_t{shape->ID}, int64_t{shape->version}, int64_t{shape->edge_bounds.xmax.GetRaw()},
                          int64_t{shape->fill_winding_rule}, int64_t{shape->has_scaling_strokes},
                          static_cast<int64_t>(shape->shape.fill_styles.size()),
                          static_cast<int64_t>(shape->shape.line_styles.size()), int64_t{shape->shape.fill_bits},
                          int64_t{shape->shape.finished}}) {
            add(v);
        }
        for (const FILLSTYLE& fill : shape->shape.fill_styles) {
            add(fill.fill_type);
            add(fill.colour.ToRGBA32());
            add(fill.gradient.count);
            for (uint8_t i = 0; i < fill.gradient.count; ++i) add(fill.gradient.records[i].colour.ToRGBA32());
        }
        for (const LINESTYLE2& line : shape->shape.line_styles) add(line.colour.ToRGBA32());
    }
    if (const auto* place = dynamic_cast<const PLACEOBJECT*>(&tag)) {
        for (int64_t v : {int64_t{ToBits(place->flags)}, int64_t{place->depth}, int64_t{place->ID},
                          int64_t{place->matrix.translate_x.GetRaw()}, static_cast<int64_t>(place->filters.size()),
                          int64_t{place->background_colour.ToRGBA32()}, int64_t{place->visible}}) {
            add(v);
        }
        text += " " + place->name;
    }
    return text;
}

// The reader hands each shape and placement the record of the one before it to fill again: what
// the earlier one held must not show through in a later, smaller one.
TEST(RecordsTest, ReusedTagsReadAsFresh) {
    BitWriter big;
    big.UI16(1);
    big.Rect(0, 100, 0, 100);
    big.Rect(0, 90, 0, 90);
    big.UB(0, 5);
    big.UB(0b101, 3);  // fill_winding_rule, has_scaling_strokes
    big.UI8(2);        // fills: a linear gradient of two colours, a solid
    big.UI8(0x10);
    big.Matrix(0, 0);
    big.UB(0, 2);
    big.UB(0, 2);
    big.UB(2, 4);
    for (int r : {0, 255}) {
        big.UI8(static_cast<uint32_t>(r));
        for (int c : {r, 1, 2, 3}) big.UI8(static_cast<uint32_t>(c));
    }
    big.UI8(0x00);
    for (int c : {9, 8, 7, 6}) big.UI8(static_cast<uint32_t>(c));
    big.UI8(1);  // a line
    big.UI16(20);
    big.UB(0, 16);
    for (int c : {5, 5, 5, 5}) big.UI8(static_cast<uint32_t>(c));
    big.UB(2, 4);
    big.UB(1, 4);
    big.UB(0, 6);  // END
    BitWriter small;
    small.UI16(2);
    small.Rect(0, 10, 0, 10);
    small.UI8(0);
    small.UI8(0);
    small.UB(0, 4);
    small.UB(0, 4);
    small.UB(0, 6);
    BitWriter named;
    named.UB(0b00100110, 8);  // has_name, has_matrix, has_character_id
    named.UB(0, 1);
    named.UB(0b1100001, 7);   // opaque background, visible, filter list
    named.UI16(5);
    named.UI16(9);
    named.Matrix(40, 60);
    named.String("first");
    named.UI8(1);  // one filter: blur
    named.UI8(1);
    named.UI32(65536);
    named.UI32(65536);
    named.UB(2, 5);
    named.UB(0, 3);
    named.UI8(0);  // not visible
    for (int v : {1, 2, 3, 4}) named.UI8(static_cast<uint32_t>(v));
    BitWriter bare;
    bare.UB(0, 8);
    bare.UI16(6);
    const std::vector<uint8_t> tags = test::Concat({test::MakeTag(83, big.Get()), test::MakeTag(32, small.Get()),
                                                    test::MakeTag(83, big.Get()), test::MakeTag(70, named.Get()),
                                                    test::MakeTag(26, bare.Get()), test::MakeTag(70, named.Get())});
    std::vector<std::string> kept;
    for (const auto& tag : ReadTags(tags)) kept.push_back(DescribeTag(*tag));

    const std::vector<uint8_t> file = test::MakeSwf(tags, true);
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    SwfReader reader = OpenSwfReader(memory, nullptr);
    std::vector<std::string> reused;
    while (true) {
        TagEntry entry = reader.NextTag();
        reused.push_back(DescribeTag(*entry.tag));
        if (entry.tag->code == TagCode::End) break;
    }
    ASSERT_EQ(reused, kept);
    EXPECT_NE(kept[0], kept[1]);
    EXPECT_EQ(kept[0], kept[2]);
    EXPECT_EQ(kept[3], kept[5]);
    EXPECT_EQ(kept[3].substr(kept[3].size() - 6), " first");
    EXPECT_EQ(kept[4], "26 0 6 0 0 0 0 1 ");
}

// Shapes and placements of every head the reader takes straight from the bytes in hand and of some
// it leaves to the general reading: every shape version, bounds of every width, no, few and
// hundreds of solid fills (a gradient among them now and then), plain lines and version-4 lines,
// placements that move, place with a matrix of every part, or carry a name.
std::vector<uint8_t> ManyHeads(uint32_t seed) {
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    auto signedIn = [&next](int32_t bits) { return static_cast<int32_t>(next(1u << bits)) - (1 << (bits - 1)); };
    auto rect = [&](BitWriter& w) {
        const auto bits = static_cast<int32_t>(next(31) + 1);
        w.Rect(signedIn(bits), signedIn(bits), signedIn(bits), signedIn(bits), bits);
    };
    std::vector<uint8_t> tags;
    for (uint16_t id = 1; id <= 1500; ++id) {
        BitWriter w;
        if (next(3) == 0) {
            const uint32_t form = next(4);  // move; character and matrix; the same with a name; a move with a matrix
            const bool character = form == 1 || form == 2, matrix = form != 0;
            w.UB(0, 2);
            w.UB(form == 2 ? 1 : 0, 1);  // has_name
            w.UB(0, 2);
            w.UB(matrix ? 1 : 0, 1);
            w.UB(character ? 1 : 0, 1);
            w.UB(1, 1);  // has_move
            w.UI16(id);
            if (character) w.UI16(id - 1u);
            if (matrix) {
                WriteMatrix(w, next, signedIn, true);
            }
            if (form == 2) w.String("n" + std::to_string(id));
            tags = test::Concat({tags, test::MakeTag(26, w.Get(), next(2) == 0)});
            continue;
        }
        constexpr std::array<uint16_t, 4> kCodes{2, 22, 32, 83};
        const uint32_t version = next(4) + 1;
        const bool alpha = version >= 3;
        w.UI16(id);
        rect(w);
        if (version == 4) {
            rect(w);
            w.UI8(next(8));
        }
        constexpr std::array<uint32_t, 5> kFills{0, 1, 2, 3, 300};
        const uint32_t fills = version == 1 ? next(4) : kFills[next(5)];
        if (fills >= 255) {
            w.UI8(255);
            w.UI16(fills);
        } else {
            w.UI8(fills);
        }
        // Mostly solid fills; now and then a linear, radial or focal gradient, a bitmap fill or
        // a type of no known kind (its type byte alone). A bitmap fill ends inside a byte: where
        // it fills the last line, the bit counts follow in that byte.
        const auto fill = [&](BitWriter& out, bool withAlpha) {
            const auto colour = [&] {
                for (uint32_t c = 0; c < (withAlpha ? 4u : 3u); ++c) out.UI8(next(256));
            };
            switch (next(16)) {
                case 0: case 1: case 2: {
                    constexpr std::array<uint8_t, 3> kGradients{0x10, 0x12, 0x13};
                    const uint8_t type = kGradients[next(3)];
                    out.UI8(type);
                    WriteMatrix(out, next, signedIn, true);
                    const uint32_t records = next(16);
                    out.Align();
                    out.UB(next(4), 2);
                    out.UB(next(4), 2);
                    out.UB(records, 4);
                    for (uint32_t r = 0; r < records; ++r) {
                        out.UI8(next(256));
                        colour();
                    }
                    if (type == 0x13) out.UI16(next(65536));
                    break;
                }
                case 3:
                    out.UI8(0x40 + next(4));
                    out.UI16(next(65536));
                    WriteMatrix(out, next, signedIn, true);
                    break;
                case 4:
                    out.UI8(0x20 + next(16));
                    break;
                default:
                    out.UI8(0);
                    colour();
                    break;
            }
        };
        for (uint32_t i = 0; i < fills; ++i) fill(w, alpha);
        const uint32_t lines = next(3);
        w.UI8(lines);
        for (uint32_t i = 0; i < lines; ++i) {
            w.UI16(next(400));
            if (version == 4) {
                // Caps, any join (a miter limit after a miter join), a fill now and then.
                const uint32_t join = next(4), filled = next(3) == 0 ? 1u : 0u;
                w.UB(next(4), 2);
                w.UB(join, 2);
                w.UB(filled, 1);
                w.UB(next(8), 3);
                w.UB(0, 5);
                w.UB(next(2), 1);
                w.UB(next(4), 2);
                if (join == 2) w.UI16(next(65536));
                if (filled != 0) {
                    fill(w, true);
                    continue;
                }
            }
            for (uint32_t c = 0; c < (alpha ? 4u : 3u); ++c) w.UI8(next(256));
        }
        const auto fillBits = static_cast<int32_t>(next(16)), lineBits = static_cast<int32_t>(next(16));
        w.UB(static_cast<uint32_t>(fillBits), 4);
        w.UB(static_cast<uint32_t>(lineBits), 4);
        w.UB(0b01011, 6);  // style change: fill1, line and a move
        const auto moveBits = static_cast<int32_t>(next(31) + 1);
        w.UB(static_cast<uint32_t>(moveBits), 5);
        w.SB(signedIn(moveBits), moveBits);
        w.SB(signedIn(moveBits), moveBits);
        w.UB(next(1u << fillBits), fillBits);
        w.UB(next(1u << lineBits), lineBits);
        for (uint32_t e = next(4); e > 0; --e) {
            const auto bits = static_cast<int32_t>(next(16) + 2);
            w.UB(0b111, 3);
            w.UB(static_cast<uint32_t>(bits - 2), 4);
            w.SB(signedIn(bits), bits);
            w.SB(signedIn(bits), bits);
        }
        w.UB(0, 6);
        tags = test::Concat({tags, test::MakeTag(kCodes[version - 1], w.Get(), next(2) == 0)});
    }
    return test::Concat({tags, test::MakeTag(1, {}), test::MakeTag(0, {})});
}

// Every field of the shapes, their records and the placements of a file, one line a tag.
std::vector<std::string> ReadHeadsBack(const std::vector<uint8_t>& file, uint32_t piece, bool named) {
    test::PieceReader pieces(file, piece);
    test::SilentFieldListener listener;
    SwfReader reader = OpenSwfReader(pieces, named ? &listener : nullptr);
    std::vector<std::string> lines;
    while (true) {
        TagEntry entry = reader.NextTag();
        std::string line = DescribeTag(*entry.tag) + " @" + std::to_string(entry.tag->body_offset);
        auto add = [&line](int64_t v) { line += " " + std::to_string(v); };
        if (auto* shape = dynamic_cast<DEFINESHAPE*>(entry.tag.get())) {
            for (const RECT& r : {shape->shape_bounds, shape->edge_bounds}) {
                for (Twips t : {r.xmin, r.xmax, r.ymin, r.ymax}) add(t.GetRaw());
            }
            add(shape->has_non_scaling_strokes);
            add(shape->shape.line_bits);
            const auto addFill = [&add](const FILLSTYLE& fill) {
                const MATRIX& m = fill.matrix;
                for (int64_t v : std::initializer_list<int64_t>{fill.fill_type, fill.colour.ToRGBA32(), m.x_scale.GetRaw(),
                                  m.y_scale.GetRaw(), m.rotate_skew0.GetRaw(), m.rotate_skew1.GetRaw(),
                                  m.translate_x.GetRaw(), m.translate_y.GetRaw(), fill.bitmap_id}) {
                    add(v);
                }
                const GRADIENT& g = fill.gradient;
                for (int64_t v : std::initializer_list<int64_t>{g.spread, g.interpolation, g.count, g.focal,
                                                                g.focus_point.GetRaw()}) {
                    add(v);
                }
                for (const GRADRECORD& r : g.records) add(r.ratio * (int64_t{1} << 32) + r.colour.ToRGBA32());
            };
            for (const FILLSTYLE& fill : shape->shape.fill_styles) addFill(fill);
            for (const LINESTYLE2& l : shape->shape.line_styles) {
                add(l.width * 16 + l.start_cap * 4 + l.join);
                for (int64_t v : std::initializer_list<int64_t>{l.end_cap, l.has_fill, l.no_hscale, l.no_vscale,
                                                                l.pixel_hint, l.no_close, l.miter_limit,
                                                                l.colour.ToRGBA32()}) {
                    add(v);
                }
                addFill(l.fill);
            }
            ShapeRecordReader records(shape->shape, *entry.stream);
            records.ForEach([&add](const SHAPE::RECORD& r) {
                add(static_cast<int64_t>(r.type));
                if (r.type == SHAPE::RecordType::StyleChange) {
                    const auto& s = static_cast<const SHAPE::STYLE_RECORD&>(r);
                    for (int64_t v : {s.move_x.GetRaw(), s.move_y.GetRaw(), s.fillstyle1, s.linestyle}) add(v);
                } else if (r.type == SHAPE::RecordType::StraightEdge) {
                    add(static_cast<const SHAPE::STRAIGHT_EDGE_RECORD&>(r).x);
                    add(static_cast<const SHAPE::STRAIGHT_EDGE_RECORD&>(r).y);
                }
            });
        }
        if (const auto* place = dynamic_cast<const PLACEOBJECT*>(entry.tag.get())) {
            const MATRIX& m = place->matrix;
            for (int64_t v : {m.x_scale.GetRaw(), m.y_scale.GetRaw(), m.rotate_skew0.GetRaw(), m.rotate_skew1.GetRaw(),
                              m.translate_y.GetRaw()}) {
                add(v);
            }
        }
        lines.push_back(line);
        if (entry.tag->code == TagCode::End || entry.tag->code == TagCode::ShowFrame || reader.IsAtEnd()) break;
    }
    return lines;
}

// Shape heads and placements that lie whole in the bytes in hand are read straight from memory; the
// tags must be those the field-by-field reading gives, wherever the source's pieces and the
// inflater's buffers cut them.
TEST(RecordsTest, HeadsInHandAgreeWithNamedReading) {
    for (uint32_t seed : {1u, 2u}) {
        const std::vector<uint8_t> tags = ManyHeads(seed);
        for (bool compressed : {false, true}) {
            const std::vector<uint8_t> file = test::MakeSwf(tags, compressed);
            const std::vector<std::string> named = ReadHeadsBack(file, static_cast<uint32_t>(file.size()), true);
            ASSERT_GT(named.size(), 1500u);
            for (uint32_t piece : {static_cast<uint32_t>(file.size()), 4093u, 61u}) {
                ASSERT_EQ(ReadHeadsBack(file, piece, false), named)
                    << "seed " << seed << (compressed ? ", compressed" : ", plain") << ", piece " << piece;
            }
        }
    }
}

TEST(RecordsTest, FontsTextsSpritesAndButtons) {
    BitWriter font1;
    font1.UI16(4);
    font1.UI16(4);   // offset[0]: two glyphs
    font1.UI16(10);  // offset[1]
    for (int i = 0; i < 16; ++i) font1.UI8(0);
    BitWriter font2;
    font2.UI16(5);
    font2.UI8(0x80);  // layout, but no glyphs
    font2.UI8(0);
    font2.UI8(2);
    font2.UI8('a');
    font2.UI8('b');
    font2.UI16(0);
    BitWriter text;
    text.UI16(6);
    text.Rect(0, 100, 0, 50);
    text.Matrix(0, 0);
    text.UI8(8);
    text.UI8(8);
    text.UI8(0x80 | 0x08 | 0x04);
    text.UI16(4);
    for (int v : {10, 20, 30}) text.UI8(v);
    text.UI16(240);
    text.UI8(2);
    text.UB(3, 8);
    text.UB(100, 8);
    text.UB(4, 8);
    text.UB(0, 8);
    text.UI8(0);
    BitWriter sprite;
    sprite.UI16(7);
    sprite.UI16(1);
    sprite.Bytes(test::MakeTag(1, {}));
    sprite.Bytes(test::MakeTag(0, {}));
    sprite.Bytes(test::MakeTag(9, {1, 2, 3}));  // after END: never read
    BitWriter button;
    button.UI16(8);
    button.UI8(0x30);
    button.UI16(2);
    button.UI16(1);
    button.Matrix(0, 0);
    button.UI8(0);  // end of the button records
    for (const char* url : {"a", "b"}) {
        button.UI8(0x83);
        button.UI16(4);
        button.String(url);
        button.String("_t");
    }
    button.UI8(0x96);  // a push with 5 bytes between two GETURLs would be skipped by length
    button.UI16(5);
    for (int i = 0; i < 5; ++i) button.UI8(0);
    button.UI8(0);
    const auto tags = ReadTags(test::Concat({test::MakeTag(10, font1.Get()), test::MakeTag(48, font2.Get()),
                                             test::MakeTag(11, text.Get()), test::MakeTag(39, sprite.Get()),
                                             test::MakeTag(7, button.Get())}));
    auto* f1 = dynamic_cast<DEFINEFONT*>(tags[0].get());
    ASSERT_EQ(f1->glyph_shapes.size(), 2u);
    EXPECT_EQ(f1->glyph_shapes[0].size(), 6u);
    EXPECT_EQ(f1->glyph_shapes[1].size(), 10u);
    auto* f2 = dynamic_cast<DEFINEFONT*>(tags[1].get());
    EXPECT_EQ(f2->name, "ab");
    EXPECT_TRUE(f2->codes.empty());
    EXPECT_EQ(f2->ascent, 0);
    auto* t = dynamic_cast<DEFINETEXT*>(tags[2].get());
    ASSERT_EQ(t->records.size(), 1u);
    EXPECT_EQ(t->records[0].colour, (RGBA{10, 20, 30, 255}));
    EXPECT_EQ(t->records[0].height, 240);
    ASSERT_EQ(t->records[0].glyphs.size(), 2u);
    EXPECT_EQ(t->records[0].glyphs[0].advance, 100);
    auto* s = dynamic_cast<DEFINESPRITE*>(tags[3].get());
    ASSERT_EQ(s->tags.size(), 2u);
    EXPECT_EQ(s->tags[1]->code, TagCode::End);
    auto* b = dynamic_cast<DEFINEBUTTON*>(tags[4].get());
    ASSERT_EQ(b->records.size(), 1u);
    EXPECT_FALSE(b->records[0].has_cxform);
    ASSERT_EQ(b->actions.size(), 3u);
    EXPECT_EQ(b->actions[0].conditions, kConditionOverDownToOverUp);
    EXPECT_EQ(static_cast<GETURL_ACTIONRECORD*>(b->actions[1].actions[0].get())->url, "b");
    EXPECT_EQ(b->actions[2].actions[0]->code, 0x16);
    EXPECT_EQ(tags[5]->code, TagCode::End);
}

}  // namespace
}  // namespace talvo::xvg::swf
