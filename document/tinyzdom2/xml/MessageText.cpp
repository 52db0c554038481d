#include "document/tinyzdom2/xml/MessageText.h"

#include <cstdint>
#include <cstdio>

#include "document/tinyzdom2/xml/Escape.h"

namespace talvo::tinyzdom2 {

std::string DocumentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    char buffer[16];
    while (cursor < end) {
        const char* start = cursor;
        uint32_t c = 0;
        if (!DecodeUtf8(cursor, end, c)) {
            // Escapes each byte the decoder stepped over. For example, a lone 0xFF byte becomes
            // the four characters \xFF.
            for (const char* p = start; p < cursor; ++p) {
                std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(*p));
                out += buffer;
            }
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
            out += buffer;
        } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out.append(start, cursor);
        }
    }
    return out;
}

}  // namespace talvo::tinyzdom2
