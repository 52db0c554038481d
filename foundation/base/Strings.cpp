/*
 * Implements the general string helpers. Case folding maps each byte through the C-locale
 * classifier, and Split keeps empty fields, so the NUL-separated command line splits into its
 * arguments plus one empty tail.
 */
#include "foundation/base/Strings.h"

#include "foundation/base/CharClass.h"

namespace talvo::string {

std::string Trim(const std::string& text) {
    constexpr const char* kBlank = " \t\n\r";
    const std::size_t first = text.find_first_not_of(kBlank);
    // Empty or all-blank text ends here; otherwise last is at or after first, so the length is
    // positive.
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

void ReplaceFirst(std::string_view from, std::string_view to, std::string& text) {
    if (from.empty()) return;
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

void ReplaceAll(std::string& text, char from, char to) {
    for (char& c : text) {
        if (c == from) c = to;
    }
}

std::string ToLower(std::string text) {
    // The qualified name picks the per-character mapping, not this string overload.
    for (char& c : text) c = static_cast<char>(talvo::ToLower(c));
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t offset = 0;
    for (;;) {
        const std::size_t at = text.find(separator, offset);
        // Without a further separator, npos as the length takes the rest: "a,b" gives "a" from
        // offset 0, then "b" from offset 2.
        parts.emplace_back(text.substr(offset, at == std::string_view::npos ? std::string_view::npos : at - offset));
        if (at == std::string_view::npos) return parts;
        offset = at + 1;
    }
}

}  // namespace talvo::string
