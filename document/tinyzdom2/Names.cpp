/*
 * Changes the case of only the first byte, using ASCII ranges. Other bytes and empty text come
 * back unchanged.
 */
#include "document/tinyzdom2/Names.h"

namespace talvo::tinyzdom2 {

std::string LowerFirst(const char* text) {
    std::string s(text);
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') {
        s[0] = static_cast<char>(s[0] - 'A' + 'a');
    }
    return s;
}

std::string UpperFirst(const char* text) {
    std::string s(text);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') {
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
    }
    return s;
}

}  // namespace talvo::tinyzdom2
