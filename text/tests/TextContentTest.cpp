/*
 * Tests TextContent, an ordered list of shared, immutable paragraphs with a width, addressed by
 * flat positions in which each paragraph break takes one position. Each test builds a content from
 * the helpers below, edits or queries it, and checks the text, styles and formats that result.
 * Edits return a ParagraphRange of the first paragraph touched and how many follow: {0, 2} after
 * splitting paragraph 0 means paragraph 0 was replaced and one was added after it. Copies share
 * paragraph pointers, so comparing pointers shows whether an edit replaced a paragraph or left it
 * shared.
 */
#include "text/content/TextContent.h"

#include <gtest/gtest.h>

#include "text/links/DetectUrls.h"
#include "text/tests/StyleFixtures.h"

namespace talvo::text {
namespace {

using test::Colored;
using test::kBlue;
using test::kGreen;
using test::kRed;

// Gives every character the one style passed in. The format is the default unless a test names
// one.
ParagraphPtr MakeParagraph(std::string_view text, const CharacterStyleContainer& style,
                           ParagraphFormat format = ParagraphFormat()) {
    return MakeShared<const Paragraph>(text, format, style);
}

// "abc" (red, left) and "de" (green, centered): length 6, the break at position 3.
TextContent TwoParagraphs() {
    return TextContent({MakeParagraph("abc", Colored(kRed)),
                        MakeParagraph("de", Colored(kGreen), ParagraphFormat(ParagraphAlignment::Center, 0, 0))},
                       100.0);
}

// Gathers the paragraph texts in order, so that one expectation can check how an edit split or
// merged paragraphs.
std::vector<std::u32string> Texts(const TextContent& content) {
    std::vector<std::u32string> texts;
    for (const ParagraphPtr& p : content.GetParagraphs()) texts.push_back(p->GetText());
    return texts;
}

// In "abc\nde" the break sits at position 3, "d" at 4 and the end at 6.
TEST(TextContentTest, LocatesPositionsAcrossParagraphBreaks) {
    const TextContent content = TwoParagraphs();
    EXPECT_EQ(content.GetLength(), 6u);
    EXPECT_EQ(content.GetPlainText(), U"abc\nde");
    EXPECT_EQ(content.GetPlainTextUtf8(), "abc\nde");
    struct Case {
        uint32_t position;
        bool trailing;
        ParagraphLocation expected;
    };
    // As the cases read, each triple holds the position clamped to the length, the paragraph index
    // and that paragraph's first position. So 4 falls in paragraph 1, which starts at 4, but with
    // trailing set it reads as paragraph 0. Position 9 clamps to 6 in the last paragraph.
    const Case cases[] = {
        {0, false, {0, 0, 0}}, {3, false, {3, 0, 0}}, {4, false, {4, 1, 4}},
        {4, true, {4, 0, 0}},  {6, false, {6, 1, 4}}, {9, false, {6, 1, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(content.Locate(c.position, c.trailing), c.expected) << c.position << (c.trailing ? " trailing" : "");
    }
    // Without paragraphs every reading still answers.
    TextContent none;
    EXPECT_EQ(none.Locate(5), ParagraphLocation{});
    EXPECT_EQ(none.GetLength(), 0u);
    // The empty content answers with the address of the shared empty style, not a copy of it, so
    // the pointers compare equal.
    EXPECT_EQ(none.GetStyleAt(3), &EmptyCharacterStyle);
    EXPECT_EQ(none.GetParagraph(0).GetLength(), 0u);
    EXPECT_EQ(none.GetListKind(2), 0);
    EXPECT_EQ(none.ApplyStyle(0, 4, Colored(kRed), false), (ParagraphRange{0, 0}));
    EXPECT_EQ(content.GetParagraph(2).GetLength(), 0u) << "an index past the count";
    // Position 7 is past the length of 6, yet it answers with the last paragraph's Center
    // alignment.
    EXPECT_EQ(content.GetAlignment(7), ParagraphAlignment::Center);
}

TEST(TextContentTest, BuildsParagraphsFromLineBreaks) {
    // "\r\n" counts as one break and "\n\n" leaves an empty paragraph between them. The trailing
    // lone "\r" still ends a paragraph, which leaves an empty last one.
    const TextContent content("one\r\ntwo\n\nthree\r", 50.0, Colored(kBlue));
    EXPECT_EQ(Texts(content), (std::vector<std::u32string>{U"one", U"two", U"", U"three", U""}));
    EXPECT_EQ(content.GetWidth(), 50.0);
    // An empty string gives no paragraphs at all, not one empty paragraph.
    EXPECT_EQ(TextContent("", 50.0, Colored(kBlue)).GetParagraphCount(), 0u);

    std::vector<StyledString> lines;
    // Only CR followed by LF pairs into one break. In "a\n\rb" the LF and the CR each break, so
    // the lines are "a", "" and "b".
    SplitLines(StyledString(U"a\n\rb", Colored(kRed)), lines);
    ASSERT_EQ(lines.size(), 3u) << "LF CR is two breaks";
    EXPECT_EQ(lines[1].GetLength(), 0u);
}

TEST(TextContentTest, InsertSplitsAtLineBreaks) {
    // Inserting "X\nY" at 1 in "abc" gives "aX" and "Ybc". The new paragraph takes the format of
    // the one it was split from.
    for (const char32_t* breakText : {U"X\nY", U"X\r\nY"}) {
        TextContent content = TwoParagraphs();
        const ParagraphRange range = content.Insert(1, StyledString(breakText, Colored(kBlue)));
        EXPECT_EQ(range, (ParagraphRange{0, 2}));
        EXPECT_EQ(Texts(content), (std::vector<std::u32string>{U"aX", U"Ybc", U"de"}));
        EXPECT_EQ(content.GetParagraph(1).GetFormat(), content.GetParagraph(0).GetFormat());
    }

    // A trailing line feed at the end makes an empty paragraph with the line feed's style.
    TextContent content = TwoParagraphs();
    // "f" joins "de" at its end, and the line feed opens paragraph 2, so the range names paragraph
    // 1 and the one added.
    EXPECT_EQ(content.Insert(6, StyledString(U"f\n", Colored(kBlue))), (ParagraphRange{1, 2}));
    EXPECT_EQ(Texts(content), (std::vector<std::u32string>{U"abc", U"def", U""}));
    EXPECT_EQ(content.GetParagraph(2).GetDefaultStyle(), Colored(kBlue));
    EXPECT_EQ(content.GetParagraph(2).GetAlignment(), ParagraphAlignment::Center);
}

TEST(TextContentTest, InsertingEmptyTextChangesOnlyAnEmptyParagraphsDefaultStyle) {
    TextContent nothing;
    EXPECT_EQ(nothing.Insert(0, StyledString(Colored(kRed))), (ParagraphRange{0, 0}))
        << "a content without paragraphs has no paragraph to name";
    EXPECT_EQ(nothing.GetParagraphCount(), 0u);

    TextContent content({MakeParagraph("", Colored(kRed)), MakeParagraph("x", Colored(kRed))}, 0.0);
    const TextContent before = content;
    // Position 2 is the end of "x". The empty insertion still names paragraph 1, but changes
    // nothing there.
    EXPECT_EQ(content.Insert(2, StyledString(Colored(kBlue))), (ParagraphRange{1, 1}));
    EXPECT_EQ(content, before) << "a non-empty paragraph is kept";
    // At position 0 the paragraph is empty, so only its default style takes the inserted style.
    EXPECT_EQ(content.Insert(0, StyledString(Colored(kBlue))), (ParagraphRange{0, 1}));
    EXPECT_EQ(content.GetParagraph(0).GetDefaultStyle(), Colored(kBlue));

    TextContent fresh;
    // Inserting into a content without paragraphs creates its first paragraph, unlike the empty
    // insertion above.
    EXPECT_EQ(fresh.InsertUtf8(0, "hi", Colored(kGreen)), (ParagraphRange{0, 1}));
    EXPECT_EQ(Texts(fresh), (std::vector<std::u32string>{U"hi"}));
}

TEST(TextContentTest, EraseMergesParagraphsAcrossBreaks) {
    TextContent content = TwoParagraphs();
    EXPECT_EQ(content.Erase(2, 0), (ParagraphRange{0, 0}));
    // Erasing from 2 with length 2 removes "c" and the break at 3, merging into "abde". The merged
    // paragraph keeps the first paragraph's format, and each character keeps its own style.
    EXPECT_EQ(content.Erase(2, 2), (ParagraphRange{0, 1}));
    EXPECT_EQ(Texts(content), (std::vector<std::u32string>{U"abde"}));
    EXPECT_EQ(content.GetParagraph(0).GetAlignment(), ParagraphAlignment::Left);
    EXPECT_EQ(content.GetParagraph(0).GetStyleAt(2)->GetColor(), kGreen);

    TextContent inside = TwoParagraphs();
    // Erasing position 4 only removes "d", so no break is crossed and only paragraph 1 changes.
    EXPECT_EQ(inside.Erase(4, 1), (ParagraphRange{1, 1}));
    EXPECT_EQ(Texts(inside), (std::vector<std::u32string>{U"abc", U"e"}));

    // A length reaching past the end erases to the end, however large it is.
    for (uint32_t length : {10u, 0xFFFFFFFFu}) {
        TextContent tail = TwoParagraphs();
        EXPECT_EQ(tail.Erase(1, length), (ParagraphRange{0, 1})) << length;
        EXPECT_EQ(Texts(tail), (std::vector<std::u32string>{U"a"})) << length;
    }
}

TEST(TextContentTest, ApplyStyleReportsTheParagraphsItChanged) {
    CharacterStyleContainer underline;
    underline.SetUnderline(true);

    TextContent second = TwoParagraphs();
    const TextContent before = second;
    // Positions 4 to 5 are "de" only, so paragraph 0 keeps its pointer and paragraph 1 is
    // replaced.
    EXPECT_EQ(second.ApplyStyle(4, 2, underline, false), (ParagraphRange{1, 1}));
    EXPECT_EQ(second.GetParagraphs()[0], before.GetParagraphs()[0]) << "the untouched paragraph stays shared";
    EXPECT_NE(second.GetParagraphs()[1], before.GetParagraphs()[1]);

    // From the break: the first paragraph's default style and the second's first character.
    TextContent across = TwoParagraphs();
    // The range covers the break at 3 and "d" at 4. The break's style is paragraph 0's default
    // style, so "c" keeps its own style.
    EXPECT_EQ(across.ApplyStyle(3, 2, underline, false), (ParagraphRange{0, 2}));
    EXPECT_TRUE(across.GetParagraph(0).GetDefaultStyle().GetUnderline());
    EXPECT_FALSE(across.GetParagraph(0).GetStyleAt(2)->GetUnderline());
    EXPECT_TRUE(across.GetParagraph(1).GetStyleAt(0)->GetUnderline());
    EXPECT_FALSE(across.GetParagraph(1).GetStyleAt(1)->GetUnderline());

    // A range that ends right after a break leaves the next paragraph alone.
    TextContent first = TwoParagraphs();
    // Positions 0 to 3 are "abc" plus the break, so only paragraph 0 is named.
    EXPECT_EQ(first.ApplyStyle(0, 4, underline, false), (ParagraphRange{0, 1}));
    EXPECT_FALSE(first.GetParagraph(1).GetStyleAt(0)->GetUnderline());
}

TEST(TextContentTest, ApplyStyleWithNothingToChangeKeepsParagraphsShared) {
    TextContent content = TwoParagraphs();
    const TextContent before = content;
    // Both paragraphs fall in the range and are both named, but only the green one actually needs
    // a new paragraph.
    EXPECT_EQ(content.ApplyStyle(0, 6, Colored(kRed), false), (ParagraphRange{0, 2}));
    EXPECT_EQ(content.GetParagraphs()[0], before.GetParagraphs()[0]) << "already red: kept";
    EXPECT_NE(content.GetParagraphs()[1], before.GetParagraphs()[1]);

    TextContent same = TwoParagraphs();
    const TextContent copy = same;
    // Nothing changes when "abc" is already red, so the range is empty and the content stays
    // equal.
    EXPECT_EQ(same.ApplyStyle(0, 3, Colored(kRed), false), (ParagraphRange{0, 0}));
    EXPECT_EQ(same, copy);
}

TEST(TextContentTest, InsertionStyleComesFromTheCharacterBeforeOrTheParagraphStart) {
    const TextContent content = TwoParagraphs();
    // Position 4 follows the break, so it takes the style of the paragraph's own first character,
    // "d". Position 3 takes the style of "c", the character before it.
    EXPECT_EQ(content.GetInsertionStyle(4)->GetColor(), kGreen) << "start of the second paragraph";
    EXPECT_EQ(content.GetInsertionStyle(3)->GetColor(), kRed) << "end of the first paragraph";
    EXPECT_EQ(content.GetInsertionStyle(0)->GetColor(), kRed);
    // A content without paragraphs has no style to offer, so the optional comes back empty.
    EXPECT_FALSE(TextContent().GetInsertionStyle(0).has_value());
    const TextContent empty({MakeShared<const Paragraph>(ParagraphFormat(), Colored(kBlue))}, 0.0);
    // An empty paragraph answers with its default style.
    EXPECT_EQ(empty.GetInsertionStyle(0), Colored(kBlue));

    TextContent typed = TwoParagraphs();
    // InsertText takes no style, so "f" gets green from "e" before it.
    typed.InsertText(6, U"f");
    EXPECT_EQ(typed.GetStyleAt(6)->GetColor(), kGreen);
    // The two UTF-8 bytes decode to one character, which replaces "a". It takes red from the start
    // of paragraph 0.
    typed.ReplaceUtf8(0, 1, "\xC3\xA9");
    EXPECT_EQ(typed.GetPlainText(), U"\u00E9bc\ndef");
    EXPECT_EQ(typed.GetStyleAt(0)->GetColor(), kRed);
}

TEST(TextContentTest, StyledTextStylesLineFeedsFromTheParagraphBefore) {
    const std::vector<CharacterStyleContainer> redGreen{Colored(kRed), Colored(kGreen)};
    TextContent content({MakeShared<const Paragraph>("rg", ParagraphFormat(), redGreen),
                         MakeShared<const Paragraph>(ParagraphFormat(), Colored(kBlue)),
                         MakeParagraph("x", Colored(kGreen))},
                        0.0);
    // A length of 99 runs to the end. The line feed after "rg" comes out red although "g" is
    // green, and the one after the empty paragraph is blue, that paragraph's default style.
    const StyledString text = content.GetStyledText(0, 99);
    EXPECT_EQ(text.GetText(), U"rg\n\nx");
    EXPECT_EQ(text.GetStyleAt(2)->GetColor(), kRed);
    EXPECT_EQ(text.GetStyleAt(3)->GetColor(), kBlue);

    TextContent target = TwoParagraphs();
    // Inserting the three paragraphs at 1 in "abc" gives "arg", "" and "xbc" before "de".
    // Paragraph 0 is replaced and two are added, so the range is {0, 3}.
    EXPECT_EQ(target.InsertContent(1, content), (ParagraphRange{0, 3}));
    EXPECT_EQ(target.GetPlainText(), U"arg\n\nxbc\nde");
}

TEST(TextContentTest, FormatChangesReplaceEveryParagraphOfTheRange) {
    TextContent content = TwoParagraphs();
    content.SetListKind(1, 1, 1);
    // After paragraph 1 was made a list, toggling over both paragraphs leaves paragraph 0 bulleted
    // at indent 1, and paragraph 1 without a list.
    EXPECT_EQ(content.ToggleBullets(0, 5), (ParagraphRange{0, 2}));
    EXPECT_EQ(content.GetListKind(0), 1);
    EXPECT_EQ(content.GetListKind(1), 0);
    EXPECT_EQ(content.GetIndentLevel(0), 1);

    const TextContent before = content;
    EXPECT_EQ(content.SetAlignment(1, 1, ParagraphAlignment::Center), (ParagraphRange{1, 1}));
    EXPECT_NE(content, before) << "replaced even when nothing changed";
    content.ChangeIndentLevel(0, 2, 2);
    EXPECT_EQ(content.GetIndentLevel(0), 3);
    EXPECT_EQ(content.GetIndentLevel(1), 0);
    // A start past the two paragraphs gives an empty range at the count, {2, 0}.
    EXPECT_EQ(content.SetIndentLevel(7, 1, 1), (ParagraphRange{2, 0}));
}

TEST(TextContentTest, CopiesShareParagraphsButNotLinkRanges) {
    TextContent content = TwoParagraphs();
    // Copy construction leaves the link ranges behind, while the paragraphs themselves stay shared
    // until the copy is edited.
    content.SetUrlRanges({{.start = 0, .length = 1}});
    TextContent copy = content;
    EXPECT_EQ(copy, content);
    EXPECT_TRUE(copy.GetUrlRanges().empty());
    copy.InsertText(0, U"z");
    EXPECT_NE(copy, content);

    TextContent target;
    target.SetUrlRanges({{.start = 2, .length = 2}});
    // Copy assignment keeps the target's own link ranges, and takes only the paragraphs.
    target = content;
    EXPECT_EQ(target.GetUrlRanges(), (std::vector<TextRange>{{.start = 2, .length = 2}}));
}

TEST(TextContentTest, UrlStylesMarkExactlyTheLinkCharacters) {
    CharacterStyleContainer base = Colored(kRed);
    base.SetUnderline(false);
    TextContent content("see http://a.bc/d now", 0.0, base);
    content.SetUrlRanges(DetectUrls(content.GetPlainText()));
    ASSERT_EQ(content.GetUrlRanges(), (std::vector<TextRange>{{.start = 4, .length = 13}}));
    // Only the Url attribute changes. Color stays red, and underline stays explicitly set, because
    // the base style set it to false.
    content.ApplyUrlStyles();
    for (uint32_t i = 0; i < content.GetLength(); ++i) {
        const CharacterStyleContainer* style = content.GetStyleAt(i);
        const bool inLink = i >= 4 && i < 17;
        EXPECT_EQ(style->GetUrl(), inLink) << i;
        EXPECT_EQ(style->IsSet(StyleAttribute::Url), inLink) << i;
        EXPECT_EQ(style->GetColor(), kRed) << i;
        EXPECT_TRUE(style->IsSet(StyleAttribute::Underline)) << i;
    }
}

}  // namespace
}  // namespace talvo::text
