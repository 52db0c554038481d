#pragma once
// Finds the web links written in a text: "http" and "https" links by the grammar of
// internationalised resource identifiers, with the host restricted to an IPv4 address or a domain
// of at least two labels. Longest match; links may start inside a word.

#include <string_view>
#include <vector>

#include "text/content/TextRange.h"

namespace talvo::text {

// The link ranges in increasing order, never overlapping. The text ends at its first U+0000.
std::vector<TextRange> DetectUrls(std::u32string_view text);

}  // namespace talvo::text
