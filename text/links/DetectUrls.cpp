#include "text/links/DetectUrls.h"

#include <algorithm>

namespace talvo::text {
namespace {

bool IsAsciiAlpha(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsHexDigit(char32_t c) { return IsDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }

// Only the basic multilingual plane's ranges: nothing above U+FFFF belongs to a link.
bool IsUcsChar(char32_t c) {
    return (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFEF);
}
bool IsPrivate(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Letters of a host include every ucschar.
bool IsHostAlpha(char32_t c) { return IsAsciiAlpha(c) || IsUcsChar(c); }
bool IsHostAlnum(char32_t c) { return IsHostAlpha(c) || IsDigit(c); }
bool IsHostChar(char32_t c) { return IsHostAlnum(c) || c == U'-' || c == U'.' || c == U'_' || c == U'~'; }

bool IsUnreserved(char32_t c) {
    return IsAsciiAlpha(c) || IsDigit(c) || c == U'-' || c == U'.' || c == U'_' || c == U'~' || IsUcsChar(c);
}
bool IsSubDelim(char32_t c) {
    switch (c) {
        case U'!': case U'$': case U'&': case U'\'': case U'(': case U')':
        case U'*': case U'+': case U',': case U';': case U'=':
            return true;
        default:
            return false;
    }
}

// A scanner over one candidate link; `end` is where the text stops (its end or its first U+0000).
class LinkScanner {
public:
    LinkScanner(std::u32string_view text, std::size_t end) : text_(text), end_(end) {}

    // The length of the longest link starting at `start`, or 0.
    std::size_t Match(std::size_t start) const {
        const std::size_t authority = MatchScheme(start);
        if (authority == 0) return 0;
        // Without user information the host starts right after "://"; with it, after the first
        // character that ends the user information, when that is an "@".
        std::size_t best = MatchFromHost(authority);
        const std::size_t userEnd = SkipWhile(authority, [this](std::size_t i) { return UserInfoLength(i); });
        if (userEnd < end_ && text_[userEnd] == U'@') best = std::max(best, MatchFromHost(userEnd + 1));
        return best == 0 ? 0 : best - start;
    }

private:
    char32_t At(std::size_t i) const { return i < end_ ? text_[i] : 0; }

    // The position after "http://" or "https://" (lower case only), or 0.
    std::size_t MatchScheme(std::size_t i) const {
        if (At(i) != U'h' || At(i + 1) != U't' || At(i + 2) != U't' || At(i + 3) != U'p') return 0;
        i += 4;
        if (At(i) == U's') ++i;
        if (At(i) != U':' || At(i + 1) != U'/' || At(i + 2) != U'/') return 0;
        return i + 3;
    }

    // Advances while `length(i)` (the length of the item at i, 0 for none) is nonzero.
    template <class Item>
    std::size_t SkipWhile(std::size_t i, Item length) const {
        while (std::size_t n = length(i)) i += n;
        return i;
    }

    std::size_t PercentEncodedLength(std::size_t i) const {
        return At(i) == U'%' && IsHexDigit(At(i + 1)) && IsHexDigit(At(i + 2)) ? 3 : 0;
    }
    std::size_t UserInfoLength(std::size_t i) const {
        const char32_t c = At(i);
        if (c == U'%') return PercentEncodedLength(i);
        return IsUnreserved(c) || IsSubDelim(c) || c == U':' ? 1 : 0;
    }
    std::size_t PathCharLength(std::size_t i) const {
        const char32_t c = At(i);
        if (c == U'%') return PercentEncodedLength(i);
        return IsUnreserved(c) || IsSubDelim(c) || c == U':' || c == U'@' ? 1 : 0;
    }
    std::size_t QueryCharLength(std::size_t i) const {
        const char32_t c = At(i);
        if (c == U'/' || c == U'?' || IsPrivate(c)) return 1;
        return PathCharLength(i);
    }
    std::size_t FragmentCharLength(std::size_t i) const {
        const char32_t c = At(i);
        if (c == U'/' || c == U'?') return 1;
        return PathCharLength(i);
    }

    // The end of the longest link whose host starts at `i`, or 0 when no host starts there.
    std::size_t MatchFromHost(std::size_t i) const {
        const std::size_t runEnd = SkipWhile(i, [this](std::size_t k) { return IsHostChar(At(k)) ? 1 : 0; });
        const std::size_t hostEnd = LongestHost(i, runEnd);
        if (hostEnd == 0) return 0;
        // Port, path, query and fragment can only follow a host that takes the whole run of host
        // characters: none of them starts with a host character.
        if (hostEnd != runEnd) return hostEnd;
        std::size_t k = hostEnd;
        if (At(k) == U':') k = SkipWhile(k + 1, [this](std::size_t j) { return IsDigit(At(j)) ? 1 : 0; });
        while (At(k) == U'/') k = SkipWhile(k + 1, [this](std::size_t j) { return PathCharLength(j); });
        if (At(k) == U'?') k = SkipWhile(k + 1, [this](std::size_t j) { return QueryCharLength(j); });
        if (At(k) == U'#') k = SkipWhile(k + 1, [this](std::size_t j) { return FragmentCharLength(j); });
        return k;
    }

    // The end of the longest host (IPv4 address or domain) in the host characters [i, runEnd), or 0.
    std::size_t LongestHost(std::size_t i, std::size_t runEnd) const {
        return std::max(LongestDomain(i, runEnd), LongestIPv4(i, runEnd));
    }

    // A domain starts with a letter or digit, ends with a letter, and has a "." between a letter or
    // digit and a letter (labels may themselves hold dots).
    std::size_t LongestDomain(std::size_t i, std::size_t runEnd) const {
        if (i >= runEnd || !IsHostAlnum(text_[i])) return 0;
        std::size_t longest = 0;
        bool dotSeen = false;
        for (std::size_t k = i + 2; k < runEnd; ++k) {
            const char32_t c = text_[k];
            if (IsHostAlpha(c) && text_[k - 1] == U'.' && IsHostAlnum(text_[k - 2])) dotSeen = true;
            if (dotSeen && IsHostAlpha(c)) longest = k + 1;
        }
        return longest;
    }

    // Four dec-octets (0 to 255, no leading zero) joined by ".": the longest prefix that is one.
    std::size_t LongestIPv4(std::size_t i, std::size_t runEnd) const {
        std::size_t k = i;
        for (int octet = 0; octet < 4; ++octet) {
            const std::size_t digitsEnd =
                SkipWhile(k, [&](std::size_t j) { return j < runEnd && IsDigit(text_[j]) ? 1 : 0; });
            // The last octet may stop early (the longest valid prefix of its digits); the others
            // must reach the ".".
            std::size_t octetEnd = k;
            unsigned value = 0;
            for (std::size_t j = k; j < digitsEnd && j - k < 3; ++j) {
                if (j > k && value == 0) break;  // no leading zero
                value = value * 10 + static_cast<unsigned>(text_[j] - U'0');
                if (value > 255) break;
                octetEnd = j + 1;
            }
            if (octetEnd == k) return 0;
            if (octet == 3) return octetEnd;
            if (octetEnd != digitsEnd || octetEnd >= runEnd || text_[octetEnd] != U'.') return 0;
            k = octetEnd + 1;
        }
        return 0;
    }

    std::u32string_view text_;
    std::size_t end_;
};

}  // namespace

std::vector<TextRange> DetectUrls(std::u32string_view text) {
    std::vector<TextRange> links;
    const std::size_t end = std::min(text.find(U'\0'), text.size());
    const LinkScanner scanner(text, end);
    std::size_t i = 0;
    while (i < end) {
        const std::size_t length = text[i] == U'h' ? scanner.Match(i) : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        links.push_back(TextRange{.start = static_cast<uint32_t>(i), .length = static_cast<uint32_t>(length)});
        i += length;
    }
    return links;
}

}  // namespace talvo::text
