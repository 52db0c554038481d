// First-frame loading: the tag loop, its statuses and the definitions and placements it keeps.
#include <gtest/gtest.h>

#include "vector/testing/SwfBuilder.h"
#include "foundation/log/LogCapture.h"
#include "vector/load/SwfLoader.h"

namespace talvo::xvg {
namespace {

using test::BitWriter;
using test::Concat;
using test::MakeTag;

using test::Place;
using test::SquareShape;

SwfLoadResult Load(const std::vector<uint8_t>& file) {
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    return LoadSwf(SwfLoadParams{}, source);
}

TEST(SwfLoaderTest, FirstFrameOnly) {
    const std::vector<uint8_t> tags = Concat({Place(1, 3, 0), SquareShape(1, 400), Place(1, 2, 200), Place(1, 1, 0),
                                              MakeTag(1, {}), SquareShape(2, 400), Place(2, 4, 0), MakeTag(0, {})});
    for (const bool compressed : {false, true}) {
        log::LogCapture log;
        const SwfLoadResult result = Load(test::MakeSwf(tags, compressed));
        ASSERT_EQ(result.status, SwfLoadStatus::Ok) << compressed;
        const FrameDef& frame = result.frameDef;
        EXPECT_FLOAT_EQ(frame.width, 11000.0f);
        EXPECT_FLOAT_EQ(frame.height, 8000.0f);
        ASSERT_EQ(frame.shapes.size(), 1u);
        const ShapeDef& shape = frame.shapes.at(1);
        EXPECT_FLOAT_EQ(shape.bounds.max.x, 500.0f);
        ASSERT_TRUE(shape.shape);
        const TBounds2D<float> pixels = shape.shape->GetBounds();
        EXPECT_FLOAT_EQ(pixels.min.x, 5.0f);
        EXPECT_FLOAT_EQ(pixels.max.y, 25.0f);
        // The placement before the definition is dropped; the rest sorted by depth.
        ASSERT_EQ(frame.displayList.size(), 2u);
        EXPECT_EQ(frame.displayList[0].depth, 1);
        EXPECT_FLOAT_EQ(frame.displayList[1].matrix[2][0], 10.0f);
        EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "No def found for ID 1 in swf"));
    }
}

TEST(SwfLoaderTest, Statuses) {
    EXPECT_EQ(Load(test::MakeSwf(SquareShape(1, 400), false)).status, SwfLoadStatus::EndsEarly);
    std::vector<uint8_t> lzma = test::MakeSwf(MakeTag(0, {}), false);
    lzma[0] = 'Z';
    EXPECT_EQ(Load(lzma).status, SwfLoadStatus::NotSwf);
    const std::vector<uint8_t> junk{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0};
    EXPECT_EQ(Load(junk).status, SwfLoadStatus::NotSwf);
    const SwfLoadResult ended = Load(test::MakeSwf(Concat({SquareShape(1, 400)}), false));
    EXPECT_TRUE(ended.frameDef.shapes.empty());  // a failed load keeps nothing
}

// A tag of 4 GiB of zeros before a square once ended the file at 2 GiB, read as END: the square was
// left out without a word. The whole tag is passed over now, and a file whose data does end before
// its END is said to be cut (what came before it is kept).
TEST(SwfLoaderTest, LongTagsArePassedOverWholeAndCutFilesSaySo) {
    const SwfLoadResult bomb = Load(test::ZeroFilledSwf(0xFFFFFFFFu - 200));
    EXPECT_EQ(bomb.status, SwfLoadStatus::Ok);
    EXPECT_TRUE(bomb.frameDef.shapes.contains(1));
    EXPECT_EQ(bomb.frameDef.displayList.size(), 1u);
    EXPECT_FALSE(bomb.cut);

    std::vector<uint8_t> unknown(20, 0);
    std::vector<uint8_t> cut = test::MakeSwf(Concat({SquareShape(1, 400), Place(1, 1, 0), MakeTag(255, unknown, true)}), false);
    cut.resize(cut.size() - 10);  // the last tag runs past the data
    const SwfLoadResult partial = Load(cut);
    EXPECT_EQ(partial.status, SwfLoadStatus::Ok);
    EXPECT_EQ(partial.frameDef.displayList.size(), 1u);
    EXPECT_TRUE(partial.cut);
}

TEST(SwfLoaderTest, MetadataOnlyKeepsBoundsWithoutGeometry) {
    const std::vector<uint8_t> file = test::MakeSwf(Concat({SquareShape(1, 400), MakeTag(0, {})}), false);
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    const SwfLoadResult result = LoadSwf(SwfLoadParams{Path(), false}, source);
    ASSERT_EQ(result.status, SwfLoadStatus::Ok);
    const ShapeDef& shape = result.frameDef.shapes.at(1);
    EXPECT_FLOAT_EQ(shape.bounds.min.y, 100.0f);
    EXPECT_EQ(shape.shape->GetVerbCount(), geometry::Shape2D().GetVerbCount());
}

// DEFINEFONT with one glyph: a 1024-unit square filled on its right.
std::vector<uint8_t> OneGlyphFont(uint16_t id) {
    BitWriter w;
    w.UI16(id);
    w.UI16(2);  // the one glyph's offset
    w.UB(1, 4);
    w.UB(0, 4);
    w.UB(0, 1);
    w.UB(0b00101, 5);
    w.UB(12, 5);
    w.SB(0, 12);
    w.SB(0, 12);
    w.UB(1, 1);
    for (auto [dx, dy] : {std::pair{1024, 0}, std::pair{0, 1024}, std::pair{-1024, 0}, std::pair{0, -1024}}) {
        w.UB(1, 1);
        w.UB(1, 1);
        w.UB(11, 4);  // 13 bits
        w.UB(1, 1);
        w.SB(dx, 13);
        w.SB(dy, 13);
    }
    w.UB(0, 6);
    w.Align();
    return MakeTag(10, w.Get());
}

// DEFINETEXT: two glyphs of font 5 from x = 100 twips, then a record naming the absent font 9.
std::vector<uint8_t> TwoRecordText(uint16_t id) {
    BitWriter w;
    w.UI16(id);
    w.Rect(0, 2000, 0, 400);
    w.Matrix(0, 0);
    w.UI8(1);  // glyph index bits
    w.UI8(9);  // advance bits
    w.UI8(0x89);  // font and x offset
    w.UI16(5);
    w.UI16(100);
    w.UI16(400);
    w.UI8(2);
    for (int i = 0; i < 2; ++i) {
        w.UB(0, 1);
        w.SB(200, 9);
    }
    w.Align();
    w.UI8(0x88);
    w.UI16(9);
    w.UI16(400);
    w.UI8(1);
    w.UB(0, 1);
    w.SB(200, 9);
    w.Align();
    w.UI8(0);
    return MakeTag(11, w.Get());
}

TEST(SwfLoaderTest, TextGlyphsAndTheirOutlines) {
    log::LogCapture log;
    const SwfLoadResult result =
        Load(test::MakeSwf(Concat({OneGlyphFont(5), TwoRecordText(6), MakeTag(1, {})}), false));
    ASSERT_EQ(result.status, SwfLoadStatus::Ok);
    const FrameDef& frame = result.frameDef;
    const TextDef& text = frame.texts.at(6);
    ASSERT_EQ(text.glyphs.size(), 2u);  // the record of the absent font adds none
    EXPECT_FLOAT_EQ(text.glyphs[0].x, 5.0f);
    EXPECT_FLOAT_EQ(text.glyphs[1].x, 15.0f);
    EXPECT_FLOAT_EQ(text.glyphs[1].scale, 20.0f);
    EXPECT_EQ(text.glyphs[1].fontId, 5);
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "Could not find definefont id #9"));
    // One outline shape for the glyph, in em units of 1024.
    ASSERT_EQ(frame.fonts.at(5).glyphShapes.at(0), kFirstGlyphShapeId);
    const ShapeDef& glyph = frame.shapes.at(kFirstGlyphShapeId);
    ASSERT_TRUE(glyph.shape);
    EXPECT_FLOAT_EQ(glyph.shape->GetBounds().max.x, 1.0f);
}

}  // namespace
}  // namespace talvo::xvg
