/*
 * Checks the UTF-8 decoder on a table of named inputs, from well-formed one- to four-byte
 * sequences through overlong, surrogate, out-of-range, truncated and badly continued bytes. It
 * also checks that the encoder drops values above U+10FFFF, writes surrogates as U+FFFD and
 * round-trips every scalar value.
 */
#include "text/unicode/Utf32.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo::text {
namespace {

struct DecodeCase {
    const char* name;
    // Built with an explicit length where the bytes hold a NUL, since a literal alone would end
    // there.
    std::string bytes;
    std::u32string expected;
};

TEST(Utf32Test, DecodesWellFormedAndReplacesIllFormedSequences) {
    const DecodeCase cases[] = {
        {"empty", "", U""},
        {"ascii", "a\x7F", U"a\x7F"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"overlong two-byte NUL", std::string("\xC0\x80", 2), U"\uFFFD"},
        {"overlong two-byte slash", "\xC1\xAF", U"\uFFFD"},
        {"overlong three-byte slash", "\xE0\x80\xAF", U"\uFFFD"},
        {"overlong four-byte slash", "\xF0\x80\x80\xAF", U"\uFFFD"},
        {"overlong four-byte U+FFFF", "\xF0\x8F\xBF\xBF", U"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"last surrogate", "\xED\xBF\xBF", U"\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"lead F7 past U+10FFFF", "\xF7\xBF\xBF\xBFz", U"\uFFFDz"},
        {"lone continuation byte", "\x80z", U"\uFFFDz"},
        {"five-byte lead", "\xF8z", U"\uFFFDz"},
        {"FE and FF", "\xFE\xFFz", U"\uFFFD\uFFFDz"},
        {"truncated at the end", "a\xE2\x82", U"a\uFFFD"},
        {"truncated four-byte at the end", "\xF0\x9F\x98", U"\uFFFD"},
        {"bad continuation consumes the announced length", "\xE2\x28\xA1z", U"\uFFFDz"},
        {"embedded NUL kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const DecodeCase& c : cases) {
        // EXPECT rather than ASSERT, so every row runs and each failure is reported with its name.
        EXPECT_EQ(Utf8ToUtf32(c.bytes), c.expected) << c.name;
    }
}

TEST(Utf32Test, EncodesEveryScalarValueAndDropsWhatIsNotOne) {
    EXPECT_EQ(Utf32ToUtf8(U""), "");
    EXPECT_EQ(Utf32ToUtf8(U"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // 0x110000 and 0xFFFFFFFF match no encoder branch and emit nothing, leaving only the two
    // letters.
    EXPECT_EQ(Utf32ToUtf8(std::u32string{U'a', 0x110000, U'b', 0xFFFFFFFF}), "ab");
    // A surrogate code point has no UTF-8 form: it is written as U+FFFD.
    EXPECT_EQ(Utf32ToUtf8(std::u32string{0xD800, 0xDFFF}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Every scalar value comes back unchanged.
    std::u32string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Skipping the 2048 surrogates leaves 1,112,064 values; the loop ends when c reaches
        // 0x110000, which still fits char32_t.
        if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
    }
    // Each value must come back unchanged from its one-to-four-byte form.
    EXPECT_EQ(Utf8ToUtf32(Utf32ToUtf8(all)), all);
}

}  // namespace
}  // namespace talvo::text
