/*
 * Table-driven checks of DetectUrls: each case lists the links expected in a text, compared as
 * UTF-8 strings, plus a few checks of the raw ranges.
 */
#include "text/links/DetectUrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

// The links found, as UTF-8 texts.
std::vector<std::string> Links(const std::u32string& text) {
    // Ranges index code points of the UTF-32 text; converting to UTF-8 keeps the expectations
    // readable.
    std::vector<std::string> links;
    for (const TextRange& range : DetectUrls(text)) {
        links.push_back(Utf32ToUtf8(text.substr(range.start, range.length)));
    }
    return links;
}

struct LinkCase {
    std::u32string text;
    std::vector<std::string> links;
};

void ExpectLinks(const std::vector<LinkCase>& cases) {
    for (const LinkCase& c : cases) EXPECT_EQ(Links(c.text), c.links) << Utf32ToUtf8(c.text);
}

TEST(DetectUrlsTest, HostsAreDomainsOfTwoLabelsOrIPv4Addresses) {
    // The last label ends at its first digit (a.bc1 gives a.bc, and a.1b gives nothing), while
    // inner labels may start with one. Dotted numbers count as IPv4 only in groups of four, with
    // parts from 0 to 255 and no leading zero.
    ExpectLinks({
        {U"http://a.b", {"http://a.b"}},
        {U"https://a.b", {"https://a.b"}},
        {U"http://a.bc1", {"http://a.bc"}},
        {U"http://a.1b", {}},
        {U"http://a.1.b", {"http://a.1.b"}},
        {U"http://a", {}},
        {U"http://abc", {}},
        {U"http://a-b_c~d.e-f", {"http://a-b_c~d.e-f"}},
        {U"http://-a.b", {}},
        {U"http://1.2.3.4", {"http://1.2.3.4"}},
        {U"http://255.255.255.255", {"http://255.255.255.255"}},
        {U"http://0.0.0.0", {"http://0.0.0.0"}},
        {U"http://256.1.1.1", {}},
        {U"http://01.2.3.4", {}},
        {U"http://1.2.3", {}},
        {U"http://1.2.3.4.5", {"http://1.2.3.4"}},
        {U"http://1.2.3.4.b", {"http://1.2.3.4.b"}},
        {U"http://1.22.333.4", {}},
        {U"http://[::1]/", {}},
        {U"http://\u00E4.b", {Utf32ToUtf8(U"http://\u00E4.b")}},
        {U"http://\u4E2D.\u4E2D", {Utf32ToUtf8(U"http://\u4E2D.\u4E2D")}},
        {U"http://a.%41", {}},
    });
}

TEST(DetectUrlsTest, WhatMayFollowTheHost) {
    // A trailing dot or comma after the host is left out but is kept after a path. A port ends at
    // its first non-digit. A percent sign needs two hex digits, or the link ends before it. A
    // second # ends the fragment.
    ExpectLinks({
        {U"http://a.b.", {"http://a.b"}},
        {U"http://a.b,", {"http://a.b"}},
        {U"http://a.b/c.", {"http://a.b/c."}},
        {U"http://a.b/(c)", {"http://a.b/(c)"}},
        {U"http://a.b/c,!?:;'*", {"http://a.b/c,!?:;'*"}},
        {U"http://a.b:80", {"http://a.b:80"}},
        {U"http://a.b:", {"http://a.b:"}},
        {U"http://a.b:8x", {"http://a.b:8"}},
        {U"http://a.b:99999999/x", {"http://a.b:99999999/x"}},
        {U"http://a.b/%20", {"http://a.b/%20"}},
        {U"http://a.b/%aF", {"http://a.b/%aF"}},
        {U"http://a.b/%2", {"http://a.b/"}},
        {U"http://a.b/%zz", {"http://a.b/"}},
        {U"http://a.b?x#y#z", {"http://a.b?x#y"}},
        {U"http://a.b?x?y/z#f/?", {"http://a.b?x?y/z#f/?"}},
        {U"http://a.b/c d", {"http://a.b/c"}},
        {U"http://a.b/c\"d", {"http://a.b/c"}},
    });
}

TEST(DetectUrlsTest, UserInformationBeforeTheHost) {
    // When the part after @ is not a valid host (as in a.b@c), the link falls back to the text
    // before the @.
    ExpectLinks({
        {U"http://user:pw@a.b/x", {"http://user:pw@a.b/x"}},
        {U"http://@a.b", {"http://@a.b"}},
        {U"http://u%20s!$&'()*+,;=:@a.b", {"http://u%20s!$&'()*+,;=:@a.b"}},
        {U"http://a.b@c", {"http://a.b"}},
        {U"http://ab@c", {}},
        {U"http://a.b:80@c.d", {"http://a.b:80@c.d"}},
    });
}

TEST(DetectUrlsTest, SchemesAndPlacesInTheText) {
    // Only lower-case http and https count, and a link may run straight on into another scheme's
    // text.
    ExpectLinks({
        {U"HTTP://a.b", {}},
        {U"hTtp://a.b", {}},
        {U"http://A.B/C", {"http://A.B/C"}},
        {U"http:/a.b", {}},
        {U"ftp://a.b", {}},
        {U"http://http://a.b", {"http://a.b"}},
        {U"http://a.b http://c.d", {"http://a.b", "http://c.d"}},
        {U"http://a.bhttp://c.d", {"http://a.bhttp://c.d"}},
        {U"", {}},
    });
    // The scheme need not start a word: the link begins at index 1, inside xhttp.
    EXPECT_EQ(DetectUrls(U"xhttp://a.b"), (std::vector<TextRange>{{.start = 1, .length = 10}}));
    EXPECT_EQ(DetectUrls(U"see http://a.b and https://c.d/e"),
              (std::vector<TextRange>{{.start = 4, .length = 10}, {.start = 19, .length = 13}}));
}

TEST(DetectUrlsTest, CharactersOutsideTheAllowedRangesEndALink) {
    // Noncharacters, U+FFF0, emoji and U+0085 end a link, while a no-break space and CJK text
    // stay. Private-use U+E000 is allowed only in the query.
    ExpectLinks({
        {U"http://a.b/c\uFDD0", {"http://a.b/c"}},
        {U"http://a.b/c\uFFF0", {"http://a.b/c"}},
        {U"http://a.b/c\U0001F600", {"http://a.b/c"}},
        {U"http://a.b/c\u0085", {"http://a.b/c"}},
        {U"http://a.b/c\u00A0", {Utf32ToUtf8(U"http://a.b/c\u00A0")}},
        {U"http://a.b/c\u4E2D", {Utf32ToUtf8(U"http://a.b/c\u4E2D")}},
        {U"http://a.b?\uE000", {Utf32ToUtf8(U"http://a.b?\uE000")}},
        {U"http://a.b/\uE000", {"http://a.b/"}},
        {U"http://a.b#\uE000", {"http://a.b#"}},
    });
    // The text ends at its first U+0000.
    EXPECT_TRUE(DetectUrls(std::u32string(U"x\0http://a.b", 12)).empty());
    // The explicit length keeps the embedded U+0000 in the string, so stopping there is
    // DetectUrls' own rule.
    EXPECT_EQ(Links(std::u32string(U"http://a.b/c\0d", 14)), (std::vector<std::string>{"http://a.b/c"}));
}

}  // namespace
}  // namespace talvo::text
