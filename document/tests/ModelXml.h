#pragma once
// Writing and reading pieces of a document in tests: the body of a root (its children, without
// the document element's attributes) as canonical DOM text, and single values written or read
// outside a document.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/tests/DomText.h"
#include "document/tinyzdom2/xml/Deserializer.h"
#include "document/tinyzdom2/xml/Document.h"
#include "document/tinyzdom2/xml/Serializer.h"

namespace talvo::tinyzdom2::testing {

// The canonical text of the children of the document element of an XML text.
inline std::string BodyOf(const std::string& xml) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) {
        return std::string("parse error: ") + document.ErrorName();
    }
    std::string out;
    AppendDomText(document.RootElement(), 0, out);
    return out;
}

// The written DOM holds attribute text already escaped, so it is compared as printed and parsed.
inline std::string Printed(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

// What the writer puts under "talvo" for this root; problems the writer reports fail the test.
inline std::string BodyText(const talvo& root) {
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    EXPECT_EQ(xml::WriteDocumentRoot(root, document), std::vector<std::string>{});
    return BodyOf(Printed(document));
}

// The canonical text of XML meant as the children of "talvo".
inline std::string BodyText(const std::string& children) { return BodyOf("<talvo>" + children + "</talvo>"); }

// Reads "<talvo>children</talvo>" into root.
inline DeserializeResult ReadBody(const std::string& children, talvo& root) {
    return xml::ReadDocumentFromString("<talvo>" + children + "</talvo>", root);
}

// The canonical text of one value written alone, starting in the plain form.
template <class Write>
std::string WrittenAlone(Write write) {
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    xml::Serializer serializer(document, &document);
    write(serializer);
    return DomText(Printed(document));
}

template <class S>
std::string WrittenSum(const UniquePtr<S>& value) {
    return WrittenAlone([&value](xml::Serializer& s) { s.WriteSum(value); });
}

template <class R>
std::string WrittenRecord(const R& value) {
    return WrittenAlone([&value](xml::Serializer& s) { s.WriteRecord(value); });
}

// Reads one value from the document element of `text`, starting in the plain form.
template <class Read>
DeserializeResult ReadAlone(const std::string& text, Read read) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
        return DeserializeResult::Error(std::string("parse error: ") + document.ErrorName());
    }
    xml::Deserializer deserializer(document.RootElement());
    read(deserializer);
    return deserializer.Result();
}

template <class S>
DeserializeResult ReadSum(const std::string& text, UniquePtr<S>& value) {
    return ReadAlone(text, [&value](xml::Deserializer& d) { d.ReadSum(value); });
}

template <class R>
DeserializeResult ReadRecord(const std::string& text, R& value) {
    return ReadAlone(text, [&value](xml::Deserializer& d) { d.ReadRecord(value); });
}

}  // namespace talvo::tinyzdom2::testing
