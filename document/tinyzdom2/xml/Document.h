#pragma once
// Reading and writing a whole document: the root record "talvo" and everything below it.

#include <string>
#include <vector>

#include "document/tinyzdom2/xml/DeserializeResult.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace talvo {
class Stream;
}

namespace talvo::tinyzdom2 {
class StyleBlock;
class talvo;
}  // namespace talvo::tinyzdom2

namespace talvo::tinyzdom2::xml {

// The namespace URI of the document schema; an identifier, never fetched.
inline constexpr const char* kSchemaNamespace = "http://schema.talvo.invalid/schema/talvo/2";

// Fills a default-constructed root from the document text. The first problem ends the read; a
// failed result means the root must be discarded. Nothing is logged here.
[[nodiscard]] DeserializeResult ReadDocumentFromString(const std::string& text, talvo& root);
// Reads the whole stream (4096 bytes at a time, up to the first short read), then parses it.
[[nodiscard]] DeserializeResult ReadDocumentFromStream(Stream& stream, talvo& root);
[[nodiscard]] DeserializeResult ParseDocument(const char* text, talvo& root);
DeserializeResult DeserializeDocument(const tinyxml2::XMLElement* element, talvo& root);

// Writes the root as the document element of `document`. Returns the problems met: values that
// the reader would refuse or that cannot be written at all; empty when the text reads back.
std::vector<std::string> WriteDocumentRoot(const talvo& root, tinyxml2::XMLDocument& document);
// Prints the document into `out`. Each problem is logged at ERROR and makes the result false;
// `out` then still holds what could be written.
[[nodiscard]] bool WriteDocumentToString(const talvo& root, std::string& out);
// The same, writing the printed text to the stream; a failed write is logged and returns false.
[[nodiscard]] bool WriteDocumentToStream(const talvo& root, Stream& stream);

// Appends an element "styleBlock" with the block's fields under `parent`, starting in the plain
// form. Returns the problems met, as WriteDocumentRoot does.
std::vector<std::string> WriteStyleBlock(const StyleBlock& block, tinyxml2::XMLElement* parent);

}  // namespace talvo::tinyzdom2::xml
