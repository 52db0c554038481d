/*
 * Connects text and streams to the Deserializer and Serializer. Reading parses the text with
 * tinyxml2, refuses text the writer could not reproduce, then reads the root record; writing
 * serializes the root into a fresh XMLDocument, adds the schema attributes to its root element and
 * prints it, logging each serializer problem.
 */
#include "document/tinyzdom2/xml/Document.h"

#include <cstring>

#include <tinyxml2.h>

#include "document/generated/Model_document.h"
#include "document/tinyzdom2/xml/Deserializer.h"
#include "document/tinyzdom2/xml/Escape.h"
#include "document/tinyzdom2/xml/MessageText.h"
#include "document/tinyzdom2/xml/PrintedText.h"
#include "document/tinyzdom2/xml/Serializer.h"
#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"

namespace talvo::tinyzdom2::xml {
namespace {

// tinyxml2 9 keeps one error text, "Error=NAME ErrorID=N (0xN) Line number=N", followed by
// ": detail" when the parser gave a detail; the detail is the part after that prefix. Like every
// other reader message, it names no line.
std::string ParseErrorMessage(const tinyxml2::XMLDocument& document) {
    // Example: the error text "Error=NAME ErrorID=N (0xN) Line number=N: detail" becomes "NAME
    // (str1=detail)"; without ": " after the line number only NAME is kept.
    std::string message = document.ErrorName();
    const char* text = document.ErrorStr();
    if (const char* line = text ? std::strstr(text, "Line number=") : nullptr) {
        if (const char* detail = std::strstr(line, ": ")) {
            message += " (str1=" + DocumentText(detail + 2) + ")";
        }
    }
    return message;
}

// The first attribute value or text below the element (decoded) that the writer could not write
// back as it is; empty when there is none. The reader refuses such documents, so that whatever
// it accepts saves and reopens unchanged.
std::string FindUnwritableText(const tinyxml2::XMLElement* root) {
    // An explicit stack instead of recursion, so deep nesting does not deepen the call stack; the
    // last pushed child is popped first, so later siblings are checked before earlier ones.
    std::vector<const tinyxml2::XMLElement*> pending{root};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (!IsWritableXmlText(a->Value())) {
                return "invalid character in attribute \"" + DocumentText(a->Name()) + "\" of <" +
                       DocumentText(element->Name()) + ">";
            }
        }
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
            if (const tinyxml2::XMLElement* childElement = child->ToElement()) {
                pending.push_back(childElement);
            } else if (const tinyxml2::XMLText* text = child->ToText(); text && !IsWritableXmlText(text->Value())) {
                return "invalid character in the text of <" + DocumentText(element->Name()) + ">";
            }
        }
    }
    return std::string();
}

}  // namespace

DeserializeResult ReadDocumentFromString(const std::string& text, talvo& root) {
    return ParseDocument(text.c_str(), root);
}

DeserializeResult ReadDocumentFromStream(Stream& stream, talvo& root) {
    // Reading stops at the first count below a full chunk, which covers end of stream, a short
    // read and a negative count; nothing is appended for a negative count.
    constexpr int32_t kChunk = 4096;
    std::string text;
    char chunk[kChunk];
    for (;;) {
        const int32_t count = stream.Read(chunk, kChunk);
        if (count > 0) {
            text.append(chunk, static_cast<std::size_t>(count));
        }
        if (count < kChunk) {
            break;
        }
    }
    return ParseDocument(text.c_str(), root);
}

DeserializeResult ParseDocument(const char* text, talvo& root) {
    // Entities are processed, so the checks below and the reader see decoded values; whitespace is
    // preserved, so text nodes keep their spaces.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text) != tinyxml2::XML_SUCCESS) {
        return DeserializeResult::Error(ParseErrorMessage(document));
    }
    const tinyxml2::XMLElement* element = document.RootElement();
    if (element == nullptr) {
        return DeserializeResult::Error("Root XML element is null");
    }
    // The scan runs before DeserializeDocument, so a document with such a character fails before
    // any value is read into root.
    if (const std::string unwritable = FindUnwritableText(element); !unwritable.empty()) {
        return DeserializeResult::Error(unwritable);
    }
    return DeserializeDocument(element, root);
}

DeserializeResult DeserializeDocument(const tinyxml2::XMLElement* element, talvo& root) {
    Deserializer deserializer(element);
    deserializer.ReadRecord(root);
    return deserializer.Result();
}

std::vector<std::string> WriteDocumentRoot(const talvo& root, tinyxml2::XMLDocument& document) {
    // With the document as parent, the root record becomes the document element; the schema
    // attributes are added to it after it is written.
    Serializer serializer(document, &document);
    serializer.WriteRecord(root);
    tinyxml2::XMLElement* element = document.RootElement();
    SetEscapedAttribute(element, "version", "2");
    SetEscapedAttribute(element, "xmlns", kSchemaNamespace);
    SetEscapedAttribute(element, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    SetEscapedAttribute(element, "xsi:schemaLocation", kSchemaNamespace);
    return serializer.Problems();
}

std::vector<std::string> WriteStyleBlock(const StyleBlock& block, tinyxml2::XMLElement* parent) {
    Serializer serializer(*parent->GetDocument(), parent);
    serializer.WriteRecord(block);
    return serializer.Problems();
}

namespace {

// Prints the document and logs each problem under the name of the entry point.
bool PrintDocument(const talvo& root, const char* caller, std::string& out) {
    // Entity processing is off here, so the printer writes the texts already escaped by Escape
    // without escaping them again.
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    const std::vector<std::string> problems = WriteDocumentRoot(root, document);
    out = PrintedText(document);
    for (const std::string& problem : problems) {
        ::talvo::log::Error("%s: %s", caller, problem);
    }
    return problems.empty();
}

}  // namespace

bool WriteDocumentToString(const talvo& root, std::string& out) {
    return PrintDocument(root, "xml::WriteDocumentToString", out);
}

bool WriteDocumentToStream(const talvo& root, Stream& stream) {
    std::string text;
    const bool ok = PrintDocument(root, "xml::WriteDocumentToStream", text);
    // The stream write is evaluated first, so the text is written even when problems were logged;
    // either failure makes the result false.
    return WriteTextToStream(text, stream, "xml::WriteDocumentToStream") && ok;
}

}  // namespace talvo::tinyzdom2::xml
