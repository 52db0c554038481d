// Shaping against the output of Debian's hb-shape (HarfBuzz 6.0.0) on the same fonts, taken with
// --cluster-level=1 --direction=ltr --no-glyph-names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <list>
#include <span>
#include <sstream>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "text/content/Paragraph.h"
#include "text/layout/ParagraphView.h"
#include "text/layout/TextLayout.h"
#include "text/layout/TextShaper.h"
#include "text/tests/AllocatedBytes.h"
#include "text/tests/LayoutFixtures.h"
#include "text/tests/StyleFixtures.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

using test::AllocatedBytes;

// The runs as hb-shape prints glyphs: "glyph=cluster@x,y+advance", one run per "[...]". Clusters
// are paragraph indices of the runs.
std::string Describe(const ParagraphView& view) {
    std::ostringstream out;
    for (const TextRun& run : view.GetRuns()) {
        out << "[";
        const std::span<const GlyphRecord> glyphs = view.GetRunGlyphs(run);
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const GlyphRecord& g = glyphs[i];
            if (i > 0) out << "|";
            out << g.glyph << "=" << run.start;
            if (g.xOffset != 0 || g.yOffset != 0) out << "@" << g.xOffset << "," << g.yOffset;
            out << "+" << g.xAdvance;
        }
        out << "]" << run.length;
    }
    return out.str();
}

class ShapingTest : public ::testing::Test {
protected:
    const ParagraphView& Shape(const std::string& file, const std::string& utf8,
                               const CharacterStyleContainer& extra = CharacterStyleContainer()) {
        registry.Add(FontFaceId("Face", 0, 0), file);
        const CharacterStyleContainer style = extra.MergedWith(test::FontStyle("Face"));
        paragraphs.emplace_back(utf8, ParagraphFormat(), style);
        return views.emplace_back(fonts, &registry, paragraphs.back(), -1.0, 0.0, DefaultCharacterStyle);
    }

    FontManager fonts;
    test::FakeFontRegistry registry;
    std::list<Paragraph> paragraphs;
    std::list<ParagraphView> views;
};

TEST_F(ShapingTest, LatinKerningAndLigaturesMatchHbShape) {
    TALVO_REQUIRE_FONT(test::kNotoSans);
    // hb-shape: [82=0+605|1969=1+946|70=4+480|72=5+564|3=6+260|1967=7+602]
    EXPECT_EQ(Describe(Shape(test::kNotoSans, "office fi")),
              "[82=0+605]1[1969=1+946]3[70=4+480]1[72=5+564]1[3=6+260]1[1967=7+602]2");
    // The default face (Arimo, kerning in GPOS): [36=0+1214|57=1+1214|36=2+1214|55=3+1099|36=4+1366|53=5+1479]
    FontManager& manager = fonts;
    Paragraph avatar("AVATAR", ParagraphFormat(), DefaultCharacterStyle);
    const ParagraphView view(manager, nullptr, avatar, -1.0, 0.0, DefaultCharacterStyle);
    EXPECT_EQ(Describe(view), "[36=0+1214]1[57=1+1214]1[36=2+1214]1[55=3+1099]1[36=4+1366]1[53=5+1479]1");
    // A run keeps font units; its advance is asked for in layout units: 1214 font units at 24 / 2048.
    EXPECT_EQ(view.GetRuns()[0].advance, 1214);
    EXPECT_DOUBLE_EQ(view.GetRunAdvance(view.GetRuns()[0]), 1214 * 24.0 / 2048.0);
}

// Horizontal text keeps no y advances; from the first glyph that has one, every glyph keeps its
// own, and a run's y advance is the sum of its glyphs'.
TEST(ShapedRunsTest, YAdvancesAreKeptFromTheFirstGlyphThatHasOne) {
    ShapedRuns shaped;
    shaped.units.push_back(RunMetrics{.scale = 0.5f});
    for (const int32_t advance : {0, 0, 6, 0, -2}) {
        shaped.glyphs.push_back(GlyphRecord{.glyph = 1});
        shaped.AppendYAdvance(shaped.glyphs.size() - 1, advance);
        if (shaped.glyphs.size() == 2) {
            EXPECT_FALSE(shaped.anyYAdvance);
        }
    }
    ASSERT_TRUE(shaped.anyYAdvance);
    EXPECT_EQ(shaped.yAdvances, (std::vector<int32_t>{0, 0, 6, 0, -2}));
    EXPECT_DOUBLE_EQ(shaped.AdvanceYOf(TextRun{.firstGlyph = 0, .glyphCount = 2}), 0.0);
    EXPECT_DOUBLE_EQ(shaped.AdvanceYOf(TextRun{.firstGlyph = 1, .glyphCount = 4}), 2.0);
}

TEST_F(ShapingTest, RightToLeftAndComplexScriptsAreShapedLeftToRightInTextOrder) {
    TALVO_REQUIRE_FONT(test::kNotoArabic);
    TALVO_REQUIRE_FONT(test::kNotoHebrew);
    TALVO_REQUIRE_FONT(test::kNotoThai);
    // [1076=0+1269|667=1+260|47=2+291|771=3+525]
    EXPECT_EQ(Describe(Shape(test::kNotoArabic, "سلام")), "[1076=0+1269]1[667=1+260]1[47=2+291]1[771=3+525]1");
    // [79=0@227,0+0|100=0@539,0+0|96=0+730|55=3@19,0+541|46=4@92,0+0|124=4+301|23=6+684]
    EXPECT_EQ(Describe(Shape(test::kNotoHebrew, "שָׁלוֹם")),
              "[79=0@227,0+0|100=0@539,0+0|96=0+730]3[55=3@19,0+541]1[46=4@92,0+0|124=4+301]2[23=6+684]1");
    // [71=0+613|59=1+0|49=1@-29,0+0|86=1+406]
    EXPECT_EQ(Describe(Shape(test::kNotoThai, "น้ำ")), "[71=0+613]1[59=1+0|49=1@-29,0+0|86=1+406]2");
}

TEST_F(ShapingTest, LegacyFacesShapeWithoutLigaturesAndKerning) {
    TALVO_REQUIRE_FONT(test::kNotoSans);
    registry.Add(FontFaceId("Face", 0, 0), test::kNotoSans, LookupLegacyFontMetrics("arial.swf"));
    paragraphs.emplace_back("office fi", ParagraphFormat(), test::FontStyle("Face"));
    log::LogCapture capture;
    const ParagraphView view(fonts, &registry, paragraphs.back(), -1.0, 0.0, DefaultCharacterStyle);
    // hb-shape --features=-liga: [82=0+605|73=1+344|73=2+344|76=3+258|70=4+480|72=5+564|3=6+260|73=7+344|76=8+258]
    EXPECT_EQ(Describe(view),
              "[82=0+605]1[73=1+344]1[73=2+344]1[76=3+258]1[70=4+480]1[72=5+564]1[3=6+260]1[73=7+344]1[76=8+258]1");
    // Logged once, by the call that loaded the face, though every unit and line resolves it.
    EXPECT_EQ(capture.Messages(log::LogLevel::Info), std::vector<std::string>{"Using legacy metrics for Face:normal:normal"});
    // The table's 21.7 / 5.05 at 24 px, up to the truncation to font units (NotoSans: 1000 per em).
    EXPECT_NEAR(view.GetLine(0).ascent, 21.7, 0.03);
    EXPECT_NEAR(view.GetLine(0).descent, -5.05, 0.03);
    EXPECT_EQ(view.GetLine(0).lineGap, 0.0);
}

// A subset of DejaVu Sans with its 'kern' table and without GPOS and post tables (made with
// fontTools for this test).
TEST_F(ShapingTest, FacesWithOnlyAKernTableAreShapedWithoutKerning) {
    const std::string file = TALVO_SOURCE_DIR "/text/tests/data/dejavu-kern-only-no-post.ttf";
    const FaceHandle face = fonts.LoadFontFile(Path(Root::None, file));
    const FaceMetrics* metrics = fonts.GetFaceMetrics(face);
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->hasKernTable, 1);
    EXPECT_EQ(metrics->hasGposTable, 0);
    // No post table: the underline comes from the descender (-483).
    EXPECT_EQ(metrics->underlinePosition, -242);
    EXPECT_EQ(metrics->underlineThickness, 120);
    // hb-shape --features=-kern: [1=0+1401|4=1+1401|1=2+1401|3=3+1251|1=4+1401|2=5+1423]
    EXPECT_EQ(Describe(Shape(file, "AVATAR")), "[1=0+1401]1[4=1+1401]1[1=2+1401]1[3=3+1251]1[1=4+1401]1[2=5+1423]1");
}

// A corrupt document font: the default face stands in, and later layouts neither reopen the file
// nor log it again.
TEST_F(ShapingTest, CorruptFontFileFallsBackToTheDefaultFaceOnce) {
    const test::TempFolder folder;
    const std::string corrupt = folder.WriteFile("corrupt.ttf", std::string(300, '\x7f'));
    log::LogCapture capture;
    for (int layout = 0; layout < 3; ++layout) {
        const ParagraphView& view = Shape(corrupt, "abc");
        ASSERT_EQ(view.GetRunCount(), 3);
        EXPECT_EQ(view.GetRunMetrics(view.GetRun(0)).face, FaceHandle::Default());
    }
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 1u);
}

TEST_F(ShapingTest, ShaperTakesItsProviderOnce) {
    TextShaper shaper;
    EXPECT_EQ(shaper.GetFont(FaceHandle::Default()), nullptr);
    log::LogCapture capture;
    shaper.SetFontProvider(&fonts);
    ASSERT_NE(shaper.GetFont(FaceHandle::Default()), nullptr);
    EXPECT_EQ(shaper.GetFont(FaceHandle::Default()), shaper.GetFont(FaceHandle::Default()));
    EXPECT_EQ(shaper.GetFont(FaceHandle::UserFont(4)), nullptr);
    shaper.SetFontProvider(&fonts);
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn), std::vector<std::string>{"TextShaper is already initialized"});
}

TEST_F(ShapingTest, ColourChangesSplitContextWithoutRunsOrIndexShifts) {
    TALVO_REQUIRE_FONT(test::kNotoSans);
    const CharacterStyleContainer face = test::FontStyle("Face");
    registry.Add(FontFaceId("Face", 0, 0), test::kNotoSans);
    // "ffi" with a colour change after the first f: no ffi ligature across it.
    std::vector<CharacterStyleContainer> styles(6, face);
    styles[2] = test::Colored(test::kRed).MergedWith(face);
    styles[3] = styles[2];
    paragraphs.emplace_back("office", ParagraphFormat(), styles);
    const ParagraphView view(fonts, &registry, paragraphs.back(), -1.0, 0.0, DefaultCharacterStyle);
    // Runs: o, f, then "fi" as a ligature (1967), c, e; the U+200C gives no run.
    EXPECT_EQ(Describe(view), "[82=0+605]1[73=1+344]1[1967=2+602]2[70=4+480]1[72=5+564]1");
}

// Context is split where the drawn colour changes, not the styles' own: a style without a colour
// draws in the layout's default, though it holds the same value as an explicit black.
TEST_F(ShapingTest, DrawnColourChangesSplitContext) {
    TALVO_REQUIRE_FONT(test::kNotoSans);
    const CharacterStyleContainer face = test::FontStyle("Face");
    registry.Add(FontFaceId("Face", 0, 0), test::kNotoSans);
    const CharacterStyleContainer black = test::Colored(0x000000FF).MergedWith(face);
    ASSERT_EQ(face.GetColor(), black.GetColor());
    const CharacterStyleContainer redDefault = test::Colored(test::kRed).MergedWith(DefaultCharacterStyle);
    paragraphs.emplace_back("office", ParagraphFormat(), std::vector<CharacterStyleContainer>{face, face, black, black, black, black});
    const ParagraphView view(fonts, &registry, paragraphs.back(), -1.0, 0.0, redDefault);
    EXPECT_EQ(Describe(view), "[82=0+605]1[73=1+344]1[1967=2+602]2[70=4+480]1[72=5+564]1");
    GlyphInstanceList glyphs;
    view.AppendLineGlyphs(0, 0.0f, 0.0f, glyphs);
    std::vector<uint32_t> colors;
    for (const GlyphInstance& glyph : glyphs) colors.push_back(glyph.color);
    EXPECT_EQ(colors, (std::vector<uint32_t>{test::kRed, test::kRed, 0x000000FF, 0x000000FF, 0x000000FF}));

    // Styles of their own colours that draw alike are one context: the ffi ligature stays.
    const CharacterStyleContainer red = test::Colored(test::kRed).MergedWith(face);
    paragraphs.emplace_back("office", ParagraphFormat(), std::vector<CharacterStyleContainer>{face, face, red, red, red, red});
    const ParagraphView same(fonts, &registry, paragraphs.back(), -1.0, 0.0, redDefault);
    EXPECT_EQ(Describe(same), "[82=0+605]1[1969=1+946]3[70=4+480]1[72=5+564]1");
}

// Each script segment and each unit reaches HarfBuzz with its explicit length: U+0000 does not cut
// a unit short, and a segment never takes in the text after it.
TEST_F(ShapingTest, SegmentsAndUnitsAreShapedExactly) {
    const std::u32string text(U"a\0b c", 5);
    CharacterStyleContainer big = DefaultCharacterStyle;
    big.SetFontSize(48.0f);
    std::vector<CharacterStyleContainer> styles(text.size(), DefaultCharacterStyle);
    styles[4] = big;
    const Paragraph paragraph(StyledString(text, styles), ParagraphFormat());
    const ParagraphView view(fonts, nullptr, paragraph, -1.0, 0.0, DefaultCharacterStyle);
    ASSERT_EQ(view.GetRunCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(view.GetRun(i).start, i);
        EXPECT_EQ(view.GetRun(i).length, 1);
    }
    EXPECT_EQ(view.GetRunMetrics(view.GetRun(4)).size, 48.0f);
    EXPECT_EQ(view.GetRunMetrics(view.GetRun(3)).size, 24.0f);

    // Latin, then Greek: two segments in one unit, every character shaped once.
    const Paragraph mixed("abc 12 αβγ", ParagraphFormat(), DefaultCharacterStyle);
    const ParagraphView mixedView(fonts, nullptr, mixed, -1.0, 0.0, DefaultCharacterStyle);
    ASSERT_EQ(mixedView.GetRunCount(), 10);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(mixedView.GetRun(i).start, i);
}

// Every paragraph a thread shapes goes through one HarfBuzz buffer: what one paragraph leaves in it
// (a longer text, another script) must not reach the next.
TEST_F(ShapingTest, ParagraphsShapedOneAfterAnotherShapeAsAlone) {
    const Paragraph avatar("AVATAR office", ParagraphFormat(), DefaultCharacterStyle);
    const std::string alone = Describe(ParagraphView(fonts, nullptr, avatar, -1.0, 0.0, DefaultCharacterStyle));
    std::string longer;
    for (int i = 0; i < 2000; ++i) longer += "office αβγ ";
    const Paragraph between(longer, ParagraphFormat(), DefaultCharacterStyle);
    const ParagraphView betweenView(fonts, nullptr, between, 600.0, 0.0, DefaultCharacterStyle);
    ASSERT_GT(betweenView.GetLineCount(), 1);
    EXPECT_EQ(Describe(ParagraphView(fonts, nullptr, avatar, -1.0, 0.0, DefaultCharacterStyle)), alone);
}

// The glyphs in order as "glyph=cluster@x,y+advance", clusters as paragraph indices.
std::string GlyphList(const ParagraphView& view) {
    std::ostringstream out;
    for (const TextRun& run : view.GetRuns()) {
        for (const GlyphRecord& g : view.GetRunGlyphs(run)) {
            out << g.glyph << "=" << run.start << "@" << g.xOffset << "," << g.yOffset << "+" << g.xAdvance << " ";
        }
    }
    return out.str();
}

// The same of the text shaped by HarfBuzz in one buffer, as one segment.
std::string WholeGlyphList(FontManager& fonts, FaceHandle face, const std::u32string& text) {
    TextShaper shaper(&fonts);
    hb_buffer_t* buffer = hb_buffer_create();
    const auto length = static_cast<int>(text.size());
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), length, 0, length);
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(shaper.GetFont(face), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::ostringstream out;
    for (unsigned i = 0; i < count; ++i) {
        out << infos[i].codepoint << "=" << infos[i].cluster << "@" << positions[i].x_offset << ","
            << positions[i].y_offset << "+" << positions[i].x_advance << " ";
    }
    hb_buffer_destroy(buffer);
    return out.str();
}

// A segment longer than the shaping window is shaped window by window, each cut where HarfBuzz
// allows a break: kerning, ligatures, Arabic joining and Thai marks come out as HarfBuzz gives them
// for the whole segment, and a segment that offers no place to cut (one base and thousands of
// marks) is shaped whole.
TEST_F(ShapingTest, LongSegmentsShapeAsOneBuffer) {
    struct Case {
        std::string font;
        std::string piece;  // repeated past a few windows
    };
    std::string marks = "a";
    for (std::size_t i = 0; i < TextShaper::kShapingWindow + 100; ++i) marks += "\u0301";
    const Case cases[] = {
        {test::kNotoSans, "AVATAR office fi To Wa ffi "},
        {test::kNotoSans, "Tooffice"},  // no spaces: cuts fall inside words
        {test::kNotoArabic, "سلام عليكم "},
        {test::kNotoThai, "สวัสดีครับน้ำ"},
        {test::kNotoSans, marks},
    };
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.font)) continue;
        std::string utf8;
        const std::size_t pieceLength = Utf8ToUtf32(c.piece).size();
        for (std::size_t length = 0; length < 3 * TextShaper::kShapingWindow; length += pieceLength) utf8 += c.piece;
        const ParagraphView& view = Shape(c.font, utf8);
        const std::u32string text = Utf8ToUtf32(utf8);
        const FaceHandle face = view.GetRunMetrics(view.GetRun(0)).face;
        const std::string got = GlyphList(view);
        const std::string whole = WholeGlyphList(fonts, face, text);
        const std::size_t at = std::mismatch(got.begin(), got.end(), whole.begin(), whole.end()).first - got.begin();
        EXPECT_TRUE(got == whole) << c.piece.substr(0, 20) << ": from byte " << at << " \"" << got.substr(at, 60)
                                  << "\" where HarfBuzz gives \"" << whole.substr(at, 60) << "\"";
        int32_t next = 0;
        for (const TextRun& run : view.GetRuns()) {
            ASSERT_EQ(run.start, next) << c.piece.substr(0, 20);
            next += run.length;
        }
        EXPECT_EQ(next, static_cast<int32_t>(text.size()));
    }
}

// The thread's HarfBuzz buffer grows to the longest unit shaped; after a huge one it is not kept
// at that size for the life of the thread.
TEST_F(ShapingTest, AHugeParagraphLeavesNoHugeShapingBufferBehind) {
    std::string huge;
    for (int i = 0; i < 4000; ++i) huge += "office fi ";  // tables below the huge-page size: kept as asked
    const Paragraph small("office fi office fi", ParagraphFormat(), DefaultCharacterStyle);
    { const ParagraphView warm(fonts, nullptr, small, 600.0, 0.0, DefaultCharacterStyle); }
    const std::size_t before = AllocatedBytes();
    {
        const Paragraph paragraph(huge, ParagraphFormat(), DefaultCharacterStyle);
        const ParagraphView view(fonts, nullptr, paragraph, 600.0, 0.0, DefaultCharacterStyle);
        ASSERT_EQ(view.GetRun(view.GetRunCount() - 1).start, 39'999);
    }
    // The paragraph's run and glyph tables are kept for reuse, within their own cap.
    const std::size_t after = AllocatedBytes() - KeptTableMemory();
    EXPECT_LT(after, before + (1u << 20)) << "kept " << (after - before) << " bytes";
}

// The paragraphs of one layout share a shaper and its HarfBuzz fonts: each still shapes with its own
// face, as it would alone.
TEST_F(ShapingTest, ParagraphsOfOneLayoutShapeAsAlone) {
    TALVO_REQUIRE_FONT(test::kNotoSans);
    registry.Add(FontFaceId("Face", 0, 0), test::kNotoSans);
    const CharacterStyleContainer noto = test::FontStyle("Face");
    std::vector<ParagraphPtr> content;
    for (const CharacterStyleContainer& style : {noto, DefaultCharacterStyle, noto}) {
        content.push_back(MakeShared<Paragraph>("office fi AVATAR", ParagraphFormat(), style));
    }
    const TextContent text(std::move(content), 0.0);
    const TextLayout layout(fonts, &registry, text, DefaultCharacterStyle);
    ASSERT_EQ(layout.GetParagraphCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const ParagraphView alone(fonts, &registry, text.GetParagraph(i), 0.0, 0.0, DefaultCharacterStyle);
        EXPECT_EQ(Describe(layout.GetParagraphView(i)), Describe(alone)) << "paragraph " << i;
    }
    EXPECT_NE(Describe(layout.GetParagraphView(0)), Describe(layout.GetParagraphView(1)));
}

}  // namespace
}  // namespace talvo::text
