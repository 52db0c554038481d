#pragma once
// Reading and writing one value of the model on its own, outside a whole document: the value's
// element is the document element of a small XML text. Both start in the plain form, as the
// fields of the root record do.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <type_traits>
#include <vector>

#include "document/tests/DomText.h"
#include "document/tinyzdom2/xml/Deserializer.h"
#include "document/tinyzdom2/xml/Serializer.h"

namespace talvo::tinyzdom2::testing {

template <class T>
struct IsOwnedSum : std::false_type {};
template <class S>
struct IsOwnedSum<UniquePtr<S>> : std::true_type {};

// Reads a record, or a sum into an owned pointer, from the element `text` holds.
template <class T>
DeserializeResult ReadFragment(const std::string& text, T& value) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr) {
        ADD_FAILURE() << "fixture does not parse: " << text;
        return DeserializeResult::Error("fixture does not parse");
    }
    xml::Deserializer reader(document.RootElement());
    if constexpr (IsOwnedSum<T>::value) {
        reader.ReadSum(value);
    } else {
        reader.ReadRecord(value);
    }
    return reader.Result();
}

// The canonical tree text (DomText) of a written record or sum; the writer's problems go to
// `problems` when given, and must be none otherwise.
template <class T>
std::string WriteFragment(const T& value, std::vector<std::string>* problems = nullptr) {
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    xml::Serializer writer(document, &document);
    if constexpr (IsOwnedSum<T>::value) {
        writer.WriteSum(value);
    } else {
        writer.WriteRecord(value);
    }
    if (problems != nullptr) {
        *problems = writer.Problems();
    } else {
        EXPECT_EQ(writer.Problems(), std::vector<std::string>());
    }
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return DomText(printer.CStr());
}

}  // namespace talvo::tinyzdom2::testing
