/*
 * Checks the character-class and case-mapping helpers. They follow the C locale's ASCII sets,
 * treat values 0x80 and above as non-letters, non-digits and non-spaces, and take only the low
 * byte of their argument. So -256 + 'A' counts as 'A', and a negative char such as 0xC3 is judged
 * by its byte.
 */
#include "foundation/base/CharClass.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(CharClass, LooksOnlyAtTheLowByteInTheCLocale) {
    // Each row holds the function under test, its name for the failure message, the input and the
    // expected answer.
    struct Case {
        bool (*test)(int);
        const char* name;
        int c;
        bool want;
    } cases[] = {
        {IsAlpha, "IsAlpha", 'q', true},
        {IsAlpha, "IsAlpha", 0xE9, false},  // Latin-1 e acute is not a letter
        {IsAlpha, "IsAlpha", -256 + 'A', true},
        {IsAlpha, "IsAlpha", static_cast<char>(0xC3), false},
        {IsAlnum, "IsAlnum", '7', true},
        {IsAlnum, "IsAlnum", '_', false},
        {IsDigit, "IsDigit", '0', true},
        {IsDigit, "IsDigit", '9', true},
        {IsDigit, "IsDigit", 0xB2, false},  // superscript two
        {IsDigit, "IsDigit", 'a', false},
        {IsXDigit, "IsXDigit", 'F', true},
        {IsXDigit, "IsXDigit", 'g', false},
        {IsSpace, "IsSpace", '\v', true},
        {IsSpace, "IsSpace", 0xA0, false},  // no-break space
        {IsBlank, "IsBlank", '\t', true},
        {IsBlank, "IsBlank", '\n', false},
        {IsPunct, "IsPunct", '!', true},
        {IsPunct, "IsPunct", 0xBF, false},
        {IsCntrl, "IsCntrl", 0x7F, true},
        {IsPrint, "IsPrint", ' ', true},
        {IsGraph, "IsGraph", ' ', false},
        {IsLower, "IsLower", 'a', true},
        {IsUpper, "IsUpper", 'a', false},
    };
    // The name and the integer input are printed, since a function pointer gives no readable
    // label.
    for (const Case& c : cases) EXPECT_EQ(c.test(c.c), c.want) << c.name << "(" << c.c << ")";
}

TEST(CharClass, CaseMappingChangesAsciiLettersOnly) {
    EXPECT_EQ(ToLower('A'), 'a');
    EXPECT_EQ(ToLower('a'), 'a');
    EXPECT_EQ(ToLower(0xC9), 0xC9);
    // Only the low byte matters: -256 + 'Q' has the byte 'Q', so it maps to 'q'.
    EXPECT_EQ(ToLower(-256 + 'Q'), 'q');
    EXPECT_EQ(ToUpper('z'), 'Z');
    // Bytes above 0x7F pass through both mappings unchanged.
    EXPECT_EQ(ToUpper(0xE9), 0xE9);
    EXPECT_EQ(ToUpper('1'), '1');
}

}  // namespace
}  // namespace talvo
