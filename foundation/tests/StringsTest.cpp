/*
 * Checks the helpers of talvo::string: trimming, first and all replacement, and ASCII
 * lower-casing. It also covers prefix, suffix and substring tests, splitting with empty parts
 * kept, and a structural UTF-8 check. UTF-8 and UTF-16 conversion substitutes U+FFFD for malformed
 * input, and the process's command line arguments can be read and freed.
 */
#include "foundation/base/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::string {
namespace {

TEST(Strings, Trim) {
    // Trim strips spaces, tabs, CR and LF at both ends but leaves vertical tab and form feed, as
    // the last case shows.
    const std::pair<std::string, std::string> cases[] = {
        {"  a b \r\n", "a b"}, {"", ""}, {" \t", ""}, {"x", "x"}, {"\v x\f", "\v x\f"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(Trim(in), want) << '"' << in << '"';
}

TEST(Strings, Replace) {
    struct Case {
        std::string from, to, text, want;
    } cases[] = {
        {"a", "bb", "aXa", "bbXa"},
        {"", "z", "abc", "abc"},
        {"q", "z", "abc", "abc"},
        {"abc", "", "xabcx", "xx"},
    };
    // Case is taken by copy because ReplaceFirst changes c.text in place; only the first match is
    // replaced, an empty pattern changes nothing and an empty replacement deletes the match.
    for (Case c : cases) {
        ReplaceFirst(c.from, c.to, c.text);
        EXPECT_EQ(c.text, c.want);
    }
    std::string path = "a\\b\\c";
    ReplaceAll(path, '\\', '/');
    EXPECT_EQ(path, "a/b/c");
}

TEST(Strings, ToLowerFoldsAsciiOnly) {
    // Bytes of 0x80 and above pass through unchanged, so the multi-byte sequence is not altered.
    EXPECT_EQ(ToLower("AbC-\xC3\x89"), "abc-\xC3\x89");
}

TEST(Strings, PrefixSuffixAndContains) {
    EXPECT_TRUE(StartsWith("file.png", "file"));
    // An empty prefix always matches; matching is case-sensitive, so ".PNG" fails.
    EXPECT_TRUE(StartsWith("file.png", ""));
    EXPECT_FALSE(StartsWith("fi", "file"));
    EXPECT_TRUE(EndsWith("file.png", ".png"));
    EXPECT_FALSE(EndsWith("file.png", "file.png.bak"));
    EXPECT_FALSE(EndsWith("file.png", ".PNG"));
    EXPECT_TRUE(Contains("file.png", "e.p"));
    EXPECT_TRUE(Contains("", ""));
    EXPECT_FALSE(Contains("file", "files"));
}

TEST(Strings, SplitKeepsEmptyParts) {
    using V = std::vector<std::string>;
    // n separators always give n + 1 parts, so "" yields one empty part and "," yields two.
    const std::pair<std::string, V> cases[] = {
        {"a,b", {"a", "b"}}, {",", {"", ""}}, {"", {""}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {"ab", {"ab"}},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(Split(in, ','), want) << '"' << in << '"';
}

TEST(Strings, IsValidUTF8ChecksStructureOnly) {
    // Lead and continuation bytes are checked but not the decoded value, so overlong and surrogate
    // encodings pass while lone continuations, cut-off sequences and a five-byte lead fail.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\x80", true},      // overlong, not rejected
        {"\xED\xA0\x80", true},  // surrogate, not rejected
        {"\xC3", false},
        {"\xC3\x41", false},
        {"\x80", false},
        {"\xF8\x80\x80\x80\x80", false},
        {"\xE2\x82", false},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(IsValidUTF8(in), want) << ::testing::PrintToString(in);
}

TEST(Strings, Utf16Conversions) {
    const std::string texts[] = {"", "abc", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80 smile"};
    for (const std::string& t : texts) EXPECT_EQ(ToUtf8(ToWide(t)), t);
    // A four-byte sequence becomes a surrogate pair.
    EXPECT_EQ(ToWide("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(ToWide("a\xE2\x82\xAC"), (std::u16string{u'a', 0x20AC}));

    // Malformed input becomes U+FFFD rather than failing.
    EXPECT_EQ(ToWide("\xC3"), std::u16string{0xFFFD});
    EXPECT_EQ(ToWide("\xC3\x41"), (std::u16string{0xFFFD, u'A'}));
    // ToWide is stricter than IsValidUTF8: the overlong pair gives one U+FFFD per byte, as does
    // each byte of the surrogate encoding below.
    EXPECT_EQ(ToWide("\xC0\x80"), (std::u16string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(ToWide("\xED\xA0\x80x"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD, u'x'}));
    // The literal is split before "b" because a hex escape would otherwise swallow it; an unpaired
    // or reversed surrogate becomes U+FFFD, three bytes in UTF-8.
    EXPECT_EQ(ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(ToUtf8(std::u16string{0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Strings, CommandLineArgumentsComeFromArgv) {
    int32_t count = 0;
    char** args = nullptr;
    GetCommandLineArguments(count, args);
    ASSERT_GE(count, 1);
    ASSERT_NE(args, nullptr);
    // args[0] is the path of the running test binary.
    EXPECT_TRUE(EndsWith(args[0], "talvo_foundation_tests")) << args[0];
    FreeCommandLineArguments(count, args);
    // Freeing an empty list must be accepted too.
    FreeCommandLineArguments(0, nullptr);
}

}  // namespace
}  // namespace talvo::string
