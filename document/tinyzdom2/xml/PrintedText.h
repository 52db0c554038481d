#pragma once
// Printing a DOM the one way the writers print, and handing the text to a stream.

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace talvo {
class Stream;
}

namespace talvo::tinyzdom2::xml {

// Indented text of the whole DOM.
std::string PrintedText(const tinyxml2::XMLDocument& document);

// Writes all of the text; a failed write is logged under `caller` and returns false.
[[nodiscard]] bool WriteTextToStream(const std::string& text, Stream& stream, const char* caller);

}  // namespace talvo::tinyzdom2::xml
