/*
 * Checks the Unicode line-break class lookup, the range table behind it and the break finder built
 * on it. GetLineBreakClass is checked against listed code points, resolved classes, unlisted
 * points and values past U+10FFFD. The detail:: range arrays are checked for order and coverage.
 * FindLineBreaks and FindLineBreaksUtf8 are checked against expected break lists.
 */
#include "text/unicode/LineBreak.h"

#include <gtest/gtest.h>

#include <string>

#include "text/unicode/LineBreakClasses.h"

namespace talvo::text {
namespace {

using LB = LineBreakClass;

TEST(LineBreakTest, ClassesFollowTheUnicodeDataWithTheirResolutions) {
    struct Case {
        char32_t codePoint;
        LineBreakClass expected;
    };
    const Case cases[] = {
        {0x0000, LB::CM}, {0x0008, LB::CM}, {0x000E, LB::CM}, {0x007F, LB::CM}, {0x0009, LB::BA},
        {0x000A, LB::LF}, {0x000B, LB::BK}, {0x000C, LB::BK}, {0x000D, LB::CR}, {0x0020, LB::SP},
        {0x0022, LB::QU}, {0x0027, LB::QU}, {0x0028, LB::OP}, {0x005B, LB::OP}, {0x0029, LB::CP},
        {0x005D, LB::CP}, {0x007D, LB::CL}, {0x002C, LB::IS}, {0x003B, LB::IS}, {0x002D, LB::HY},
        {0x002F, LB::SY}, {0x0030, LB::NU}, {0x0039, LB::NU}, {0x0041, LB::AL}, {0x0085, LB::NL},
        {0x00A0, LB::GL}, {0x00AD, LB::BA}, {0x05D0, LB::HL}, {0x200B, LB::ZW}, {0x200C, LB::CM},
        {0x2014, LB::B2}, {0x2028, LB::BK}, {0x2029, LB::BK}, {0x2060, LB::WJ}, {0xFEFF, LB::WJ},
        {0x4E00, LB::ID}, {0xAC00, LB::H2}, {0xAC01, LB::H3}, {0x1100, LB::JL}, {0x1160, LB::JV},
        {0x11A8, LB::JT}, {0xD800, LB::SG}, {0xDFFF, LB::SG}, {0xFFFC, LB::CB}, {0x1F1E6, LB::RI},
        {0x20000, LB::ID}, {0x3FFFD, LB::ID}, {0xE0001, LB::CM}, {0x10FFFD, LB::AL},
        // Resolved classes: SA and AI are AL, CJ is ID, ZWJ is CM, EB and EM are ID, XX is AL.
        {0x0E01, LB::AL}, {0x00A7, LB::AL}, {0x3041, LB::ID}, {0x30FC, LB::ID}, {0x200D, LB::CM},
        {0x261D, LB::ID}, {0x1F3FB, LB::ID}, {0xE000, LB::AL}, {0xF0000, LB::AL},
        // Unlisted code points: the blocks' defaults, else the class of the next listed one.
        {0x2FFFE, LB::ID}, {0xD7FC, LB::SG}, {0x3FFFE, LB::CM},
        // Past the table.
        {0x10FFFE, LB::AL}, {0x110000, LB::AL}, {0xFFFFFFFF, LB::AL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLineBreakClass(c.codePoint), c.expected) << std::hex << "U+" << static_cast<uint32_t>(c.codePoint);
    }
    EXPECT_NE(std::string(GetLineBreakUnicodeVersion()), "unknown");
}

// Each range is stored only by its last code point, so it starts one past the previous range's
// end. Strictly rising ends therefore mean no gaps or overlaps. Differing classes between
// neighbours mean no two ranges could have been one.
TEST(LineBreakTest, RangesAreContiguousUpToTheLastCodePoint) {
    ASSERT_GT(detail::kLineBreakRangeCount, 1000u);
    for (uint32_t k = 1; k < detail::kLineBreakRangeCount; ++k) {
        ASSERT_LT(detail::kLineBreakRangeLast[k - 1], detail::kLineBreakRangeLast[k]) << k;
        ASSERT_NE(detail::kLineBreakRangeClass[k - 1], detail::kLineBreakRangeClass[k]) << "merged: " << k;
    }
    EXPECT_EQ(detail::kLineBreakRangeLast[detail::kLineBreakRangeCount - 1], 0x10FFFDu);
}

// A positive entry is the index where a new line may start, as in "a b" giving 2 at "b". A
// negative entry is a mandatory break: the text's length always ends a non-empty list that way,
// and a line feed or U+2028 is reported at its own index, as in "a\nb c" giving -1.
TEST(LineBreakTest, BreakOpportunities) {
    struct Case {
        std::u32string text;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {U"", {}},
        {U"a b", {2, -3}},
        {U"ab", {-2}},
        {U"a  b", {3, -4}},
        {U"a\u2028b", {-1, -3}},
        {U"a\nb c", {-1, 4, -5}},
        {U"(a", {-2}},
        {U"a-b", {2, -3}},
        {U"\u4E00\u4E01", {1, -2}},
        {U" a", {1, -2}},
        {U"  a", {2, -3}},
        {U"a (b)", {2, -5}},
        {U"a\u00A0b", {-3}},
        {U"a\u200Bb", {2, -3}},
        {U"1,000.50 x", {9, -10}},
        {U"a\u0301b c", {4, -5}},
        {U"\uAC00\uAC00", {1, -2}},
        {U"\U0001F1E6\U0001F1E6\U0001F1E6", {-3}},
        {std::u32string{U'a', 0xD800, U'b'}, {-3}},
        {U"\u4E00\uFFFC\u4E01", {2, -3}},
        // Words of several letters, ended by what may follow a letter.
        {U"abc-def ghi", {4, 8, -11}},
        {U"ab\u00E9cd1 x", {7, -8}},
        {U"abc\ndef", {-3, -7}},
        {U"abc\u4E00de", {3, 4, -6}},
    };
    for (const Case& c : cases) {
        // Copying to uint32_t makes a failure message print numbers rather than raw char32_t
        // values.
        const std::vector<uint32_t> codePoints(c.text.begin(), c.text.end());
        EXPECT_EQ(FindLineBreaks(c.text), c.expected) << testing::PrintToString(codePoints);
    }
    // Indices count code points, not bytes: the three-byte U+2028 sits at index 3 and the text is
    // 5 long. Splitting the literal keeps "c" out of the hex escape.
    EXPECT_EQ(FindLineBreaksUtf8("a b\xE2\x80\xA8" "c"), (std::vector<int32_t>{2, -3, -5}));
}

}  // namespace
}  // namespace talvo::text
