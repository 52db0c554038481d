/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8 structure. ToWide decodes one code point at a
 * time with a strict decoder that yields U+FFFD for ill-formed bytes, then emits one or two UTF-16
 * units. ToUtf8 pairs surrogates itself and encodes each code point with the shared encoder.
 * IsValidUTF8 is a separate pass that only counts lead and continuation bytes.
 */
#include "foundation/base/Strings.h"

namespace talvo::string {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one code point at `i` and advances past it. An ill-formed sequence gives U+FFFD and
// advances past its maximal valid prefix (at least one byte), so the next lead byte starts afresh.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    // Callers must keep i below s.size(); the index advances before any check, so even a rejected
    // lead byte is consumed.
    const unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // the range allowed for the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        // 0xE0 followed by 0x80 to 0x9F would encode a value below U+0800, which fits in two
        // bytes.
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A truncated sequence returns with i just past the bytes accepted so far: "\xE2\x82" at
        // the end consumes both bytes and gives one U+FFFD.
        if (i >= s.size()) return kReplacement;
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // A byte out of range is not consumed, so "\xE2\x41" gives U+FFFD and then 'A'.
        if (k == 0 ? (b < low || b > high) : !IsContinuation(b)) return kReplacement;
        // For the euro sign E2 82 AC: cp starts at 0x2, becomes (0x2 << 6) | 0x02 = 0x82, then
        // (0x82 << 6) | 0x2C = 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool IsValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i++]);
        int extra;
        if (lead < 0x80) continue;
        // These lead ranges are wider than DecodeUtf8's: 0xC0, 0xC1 and 0xF5 to 0xF7 pass here, as
        // the header's structure-only rule allows.
        if (lead >= 0xC0 && lead <= 0xDF) extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
        else if (lead >= 0xF0 && lead <= 0xF7) extra = 3;
        else return false;
        for (; extra > 0; --extra, ++i) {
            if (i >= text.size() || !IsContinuation(static_cast<unsigned char>(text[i]))) return false;
        }
    }
    return true;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For D83D DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = DecodeUtf8(text, i);
        // For 0x1F600, 0x1F600 - 0x10000 = 0xF600 gives the high unit D800 + 0x3D = D83D and the
        // low unit DC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace talvo::string
