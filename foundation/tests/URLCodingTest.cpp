/*
 * Table-driven tests of the URL coding functions: both encoders, lenient decoding, idempotent
 * normalization, query-string building, string joining and stripping URLs for logs.
 */
#include "foundation/url/URLCoding.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo {
namespace {

using namespace std::string_literals;

TEST(URLCoding, Encoders) {
    // URLEncodeComponent escapes reserved characters such as / and ;, which URLEncode keeps, yet
    // URLEncode escapes ~. Both write lowercase hex and escape multibyte UTF-8 one byte at a time.
    // The s suffix keeps the embedded NUL, which URLEncode passes through raw.
    struct Case {
        std::string in;
        std::string component;
        std::string url;
    } cases[] = {
        {"a b/c~", "a%20b%2fc~", "a%20b/c%7e"},
        {"\xC3\xA9", "%c3%a9", "%c3%a9"},
        {"\t", "%09", "%09"},
        {";/?:@=&$+!*'(),", "%3b%2f%3f%3a%40%3d%26%24%2b%21%2a%27%28%29%2c", ";/?:@=&$+!*'(),"},
        {"-._", "-._", "-._"},
        {"%#", "%25%23", "%25%23"},
        {"a\0b"s, "a%00b", "a\0b"s},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncodeComponent(c.in), c.component) << c.in;
        EXPECT_EQ(URLEncode(c.in), c.url) << c.in;
    }
}

TEST(URLCoding, DecodeLeavesMalformedEscapesAsWritten) {
    // Only well-formed %XX escapes are decoded, in either letter case; anything else is copied as
    // is, and + does not become a space. In %4%41, the first % is followed by 4% and stays, then
    // %41 becomes A.
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"a%2Fb%2fc", "a/b/c"},
        {"a+b", "a+b"},
        {"100%", "100%"},
        {"%2", "%2"},
        {"%%41", "%%41"},
        {"%4%41", "%4A"},
        {"%g1", "%g1"},
        {"%4g", "%4g"},
        {"%C3%A9", "\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(URLDecode(c.in), c.want) << c.in;
}

TEST(URLCoding, NormalizeEscapesOnceAndKeepsReservedEscapes) {
    // Normalizing escapes bare characters, lowercases the hex of escapes it keeps and unescapes
    // unreserved ones such as %41 to A. It never decodes %25, so %2520 survives.
    struct Case {
        std::string in;
        std::string want;
    } cases[] = {
        {"a%20b c", "a%20b%20c"},
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/a%2520b", "http://h/a%2520b"},
        {"100%", "100%25"},
        {"%7E%41%2d", "%7eA-"},
        // An escaped reserved character keeps its escape: unescaping it would move a path
        // boundary, split a query value or end the string.
        {"http://h/a%2Fb", "http://h/a%2fb"},
        {"http://h/?q=a%26b%3Dc%2B%3F%23", "http://h/?q=a%26b%3dc%2b%3f%23"},
        {"http://h/?q=%00x", "http://h/?q=%00x"},
        {"http://h/?q=a&b=c+d", "http://h/?q=a&b=c+d"},
    };
    for (const Case& c : cases) {
        std::string once = NormalizeURL(c.in);
        EXPECT_EQ(once, c.want) << c.in;
        // A second pass must change nothing.
        EXPECT_EQ(NormalizeURL(once), once) << c.in;
    }
}

TEST(URLCoding, QueryStringsAndJoin) {
    // Pairs come out in key order, not argument order; the raw form joins them without escaping.
    EXPECT_EQ(MakeQueryString({{"q", "a&b"}}), "q=a%26b");
    EXPECT_EQ(MakeRawQueryString({{"q", "a&b"}}), "q=a&b");
    EXPECT_EQ(MakeQueryString({{"b", "2"}, {"a b", "1"}}), "a%20b=1&b=2");
    EXPECT_EQ(MakeQueryString({}), "");
    EXPECT_EQ(MakeRawQueryString({}), "");

    EXPECT_EQ(JoinStrings({"one"}, ", "), "one");
    EXPECT_EQ(JoinStrings({"a", "", "c"}, "/"), "a//c");
    EXPECT_EQ(JoinStrings({}, "/"), "");
}

TEST(URLCoding, LoggedUrlsLeaveOutQueryAndFragment) {
    // The URL is cut at the first ? or #, whichever comes first, so a URL that starts with ?
    // leaves nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"https://h/a/b.png?X-Signature=secret&exp=1", "https://h/a/b.png"},
        {"https://h/page#access_token=secret", "https://h/page"},
        {"https://h/a#f?q", "https://h/a"},
        {"https://h/plain.png", "https://h/plain.png"},
        {"?only", ""},
    };
    for (const auto& [url, logged] : cases) EXPECT_EQ(UrlForLog(url), logged) << url;
}

}  // namespace
}  // namespace talvo
