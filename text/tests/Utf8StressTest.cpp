// The sections of the well-known UTF-8 decoder capability and stress test, written in as data:
// nothing may crash, ill-formed input never decodes to a character it does not spell (no overlong
// "/" or NUL, no surrogate), and the spot checks give the decoder's documented results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

// A one-letter alias keeps rows of expected replacements such as {R, R, R} short; a braced list of
// it builds the std::u32string directly.
constexpr char32_t R = kReplacementCharacter;

// Builds bytes from integers, which a row needs where a byte is 0x00: the literal "\x00" would
// give an empty std::string. Each int is cast to char, so 0xC0 stays that byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Bytes first through last, inclusive; when between is 0 or more, that byte follows each one.
// Range(0xC0, 0xC2, ' ') gives C0 20 C1 20 C2 20, six bytes, while the default -1 adds nothing.
std::string Range(int first, int last, int between = -1) {
    std::string bytes;
    for (int v = first; v <= last; ++v) {
        bytes.push_back(static_cast<char>(v));
        if (between >= 0) bytes.push_back(static_cast<char>(between));
    }
    return bytes;
}

// True for U+0000 to U+10FFFF except the surrogates U+D800 to U+DFFF: the only values the decoder
// may emit.
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// section names the row in failure messages; expected holds one entry per decoded value, R for
// each U+FFFD.
struct StressCase {
    const char* section;
    std::string bytes;
    std::u32string expected;
};

// A function-local static, built on the first call and shared by both tests, so the table is
// written once.
const std::vector<StressCase>& StressCases() {
    static const std::vector<StressCase> cases = {
        {"1 correct text", "\xCE\xBA\xE1\xBD\xB9\xCF\x83\xCE\xBC\xCE\xB5", U"\u03BA\u1F79\u03C3\u03BC\u03B5"},
        {"2.1 first 1-byte", Bytes({0x00}), std::u32string(1, U'\0')},
        {"2.1 first 2-byte", "\xC2\x80", U"\u0080"},
        {"2.1 first 3-byte", "\xE0\xA0\x80", U"\u0800"},
        {"2.1 first 4-byte", "\xF0\x90\x80\x80", U"\U00010000"},
        {"2.1 first 5-byte", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"2.1 first 6-byte", "\xFC\x84\x80\x80\x80\x80", {R, R, R, R, R, R}},
        {"2.2 last 1-byte", "\x7F", U"\x7F"},
        {"2.2 last 2-byte", "\xDF\xBF", U"\u07FF"},
        {"2.2 last 3-byte", "\xEF\xBF\xBF", U"\uFFFF"},
        {"2.2 last 4-byte", "\xF7\xBF\xBF\xBF", {R}},
        {"2.2 last 5-byte", "\xFB\xBF\xBF\xBF\xBF", {R, R, R, R, R}},
        {"2.2 last 6-byte", "\xFD\xBF\xBF\xBF\xBF\xBF", {R, R, R, R, R, R}},
        {"2.3 U+D7FF", "\xED\x9F\xBF", U"\uD7FF"},
        {"2.3 U+E000", "\xEE\x80\x80", U"\uE000"},
        {"2.3 U+FFFD", "\xEF\xBF\xBD", U"\uFFFD"},
        {"2.3 U+10FFFF", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"2.3 U+110000", "\xF4\x90\x80\x80", {R}},
        {"3.1 first continuation byte", "\x80", {R}},
        {"3.1 last continuation byte", "\xBF", {R}},
        {"3.1 two continuation bytes", "\x80\xBF", {R, R}},
        {"3.1 all 64 continuation bytes", Range(0x80, 0xBF), std::u32string(64, R)},
        // A lead byte with a space after it takes the space as its (bad) continuation byte.
        {"3.2 lonely 2-byte leads", Range(0xC0, 0xDF, ' '), std::u32string(32, R)},
        {"3.2 lonely 3-byte leads", Range(0xE0, 0xEF, ' '),
         {R, U' ', R, U' ', R, U' ', R, U' ', R, U' ', R, U' ', R, U' ', R, U' '}},
        {"3.2 lonely 4-byte leads", Range(0xF0, 0xF7, ' '), {R, R, R, R}},
        {"3.2 lonely 5-byte leads", Range(0xF8, 0xFB, ' '), {R, U' ', R, U' ', R, U' ', R, U' '}},
        {"3.2 lonely 6-byte leads", Range(0xFC, 0xFD, ' '), {R, U' ', R, U' '}},
        {"3.3 2-byte missing last byte", "\xC0", {R}},
        {"3.3 3-byte missing last byte", "\xE0\x80", {R}},
        {"3.3 4-byte missing last byte", "\xF0\x80\x80", {R}},
        {"3.3 5-byte missing last byte", "\xF8\x80\x80\x80", {R, R, R, R}},
        {"3.3 6-byte missing last byte", "\xFC\x80\x80\x80\x80", {R, R, R, R, R}},
        {"3.3 U+07FF missing last byte", "\xDF", {R}},
        {"3.3 U+FFFF missing last byte", "\xEF\xBF", {R}},
        {"3.3 4-byte maximum missing last byte", "\xF7\xBF\xBF", {R}},
        {"3.4 concatenated incomplete sequences",
         "\xC0\xE0\x80\xF0\x80\x80\xF8\x80\x80\x80\xFC\x80\x80\x80\x80\xDF\xEF\xBF\xF7\xBF\xBF\xFB\xBF\xBF\xBF"
         "\xFD\xBF\xBF\xBF\xBF",
         std::u32string(22, R)},
        {"3.5 FE", "\xFE", {R}},
        {"3.5 FF", "\xFF", {R}},
        {"3.5 FE FE FF FF", "\xFE\xFE\xFF\xFF", {R, R, R, R}},
        {"4.1 overlong / in 2 bytes", "\xC0\xAF", {R}},
        {"4.1 overlong / in 3 bytes", "\xE0\x80\xAF", {R}},
        {"4.1 overlong / in 4 bytes", "\xF0\x80\x80\xAF", {R}},
        {"4.1 overlong / in 5 bytes", "\xF8\x80\x80\x80\xAF", {R, R, R, R, R}},
        {"4.1 overlong / in 6 bytes", "\xFC\x80\x80\x80\x80\xAF", {R, R, R, R, R, R}},
        {"4.2 maximum overlong 2-byte", "\xC1\xBF", {R}},
        {"4.2 maximum overlong 3-byte", "\xE0\x9F\xBF", {R}},
        {"4.2 maximum overlong 4-byte", "\xF0\x8F\xBF\xBF", {R}},
        {"4.3 overlong NUL in 2 bytes", "\xC0\x80", {R}},
        {"4.3 overlong NUL in 3 bytes", "\xE0\x80\x80", {R}},
        {"4.3 overlong NUL in 4 bytes", "\xF0\x80\x80\x80", {R}},
        {"5.1 U+D800", "\xED\xA0\x80", {R}},
        {"5.1 U+DB7F", "\xED\xAD\xBF", {R}},
        {"5.1 U+DB80", "\xED\xAE\x80", {R}},
        {"5.1 U+DBFF", "\xED\xAF\xBF", {R}},
        {"5.1 U+DC00", "\xED\xB0\x80", {R}},
        {"5.1 U+DF80", "\xED\xBE\x80", {R}},
        {"5.1 U+DFFF", "\xED\xBF\xBF", {R}},
        {"5.2 U+D800 U+DC00", "\xED\xA0\x80\xED\xB0\x80", {R, R}},
        {"5.2 U+DBFF U+DFFF", "\xED\xAF\xBF\xED\xBF\xBF", {R, R}},
        {"5.3 U+FFFE", "\xEF\xBF\xBE", U"\uFFFE"},
        {"5.3 U+FDD0", "\xEF\xB7\x90", U"\uFDD0"},
    };
    return cases;
}

// Each row is decoded on its own, so a sequence cut short by the end of its bytes ends that row's
// result with one U+FFFD.
TEST(Utf8StressTest, EachSectionDecodesAsDocumented) {
    for (const StressCase& c : StressCases()) {
        EXPECT_EQ(Utf8ToUtf32(c.bytes), c.expected) << c.section;
    }
}

TEST(Utf8StressTest, AllSectionsTogetherDecodeToScalarValuesOnly) {
    std::string all;
    // A row that stops one byte short of its lead's announced length takes the newline as that
    // byte, so the next row is still read from its own first byte. Because the input ends with a
    // newline, decoding is never stopped by a truncated final sequence.
    for (const StressCase& c : StressCases()) all += c.bytes + "\n";
    const std::u32string text = Utf8ToUtf32(all);
    // ASSERT stops at the first bad value and prints it in hex, so one stray value does not flood
    // the log.
    for (char32_t c : text) ASSERT_TRUE(IsScalarValue(c)) << std::hex << static_cast<uint32_t>(c);
    // No overlong form ever decodes to "/": the only solidus would be a literal one.
    EXPECT_EQ(text.find(U'/'), std::u32string::npos);
    // Every value has passed the check above, so encoding loses nothing and decoding must give the
    // same text back; this runs the encoder over every replacement in the stress data.
    EXPECT_EQ(Utf8ToUtf32(Utf32ToUtf8(text)), text);
}

}  // namespace
}  // namespace talvo::text
