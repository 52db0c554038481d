/*
 * Turns host values into the script text the player pages run. ScriptStringLiteral quotes every
 * path, and PagePath is applied to it first so '\' reaches the page as '/'.
 */
#include "host/browser/PageScript.h"

#include <algorithm>
#include <cstdio>

namespace talvo::host {

std::string ScriptStringLiteral(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "'";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line in older script parsers.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // The three UTF-8 bytes of U+2028 or U+2029 have been written as one escape,
                    // so the two following bytes are skipped here.
                    i += 2;
                } else {
                    // Bytes from 0x80 up that are not those sequences pass through unchanged, so
                    // UTF-8 text keeps its characters.
                    out += static_cast<char>(c);
                }
        }
    }
    out += "'";
    return out;
}

std::string PagePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string LoadCommand(const std::string& path) { return "load(" + ScriptStringLiteral(PagePath(path)) + ");"; }

std::string ReloadCommand(const std::string& path) {
    return "reload(" + ScriptStringLiteral(PagePath(path)) + ");";
}

std::string SeekCommand(int32_t position) { return "seekTo(" + std::to_string(position) + ");"; }

std::string VolumeCommand(float volume) {
    char text[64];
    // %f always prints six decimals, so 0.5 gives "volume(0.500000)".
    std::snprintf(text, sizeof text, "volume(%f)", static_cast<double>(volume));
    return text;
}

std::string LoopingCommand(bool looping) { return looping ? "looping(true)" : "looping(false)"; }

}  // namespace talvo::host
