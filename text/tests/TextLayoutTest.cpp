/*
 * Tests TextLayout, which lays out a TextContent's paragraphs into ParagraphViews of shaped runs
 * and wrapped lines, using a shared FontManager and an optional font registry. It then answers
 * geometry queries: its width and ink extent, the glyph, bullet and decoration instances built for
 * drawing, carets, hit tests and range rectangles. Several tests rebuild the expected geometry
 * from the layout's own per-line and per-run queries, so that the one-pass builder must agree with
 * them exactly. Later tests check that relayout and incremental edits reuse shaped views and never
 * alter a view already handed out.
 */
#include "text/layout/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/tests/LayoutFixtures.h"
#include "text/tests/StyleFixtures.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

// Makes a mutable paragraph from UTF-8 with one style for all characters. The format is
// left-aligned unless a test names another one.
ParagraphPtr MakeParagraph(const std::string& utf8, ParagraphFormat format = ParagraphFormat(),
                           const CharacterStyleContainer& style = DefaultCharacterStyle) {
    return MakeShared<Paragraph>(utf8, format, style);
}

class TextLayoutTest : public ::testing::Test {
protected:
    // A line's full height, which the glyph tests add up to find where the next paragraph starts.
    double LineHeight(const TextLayout& layout, uint32_t paragraph, int32_t line) {
        return layout.GetParagraphView(paragraph).GetLine(line).Height();
    }

    // A null registry passed next to it leaves layouts on the default face.
    FontManager fonts;
};

TEST_F(TextLayoutTest, WidthsFixedAndAutomatic) {
    const TextContent fixed({MakeParagraph("short")}, 300.0);
    // A fixed width of 300 is the layout's width whatever the text needs.
    EXPECT_EQ(TextLayout(fonts, nullptr, fixed, DefaultCharacterStyle).GetWidth(), 300.0);

    // Left-aligned paragraphs keep their own widths.
    const TextContent left({MakeParagraph("a"), MakeParagraph("a much longer line")}, -1.0);
    const TextLayout leftLayout(fonts, nullptr, left, DefaultCharacterStyle);
    EXPECT_LT(leftLayout.GetParagraphView(0).GetWidth(), leftLayout.GetParagraphView(1).GetWidth());
    // One centred paragraph lays every paragraph out again at the widest width, centred inside it.
    const TextContent mixed({MakeParagraph("a", ParagraphFormat(ParagraphAlignment::Center, 0, 0)),
                             MakeParagraph("a much longer line")},
                            -1.0);
    const TextLayout layout(fonts, nullptr, mixed, DefaultCharacterStyle);
    // The long paragraph sets the widest width, and the centred one is laid out again at that
    // width.
    const double widest = layout.GetParagraphView(1).GetWidth();
    EXPECT_EQ(layout.GetParagraphView(0).GetWidth(), widest);
    EXPECT_EQ(layout.GetWidth(), widest);
    const double a = layout.GetParagraphView(0).GetLine(0).width;
    // The single "a" is centred, so its line starts half the spare width in: (widest - a) / 2.
    EXPECT_DOUBLE_EQ(layout.GetParagraphView(0).GetLineStartX(0), (widest - a) / 2);
}

TEST_F(TextLayoutTest, GlyphGeometryStacksParagraphsAndPlacesBullets) {
    CharacterStyleContainer big = DefaultCharacterStyle;
    // At 48 the glyphs draw at scale 2, since scale 1 belongs to the default size.
    big.SetFontSize(48.0f);
    big.SetColor(test::kBlue);
    const TextContent content({MakeParagraph("ab"), MakeParagraph("c", ParagraphFormat(ParagraphAlignment::Left, 1, 1), big)},
                              -1.0);
    const TextLayout layout(fonts, nullptr, content, DefaultCharacterStyle);
    TextModelData data;
    // Geometry is built with its origin at (10, 20), and every glyph, bullet and bound is offset
    // by it.
    layout.BuildGlyphGeometry(data, 10.0f, 20.0f);
    ASSERT_EQ(data.glyphs.size(), 3u);
    const double ascent0 = layout.GetParagraphView(0).GetLine(0).ascent;
    const double ascent1 = layout.GetParagraphView(1).GetLine(0).ascent;
    EXPECT_FLOAT_EQ(data.glyphs[0].x, 10.0f);
    // Y is a baseline: the top of the line plus its ascent.
    EXPECT_FLOAT_EQ(data.glyphs[0].y, static_cast<float>(20.0 + ascent0));
    EXPECT_FLOAT_EQ(data.glyphs[0].scale, 1.0f);
    // The second paragraph's baseline: the first one's height plus its own ascent.
    EXPECT_FLOAT_EQ(data.glyphs[2].y, static_cast<float>(20.0 + LineHeight(layout, 0, 0) + ascent1));
    // The second paragraph's format moves its line start 36 past the origin.
    EXPECT_FLOAT_EQ(data.glyphs[2].x, 10.0f + 36.0f);
    EXPECT_FLOAT_EQ(data.glyphs[2].scale, 2.0f);
    EXPECT_EQ(data.glyphs[2].color, test::kBlue);
    EXPECT_EQ(data.glyphs[2].key.face, FaceHandle::Default());
    // The bullet: half a font size left of the line start, radius a tenth of the size.
    ASSERT_EQ(data.bullets.size(), 1u);
    // Worked through with size 48: the centre sits 24 left of the line start, so 10 + 36 - 24 =
    // 22. It is raised 48 / 3.42, about 14.04, above the baseline, and the radius is 48 / 10 =
    // 4.8.
    EXPECT_FLOAT_EQ(data.bullets[0].centerX, 10.0f + 36.0f - 24.0f);
    EXPECT_FLOAT_EQ(data.bullets[0].centerY, static_cast<float>(20.0 + LineHeight(layout, 0, 0) + ascent1 - 48.0 / 3.42));
    EXPECT_FLOAT_EQ(data.bullets[0].radius, 4.8f);
    EXPECT_EQ(data.bullets[0].color, test::kBlue);
    EXPECT_TRUE(data.decorations.empty());
    // The bounds reach the origin plus the layout's full width and height.
    EXPECT_FLOAT_EQ(data.bounds.maxX, static_cast<float>(10.0 + layout.GetWidth()));
    EXPECT_FLOAT_EQ(data.bounds.maxY, static_cast<float>(20.0 + layout.GetHeight()));

    // Laying out the bulleted paragraph alone puts the bullet at the leftmost ink: 36 - 24 - 4.8 =
    // 7.2.
    const TextContent bulletOnly({content.GetParagraphs()[1]}, -1.0);
    const auto [inkMin, inkMax] = TextLayout(fonts, nullptr, bulletOnly, DefaultCharacterStyle).GetHorizontalInkExtent();
    EXPECT_FLOAT_EQ(static_cast<float>(inkMin), 36.0f - 24.0f - 4.8f);  // the bullet's left edge
    const ParagraphView& second = layout.GetParagraphView(1);
    const GlyphRecord& c = second.GetRunGlyphs(second.GetRun(0))[0];
    const GlyphKey key = second.GetGlyphKey(second.GetRun(0), c);
    const GlyphExtents* ink = fonts.GetFace(key.face)->GetGlyphExtents(key.glyph);
    ASSERT_NE(ink, nullptr);
    EXPECT_GT(ink->width, 0);
    // The right ink edge is the glyph's pen position, 36, plus its bearing and ink width scaled by
    // the run's scale.
    EXPECT_DOUBLE_EQ(inkMax, 36.0 + (ink->bearingX + ink->width) * second.GetRunMetrics(second.GetRun(0)).scale);
}

// The glyph geometry is built in one pass over runs and glyphs; it must place every glyph where the
// placed runs of the layout's own queries put it, on justified, centred, indented and mixed-style
// lines alike, and deliver decorations for the underlined lines only.
TEST_F(TextLayoutTest, GlyphGeometryFollowsThePlacedRuns) {
    // The words hold a combining accent and an "fi" pair, so runs can hold fewer glyphs than
    // characters.
    const std::string words = "Justified text wraps here, then e\u0301 and fi again over several lines of words";
    std::vector<CharacterStyleContainer> styles;
    for (std::size_t i = 0; i < Utf8ToUtf32(words).size(); ++i) {
        // Colors alternate every few characters. Characters 20 to 29 are larger, and 40 to 51 are
        // underlined, which splits lines into many differently styled runs.
        CharacterStyleContainer style = test::Colored(i % 7 < 3 ? test::kRed : test::kBlue);
        if (i >= 20 && i < 30) style.SetFontSize(36.0f);
        if (i >= 40 && i < 52) style.SetUnderline(true);
        styles.push_back(style);
    }
    const TextContent content({MakeShared<Paragraph>(words, ParagraphFormat(ParagraphAlignment::Justify, 1, 0), styles),
                               MakeParagraph("centred line", ParagraphFormat(ParagraphAlignment::Center, 0, 1)),
                               MakeParagraph(""),
                               MakeParagraph("right", ParagraphFormat(ParagraphAlignment::Right, 0, 0))},
                              260.0);
    const TextLayout layout(fonts, nullptr, content, DefaultCharacterStyle);
    // The paragraph must wrap beyond three lines, so that justification and the style changes land
    // on several lines.
    ASSERT_GT(layout.GetParagraphLineCount(0), 3);
    TextModelData data;
    layout.BuildGlyphGeometry(data, 3.5f, -7.25f);

    std::vector<GlyphInstance> expected;
    std::vector<int32_t> decoratedLines;
    // The running top starts at the origin's y, and carries on from paragraph to paragraph without
    // reset.
    float top = -7.25f;
    for (uint32_t p = 0; p < layout.GetParagraphCount(); ++p) {
        const ParagraphView& view = layout.GetParagraphView(p);
        for (int32_t i = 0; i < view.GetLineCount(); ++i) {
            const LineInfo line = view.GetLine(i);
            const auto baseline = static_cast<float>(top + line.ascent);
            for (const PlacedRun& placed : view.GetLineRuns(i)) {
                // The paragraph styles may leave attributes unset, so the expected color and
                // underline come from merging with the layout's default style.
                const CharacterStyleContainer style = placed.style.MergedWith(DefaultCharacterStyle);
                if (style.GetUnderline() && p == 0) decoratedLines.push_back(i);
                const RunMetrics& metrics = view.GetRunMetrics(*placed.run);
                double penX = placed.x;
                for (const GlyphRecord& glyph : view.GetRunGlyphs(*placed.run)) {
                    // Glyph offsets and advances are in run units and are multiplied by the run
                    // scale. The y offset is subtracted because y grows downward. Scale is the run
                    // size over 24, so 36 gives 1.5.
                    expected.push_back({.x = static_cast<float>(glyph.xOffset * metrics.scale + penX + 3.5f),
                                        .y = static_cast<float>(placed.y + baseline - glyph.yOffset * metrics.scale),
                                        .scale = metrics.size / 24.0f,
                                        .color = style.GetColor(),
                                        .key = view.GetGlyphKey(*placed.run, glyph)});
                    penX += glyph.xAdvance * metrics.scale;
                }
            }
            // The next line's top follows from this line's baseline, descent and line gap exactly
            // as written here.
            top = static_cast<float>(baseline - line.descent + line.lineGap);
        }
    }
    ASSERT_EQ(data.glyphs.size(), expected.size());
    for (std::size_t g = 0; g < expected.size(); ++g) {
        // The floats are compared with exact equality, so the builder must do the same arithmetic
        // in the same order as the queries above.
        EXPECT_EQ(data.glyphs[g].x, expected[g].x) << "glyph " << g;
        EXPECT_EQ(data.glyphs[g].y, expected[g].y) << "glyph " << g;
        EXPECT_EQ(data.glyphs[g].scale, expected[g].scale) << "glyph " << g;
        EXPECT_EQ(data.glyphs[g].color, expected[g].color) << "glyph " << g;
        EXPECT_EQ(data.glyphs[g].key, expected[g].key) << "glyph " << g;
    }
    ASSERT_FALSE(data.decorations.empty());
    for (const DecorationInstance& d : data.decorations) {
        // Only paragraph 0 has underlined characters, so every decoration must lie on one of its
        // lines that holds an underlined run.
        EXPECT_NE(std::find(decoratedLines.begin(), decoratedLines.end(), d.lineIndex), decoratedLines.end());
    }
    // Exactly one of the four paragraph formats draws a bullet.
    ASSERT_EQ(data.bullets.size(), 1u);
}

// Geometry built as each paragraph is laid out is the geometry built from the finished layout at
// the origin, on fixed and automatic widths, justified, centred, right-aligned, underlined and
// bulleted text; a centred paragraph in an automatic width (laid out again once all are built) and
// a relayout after the build both get geometry of the lines as they end up.
TEST_F(TextLayoutTest, GlyphGeometryBuiltWhileLayingOutIsTheFinishedLayoutsOwn) {
    const std::string words = "Justified text wraps here, then e\u0301 and fi again over several lines of words";
    std::vector<CharacterStyleContainer> styles;
    for (std::size_t i = 0; i < Utf8ToUtf32(words).size(); ++i) {
        CharacterStyleContainer style = test::Colored(i % 5 < 2 ? test::kRed : test::kBlue);
        if (i >= 12 && i < 26) style.SetFontSize(30.0f);
        if (i >= 30 && i < 47) style.SetUnderline(true);
        styles.push_back(style);
    }
    const ParagraphPtr justified = MakeShared<Paragraph>(words, ParagraphFormat(ParagraphAlignment::Justify, 1, 0), styles);
    const ParagraphPtr bulleted = MakeParagraph("a bulleted line that wraps", ParagraphFormat(ParagraphAlignment::Left, 1, 1));
    const ParagraphPtr centred = MakeParagraph("centred", ParagraphFormat(ParagraphAlignment::Center, 0, 0));
    const ParagraphPtr right = MakeParagraph("right", ParagraphFormat(ParagraphAlignment::Right, 0, 0));
    // The second and third cases use automatic widths. The centred one forces every paragraph to
    // be laid out again after all have been built.
    const struct {
        const char* name;
        TextContent content;
    } cases[] = {
        {"fixed width", TextContent({justified, bulleted, MakeParagraph(""), centred, right}, 240.0)},
        {"automatic width, left", TextContent({justified, MakeParagraph(""), bulleted}, -1.0)},
        {"automatic width, centred", TextContent({justified, centred, bulleted}, -1.0)},
    };
    auto expectSame = [](const TextModelData& built, const TextModelData& expected) {
        EXPECT_EQ(built.glyphs, expected.glyphs);
        EXPECT_EQ(built.bullets, expected.bullets);
        EXPECT_EQ(built.decorations, expected.decorations);
        EXPECT_EQ(built.bounds, expected.bounds);
        // Geometry built during layout is always at the origin.
        EXPECT_EQ(built.originX, 0.0f);
        EXPECT_EQ(built.originY, 0.0f);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // WhileLayingOut makes the layout collect geometry as each paragraph is laid out. This
        // test then compares that geometry with one built afterwards from the finished layout.
        TextLayout layout(fonts, nullptr, c.content, DefaultCharacterStyle, GlyphGeometry::WhileLayingOut);
        TextModelData expected;
        layout.BuildGlyphGeometry(expected, 0.0f, 0.0f);
        ASSERT_FALSE(expected.glyphs.empty());
        ASSERT_EQ(expected.bullets.size(), 1u);
        expectSame(layout.TakeGlyphGeometry(), expected);
        // A second take after the first still matches, so taking it does not leave the next take
        // empty.
        expectSame(layout.TakeGlyphGeometry(), expected);  // taken: built again

        // At width 150 the lines wrap differently, and the geometry taken after the relayout must
        // match the new lines, not the old ones.
        layout.RelayoutAll(150.0, 0.0);
        TextModelData relaid;
        layout.BuildGlyphGeometry(relaid, 0.0f, 0.0f);
        EXPECT_NE(relaid.glyphs, expected.glyphs);
        expectSame(layout.TakeGlyphGeometry(), relaid);
    }
}

// Paragraphs whose own style leaves colour and underline to the layout take them from each
// layout's default in turn, however often the same paragraphs are laid out on one thread.
TEST_F(TextLayoutTest, ParagraphsTakeEachLayoutsDefaultStyle) {
    // Empty styles leave color and underline unset, so every glyph must take them from the
    // layout's default style.
    const TextContent content({MakeParagraph("one style", ParagraphFormat(), CharacterStyleContainer()),
                               MakeParagraph("and another", ParagraphFormat(), CharacterStyleContainer())},
                              -1.0);
    // The red default is also underlined, so its layouts must produce decorations that the blue
    // one must not.
    CharacterStyleContainer underlinedRed = test::Colored(test::kRed).MergedWith(DefaultCharacterStyle);
    underlinedRed.SetUnderline(true);
    const CharacterStyleContainer& red = underlinedRed;
    const CharacterStyleContainer blue = test::Colored(test::kBlue).MergedWith(DefaultCharacterStyle);
    // Red, then blue, then red again on one thread: the third layout must not keep anything from
    // the blue one before it.
    for (const CharacterStyleContainer* style : {&red, &blue, &red}) {
        const TextLayout layout(fonts, nullptr, content, *style);
        TextModelData data;
        layout.BuildGlyphGeometry(data, 0.0f, 0.0f);
        ASSERT_FALSE(data.glyphs.empty());
        for (const GlyphInstance& glyph : data.glyphs) EXPECT_EQ(glyph.color, style->GetColor());
        // Two decorations when the default is underlined, none otherwise, each in the default's
        // color.
        ASSERT_EQ(data.decorations.size(), style->GetUnderline() ? 2u : 0u);
        for (const DecorationInstance& d : data.decorations) EXPECT_EQ(d.color, style->GetColor());
    }
}

TEST_F(TextLayoutTest, CaretAndHitTestRoundTrip) {
    // Wrapped, aligned and justified paragraphs, one of them empty.
    auto content = TextContent({MakeParagraph("one two three four five", ParagraphFormat(ParagraphAlignment::Justify, 0, 0)),
                                MakeParagraph(""),
                                MakeParagraph("six seven", ParagraphFormat(ParagraphAlignment::Right, 0, 0)),
                                MakeParagraph("eight nine ten", ParagraphFormat(ParagraphAlignment::Center, 1, 0))},
                               120.0);
    const TextLayout layout(fonts, nullptr, content, DefaultCharacterStyle);
    ASSERT_GT(layout.GetParagraphLineCount(0), 1);
    // For every position up to and including the end, a point just inside the caret hits that same
    // position again, across wrapped, justified, right-aligned, centred and empty paragraphs.
    for (uint32_t position = 0; position <= content.GetLength(); ++position) {
        const CaretPoint caret = layout.GetCaretPosition(position, false);
        const HitResult hit = layout.HitTest({caret.x + 0.1, caret.y + 1.0});
        EXPECT_EQ(hit.position, position) << "caret " << caret.x << "," << caret.y;
    }
    // Left of everything: the first character; below everything: the last position.
    EXPECT_EQ(layout.HitTest({-50.0, 1.0}), (HitResult{0, false}));
    // A point far below all the text hits the end position.
    EXPECT_EQ(layout.HitTest({0.0, 10000.0}), (HitResult{content.GetLength(), false}));
    // The first caret sits at the top of the layout, y = 0.
    EXPECT_EQ(layout.GetCaretPosition(0, false).y, 0.0);
}

TEST_F(TextLayoutTest, LineEndsAndTrailingCarets) {
    const TextContent content({MakeParagraph("aaa bbb")}, -1.0);
    const TextLayout probe(fonts, nullptr, content, DefaultCharacterStyle);
    const ParagraphView& probed = probe.GetParagraphView(0);
    // The runs here hold one character each, as the range checks below rely on. Three advances
    // plus 1 fit "aaa" on a line, and its space hangs past the edge.
    const double wrap = probed.GetRunAdvance(probed.GetRun(0)) * 3 + 1.0;  // "aaa " per line
    const TextContent wrapped({MakeParagraph("aaa bbb")}, wrap);
    const TextLayout layout(fonts, nullptr, wrapped, DefaultCharacterStyle);
    const ParagraphView& view = layout.GetParagraphView(0);
    ASSERT_EQ(view.GetLineCount(), 2);
    EXPECT_EQ(view.GetLineIndexForChar(4, true), 0);
    EXPECT_EQ(view.GetLineIndexForChar(4, false), 1);
    const CaretPoint before = layout.GetCaretPosition(4, true);
    const CaretPoint after = layout.GetCaretPosition(4, false);
    EXPECT_DOUBLE_EQ(before.x, view.GetLineEndX(0, true));
    EXPECT_EQ(before.y, 0.0);
    EXPECT_DOUBLE_EQ(after.x, 0.0);
    EXPECT_DOUBLE_EQ(after.y, view.GetLine(0).Height());
    // Right of line 0's runs: the next line's first character, trailing.
    EXPECT_EQ(layout.HitTest({wrap + 50.0, 1.0}), (HitResult{4, true}));

    // Range rectangles: one character is exactly its advance; the whole paragraph is two
    // rectangles, the first running to the line end with its trailing space.
    const std::vector<FloatRect> one = layout.GetRangeRects(1, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].x, static_cast<float>(view.GetRunAdvance(view.GetRun(0))));
    EXPECT_FLOAT_EQ(one[0].width, static_cast<float>(view.GetRunAdvance(view.GetRun(1))));
    // A rectangle starts a line gap above the line's top.
    EXPECT_FLOAT_EQ(one[0].y, static_cast<float>(-view.GetLine(0).lineGap));
    const std::vector<FloatRect> all = layout.GetAllRects();
    ASSERT_EQ(all.size(), 2u);
    // The first line's rectangle includes the hanging space, widthWithTrailing, not only the
    // visible text.
    EXPECT_FLOAT_EQ(all[0].width, static_cast<float>(view.GetLine(0).widthWithTrailing));
    EXPECT_FLOAT_EQ(all[1].y, all[0].y + all[0].height);
    // A range starting past the 7 characters, or a range of length 0, gives no rectangles.
    EXPECT_TRUE(layout.GetRangeRects(8, 1).empty());
    EXPECT_TRUE(layout.GetRangeRects(2, 0).empty());
}

TEST_F(TextLayoutTest, CaretInsideALigatureIsProportional) {
    // The test is skipped where the Noto Sans file is not available.
    TALVO_REQUIRE_FONT(test::kNotoSans);
    test::FakeFontRegistry registry;
    registry.Add(FontFaceId("Noto", 0, 0), test::kNotoSans);
    const TextContent content({MakeParagraph("fi", ParagraphFormat(), test::FontStyle("Noto"))}, -1.0);
    const TextLayout layout(fonts, &registry, content, DefaultCharacterStyle);
    const ParagraphView& view = layout.GetParagraphView(0);
    // With Noto, "fi" shapes into one run, so carets inside it must be split from the run's
    // advance.
    ASSERT_EQ(view.GetRunCount(), 1);
    const double advance = view.GetRunAdvance(view.GetRun(0));
    // The two characters share the run's advance equally, so the caret at 1 sits at half of it.
    EXPECT_DOUBLE_EQ(layout.GetCaretPosition(1, false).x, advance / 2);
    // A hit goes to the nearer caret. At 0.6 of the advance that is the middle, position 1, and at
    // 0.2 it is the start.
    EXPECT_EQ(layout.HitTest({advance * 0.6, 1.0}).position, 1u);
    EXPECT_EQ(layout.HitTest({advance * 0.2, 1.0}).position, 0u);
}

TEST_F(TextLayoutTest, RelayoutAndEditsKeepShapedViews) {
    TextContent content({MakeParagraph("one"), MakeParagraph("two"), MakeParagraph("three")}, -1.0);
    TextLayout layout(fonts, nullptr, content, DefaultCharacterStyle);
    // The views are shared pointers, so keeping them shows whether later updates reuse or replace
    // each view.
    const ParagraphViewPtr first = layout.GetParagraphViewPtr(0);
    const ParagraphViewPtr last = layout.GetParagraphViewPtr(2);
    // "one" takes positions 0 to 2 and its break 3, so 5 falls inside "two". Only paragraph 1 is
    // shaped again.
    const ParagraphRange range = content.InsertUtf8(5, "X");  // inside "two"
    layout.UpdateParagraphs(range);
    EXPECT_EQ(layout.GetParagraphViewPtr(0), first);
    EXPECT_EQ(layout.GetParagraphViewPtr(2), last);
    // "tXwo" now has four runs, one per character.
    EXPECT_EQ(layout.GetParagraphView(1).GetRunCount(), 4);
    // A paragraph split in two: the views after it move along.
    layout.UpdateParagraphs(content.InsertUtf8(5, "\n"));
    ASSERT_EQ(layout.GetParagraphCount(), 4u);
    EXPECT_EQ(layout.GetParagraphViewPtr(3), last);

    // At width 20 every paragraph must wrap again.
    content.SetWidth(20.0);
    layout.Relayout();
    // Relayout copies the view and lays the copy out again. It keeps the shaped runs, and leaves
    // the view held in first untouched at its one line.
    EXPECT_NE(layout.GetParagraphViewPtr(0), first);  // a copy laid out again
    EXPECT_EQ(&layout.GetParagraphView(0).GetParagraph(), &first->GetParagraph());
    EXPECT_EQ(&layout.GetParagraphView(0).GetRuns(), &first->GetRuns());  // not shaped again
    EXPECT_EQ(layout.GetParagraphView(0).GetLineCount(), 3);
    EXPECT_EQ(first->GetLineCount(), 1);  // the shared view is untouched
}

}  // namespace
}  // namespace talvo::text
