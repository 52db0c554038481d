/*
 * Converts whole strings between UTF-8 and UTF-32, with no shared state. The decoder takes each
 * sequence's length from its lead byte and checks that enough bytes remain. It gathers six payload
 * bits from each following byte, then rejects overlong forms, surrogates and values above
 * U+10FFFF. The encoder picks one to four bytes by value.
 */
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes a sequence takes, from its lead byte; 0 for a byte that cannot start one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    // F5 to F7 still announce four bytes. Every value they give is at least 0x140000 and fails the
    // range check.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 0;
}

// The smallest value each sequence length may encode; anything below is an overlong form.
constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

std::u32string Utf8ToUtf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = SequenceLength(lead);
        if (length == 0) {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        // Decoding stops here: the bytes after a short sequence, even ASCII, are dropped.
        if (text.size() - i < length) {
            out.push_back(kReplacementCharacter);
            break;
        }
        if (length == 1) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead keeps 7 - length payload bits. For E2 82 AC, the value goes from 2 to 0x82 to
        // 0x20AC.
        char32_t value = lead & (0x7F >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            // A bad continuation byte only marks the sequence invalid; all announced bytes are
            // still consumed.
            valid = valid && IsContinuation(byte);
            value = (value << 6) | (byte & 0x3F);
        }
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        // C0 80 decodes to 0, below kMinimum[2] of 0x80, so it is replaced.
        valid = valid && value >= kMinimum[length] && !surrogate && value <= 0x10FFFF;
        out.push_back(valid ? value : kReplacementCharacter);
        i += length;
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0xFFFF) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace talvo::text
