/*
 * Checks that Format renders printf-style format strings by first converting each argument the way
 * an output stream would and then applying width, precision and flags. It also checks that integer
 * and percent handling matches the C library's vsnprintf, and that malformed format strings give
 * text instead of throwing. Each test builds a table of produced and expected strings and compares
 * them row by row.
 */
#include "foundation/format/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/path/Path.h"

namespace talvo::format {
namespace {

// A type with only a stream operator, used to show that %s accepts anything that can be written to
// an std::ostream.
struct Printable {
    int v;
};
// Wraps the value as P(...), so Printable{3} prints P(3), and a precision of 2 cuts that to P(.
std::ostream& operator<<(std::ostream& out, const Printable& p) { return out << "P(" << p.v << ")"; }

TEST(Format, ConversionsFollowStreamSemantics) {
    struct Case {
        std::string got;
        const char* want;
    };
    const std::string str = "text";
    // Each row is formatted when the array is built. The later rows show that width and precision
    // apply to the streamed text: %.2s on 12345 gives 12, and %05s pads "ab" with spaces. With
    // %#06x on 255 the zeros go after the prefix, giving 0x00ff.
    const Case cases[] = {
        {Format("%s", 42), "42"},
        {Format("%s", true), "1"},
        {Format("%d", false), "0"},
        {Format("%d", -7), "-7"},
        {Format("%s|%s", str, "lit"), "text|lit"},
        {Format("%.2s", "abcdef"), "ab"},
        {Format("%.3s", str), "tex"},
        {Format("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
        {Format("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10"},
        {Format("%f %.2f %e", 1.5, 2.345, 1234.5), "1.500000 2.35 1.234500e+03"},
        {Format("%g %s", 0.1, 0.25), "0.1 0.25"},
        {Format("%c%c", 'a', 66), "aB"},
        {Format("%d", 'a'), "97"},
        {Format("%+d % d", 5, 5), "+5  5"},
        {Format("%*d|%.*f", 4, 7, 1, 2.25), "   7|2.2"},
        {Format("%s", Printable{3}), "P(3)"},
        {Format("%s", Path(Root::Resources, "fonts/a.ttf")), "$RESOURCES/fonts/a.ttf"},
        {Format("%lld %zu %hu", 1LL << 40, std::size_t{3}, 9), "1099511627776 3 9"},
        {Format("100%%"), "100%"},
        {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
        // The whole text first, then width, precision and flags.
        {Format("%10s|%-6s|", "abc", "ab"), "       abc|ab    |"},
        {Format("%10s|%.2s|%8s", Printable{3}, Printable{4}, 1.5), "      P(3)|P(|     1.5"},
        {Format("%.2s|%.1s", 12345, true), "12|1"},
        {Format("%F %e", 1.0 / 0.0, -1.0 / 0.0), "INF -inf"},
        {Format("% e|% d|% d", -1234.5, 7, -7), "-1.234500e+03| 7|-7"},
        {Format("%.3d|%.3d|%-6.3d|%06.3d|%.0d", 5, -5, 5, 5, 0), "005|-005|005   |   005|"},
        {Format("%#06x|%08.3f|%05s", 255, -1.5, "ab"), "0x00ff|-001.500|   ab"},
    };
    // EXPECT_EQ does not stop the test, so every row is checked even after one fails.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The C library's own answer, for comparison.
std::string CPrintf(const char* fmt, ...) {
    // vsnprintf cuts anything longer than 255 characters and ends the buffer with a NUL, so the
    // returned string stops there. Every format in these tables is far shorter.
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

TEST(Format, IntegersAndPercentSignsMatchPrintf) {
// Passes the same format and arguments to both Format and CPrintf. The arguments' source text is
// kept as the failure message.
#define TALVO_SAME_AS_PRINTF(...) {Format(__VA_ARGS__), CPrintf(__VA_ARGS__), #__VA_ARGS__}
    struct Case {
        std::string got, want;
        const char* what;
    };
    // The expected text comes from CPrintf, so these rows hold Format to the C rules. A length
    // modifier narrows the value first, so %hhx of 511 prints ff, and %u of -1 prints the unsigned
    // maximum.
    const Case cases[] = {
        TALVO_SAME_AS_PRINTF("%hhd|%hhu|%hhx", 300, 300, 511),
        TALVO_SAME_AS_PRINTF("%hhd|%hhd", 200, -129),
        TALVO_SAME_AS_PRINTF("%hd|%hu|%hx", 70000, 70000, -1),
        TALVO_SAME_AS_PRINTF("%u|%x|%X|%o", -1, -1, -2, -1),
        TALVO_SAME_AS_PRINTF("%d|%i", 4294967295u, 4294967294u),
        TALVO_SAME_AS_PRINTF("%lu|%llu|%lx", -1L, -1LL, -1L),
        TALVO_SAME_AS_PRINTF("%lld|%lld", LLONG_MIN, LLONG_MAX),
        TALVO_SAME_AS_PRINTF("%zu|%zd|%jd", std::size_t{3}, std::ptrdiff_t{-3}, static_cast<intmax_t>(-9)),
        TALVO_SAME_AS_PRINTF("%d|%u|%x", static_cast<signed char>(-5), static_cast<unsigned char>(200),
                             static_cast<signed char>(-1)),
        TALVO_SAME_AS_PRINTF("%hu|%d", static_cast<unsigned short>(65535), static_cast<short>(-2)),
        TALVO_SAME_AS_PRINTF("%+u|% u|%+d|%+hhd", 5u, 5u, 5, 255),
        TALVO_SAME_AS_PRINTF("%08u|%-6u|%.4x|%#o", -1, 7u, 255, 8),
        TALVO_SAME_AS_PRINTF("%5%|%-5%|%05%|x%%y"),
        TALVO_SAME_AS_PRINTF("%d%5%%d", 1, 2),
        TALVO_SAME_AS_PRINTF("%c%c|%d", 'a', 66, 'a'),
    };
#undef TALVO_SAME_AS_PRINTF
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A directive without a usable argument stays in the output as written, and extra arguments are
// dropped. A width given as a non-integer keeps the whole directive, and a null format gives an
// empty string.
TEST(Format, MalformedFormatsNeverThrow) {
    struct Case {
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {Format("a %d b"), "a %d b"},             // missing argument
        {Format("%d %d", 1), "1 %d"},             // too few
        {Format("%d", 1, 2, 3), "1"},             // too many
        {Format("50%"), "50%"},                   // ends in '%'
        {Format("%y %d", 4), "%y 4"},             // unknown conversion letter
        {Format("%*d", "w", 3), "%*d"},           // non-integer width
        {Format(nullptr, 1), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace talvo::format
