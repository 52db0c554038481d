/*
 * Tests StyledString: UTF-32 text with one pooled style per character, plus a default style that
 * stands for the text when it is empty. The cases cover how the constructors fit a style list to
 * the text, how lookups and ranges are clamped to the characters that exist, and how runs of equal
 * styles are joined. They also cover how Erase, Substring, Insert, Replace, Join and ApplyStyle
 * carry styles, including into the default style when the text ends up empty or a range lies past
 * the end.
 */
#include "text/strings/StyledString.h"

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "text/styles/StylePool.h"
#include "text/tests/StyleFixtures.h"

namespace talvo {
namespace {

using test::Colored;
using test::kBlue;
using test::kGreen;
using test::kRed;

// "xy" with x red and y green.
StyledString RedGreen() {
    // Two characters with different styles, so each edit below shows which style every character
    // keeps.
    return StyledString(U"xy", std::vector<CharacterStyleContainer>{Colored(kRed), Colored(kGreen)});
}

uint32_t ColorAt(const StyledString& s, uint32_t index) { return s.GetStyleAt(index)->GetColor(); }

// With text, the one style is acquired once per character (count 2, one pool entry) and the
// default is the empty style. With no text, the style becomes the default and adds no count to the
// pool.
TEST(StyledStringTest, OneStyleIsSharedByEveryCharacterOrBecomesTheDefault) {
    const CharacterStyleContainer s = Colored(kBlue);
    const std::size_t before = StylePool::Get().GetSize();
    {
        const StyledString two(U"ab", s);
        EXPECT_EQ(StylePool::Get().GetCount(s), 2);
        EXPECT_EQ(StylePool::Get().GetSize(), before + 1);
        EXPECT_EQ(two.GetStyleAt(0), two.GetStyleAt(1));
        EXPECT_EQ(two.GetDefaultStyle(), EmptyCharacterStyle);

        const StyledString empty(U"", s);
        EXPECT_EQ(empty.GetDefaultStyle(), s);
        // An empty string answers style lookups with its default style.
        EXPECT_EQ(empty.GetStyleAt(0), &empty.GetDefaultStyle());
        EXPECT_EQ(StylePool::Get().GetCount(s), 2);
    }
    EXPECT_EQ(StylePool::Get().GetSize(), before);

    const StyledString fromList(U"", std::vector<CharacterStyleContainer>{Colored(kRed)});
    EXPECT_EQ(fromList.GetDefaultStyle(), Colored(kRed));
    EXPECT_EQ(StyledString::FromUtf8("\xC3\xA9t\xC3\xA9", s).GetText(), U"\u00E9t\u00E9");
}

TEST(StyledStringTest, AStyleListOfTheWrongLengthIsFittedToTheText) {
    log::LogCapture capture;
    // With two styles for three characters, the last style is repeated, so the green run at the
    // end is two long. A longer list is cut, an empty one is filled with the empty style, and each
    // case logs an error.
    const StyledString shortList(U"abc", std::vector<CharacterStyleContainer>{Colored(kRed), Colored(kGreen)});
    EXPECT_EQ(shortList.GetStyles(),
              (std::vector<CharacterStyleContainer>{Colored(kRed), Colored(kGreen), Colored(kGreen)}));
    EXPECT_EQ(shortList.GetStyleRuns().back().length, 2u);
    const StyledString longList(U"a", std::vector<CharacterStyleContainer>{Colored(kRed), Colored(kGreen)});
    EXPECT_EQ(longList.GetStyles(), (std::vector<CharacterStyleContainer>{Colored(kRed)}));
    const StyledString none(U"ab", std::vector<StyleRef>{});
    EXPECT_EQ(none.GetStyles(), (std::vector<CharacterStyleContainer>(2, EmptyCharacterStyle)));
    test::ExpectLines(capture.Messages(log::LogLevel::Error),
                      {
                          "StyledString::StyledString: 2 styles for 3 characters",
                          "StyledString::StyledString: 2 styles for 1 characters",
                          "StyledString::StyledString: 0 styles for 2 characters",
                      });
}

// Lookups past the end answer with the last character's style. GetStyleRefs gives one reference
// even for a zero length, and cuts a length that runs past the end (start 1 with length 50 leaves
// 1).
TEST(StyledStringTest, StyleLookupsClampToTheLastCharacter) {
    const StyledString s = RedGreen();
    EXPECT_EQ(ColorAt(s, 100), kGreen);
    ASSERT_EQ(s.GetStyleRefs(5, 0).size(), 1u);
    EXPECT_EQ(s.GetStyleRefs(5, 0)[0]->GetColor(), kGreen);
    EXPECT_EQ(s.GetStyleRefs(0, 2).size(), 2u);
    EXPECT_EQ(s.GetStyleRefs(1, 50).size(), 1u) << "kept inside the string";
    EXPECT_EQ(StyledString(Colored(kBlue)).GetStyleRefs(0, 0)[0]->GetColor(), kBlue);
}

TEST(StyledStringTest, StyleRunsJoinNeighboursWithEqualStyles) {
    const StyledString sst(U"abc", std::vector<CharacterStyleContainer>{Colored(kRed), Colored(kRed), Colored(kBlue)});
    const std::vector<StyleRun> runs = sst.GetStyleRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].length, 2u);
    EXPECT_EQ(runs[0].style, Colored(kRed));
    EXPECT_EQ(runs[1].length, 1u);
    EXPECT_EQ(runs[1].style, Colored(kBlue));

    // An empty string still yields one run, of length 0, carrying the default style.
    const std::vector<StyleRun> empty = StyledString(Colored(kGreen)).GetStyleRuns();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].length, 0u);
    EXPECT_EQ(empty[0].style, Colored(kGreen));
}

// Erase stores the style at its start index as the default style: start 0 gives red though nothing
// is left, and start 1 gives green even when nothing is erased. A count of 0xFFFFFFFF is cut at
// the end of the text.
TEST(StyledStringTest, EraseRemembersTheStyleOfTheErasedText) {
    StyledString all = RedGreen();
    all.Erase(0, 2);
    EXPECT_EQ(all.GetLength(), 0u);
    EXPECT_EQ(all.GetDefaultStyle(), Colored(kRed));

    StyledString none = RedGreen();
    none.Erase(1, 0);
    EXPECT_EQ(none.GetText(), U"xy");
    EXPECT_EQ(none.GetDefaultStyle(), Colored(kGreen));

    StyledString tail = RedGreen();
    tail.Erase(1, 0xFFFFFFFF);
    EXPECT_EQ(tail.GetText(), U"x");
}

TEST(StyledStringTest, SubstringOutsideTheTextCarriesTheStyleAtTheCut) {
    const StyledString s = RedGreen();
    // Start 5 lies past "xy", so the result is empty and its default is the clamped style of the
    // last character.
    const StyledString beyond = s.Substring(5, 3);
    EXPECT_EQ(beyond.GetLength(), 0u);
    EXPECT_EQ(beyond.GetDefaultStyle(), Colored(kGreen));
    const StyledString first = s.Substring(0, 1);
    EXPECT_EQ(first.GetText(), U"x");
    EXPECT_EQ(ColorAt(first, 0), kRed);
}

TEST(StyledStringTest, InsertKeepsEachCharactersStyle) {
    StyledString s = RedGreen();
    // Inserting the string into itself at 1 gives "xxyy", with every character keeping its own
    // colour.
    s.Insert(1, s);
    EXPECT_EQ(s.GetText(), U"xxyy");
    EXPECT_EQ(ColorAt(s, 0), kRed);
    EXPECT_EQ(ColorAt(s, 1), kRed);
    EXPECT_EQ(ColorAt(s, 2), kGreen);
    EXPECT_EQ(ColorAt(s, 3), kGreen);

    StyledString end = RedGreen();
    end.Insert(99, StyledString(U"z", Colored(kBlue)));
    EXPECT_EQ(end.GetText(), U"xyz");

    // Empty into empty copies the default style; empty into text changes nothing.
    StyledString empty;
    empty.Insert(0, StyledString(Colored(kBlue)));
    EXPECT_EQ(empty.GetDefaultStyle(), Colored(kBlue));
    StyledString text = RedGreen();
    text.Insert(1, StyledString(Colored(kBlue)));
    EXPECT_EQ(text, RedGreen());
}

TEST(StyledStringTest, ReplaceErasesThenInserts) {
    StyledString s = RedGreen();
    // Erasing "x" and then inserting blue "ab" leaves "y" green behind the new text.
    s.Replace(0, 1, StyledString(U"ab", Colored(kBlue)));
    EXPECT_EQ(s.GetText(), U"aby");
    EXPECT_EQ(ColorAt(s, 1), kBlue);
    EXPECT_EQ(ColorAt(s, 2), kGreen);
    // A start past the end erases nothing and appends.
    s.Replace(10, 10, StyledString(U"!", Colored(kRed)));
    EXPECT_EQ(s.GetText(), U"aby!");
}

TEST(StyledStringTest, JoinStylesEachSeparatorFromThePartBeforeIt) {
    const StyledString separator(U"\n", CharacterStyleContainer());
    const StyledString emptyPart(Colored(kBlue));
    // The parts are "xy", an empty blue part and green "z"; each separator takes its style from
    // the part before it.
    const StyledString joined = separator.Join({RedGreen(), emptyPart, StyledString(U"z", Colored(kGreen))});
    EXPECT_EQ(joined.GetText(), U"xy\n\nz");
    EXPECT_EQ(ColorAt(joined, 2), kRed) << "the first character's style of the part before";
    EXPECT_EQ(ColorAt(joined, 3), kBlue) << "the default style of an empty part";
    EXPECT_EQ(separator.Join({}).GetLength(), 0u);
}

TEST(StyledStringTest, ApplyStyleMergesOrReplaces) {
    CharacterStyleContainer underline;
    underline.SetUnderline(true);

    StyledString merged = RedGreen();
    // Merging adds the underline to the red of "x". Replacing puts the underline-only style in its
    // place, so the colour is no longer set.
    EXPECT_TRUE(merged.ApplyStyle(0, 1, underline, false));
    EXPECT_EQ(ColorAt(merged, 0), kRed);
    EXPECT_TRUE(merged.GetStyleAt(0)->IsSet(StyleAttribute::Color));
    EXPECT_TRUE(merged.GetStyleAt(0)->GetUnderline());

    StyledString replaced = RedGreen();
    EXPECT_TRUE(replaced.ApplyStyle(0, 1, underline, true));
    EXPECT_FALSE(replaced.GetStyleAt(0)->IsSet(StyleAttribute::Color));
    EXPECT_TRUE(replaced.GetStyleAt(0)->GetUnderline());
    EXPECT_EQ(ColorAt(replaced, 1), kGreen);

    // A range outside the text changes the default style only.
    StyledString outside = RedGreen();
    // Start 2 is the end of "xy", so only the default style takes the underline; the second call
    // finds nothing to change and returns false.
    EXPECT_TRUE(outside.ApplyStyle(2, 5, underline, false));
    EXPECT_TRUE(outside.GetDefaultStyle().GetUnderline());
    EXPECT_FALSE(outside.GetStyleAt(1)->GetUnderline());
    EXPECT_FALSE(outside.ApplyStyle(2, 5, underline, false));

    // A change of nothing keeps every reference.
    StyledString same = RedGreen();
    const CharacterStyleContainer* before = same.GetStyleAt(0);
    // Merging a colour that "x" already has returns false and leaves the pooled pointer as it was.
    EXPECT_FALSE(same.ApplyStyle(0, 1, Colored(kRed), false));
    EXPECT_EQ(same.GetStyleAt(0), before);
}

// Equality covers the text, every character's style and the default style, so two empty strings
// differ by their defaults.
TEST(StyledStringTest, EqualityComparesTextStylesAndDefaultStyle) {
    EXPECT_EQ(RedGreen(), RedGreen());
    StyledString other = RedGreen();
    other.ApplyStyle(1, 1, Colored(kBlue), false);
    EXPECT_NE(other, RedGreen());
    EXPECT_NE(StyledString(Colored(kRed)), StyledString(Colored(kBlue)));
    EXPECT_NE(StyledString(U"x", Colored(kRed)), StyledString(U"y", Colored(kRed)));
}

}  // namespace
}  // namespace talvo
