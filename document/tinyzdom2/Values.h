#pragma once
// In-memory forms of the primitive value kinds that are not plain C++ types.

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::tinyzdom2 {

// A document colour: red, green, blue, no alpha.
struct Color {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Rectangle {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
};

// Held as x, y, scale, rotation; the XML lists rotation before scale.
struct Transform2D {
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    double rotation = 0.0;
};

// One run of a text value. An attribute is written only when its flag is set.
struct TextSpan {
    std::string text;
    std::string font;
    int32_t weight = 0;  // 0 normal, 1 bold
    int32_t style = 0;   // 0 normal, 1 italic
    Color color;
    double size = 0.0;
    bool underline = false;
    bool hasColor = false;
    bool hasFont = false;
    bool hasSize = false;
    bool hasWeight = false;
    bool hasStyle = false;
    bool hasUnderline = false;
};

struct TextParagraph {
    std::vector<TextSpan> spans;
    int32_t align = 0;     // 0 left, 1 right, 2 center, 3 justify
    int32_t listType = 0;  // 0 none, 1 bullet
    int32_t indent = 0;
};

// The rich-text primitive, independent of the schema's rich-text records.
struct Text {
    std::vector<TextParagraph> paragraphs;
    double width = -1.0;
};

// A style selector: kind 0 any element "*", 1 "#id", 2 ".class", 3 "type", 4 "type.class".
struct SimpleSelector {
    std::string id;
    std::string type;
    std::string className;
    int32_t kind = 0;

    static SimpleSelector MakeId(std::string id);
    static SimpleSelector MakeClass(std::string className);
    static SimpleSelector MakeType(std::string type);
    static SimpleSelector MakeTypeAndClass(std::string type, std::string className);

    // The text form: "*", "#" + id, "." + class, type, type + "." + class.
    std::string ToText() const;
    // Any text parses: an empty text or "*" is kind 0.
    static SimpleSelector FromText(const std::string& text);
};

}  // namespace talvo::tinyzdom2
