// The outside SWF files: every one reads to the end of its first frame, plain and compressed
// encodings of a file read alike, and the tag sequence matches an independent parser's. Shapes and
// placements, theirs and generated ones of every kind, decode alike in place and field by field.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>

#include "vector/testing/SilentFieldListener.h"
#include "vector/testing/SwfBuilder.h"
#include "TestData.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "vector/io/CoreReaderAdapter.h"
#include "vector/testing/FirstFrameReader.h"
#include "vector/swf/SwfReader.h"

namespace talvo::xvg::swf {
namespace {

test::FirstFrameSummary ReadBytes(const std::vector<uint8_t>& bytes) {
    InputMemoryStream source(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return test::ReadFirstFrame(source, true);
}

// The same file with its body inflated: an "FWS" twin of a "CWS" file.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& cws) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::vector<uint8_t> out(cws.begin(), cws.begin() + 8);
    out[0] = 'F';
    z.next_in = const_cast<Bytef*>(cws.data() + 8);
    z.avail_in = static_cast<uInt>(cws.size() - 8);
    std::vector<uint8_t> piece(1 << 16);
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece.begin(), piece.end() - z.avail_out);
    }
    inflateEnd(&z);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

TEST(TestFilesTest, EveryFileReadsToTheEndOfItsFirstFrame) {
    TALVO_REQUIRE_SWF_TESTDATA();
    const auto files = test::SwfTestFiles();
    ASSERT_GT(files.size(), 30u);
    int32_t read = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        ASSERT_GE(bytes.size(), 8u);
        if (bytes[0] == 'Z') continue;  // the LZMA file, refused below
        // Through the engine's Stream, as a loader would read it.
        MemoryStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        CoreReaderAdapter<Stream> source(memory);
        log::LogCapture log;
        const test::FirstFrameSummary summary = test::ReadFirstFrame(source, false);
        EXPECT_EQ(summary.status, test::FirstFrameStatus::Complete);
        EXPECT_EQ(summary.bitmapErrors, 0u);
        EXPECT_FALSE(summary.bodyCorrupt);
        EXPECT_TRUE(log.Messages(log::LogLevel::Error).empty()) << ::testing::PrintToString(log.Messages());
        EXPECT_EQ(summary.tags.back().code, summary.tags.back().code == TagCode::End ? TagCode::End : TagCode::ShowFrame);
        ++read;
    }
    EXPECT_GT(read, 30);
}

TEST(TestFilesTest, TheLzmaFileIsRefused) {
    TALVO_REQUIRE_SWF_TESTDATA();
    const auto bytes = test::ReadWholeFile(test::SwfTestDataDir() / "parse/avm2_array_concat.swf");
    ASSERT_EQ(bytes.at(0), 'Z');
    log::LogCapture log;
    const test::FirstFrameSummary summary = ReadBytes(bytes);
    EXPECT_EQ(summary.kind, SwfKind::Lzma);
    EXPECT_EQ(summary.status, test::FirstFrameStatus::NotSwf);
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "OpenSwfReader: LZMA-compressed SWF files (ZWS) are not supported"));
}

TEST(TestFilesTest, PlainAndCompressedEncodingsReadAlike) {
    TALVO_REQUIRE_SWF_TESTDATA();
    for (const auto& path : test::SwfTestFiles()) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        if (bytes[0] != 'C') continue;
        const test::FirstFrameSummary compressed = ReadBytes(bytes);
        const test::FirstFrameSummary plain = ReadBytes(Inflated(bytes));
        EXPECT_EQ(plain.kind, SwfKind::Plain);
        EXPECT_EQ(compressed.status, plain.status);
        EXPECT_EQ(compressed.digest, plain.digest);
        EXPECT_EQ(compressed.records, plain.records);
        EXPECT_EQ(compressed.bitmapBytes, plain.bitmapBytes);
        ASSERT_EQ(compressed.tags.size(), plain.tags.size());
        for (size_t i = 0; i < plain.tags.size(); ++i) {
            EXPECT_EQ(compressed.tags[i].code, plain.tags[i].code);
            EXPECT_EQ(compressed.tags[i].length, plain.tags[i].length);
            // The plain file counts its 8 header bytes, the inflated body does not.
            EXPECT_EQ(compressed.tags[i].offset + 8, plain.tags[i].offset);
        }
    }
}

void Dump(std::ostream& out, const MATRIX& m) {
    for (int32_t v : {m.x_scale.GetRaw(), m.y_scale.GetRaw(), m.rotate_skew0.GetRaw(), m.rotate_skew1.GetRaw(),
                      m.translate_x.GetRaw(), m.translate_y.GetRaw()}) {
        out << ' ' << v;
    }
}

void Dump(std::ostream& out, const RECT& r) {
    for (Twips t : {r.xmin, r.xmax, r.ymin, r.ymax}) out << ' ' << t.GetRaw();
}

void Dump(std::ostream& out, const FILLSTYLE& f) {
    out << " fill " << int{f.fill_type} << ' ' << f.colour.ToRGBA32() << ' ' << f.bitmap_id;
    Dump(out, f.matrix);
    const GRADIENT& g = f.gradient;
    out << " gradient " << int{g.spread} << int{g.interpolation} << int{g.focal} << ' ' << g.focus_point.GetRaw();
    for (uint8_t i = 0; i < g.count; ++i) out << ' ' << int{g.records[i].ratio} << ':' << g.records[i].colour.ToRGBA32();
}

void Dump(std::ostream& out, const std::vector<FILLSTYLE>& fills, const std::vector<LINESTYLE2>& lines) {
    for (const FILLSTYLE& f : fills) Dump(out, f);
    for (const LINESTYLE2& l : lines) {
        out << " line " << l.width << ' ' << l.colour.ToRGBA32() << ' ' << int{l.start_cap} << int{l.end_cap}
            << int{l.join} << int{l.has_fill} << int{l.no_hscale} << int{l.no_vscale} << int{l.pixel_hint}
            << int{l.no_close} << ' ' << l.miter_limit;
        if (l.has_fill) Dump(out, l.fill);
    }
}

// What a file's shapes (their styles and records) and placements decode to, tag by tag, up to the
// end of the first frame.
std::string DecodedShapesAndPlacements(const std::vector<uint8_t>& file, uint32_t piece, bool named,
                                       bool visited = false) {
    test::PieceReader source(file, piece);
    test::SilentFieldListener listener;
    SwfReader reader = OpenSwfReader(source, named ? &listener : nullptr);
    std::ostringstream out;
    while (reader.IsValid()) {
        TagEntry entry = reader.NextTag();
        Tag& tag = *entry.tag;
        out << "tag " << static_cast<int32_t>(tag.code) << ' ' << tag.body_offset << '\n';
        if (tag.code == TagCode::End || tag.code == TagCode::ShowFrame) break;
        if (auto* shape = dynamic_cast<DEFINESHAPE*>(&tag)) {
            out << shape->ID << int{shape->fill_winding_rule} << int{shape->has_scaling_strokes}
                << int{shape->has_non_scaling_strokes};
            Dump(out, shape->shape_bounds);
            Dump(out, shape->edge_bounds);
            Dump(out, shape->shape.fill_styles, shape->shape.line_styles);
            out << " bits " << int{shape->shape.fill_bits} << ' ' << int{shape->shape.line_bits} << '\n';
            ShapeRecordReader records(shape->shape, *entry.stream);
            const auto add = [&out](const SHAPE::RECORD* r) {
                out << static_cast<int32_t>(r->type);
                if (r->type == SHAPE::RecordType::StyleChange) {
                    const auto& s = static_cast<const SHAPE::STYLE_RECORD&>(*r);
                    out << ' ' << s.move_x.GetRaw() << ' ' << s.move_y.GetRaw() << ' ' << s.fillstyle0 << ' '
                        << s.fillstyle1 << ' ' << s.linestyle;
                    Dump(out, s.fill_styles, s.line_styles);
                } else if (r->type == SHAPE::RecordType::StraightEdge) {
                    const auto& e = static_cast<const SHAPE::STRAIGHT_EDGE_RECORD&>(*r);
                    out << ' ' << e.x << ' ' << e.y;
                } else if (r->type == SHAPE::RecordType::CurvedEdge) {
                    const auto& c = static_cast<const SHAPE::CURVED_EDGE_RECORD&>(*r);
                    out << ' ' << c.cp_x << ' ' << c.cp_y << ' ' << c.x << ' ' << c.y;
                }
                out << '\n';
            };
            if (visited) {
                records.ForEach([&add](const SHAPE::RECORD& r) { add(&r); });
            } else {
                while (const SHAPE::RECORD* r = records.Next()) add(r);
            }
        } else if (auto* place = dynamic_cast<PLACEOBJECT*>(&tag)) {
            const CXFORM& c = place->cxform;
            out << ToBits(place->flags) << ' ' << place->depth << ' ' << place->ID << ' ' << place->ratio << ' '
                << place->clip_depth << ' ' << place->name << '|' << place->class_name << ' ' << c.red_mul << ' '
                << c.alpha_add << ' ' << place->filters.size() << ' ' << int{place->blend_mode};
            Dump(out, place->matrix);
            out << '\n';
        }
        if (reader.IsAtEnd()) break;
    }
    return out.str();
}

// Shapes and placements are decoded from the bytes in place when no listener wants their fields
// named, and read again field by field where they run past those bytes: every file, read through
// buffers of every size, must decode alike either way, its records pulled one by one or visited.
TEST(TestFilesTest, InPlaceAndNamedReadingsDecodeAlike) {
    TALVO_REQUIRE_SWF_TESTDATA();
    int32_t shapes = 0;
    for (const auto& path : test::SwfTestFiles()) {
        SCOPED_TRACE(path.string());
        std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        if (bytes[0] == 'Z') continue;
        if (bytes[0] == 'C') bytes = Inflated(bytes);  // so that the pieces cut the body itself
        const std::string named = DecodedShapesAndPlacements(bytes, 1u << 20, true);
        for (uint32_t piece : {1u << 20, 61u, 7u}) {
            EXPECT_EQ(DecodedShapesAndPlacements(bytes, piece, false), named) << "pieces of " << piece;
            EXPECT_EQ(DecodedShapesAndPlacements(bytes, piece, false, true), named) << "visited, pieces of " << piece;
        }
        for (size_t at = named.find(" bits "); at != std::string::npos; at = named.find(" bits ", at + 1)) ++shapes;
    }
    EXPECT_GT(shapes, 20);
}

// Shapes of every version with style arrays of every size and mix (runs of solid fills, plain
// lines, gradients and bitmaps among them, long counts, arrays past the tag's stated end) and
// placements of every common flag set, some cut short, one after another: a file whose tags the
// buffers cut anywhere.
std::vector<uint8_t> ShapesAndPlacementsOfEveryKind() {
    uint32_t seed = 77;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    std::vector<uint8_t> tags;
    const auto add = [&tags](const std::vector<uint8_t>& tag) { tags.insert(tags.end(), tag.begin(), tag.end()); };
    constexpr std::array<uint16_t, 4> kShapeCodes{2, 22, 32, 83};
    uint16_t id = 1;
    for (int32_t round = 0; round < 3; ++round) {
        for (int32_t version = 1; version <= 4; ++version) {
            for (uint32_t count : {0u, 1u, 3u, 40u, 300u}) {
                // 0: solid fills only, 1: a few others among them, 2: others only.
                for (uint32_t mix = 0; mix < 3; ++mix) {
                    test::BitWriter w;
                    w.UI16(id++);
                    w.Rect(0, static_cast<int32_t>(next(4000)), 0, static_cast<int32_t>(next(4000)));
                    if (version == 4) {
                        w.Rect(0, 100, 0, 100);
                        w.UI8(next(8));
                    }
                    const bool alpha = version >= 3;
                    const uint32_t fills = version == 1 ? std::min(count, 254u) : count;
                    w.UI8(fills >= 255 ? 255 : fills);
                    if (fills >= 255) w.UI16(fills);
                    for (uint32_t i = 0; i < fills; ++i) {
                        const bool solid = mix == 0 || (mix == 1 && next(5) != 0);
                        if (solid) {
                            w.UI8(0x00);
                            for (int32_t c = 0; c < (alpha ? 4 : 3); ++c) w.UI8(next(256));
                        } else if (next(2) == 0) {
                            w.UI8(0x10);
                            w.Matrix(static_cast<int32_t>(next(5000)), 9, 70000);
                            w.UB(0, 4);
                            w.UB(2, 4);
                            for (int32_t r = 0; r < 2; ++r) {
                                for (int32_t c = 0; c < (alpha ? 5 : 4); ++c) w.UI8(next(256));
                            }
                        } else {
                            w.UI8(0x41);
                            w.UI16(next(65536));
                            w.Matrix(static_cast<int32_t>(next(100)), 7);
                        }
                    }
                    const uint32_t lines = count / 2;
                    w.UI8(lines >= 255 ? 255 : lines);
                    if (lines >= 255) w.UI16(lines);
                    for (uint32_t i = 0; i < lines; ++i) {
                        w.UI16(next(400));
                        if (version == 4) {
                            w.UI8(next(4) << 6);  // a start cap, a round join, no fill
                            w.UI8(next(8));       // no_close and an end cap
                        }
                        for (int32_t c = 0; c < (alpha ? 4 : 3); ++c) w.UI8(next(256));
                    }
                    w.UB(2, 4);
                    w.UB(1, 4);
                    // A move to a point, one edge and the end record.
                    w.UB(0b001001, 6);
                    w.UB(8, 5);
                    w.SB(static_cast<int32_t>(next(200)), 8);
                    w.SB(-3, 8);
                    w.UB(1, 2);
                    w.UB(1, 1);
                    w.UB(0b11, 2);
                    w.UB(6, 4);
                    w.UB(1, 1);
                    w.SB(100, 8);
                    w.SB(-50, 8);
                    w.UB(0, 6);
                    std::vector<uint8_t> body = w.Get();
                    // Some tags state a shorter body than they hold: their arrays run past it.
                    if (next(4) == 0) body.resize(body.size() - 1 - next(static_cast<uint32_t>(body.size()) - 1));
                    add(test::MakeTag(kShapeCodes[version - 1], body, next(2) == 0));
                }
            }
        }
        // PLACEOBJECT2: move, character and matrix in every combination, with a colour transform
        // or a ratio beside them, and cut short.
        for (uint32_t flags = 0; flags < 32; ++flags) {
            test::BitWriter w;
            w.UI8(flags);  // move, character, matrix, colour transform, ratio
            w.UI16(next(1000));
            if ((flags & 2u) != 0) w.UI16(next(1000));
            if ((flags & 4u) != 0) w.Matrix(static_cast<int32_t>(next(100000)), -static_cast<int32_t>(next(9)), next(2) * 65536);
            if ((flags & 8u) != 0) {
                w.UB(1, 1);
                w.UB(1, 1);
                w.UB(9, 4);
                for (int32_t t = 0; t < 8; ++t) w.SB(static_cast<int32_t>(next(256)), 9);
            }
            if ((flags & 16u) != 0) w.UI16(next(65536));
            std::vector<uint8_t> body = w.Get();
            if (next(5) == 0) body.resize(next(static_cast<uint32_t>(body.size())));
            add(test::MakeTag(26, body));
        }
    }
    return test::MakeSwf(test::Concat({tags, test::MakeTag(1, {}), test::MakeTag(0, {})}), false);
}

// The same for generated shapes and placements of every kind, whose heads are read straight from
// the bytes in hand where they lie whole in them.
TEST(TestFilesTest, GeneratedShapesAndPlacementsDecodeAlikeInPlaceAndNamed) {
    const std::vector<uint8_t> file = ShapesAndPlacementsOfEveryKind();
    const std::string named = DecodedShapesAndPlacements(file, 1u << 20, true);
    ASSERT_NE(named.find("tag 1 "), std::string::npos);
    EXPECT_GT(std::count(named.begin(), named.end(), '\n'), 300);
    for (uint32_t piece : {1u << 20, 8192u, 61u, 7u}) {
        EXPECT_EQ(DecodedShapesAndPlacements(file, piece, false), named) << "pieces of " << piece;
        EXPECT_EQ(DecodedShapesAndPlacements(file, piece, false, true), named) << "visited, pieces of " << piece;
    }
}

// python3-yaswfp parses every tag of the file; its sequence must begin with the first frame's.
TEST(TestFilesTest, TagSequenceMatchesAnIndependentParser) {
    TALVO_REQUIRE_SWF_TESTDATA();
    if (std::system("/usr/bin/python3 -c 'import yaswfp' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Debian's python3-yaswfp is not installed (packages.txt lists it)";
    }
    std::string command = "/usr/bin/python3 " TALVO_SOURCE_DIR "/vector/tests/yaswfp_tags.py";
    // The other parser is slow on the two multi-megabyte files; the rest are compared.
    std::vector<std::filesystem::path> files;
    for (const auto& path : test::SwfTestFiles()) {
        if (std::filesystem::file_size(path) < 512 * 1024) files.push_back(path);
    }
    for (const auto& path : files) command += " '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);

    int32_t compared = 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string path;
        fields >> path;
        SCOPED_TRACE(path);
        std::vector<test::TagInfo> theirs;
        std::string item;
        bool failed = false;
        while (fields >> item) {
            if (item == "ERROR") {
                failed = true;
                break;
            }
            test::TagInfo t;
            unsigned code = 0, length = 0;
            long long offset = 0;
            ASSERT_EQ(std::sscanf(item.c_str(), "%u,%u,%lld", &code, &length, &offset), 3);
            t.code = static_cast<TagCode>(code);
            t.length = length;
            t.offset = offset;
            theirs.push_back(t);
        }
        const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        if (failed) {
            // The other parser refuses LZMA bodies too.
            EXPECT_EQ(bytes.at(0), 'Z');
            continue;
        }
        const test::FirstFrameSummary ours = ReadBytes(bytes);
        ASSERT_LE(ours.tags.size(), theirs.size());
        for (size_t i = 0; i < ours.tags.size(); ++i) {
            EXPECT_EQ(ours.tags[i].code, theirs[i].code) << "tag " << i;
            EXPECT_EQ(ours.tags[i].length, theirs[i].length) << "tag " << i;
            EXPECT_EQ(ours.tags[i].offset, theirs[i].offset) << "tag " << i;
        }
        ++compared;
    }
    EXPECT_EQ(compared + 1, static_cast<int32_t>(files.size()));
}

}  // namespace
}  // namespace talvo::xvg::swf
