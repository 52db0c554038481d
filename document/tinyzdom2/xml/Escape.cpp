/*
 * Turns arbitrary strings into text the writer can put into XML, and tests text against the same
 * rules. Escaping works on single characters, while filtering and C1 escaping work on decoded code
 * points, with DecodeUtf8 and AppendUtf8 under both.
 */
#include "document/tinyzdom2/xml/Escape.h"

#include <tinyxml2.h>

namespace talvo::tinyzdom2 {

std::string EscapeXmlText(std::string_view text, EscapeMode mode) {
    const bool attribute = mode == EscapeMode::Attribute;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Line ends and quotes are escaped only in attributes, where a parser would otherwise
            // normalize the line ends to spaces or the quote could close the value; example in
            // Attribute mode: x"y and a line feed become x&quot;y&#xA;.
            case '\n': out += attribute ? "&#xA;" : "\n"; break;
            case '\r': out += attribute ? "&#xD;" : "\r"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\'': out += attribute ? "&apos;" : "'"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

bool AllowedInXml(uint32_t c) {
    // Tab, line feed and carriage return are the only code points below 0x20 that XML 1.0 allows;
    // surrogates, 0xFFFE and 0xFFFF are refused as well.
    if (c == 0x9 || c == 0xA || c == 0xD) {
        return true;
    }
    if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
        return false;
    }
    return c <= 0x10FFFF;
}

bool IsEscapedC1(uint32_t c) { return (c >= 0x7F && c <= 0x84) || (c >= 0x86 && c <= 0x9F); }

// Calls f for each valid code point; invalid sequences are skipped.
template <class F>
void ForEachCodePoint(std::string_view text, F&& f) {
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    uint32_t c = 0;
    // DecodeUtf8 always moves the cursor forward, so the loop ends even on invalid input.
    while (cursor < end) {
        if (DecodeUtf8(cursor, end, c)) {
            f(c);
        }
    }
}

}  // namespace

std::string FilterXmlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](uint32_t c) {
        if (AllowedInXml(c)) {
            AppendUtf8(out, c);
        }
    });
    return out;
}

bool IsWritableXmlText(std::string_view text) {
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    uint32_t c = 0;
    // Empty text counts as writable.
    while (cursor < end) {
        if (!DecodeUtf8(cursor, end, c) || !AllowedInXml(c)) {
            return false;
        }
    }
    return true;
}

std::string EscapeC1Controls(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](uint32_t c) {
        if (IsEscapedC1(c)) {
            out += "&#x";
            // Two hex digits suffice because IsEscapedC1 accepts nothing above 0x9F; example: 0x7F
            // becomes &#x7F;.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            out += ';';
        } else {
            AppendUtf8(out, c);
        }
    });
    return out;
}

std::string EscapeAttributeText(std::string_view text) {
    // The C1 pass runs last so that the ampersands it adds are not escaped again; example: U+0080
    // ends as &#x80; rather than &amp;#x80;.
    return EscapeC1Controls(FilterXmlChars(EscapeXmlText(text, EscapeMode::Attribute)));
}

void SetEscapedAttribute(tinyxml2::XMLElement* element, const char* name, std::string_view text) {
    element->SetAttribute(name, EscapeAttributeText(text).c_str());
}

bool DecodeUtf8(const char*& cursor, const char* end, uint32_t& codePoint) {
    if (cursor >= end) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(*cursor);
    int length = 0;
    uint32_t c = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++cursor;
        return false;
    }
    if (end - cursor < length) {
        cursor = end;
        return false;
    }
    const char* sequence = cursor;
    cursor += length;
    // Example: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(sequence[i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values above 0x10FFFF are refused; example: C0 80 decodes to
    // 0 with length 2 and is refused.
    if ((length == 2 && c < 0x80) || (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
        return false;
    }
    codePoint = c;
    return true;
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: 0xE9 becomes C3 A9, that is 0xC0 | 3 and 0x80 | 0x29.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x1FFFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace talvo::tinyzdom2
