#include "text/layout/ParagraphView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <string>
#include <vector>

#include "text/content/Paragraph.h"
#include "text/layout/FontMetrics.h"
#include "text/tests/LayoutFixtures.h"
#include "text/tests/StyleFixtures.h"

namespace talvo::text {
namespace {

// Arimo (the default face) at 24: 24 / 2048 layout units per font unit, read with fontTools.
constexpr double kUnit = 24.0 / 2048.0;
constexpr double kAscent = 1854 * kUnit;
constexpr double kDescent = -434 * kUnit;
constexpr double kLineGap = 67 * kUnit;
constexpr double kLineHeight = kAscent - kDescent + kLineGap;

class ParagraphLayoutTest : public ::testing::Test {
protected:
    const ParagraphView& Layout(const std::string& utf8, double wrapWidth,
                                ParagraphFormat format = ParagraphFormat(),
                                const CharacterStyleContainer& style = DefaultCharacterStyle) {
        paragraphs.emplace_back(utf8, format, style);
        views.emplace_back(fonts, nullptr, paragraphs.back(), wrapWidth, 0.0, DefaultCharacterStyle);
        return views.back();
    }
    // Advance of `utf8` in the default face at 24, as shaped.
    double Advance(const std::string& utf8) {
        const ParagraphView& view = Layout(utf8, -1.0);
        double sum = 0.0;
        for (const TextRun& run : view.GetRuns()) sum += view.GetRunAdvance(run);
        return sum;
    }
    std::vector<int32_t> RunCounts(const ParagraphView& view) {
        std::vector<int32_t> counts;
        for (const LineInfo& line : view.GetLines()) counts.push_back(line.runCount);
        return counts;
    }

    FontManager fonts;
    std::list<Paragraph> paragraphs;
    std::list<ParagraphView> views;
};

TEST_F(ParagraphLayoutTest, DefaultFaceMetricsAtSize24) {
    const FontMetrics metrics = ResolveFontMetrics(fonts, nullptr, DefaultCharacterStyle);
    EXPECT_EQ(metrics.faceId, FaceHandle::Default());
    EXPECT_FLOAT_EQ(metrics.scale, 24.0f / 2048.0f);
    EXPECT_FLOAT_EQ(metrics.ascent, 21.7265625f);
    EXPECT_FLOAT_EQ(metrics.descent, -5.0859375f);
    EXPECT_FLOAT_EQ(metrics.lineGap, 0.78515625f);
    EXPECT_FLOAT_EQ(metrics.underlinePosition, -2.54296875f);
    EXPECT_FLOAT_EQ(metrics.underlineThickness, 1.7578125f);
    EXPECT_EQ(metrics.disableKerning, 0);  // kerning lives in GPOS
    EXPECT_EQ(metrics.disableLigatures, 0);
}

TEST_F(ParagraphLayoutTest, FillsWordsIntoLinesWithTrailingSpacesApart) {
    const double space = Advance(" ");
    const double first = Advance("aaa bbb");
    const ParagraphView& view = Layout("aaa bbb ccc", first + space / 2);
    ASSERT_EQ(view.GetLineCount(), 2);
    EXPECT_EQ(RunCounts(view), (std::vector<int32_t>{8, 3}));
    EXPECT_DOUBLE_EQ(view.GetLine(0).width, first);
    EXPECT_DOUBLE_EQ(view.GetLine(0).widthWithTrailing, first + space);  // may pass the wrap width
    EXPECT_EQ(view.GetLine(0).spaceCount, 1);
    EXPECT_EQ(view.GetLine(1).spaceCount, 0);
    EXPECT_DOUBLE_EQ(view.GetLine(0).ascent, static_cast<float>(kAscent));
    EXPECT_NEAR(view.GetHeight(), 2 * kLineHeight, 1e-5);
    EXPECT_DOUBLE_EQ(view.GetWidth(), first + space / 2);  // a fixed wrap width is the width

    // Never wrapping: one line, as wide as its text with the trailing spaces.
    const ParagraphView& unwrapped = Layout("aaa bbb ccc  ", -1.0);
    EXPECT_EQ(unwrapped.GetLineCount(), 1);
    EXPECT_DOUBLE_EQ(unwrapped.GetWidth(), unwrapped.GetLine(0).widthWithTrailing);
    EXPECT_DOUBLE_EQ(unwrapped.GetLine(0).widthWithTrailing - unwrapped.GetLine(0).width, 2 * space);

    // Line feeds and U+2028 inside a paragraph only offer a break.
    EXPECT_EQ(Layout("ab\ncd\u2028ef", -1.0).GetLineCount(), 1);
}

TEST_F(ParagraphLayoutTest, NarrowWidthsBreakWordsBetweenClusters) {
    // No room at all: every cluster alone, spaces staying with the cluster before them.
    const ParagraphView& none = Layout("ab c", 0.0);
    EXPECT_EQ(RunCounts(none), (std::vector<int32_t>{1, 2, 1}));
    EXPECT_DOUBLE_EQ(none.GetWidth(), none.GetLine(1).widthWithTrailing);  // the widest line, spaces and all
    // A word wider than the line is cut where it no longer fits; a single wide cluster still gets a line.
    const double a = Advance("a");
    EXPECT_EQ(RunCounts(Layout("aaaaaaaa", 3 * a + 0.01)), (std::vector<int32_t>{3, 3, 2}));
    EXPECT_EQ(RunCounts(Layout("aaa", a / 2)), (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(ParagraphLayoutTest, AlignmentIndentAndJustification) {
    const std::string text = "aaa bbb ccc ddd";
    const double space = Advance(" ");
    const double wrap = Advance("aaa bbb ccc") + space / 2;
    struct Case {
        ParagraphAlignment alignment;
        int32_t indent;
        double start0;  // as a function of the line width w below
        const char* name;
    };
    for (int32_t indent : {0, 1}) {
        const double inset = indent * 36.0;
        const double w = Advance("aaa bbb ccc");
        const double wrapWidth = wrap + inset;
        const ParagraphView& left = Layout(text, wrapWidth, ParagraphFormat(ParagraphAlignment::Left, indent, 0));
        ASSERT_EQ(left.GetLineCount(), 2) << indent;
        EXPECT_DOUBLE_EQ(left.GetLine(0).width, w);
        EXPECT_DOUBLE_EQ(left.GetLineStartX(0), inset);
        EXPECT_DOUBLE_EQ(left.GetLineEndX(0, false), inset + w);
        const ParagraphView& center = Layout(text, wrapWidth, ParagraphFormat(ParagraphAlignment::Center, indent, 0));
        EXPECT_DOUBLE_EQ(center.GetLineStartX(0), (wrapWidth - w + inset) / 2);
        const ParagraphView& right = Layout(text, wrapWidth, ParagraphFormat(ParagraphAlignment::Right, indent, 0));
        EXPECT_DOUBLE_EQ(right.GetLineStartX(0), wrapWidth - w);  // the indent is ignored
        EXPECT_DOUBLE_EQ(right.GetLineEndX(0, true), wrapWidth + space);  // trailing spaces hang out

        const ParagraphView& justified = Layout(text, wrapWidth, ParagraphFormat(ParagraphAlignment::Justify, indent, 0));
        const double extra = (wrapWidth - inset - w) / 2;  // two inner gaps on line 0
        EXPECT_DOUBLE_EQ(justified.GetJustifyExtra(0), extra);
        EXPECT_DOUBLE_EQ(justified.GetJustifyExtra(1), 0.0);  // never the last line
        const std::vector<PlacedRun> runs = justified.GetLineRuns(0);
        EXPECT_DOUBLE_EQ(runs[4].x, inset + Advance("aaa ") + extra);                     // "b"
        EXPECT_DOUBLE_EQ(runs[10].x + runs[10].advance, inset + w + 2 * extra);  // last "c": the edge
        EXPECT_EQ(left.GetJustifyExtra(0), 0.0);
    }
}

TEST_F(ParagraphLayoutTest, EmptyParagraphTakesItsOwnDefaultStyle) {
    CharacterStyleContainer big;
    big.SetFontSize(48.0f);
    paragraphs.emplace_back(ParagraphFormat(), big);
    const ParagraphView view(fonts, nullptr, paragraphs.back(), 300.0, 0.0, DefaultCharacterStyle);
    EXPECT_EQ(view.GetRunCount(), 0);
    ASSERT_EQ(view.GetLineCount(), 1);
    EXPECT_DOUBLE_EQ(view.GetWidth(), 0.0);
    EXPECT_NEAR(view.GetHeight(), 2 * kLineHeight, 1e-4);
}

TEST_F(ParagraphLayoutTest, UnderlinesSkipLeadingAndTrailingSpacesAndSplitByColour) {
    CharacterStyleContainer underlined = DefaultCharacterStyle;
    underlined.SetUnderline(true);
    CharacterStyleContainer red = underlined;
    red.SetColor(test::kRed);
    //               " ab cd  e" : "ab c" black, "d" red, then plain "  e"
    std::vector<CharacterStyleContainer> styles = {underlined, underlined, underlined, underlined, underlined, red,
                                                   DefaultCharacterStyle, DefaultCharacterStyle, DefaultCharacterStyle};
    paragraphs.emplace_back(" ab cd  e", ParagraphFormat(), styles);
    const ParagraphView view(fonts, nullptr, paragraphs.back(), -1.0, 0.0, DefaultCharacterStyle);
    const std::vector<TextDecoration> decorations = view.GetDecorations();
    ASSERT_EQ(decorations.size(), 2u);
    const double space = Advance(" ");
    EXPECT_FLOAT_EQ(decorations[0].x, static_cast<float>(space));
    EXPECT_FLOAT_EQ(decorations[0].width, static_cast<float>(Advance("ab c")));
    EXPECT_EQ(decorations[0].color, DefaultCharacterStyle.GetColor());
    EXPECT_EQ(decorations[0].charIndex, 1);
    EXPECT_FLOAT_EQ(decorations[1].x, static_cast<float>(space + Advance("ab c")));
    EXPECT_FLOAT_EQ(decorations[1].width, static_cast<float>(Advance("d")));
    EXPECT_EQ(decorations[1].color, test::kRed);
    EXPECT_FLOAT_EQ(decorations[1].yOffset, -2.54296875f);
    EXPECT_FLOAT_EQ(decorations[1].thickness, 1.7578125f);

    // Trailing spaces of an underlined word are not underlined.
    const ParagraphView& trailing = Layout("ab  ", -1.0, ParagraphFormat(), underlined);
    ASSERT_EQ(trailing.GetDecorations().size(), 1u);
    EXPECT_FLOAT_EQ(trailing.GetDecorations()[0].width, static_cast<float>(Advance("ab")));
    EXPECT_TRUE(Layout("ab", -1.0).GetDecorations().empty());

    // Underlined only from the fourth character on; laid out again at another width, too.
    paragraphs.emplace_back("ab cd", ParagraphFormat(),
                            std::vector<CharacterStyleContainer>{DefaultCharacterStyle, DefaultCharacterStyle,
                                                                 DefaultCharacterStyle, underlined, underlined});
    ParagraphView late(fonts, nullptr, paragraphs.back(), -1.0, 0.0, DefaultCharacterStyle);
    late.LayoutLines(Advance("ab") + 1.0, 0.0);
    ASSERT_EQ(late.GetDecorations().size(), 1u);
    EXPECT_EQ(late.GetDecorations()[0].charIndex, 3);
    EXPECT_EQ(late.GetDecorations()[0].lineIndex, 1);
    EXPECT_FLOAT_EQ(late.GetDecorations()[0].width, static_cast<float>(Advance("cd")));

    // Two groups on one line, the first in two colours: each group keeps its own pieces.
    const CharacterStyleContainer plain = DefaultCharacterStyle;
    paragraphs.emplace_back("ab cd ef gh", ParagraphFormat(),
                            std::vector<CharacterStyleContainer>{underlined, underlined, underlined, red, red, plain,
                                                                 plain, plain, plain, underlined, underlined});
    const ParagraphView two(fonts, nullptr, paragraphs.back(), -1.0, 0.0, DefaultCharacterStyle);
    const std::vector<TextDecoration> lines = two.GetDecorations();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[0].width, static_cast<float>(Advance("ab ")));
    EXPECT_EQ(lines[1].color, test::kRed);
    EXPECT_FLOAT_EQ(lines[1].x, static_cast<float>(Advance("ab ")));
    EXPECT_FLOAT_EQ(lines[1].width, static_cast<float>(Advance("cd")));
    EXPECT_EQ(lines[2].charIndex, 9);
    EXPECT_FLOAT_EQ(lines[2].x, static_cast<float>(Advance("ab cd ef ")));
    EXPECT_FLOAT_EQ(lines[2].width, static_cast<float>(Advance("gh")));
}

// Underlines start where their first run is placed, after plain runs of other sizes, on wrapped,
// justified, centred and indented lines alike.
TEST_F(ParagraphLayoutTest, UnderlinesStartWhereTheirRunsArePlaced) {
    const std::string words = "plain words then underlined ones, bigger plain words and underlined again at the end";
    std::vector<CharacterStyleContainer> styles;
    for (std::size_t i = 0; i < words.size(); ++i) {
        CharacterStyleContainer style = DefaultCharacterStyle;
        if (i % 23 < 9) style.SetUnderline(true);
        if (i % 17 < 5) style.SetFontSize(32.0f);
        if (i % 11 < 4) style.SetColor(test::kRed);
        styles.push_back(style);
    }
    for (const ParagraphAlignment alignment : {ParagraphAlignment::Left, ParagraphAlignment::Justify,
                                               ParagraphAlignment::Center, ParagraphAlignment::Right}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        paragraphs.emplace_back(words, ParagraphFormat(alignment, 1, 0), styles);
        const ParagraphView view(fonts, nullptr, paragraphs.back(), 300.0, 0.0, DefaultCharacterStyle);
        ASSERT_GT(view.GetLineCount(), 2);
        const std::vector<TextDecoration> decorations = view.GetDecorations();
        ASSERT_GT(decorations.size(), 4u);
        for (std::size_t i = 0; i < decorations.size(); ++i) {
            const TextDecoration& d = decorations[i];
            SCOPED_TRACE(d.charIndex);
            if (i > 0 && decorations[i - 1].charIndex == d.charIndex && decorations[i - 1].lineIndex == d.lineIndex) {
                // The next colour's piece of the same group.
                EXPECT_FLOAT_EQ(d.x, decorations[i - 1].x + decorations[i - 1].width);
                continue;
            }
            const std::vector<PlacedRun> runs = view.GetLineRuns(d.lineIndex);
            const auto first = std::find_if(runs.begin(), runs.end(),
                                            [&d](const PlacedRun& placed) { return placed.run->start == d.charIndex; });
            ASSERT_NE(first, runs.end());
            EXPECT_FLOAT_EQ(d.x, static_cast<float>(first->x));
            EXPECT_TRUE(first->style.MergedWith(DefaultCharacterStyle).GetUnderline());
        }
    }
}

TEST_F(ParagraphLayoutTest, LineInfoCountsCharactersOfEachLine) {
    const double wrap = Advance("aaa bbb") + 1.0;
    const ParagraphView& view = Layout("aaa bbb ccc", wrap, ParagraphFormat(ParagraphAlignment::Center, 0, 0));
    const LineMetricsInfo first = view.GetLineInfo(0);
    EXPECT_EQ(first.charCount, 8);
    EXPECT_EQ(view.GetLineInfo(1).charCount, 3);
    EXPECT_EQ(first.startX, static_cast<float>(view.GetLineStartX(0)));
    EXPECT_NEAR(first.height, kLineHeight, 1e-5);
}


// A paragraph of 200,000 one-word lines, underlined: every line query and the decorations must stay
// proportional to the text (they once rescanned the whole paragraph for each line). The budget is
// generous for a sanitizer build on a busy machine (about 20 s); the quadratic road took over a
// minute even in a release build.
TEST_F(ParagraphLayoutTest, TwoHundredThousandLinesLayOutInLinearTime) {
    constexpr int32_t kLines = 200'000;
    std::string text;
    text.reserve(2 * kLines);
    for (int32_t i = 0; i < kLines; ++i) text += i + 1 < kLines ? "a " : "a";
    CharacterStyleContainer underlined = DefaultCharacterStyle;
    underlined.SetUnderline(true);

    const auto started = std::chrono::steady_clock::now();
    const ParagraphView& view = Layout(text, 0.0, ParagraphFormat(), underlined);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 120.0);

    ASSERT_EQ(view.GetLineCount(), kLines);
    ASSERT_EQ(view.Decorations().size(), static_cast<std::size_t>(kLines));
    for (const int32_t line : {0, 1, kLines / 2, kLines - 1}) {
        EXPECT_EQ(view.Decorations()[static_cast<std::size_t>(line)].lineIndex, line);
        EXPECT_EQ(view.Decorations()[static_cast<std::size_t>(line)].charIndex, 2 * line);
        EXPECT_EQ(view.GetLineRunSpan(line), std::make_pair(2 * line, line + 1 < kLines ? 2 : 1));
        EXPECT_EQ(view.GetLineIndexForChar(static_cast<uint32_t>(2 * line), false), line);
        EXPECT_EQ(view.GetLineInfo(line).charCount, line + 1 < kLines ? 2 : 1);
    }
    // The end of a line belongs to it only when asked for a trailing position.
    EXPECT_EQ(view.GetLineIndexForChar(2, true), 0);
    EXPECT_EQ(view.GetLineIndexForChar(2, false), 1);
    EXPECT_EQ(view.GetLineIndexForChar(2 * kLines, false), kLines - 1);
}

}  // namespace
}  // namespace talvo::text
