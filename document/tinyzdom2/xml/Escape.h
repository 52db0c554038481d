#pragma once
// Escaping of the texts the writer puts into attributes and text nodes. The writer's tinyxml2
// document prints attribute values as they stand, so every text attribute is escaped here,
// exactly once.

#include <cstdint>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace talvo::tinyzdom2 {

enum class EscapeMode {
    Attribute,  // line feed, carriage return, quotes, ampersand, less-than, greater-than
    Text,       // ampersand, less-than, greater-than
};

std::string EscapeXmlText(std::string_view text, EscapeMode mode);
// Keeps the code points XML 1.0 allows; drops the others and invalid UTF-8.
std::string FilterXmlChars(std::string_view text);
// True when the text is valid UTF-8 of code points XML 1.0 allows: what the writer puts back as it is.
bool IsWritableXmlText(std::string_view text);
// Writes U+007F..U+0084 and U+0086..U+009F as numeric character references.
std::string EscapeC1Controls(std::string_view text);

// The three passes above, in that order.
std::string EscapeAttributeText(std::string_view text);
void SetEscapedAttribute(tinyxml2::XMLElement* element, const char* name, std::string_view text);

// Reads one code point and moves the cursor past it (past the whole sequence even when it is
// invalid; past one byte for a bad lead byte; to the end when the sequence is cut off).
bool DecodeUtf8(const char*& cursor, const char* end, uint32_t& codePoint);
// Appends one to four bytes for code points up to 0x1FFFFF; nothing above.
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace talvo::tinyzdom2
