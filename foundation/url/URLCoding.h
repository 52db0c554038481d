#pragma once
// Percent-encoding of URL text and query strings. Everything works byte by byte on byte
// strings and knows nothing of character encodings. Escapes are written with lower-case
// hexadecimal digits and read in either case. '+' and ' ' are never exchanged for each other.

#include <map>
#include <string>
#include <vector>

namespace talvo {

// One query name or value: letters, digits and "-._~" stay; every other byte becomes %xx.
std::string URLEncodeComponent(const std::string& text);

// A whole URL: letters, digits, ";/?:@=&$-_.+!*'()," and the zero byte stay; every other byte
// becomes %xx.
std::string URLEncode(const std::string& url);

// Replaces well-formed %xx escapes by their bytes; a malformed escape passes through as written.
std::string URLDecode(const std::string& text);

// Brings a URL that arrives partly escaped or not escaped at all into one fully escaped form.
// An escaped character that has a meaning of its own in a URL (%2F, %3F, %26, %2B, ...) stays
// escaped, so normalising never changes where the URL leads; the form is stable under a
// second normalisation.
std::string NormalizeURL(const std::string& url);

// "name=value" pairs joined by '&', in the map's order; MakeQueryString escapes both sides with
// URLEncodeComponent, MakeRawQueryString copies them as they are.
std::string MakeQueryString(const std::map<std::string, std::string>& parameters);
std::string MakeRawQueryString(const std::map<std::string, std::string>& parameters);

// The URL as log lines show it: without its query string and fragment, which may carry tokens
// or signatures that must not reach a log.
std::string UrlForLog(const std::string& url);

std::string JoinStrings(const std::vector<std::string>& strings, const std::string& separator);

}  // namespace talvo
