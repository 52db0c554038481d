/*
 * Percent-encodes and decodes URL text byte by byte, writing escapes in lowercase hex.
 * URLEncodeComponent escapes everything but unreserved characters, and URLEncode also keeps the
 * reserved delimiters. URLDecode and NormalizeURL share one decoder that passes malformed escapes
 * through literally. NormalizeURL re-encodes each decoded byte, keeping the escape on any byte
 * that came from an escape of a character that is not unreserved. The remaining helpers build
 * query strings, join strings and cut a URL down for logging.
 */
#include "foundation/url/URLCoding.h"

#include <cstring>

#include "foundation/base/CharClass.h"

namespace talvo {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Characters that mean the same escaped or not.
bool IsUnreserved(unsigned char c) {
    return IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool URLEncodeKeeps(unsigned char c) {
    // Reserved delimiters stay literal so the URL's structure survives, while '~' is escaped here
    // even though it is unreserved: URLEncode("a b~") gives "a%20b%7e".
    return c == 0 || (c != '~' && IsUnreserved(c)) || std::strchr(";/?:@=&$+!*'(),", c) != nullptr;
}

int HexValue(char c) {
    if (!IsXDigit(c)) return -1;
    // A return of -1 marks a non-hex character; both cases of letter are accepted.
    return IsDigit(c) ? c - '0' : ToLower(c) - 'a' + 10;
}

void AppendEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

void AppendURLEncoded(std::string& out, unsigned char c) {
    if (URLEncodeKeeps(c)) {
        out += static_cast<char>(c);
    } else {
        AppendEscape(out, c);
    }
}

// Runs the decoder over `text`, handing every resulting byte to `emit` together with whether it
// came from a well-formed escape.
template <class Emit>
void Decode(const std::string& text, Emit&& emit) {
    // A bad or cut-off escape is emitted as its literal characters: "%4g" gives "%4g", a trailing
    // "%4" stays, and "%4%41" gives "%4A" because the second '%' starts a fresh escape.
    enum class State { Plain, EscapeStarted, OneDigitRead } state = State::Plain;
    char first = 0;
    for (char c : text) {
        switch (state) {
        case State::Plain:
            if (c == '%') {
                state = State::EscapeStarted;
            } else {
                emit(c, false);
            }
            break;
        case State::EscapeStarted:
            if (HexValue(c) >= 0) {
                first = c;
                state = State::OneDigitRead;
            } else {
                emit('%', false);
                emit(c, false);
                state = State::Plain;
            }
            break;
        case State::OneDigitRead:
            if (HexValue(c) >= 0) {
                // Two hex digits make one byte, so "%41" gives 'A'; only this path reports
                // fromEscape as true.
                emit(static_cast<char>(HexValue(first) * 16 + HexValue(c)), true);
                state = State::Plain;
            } else if (c == '%') {
                emit('%', false);
                emit(first, false);
                state = State::EscapeStarted;
            } else {
                emit('%', false);
                emit(first, false);
                emit(c, false);
                state = State::Plain;
            }
            break;
        }
    }
    // Flushes an escape left open at the end of the text.
    if (state == State::EscapeStarted) {
        emit('%', false);
    } else if (state == State::OneDigitRead) {
        emit('%', false);
        emit(first, false);
    }
}

std::string MakePairs(const std::map<std::string, std::string>& parameters, std::string (*code)(const std::string&)) {
    std::string out;
    bool first = true;
    // The map yields pairs in name order. No '&' precedes the first pair, so an empty map gives an
    // empty string.
    for (const auto& [name, value] : parameters) {
        if (!first) out += '&';
        first = false;
        out += code(name);
        out += '=';
        out += code(value);
    }
    return out;
}

std::string Unchanged(const std::string& s) { return s; }

}  // namespace

std::string URLEncodeComponent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (IsUnreserved(b)) {
            out += c;
        } else {
            AppendEscape(out, b);
        }
    }
    return out;
}

std::string URLEncode(const std::string& url) {
    std::string out;
    out.reserve(url.size());
    for (char c : url) AppendURLEncoded(out, static_cast<unsigned char>(c));
    return out;
}

std::string URLDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    Decode(text, [&out](char c, bool) { out += c; });
    return out;
}

std::string NormalizeURL(const std::string& url) {
    std::string out;
    out.reserve(url.size());
    // For example, "%41%2F%zz" becomes "A%2f%25zz": the unreserved 'A' is decoded, the slash keeps
    // its escape, and the literal '%' from the malformed escape is itself encoded.
    Decode(url, [&out](char c, bool fromEscape) {
        auto b = static_cast<unsigned char>(c);
        // Decoding %2F to '/' (or %26 to '&', %00 to a string end, ...) would change the URL's
        // meaning; only characters that mean the same either way lose their escape.
        if (fromEscape && !IsUnreserved(b)) {
            AppendEscape(out, b);
        } else {
            AppendURLEncoded(out, b);
        }
    });
    return out;
}

std::string MakeQueryString(const std::map<std::string, std::string>& parameters) {
    return MakePairs(parameters, &URLEncodeComponent);
}

std::string MakeRawQueryString(const std::map<std::string, std::string>& parameters) {
    return MakePairs(parameters, &Unchanged);
}

std::string JoinStrings(const std::vector<std::string>& strings, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) out += separator;
        out += strings[i];
    }
    return out;
}

std::string UrlForLog(const std::string& url) {
    // With neither '?' nor '#', find_first_of returns npos and the whole URL is kept.
    return url.substr(0, url.find_first_of("?#"));
}

}  // namespace talvo
