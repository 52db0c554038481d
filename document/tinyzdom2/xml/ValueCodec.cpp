/*
 * Converts each primitive value of the model to and from one XML element. WriteValue appends an
 * element named by the primitive kind, or by its x-name in the x-form, as the last child of the
 * parent, and stores the value in attributes or, for Text, in child elements. ReadValue parses
 * such an element and returns an error result naming the kind when a part is missing or
 * unreadable. Each reader assigns *out only after the whole value has parsed, so a failed read
 * leaves it as it was. Numbers go through the locale-independent NumberText functions, so the text
 * a writer produces is the text the reader expects.
 */
#include "document/tinyzdom2/xml/ValueCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "document/tinyzdom2/xml/Escape.h"
#include "document/tinyzdom2/xml/NumberText.h"

namespace talvo::tinyzdom2 {
namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// Creates the element through the parent's own document and appends it last, so values keep the
// order in which they are written.
XMLElement* AppendValueElement(XMLNode* parent, PrimitiveKind kind, bool extended) {
    XMLElement* element = parent->GetDocument()->NewElement(extended ? PrimitiveXName(kind) : PrimitiveName(kind));
    parent->InsertEndChild(element);
    return element;
}

// FormatDouble writes NaN and the infinities as words strtod reads back, and finite values with 17
// significant digits, enough to recover the same double.
void SetNumber(XMLElement* element, const char* name, double value) {
    element->SetAttribute(name, FormatDouble(value).c_str());
}

// A null attribute never matches, so Attribute() results can be passed in directly.
bool Equals(const char* text, const char* expected) { return text != nullptr && std::strcmp(text, expected) == 0; }

// A missing attribute and unparsable text both give nullopt. Text after the number is ignored, so
// "1.5px" reads as 1.5.
std::optional<double> DoubleAttribute(const XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? ParseDouble(text) : std::nullopt;
}

// Reads every named attribute as a double; false when one is missing or unreadable.
template <std::size_t N>
bool DoubleAttributes(const XMLElement* element, const char* const (&names)[N], double (&out)[N]) {
    // Stops at the first failure. Entries of out before that point have already been written, and
    // later ones are untouched.
    for (std::size_t i = 0; i < N; ++i) {
        auto value = DoubleAttribute(element, names[i]);
        if (!value) {
            return false;
        }
        out[i] = *value;
    }
    return true;
}

// Works like DoubleAttribute for 32-bit integers: "12abc" reads as 12, and "3000000000" is
// refused.
std::optional<int32_t> IntAttribute(const XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? ParseInt(text) : std::nullopt;
}

template <PrimitiveKind K>
void WriteStringValue(const std::string& value, XMLNode* parent, bool extended) {
    SetEscapedAttribute(AppendValueElement(parent, K, extended), "value", value);
}

// Any present value, including an empty one, is accepted as is. Only a missing attribute is an
// error, reported with the caller's message.
DeserializeResult ReadStringValue(const XMLElement* element, std::string* out, const char* message) {
    const char* text = element->Attribute("value");
    if (text == nullptr) {
        return DeserializeResult::Error(message);
    }
    *out = text;
    return DeserializeResult();
}

// Splits the text so that no section holds "]]>": a section ends after every "]]" that a ">" follows.
void AppendCData(XMLElement* span, const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t split = text.find("]]>", start);
        // For "a]]>b", the split is found at 1 and end is 3, so the first section is "a]]" and the
        // next is ">b". An empty text appends no section.
        std::size_t end = split == std::string::npos ? text.size() : split + 2;
        tinyxml2::XMLText* section = span->GetDocument()->NewText(text.substr(start, end - start).c_str());
        section->SetCData(true);
        span->InsertEndChild(section);
        start = end;
    }
}

// Joins every CDATA child in order, which is the form WriteValue<Text> produces. Without any CDATA
// child, it takes the first child's text if that child is a text node, and otherwise returns an
// empty string.
std::string SpanText(const XMLElement* span) {
    std::string text;
    bool anyCData = false;
    for (const XMLNode* node = span->FirstChild(); node; node = node->NextSibling()) {
        const tinyxml2::XMLText* t = node->ToText();
        if (t && t->CData()) {
            text += t->Value();
            anyCData = true;
        }
    }
    if (!anyCData && span->FirstChild() && span->FirstChild()->ToText()) {
        text = span->FirstChild()->Value();
    }
    return text;
}

DeserializeResult ReadSpan(const XMLElement* element, TextSpan* span) {
    // Every attribute is optional. A present one must be valid, and its has flag records that it
    // was given.
    if (element->Attribute("color")) {
        auto color = IntAttribute(element, "color");
        if (!color) {
            return DeserializeResult::Error("Invalid text color");
        }
        // The int is read as 0xRRGGBB. For example, 16711680 (0xFF0000) gives red 255, green 0,
        // blue 0. The uint8_t casts drop the bits above 24.
        const auto bits = static_cast<uint32_t>(*color);
        span->color = Color{static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
        span->hasColor = true;
    }
    if (element->Attribute("size")) {
        auto size = DoubleAttribute(element, "size");
        if (!size) {
            return DeserializeResult::Error("Invalid text font size");
        }
        span->size = *size;
        span->hasSize = true;
    }
    // Any font name is accepted, including an empty one.
    if (const char* font = element->Attribute("font")) {
        span->font = font;
        span->hasFont = true;
    }
    if (const char* weight = element->Attribute("weight")) {
        if (!Equals(weight, "normal") && !Equals(weight, "bold")) {
            return DeserializeResult::Error("Invalid text font weight");
        }
        // Weight and style are stored as 0 or 1, the same values WriteValue<Text> maps back to the
        // words.
        span->weight = Equals(weight, "bold") ? 1 : 0;
        span->hasWeight = true;
    }
    if (const char* style = element->Attribute("style")) {
        if (!Equals(style, "normal") && !Equals(style, "italic")) {
            return DeserializeResult::Error("Invalid text font style");
        }
        span->style = Equals(style, "italic") ? 1 : 0;
        span->hasStyle = true;
    }
    if (const char* underline = element->Attribute("underline")) {
        if (!Equals(underline, "true") && !Equals(underline, "false")) {
            return DeserializeResult::Error("Invalid text underline");
        }
        span->underline = Equals(underline, "true");
        span->hasUnderline = true;
    }
    // Read last, after every attribute has passed. A failed span is discarded by ReadParagraph
    // along with its paragraph.
    span->text = SpanText(element);
    return DeserializeResult();
}

DeserializeResult ReadParagraph(const XMLElement* element, TextParagraph* paragraph) {
    if (const char* align = element->Attribute("align")) {
        // The table index is the stored alignment: "left" 0, "right" 1, "center" 2, "justify" 3.
        // The writer uses the same order.
        static const char* const kAligns[] = {"left", "right", "center", "justify"};
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            if (Equals(align, kAligns[i])) {
                found = i;
            }
        }
        if (found < 0) {
            return DeserializeResult::Error("Invalid text alignment");
        }
        paragraph->align = found;
    }
    if (const char* listType = element->Attribute("listType")) {
        // "bullet" is the only list type accepted; it is stored as 1. An absent attribute leaves
        // listType unchanged.
        if (!Equals(listType, "bullet")) {
            return DeserializeResult::Error("Invalid text listtype");
        }
        paragraph->listType = 1;
    }
    if (element->Attribute("indent")) {
        auto indent = IntAttribute(element, "indent");
        if (!indent) {
            return DeserializeResult::Error("Invalid text indent");
        }
        paragraph->indent = *indent;
    }
    // Only span children are read, in document order; other children are skipped. The first span
    // that fails ends the read with its error.
    for (const XMLElement* s = element->FirstChildElement("span"); s; s = s->NextSiblingElement("span")) {
        TextSpan span;
        DeserializeResult result = ReadSpan(s, &span);
        if (result.Failed()) {
            return result;
        }
        paragraph->spans.push_back(std::move(span));
    }
    return DeserializeResult();
}

}  // namespace

// Two FormatDouble texts joined by one space. For example, {1.5, -inf} gives "1.5 -Infinity".
std::string PointText(const Point& point) { return FormatDouble(point.x) + " " + FormatDouble(point.y); }

// Matches what ReadValue<Point> refuses: positive infinity in either coordinate. NaN and negative
// infinity are written and read back.
bool PointIsUnreadable(const Point& point) {
    return (std::isinf(point.x) && point.x > 0) || (std::isinf(point.y) && point.y > 0);
}

template <>
void WriteValue<PrimitiveKind::Int>(const int32_t& value, XMLNode* parent, bool extended) {
    // FormatInt writes plain decimal digits, with '-' only for negative values, which ParseInt
    // reads back.
    AppendValueElement(parent, PrimitiveKind::Int, extended)->SetAttribute("value", FormatInt(value).c_str());
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Int>(const XMLElement* element, int32_t* out) {
    auto value = IntAttribute(element, "value");
    if (!value) {
        return DeserializeResult::Error("Invalid int value");
    }
    *out = *value;
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::Bool>(const bool& value, XMLNode* parent, bool extended) {
    AppendValueElement(parent, PrimitiveKind::Bool, extended)->SetAttribute("value", value ? "true" : "false");
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Bool>(const XMLElement* element, bool* out) {
    const char* text = element->Attribute("value");
    // Only the exact lowercase words are accepted. "True", "1" or a missing attribute are errors.
    if (!Equals(text, "true") && !Equals(text, "false")) {
        return DeserializeResult::Error("Invalid boolean value");
    }
    *out = Equals(text, "true");
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::Double>(const double& value, XMLNode* parent, bool extended) {
    SetNumber(AppendValueElement(parent, PrimitiveKind::Double, extended), "value", value);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Double>(const XMLElement* element, double* out) {
    auto value = DoubleAttribute(element, "value");
    if (!value) {
        return DeserializeResult::Error("Invalid double value");
    }
    *out = *value;
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::String>(const std::string& value, XMLNode* parent, bool extended) {
    WriteStringValue<PrimitiveKind::String>(value, parent, extended);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::String>(const XMLElement* element, std::string* out) {
    return ReadStringValue(element, out, "Invalid string value");
}

template <>
void WriteValue<PrimitiveKind::Token>(const std::string& value, XMLNode* parent, bool extended) {
    WriteStringValue<PrimitiveKind::Token>(value, parent, extended);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Token>(const XMLElement* element, std::string* out) {
    return ReadStringValue(element, out, "Invalid token value");
}

template <>
void WriteValue<PrimitiveKind::Ref>(const std::string& value, XMLNode* parent, bool extended) {
    WriteStringValue<PrimitiveKind::Ref>(value, parent, extended);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Ref>(const XMLElement* element, std::string* out) {
    return ReadStringValue(element, out, "Invalid ref value");
}

template <>
void WriteValue<PrimitiveKind::Color>(const Color& value, XMLNode* parent, bool extended) {
    char text[8];
    // Each channel becomes two uppercase hex digits, so {18, 171, 52} gives "#12AB34". The seven
    // characters and the null fit the buffer.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", value.red, value.green, value.blue);
    AppendValueElement(parent, PrimitiveKind::Color, extended)->SetAttribute("value", text);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Color>(const XMLElement* element, Color* out) {
    const char* text = element->Attribute("value");
    // Only the length and the '#' are checked here. For example, "#12AB34" passes and gives red
    // 0x12, green 0xAB, blue 0x34.
    if (text == nullptr || std::strlen(text) != 7 || text[0] != '#') {
        return DeserializeResult::Error("Invalid color value");
    }
    // Converted as strtoul converts it: the digits up to the first that is not hexadecimal.
    const unsigned long bits = std::strtoul(text + 1, nullptr, 16);
    *out = Color{static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::Point>(const Point& value, XMLNode* parent, bool extended) {
    AppendValueElement(parent, PrimitiveKind::Point, extended)->SetAttribute("value", PointText(value).c_str());
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Point>(const XMLElement* element, Point* out) {
    const DeserializeResult invalid = DeserializeResult::Error("Invalid point value");
    const char* text = element->Attribute("value");
    if (text == nullptr) {
        return invalid;
    }
    const char* end = nullptr;
    auto x = ParseDoublePrefix(text, &end);
    // The character right after x must be white space, so "1.5 2" passes and "1.5,2" fails. strtod
    // then skips any further white space before y.
    if (!x || (std::isinf(*x) && *x > 0) || !(*end == ' ' || (*end >= '\t' && *end <= '\r'))) {
        return invalid;
    }
    // Whatever follows y is ignored.
    auto y = ParseDoublePrefix(end, &end);
    if (!y || (std::isinf(*y) && *y > 0)) {
        return invalid;
    }
    *out = Point{*x, *y};
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::Rectangle>(const Rectangle& value, XMLNode* parent, bool extended) {
    XMLElement* element = AppendValueElement(parent, PrimitiveKind::Rectangle, extended);
    SetNumber(element, "x", value.x);
    SetNumber(element, "y", value.y);
    SetNumber(element, "w", value.w);
    SetNumber(element, "h", value.h);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Rectangle>(const XMLElement* element, Rectangle* out) {
    static const char* const kNames[] = {"x", "y", "w", "h"};
    double v[4];
    // All four attributes must be present and numeric. Text after a number is ignored.
    if (!DoubleAttributes(element, kNames, v)) {
        return DeserializeResult::Error("Invalid rectangle value");
    }
    *out = Rectangle{v[0], v[1], v[2], v[3]};
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::Transform2D>(const Transform2D& value, XMLNode* parent, bool extended) {
    XMLElement* element = AppendValueElement(parent, PrimitiveKind::Transform2D, extended);
    SetNumber(element, "x", value.x);
    SetNumber(element, "y", value.y);
    SetNumber(element, "rotation", value.rotation);
    SetNumber(element, "scale", value.scale);
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Transform2D>(const XMLElement* element, Transform2D* out) {
    static const char* const kNames[] = {"x", "y", "rotation", "scale"};
    double v[4];
    if (!DoubleAttributes(element, kNames, v)) {
        return DeserializeResult::Error("invalid transform value");
    }
    *out = Transform2D{v[0], v[1], v[3], v[2]};
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::SimpleSelector>(const SimpleSelector& value, XMLNode* parent, bool extended) {
    // The selector's own ToText and FromText define the text. The reader hands any present value
    // to FromText and reports no error of its own.
    SetEscapedAttribute(AppendValueElement(parent, PrimitiveKind::SimpleSelector, extended), "value", value.ToText());
}

template <>
DeserializeResult ReadValue<PrimitiveKind::SimpleSelector>(const XMLElement* element, SimpleSelector* out) {
    const char* text = element->Attribute("value");
    if (text == nullptr) {
        return DeserializeResult::Error("Invalid simpleSelector value");
    }
    *out = SimpleSelector::FromText(text);
    return DeserializeResult();
}

template <>
void WriteValue<PrimitiveKind::Text>(const Text& value, XMLNode* parent, bool extended) {
    XMLElement* element = AppendValueElement(parent, PrimitiveKind::Text, extended);
    tinyxml2::XMLDocument* document = element->GetDocument();
    XMLElement* width = document->NewElement("width");
    // Width goes in a text child instead of an attribute, written as plain %.17g, so the
    // non-finite values appear as "nan" or "inf" rather than the words SetNumber uses.
    width->SetText(EscapeXmlText(FormatDoubleG17(value.width), EscapeMode::Text).c_str());
    element->InsertEndChild(width);
    // No entry is needed for 0, because a paragraph whose align is outside 1..3 is written without
    // the attribute.
    static const char* const kAligns[] = {nullptr, "right", "center", "justify"};
    for (const TextParagraph& paragraph : value.paragraphs) {
        XMLElement* p = document->NewElement("p");
        element->InsertEndChild(p);
        if (paragraph.align >= 1 && paragraph.align <= 3) {
            p->SetAttribute("align", kAligns[paragraph.align]);
        }
        // Only listType 1 and a nonzero indent are written. Any other values are left to the
        // reader's defaults.
        if (paragraph.listType == 1) {
            p->SetAttribute("listType", "bullet");
        }
        if (paragraph.indent != 0) {
            p->SetAttribute("indent", FormatInt(paragraph.indent).c_str());
        }
        for (const TextSpan& span : paragraph.spans) {
            XMLElement* s = document->NewElement("span");
            p->InsertEndChild(s);
            // The text is written as CDATA sections, which SpanText joins back together.
            AppendCData(s, span.text);
            if (span.hasColor) {
                // Packs the channels as 0xRRGGBB. For example, red 255 with green and blue 0 gives
                // 16711680, which ReadSpan unpacks the same way.
                const int32_t rgb = span.color.red * 65536 + span.color.green * 256 + span.color.blue;
                s->SetAttribute("color", FormatInt(rgb).c_str());
            }
            if (span.hasFont) {
                SetEscapedAttribute(s, "font", span.font);
            }
            if (span.hasSize) {
                SetNumber(s, "size", span.size);
            }
            if (span.hasUnderline) {
                s->SetAttribute("underline", span.underline ? "true" : "false");
            }
            // Weight and style are written only for 0 and 1, the only two values the reader
            // accepts.
            if (span.hasWeight && (span.weight == 0 || span.weight == 1)) {
                s->SetAttribute("weight", span.weight == 1 ? "bold" : "normal");
            }
            if (span.hasStyle && (span.style == 0 || span.style == 1)) {
                s->SetAttribute("style", span.style == 1 ? "italic" : "normal");
            }
        }
    }
}

template <>
DeserializeResult ReadValue<PrimitiveKind::Text>(const XMLElement* element, Text* out) {
    // Only the first width element is parsed. A second one is an error, checked only after the
    // first has parsed.
    const XMLElement* width = element->FirstChildElement("width");
    if (width == nullptr) {
        return DeserializeResult::Error("Missing text width");
    }
    const char* widthText = width->GetText();
    std::optional<double> widthValue = widthText ? ParseDouble(widthText) : std::nullopt;
    if (!widthValue) {
        return DeserializeResult::Error("Invalid text width");
    }
    if (width->NextSiblingElement("width")) {
        return DeserializeResult::Error("Multiply defined text width");
    }
    // Paragraphs are collected locally and moved into *out only after all of them have parsed.
    std::vector<TextParagraph> paragraphs;
    for (const XMLElement* p = element->FirstChildElement("p"); p; p = p->NextSiblingElement("p")) {
        TextParagraph paragraph;
        DeserializeResult result = ReadParagraph(p, &paragraph);
        if (result.Failed()) {
            return result;
        }
        paragraphs.push_back(std::move(paragraph));
    }
    out->width = *widthValue;
    out->paragraphs = std::move(paragraphs);
    return DeserializeResult();
}

}  // namespace talvo::tinyzdom2
