// The text forms of the primitive values: what the writer produces, what the reader accepts and
// the message it gives for anything else; attribute escaping and the number texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <tinyxml2.h>

#include "document/tests/DomText.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Escape.h"
#include "document/tinyzdom2/xml/NumberText.h"
#include "document/tinyzdom2/xml/ValueCodec.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;

// NaN never compares equal to itself, so the reader checks below test NaN results with std::isnan
// and never with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The printed text of one value written under an element "r".
template <PrimitiveKind K>
std::string Written(const PrimitiveValue<K>& value, bool extended = false) {
    // Entity processing is off for the written document, so the printer emits attribute text as
    // stored and every reference in the output must come from WriteValue itself.
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = document.NewElement("r");
    document.InsertEndChild(root);
    WriteValue<K>(value, root, extended);
    // A compact printer with no file writes into its own buffer without indentation, so the
    // exact-text check after the case table sees a single line.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    // Building the std::string copies the printer's buffer before the printer goes out of scope.
    return printer.CStr();
}

// Reads the value from the first child of "<r>...</r>"; the message, or "" and the value.
template <PrimitiveKind K>
std::string Read(const std::string& element, PrimitiveValue<K>* out) {
    // Entity processing is on for reading, so references such as "&#xA;" or "&lt;" reach ReadValue
    // already decoded; the string case depends on this.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Wrapping the element in <r> gives the document one root, so the element under test is always
    // the root's first child element.
    EXPECT_EQ(document.Parse(("<r>" + element + "</r>").c_str()), tinyxml2::XML_SUCCESS) << element;
    // Message() is empty when the read succeeds and holds the reader's text otherwise; callers
    // compare it with "" for success.
    return ReadValue<K>(document.RootElement()->FirstChildElement(), out).Message();
}

// Each case pairs what the writer printed with the expected element; both go through DomText, so
// they are compared as parsed trees rather than as raw text.
TEST(ValueWriterTest, TextForms) {
    struct Case {
        std::string written;
        std::string expected;
    };
    // One paragraph holds a fully set span and a default span; a second default paragraph follows,
    // so the expected output shows the empty forms <span/> and <p/>.
    Text text;
    text.width = 200;
    TextParagraph paragraph;
    // Paragraph fields are written as words: align 2 becomes "center" and listType 1 becomes
    // "bullet", while indent stays a number.
    paragraph.align = 2;
    paragraph.listType = 1;
    paragraph.indent = -1;
    TextSpan span;
    // "]]>" cannot appear inside CDATA, so the writer ends a section after each "]]" and starts
    // the next with ">": here that gives three sections that join back to x]]>y]]>.
    span.text = "x]]>y]]>";
    // Span colors are written as one decimal number, 1*65536 + 2*256 + 3 = 66051, not in the
    // "#RRGGBB" form used by color values.
    span.color = Color{1, 2, 3};
    span.hasColor = true;
    span.font = "Sans \"Bold\"";
    span.hasFont = true;
    span.size = 12.5;
    span.hasSize = true;
    span.weight = 2;  // no text form: left out
    span.hasWeight = true;
    span.style = 1;
    span.hasStyle = true;
    // The has-flag decides whether an attribute is written, so underline="false" appears even
    // though the value is false.
    span.underline = false;
    span.hasUnderline = true;
    paragraph.spans.push_back(span);
    paragraph.spans.push_back(TextSpan());
    text.paragraphs.push_back(paragraph);
    text.paragraphs.push_back(TextParagraph());

    // Passing true as the extended flag switches to x-prefixed element names. Doubles use up to 17
    // significant digits (0.1 gives 0.10000000000000001) but drop trailing zeros (30 gives "30"),
    // keep the sign of zero, and spell non-finite values NaN and Infinity. Transform2D{5, 6, 2,
    // 90} writes scale 2 and rotation 90. A default SimpleSelector writes "*". The int case is
    // built as -2147483647 - 1 because the literal 2147483648 is not an int.
    const Case cases[] = {
        {Written<PrimitiveKind::Int>(-2147483647 - 1), R"(<int value="-2147483648"/>)"},
        {Written<PrimitiveKind::Bool>(true, true), R"(<xBool value="true"/>)"},
        {Written<PrimitiveKind::Double>(0.1), R"(<double value="0.10000000000000001"/>)"},
        {Written<PrimitiveKind::Double>(30.0), R"(<double value="30"/>)"},
        {Written<PrimitiveKind::Double>(-0.0), R"(<double value="-0"/>)"},
        {Written<PrimitiveKind::Double>(kNaN), R"(<double value="NaN"/>)"},
        {Written<PrimitiveKind::Double>(-kInfinity, true), R"(<xDouble value="-Infinity"/>)"},
        {Written<PrimitiveKind::Double>(1e300), R"(<double value="1.0000000000000001e+300"/>)"},
        {Written<PrimitiveKind::String>("a<b&\"c\nd'"), R"(<string value="a&lt;b&amp;&quot;c&#xA;d&apos;"/>)"},
        {Written<PrimitiveKind::Token>("t", true), R"(<xToken value="t"/>)"},
        {Written<PrimitiveKind::Ref>(""), R"(<ref value=""/>)"},
        {Written<PrimitiveKind::Color>(Color{255, 0, 128}), R"(<color value="#FF0080"/>)"},
        {Written<PrimitiveKind::Point>(Point{12.5, -3}), R"(<point value="12.5 -3"/>)"},
        {Written<PrimitiveKind::Point>(Point{kInfinity, kNaN}), R"(<point value="Infinity NaN"/>)"},
        {Written<PrimitiveKind::Rectangle>(Rectangle{1, 2, 3, 4}), R"(<rectangle x="1" y="2" w="3" h="4"/>)"},
        {Written<PrimitiveKind::Transform2D>(Transform2D{5, 6, 2, 90}, true),
         R"(<xTransform2D x="5" y="6" rotation="90" scale="2"/>)"},
        {Written<PrimitiveKind::SimpleSelector>(SimpleSelector::MakeTypeAndClass("zText", "big")),
         R"(<simpleSelector value="zText.big"/>)"},
        {Written<PrimitiveKind::SimpleSelector>(SimpleSelector()), R"(<simpleSelector value="*"/>)"},
        {Written<PrimitiveKind::Text>(text),
         R"(<text><width>200</width><p align="center" listType="bullet" indent="-1">)"
         R"(<span color="66051" font="Sans &quot;Bold&quot;" size="12.5" underline="false" style="italic">)"
         R"(<![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>]]></span><span/></p><p/></text>)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DomText(c.written), DomText("<r>" + c.expected + "</r>")) << c.expected;
    }
    // Escaped exactly once: the printed text holds the references themselves.
    EXPECT_EQ(Written<PrimitiveKind::String>("<&>"), R"(<r><string value="&lt;&amp;&gt;"/></r>)");
}

// The int reader skips leading spaces, accepts a '+' sign and stops at the first character that is
// not a digit, so " -12abc" reads as -12.
TEST(ValueReaderTest, AcceptedTexts) {
    int32_t i = 0;
    EXPECT_EQ(Read<PrimitiveKind::Int>(R"(<int value=" -12abc"/>)", &i), "");
    EXPECT_EQ(i, -12);
    EXPECT_EQ(Read<PrimitiveKind::Int>(R"(<int value="+7"/>)", &i), "");
    EXPECT_EQ(i, 7);

    double d = 0;
    // Doubles follow the same prefix rule (" 3x" gives 3). The infinity words are matched without
    // regard to case, "1e999" overflows to infinity and is accepted, and "0x10" is read as
    // hexadecimal 16.
    const std::pair<const char*, double> doubles[] = {
        {"0.5", 0.5}, {" 3x", 3}, {"-Infinity", -kInfinity}, {"infinity", kInfinity}, {"1e999", kInfinity},
        {"0x10", 16}, {"-0", -0.0}};
    for (const auto& [text, value] : doubles) {
        EXPECT_EQ(Read<PrimitiveKind::Double>(std::string("<double value=\"") + text + "\"/>", &d), "") << text;
        // signbit is checked as well because -0.0 == 0.0 holds, and only the sign tells the "-0"
        // case apart.
        EXPECT_TRUE(d == value && std::signbit(d) == std::signbit(value)) << text;
    }
    EXPECT_EQ(Read<PrimitiveKind::Double>(R"(<double value="nAn"/>)", &d), "");
    EXPECT_TRUE(std::isnan(d));

    // s starts as "old", so the check shows that a successful read replaces the whole string.
    std::string s = "old";
    EXPECT_EQ(Read<PrimitiveKind::String>(R"(<string value="a&#xA;&lt;b&gt;"/>)", &s), "");
    EXPECT_EQ(s, "a\n<b>");

    Color color;
    EXPECT_EQ(Read<PrimitiveKind::Color>(R"(<color value="#ff0080"/>)", &color), "");
    EXPECT_TRUE(color.red == 255 && color.green == 0 && color.blue == 128);
    // With a leading '#' and seven characters in all, the hex digits before the first non-hex
    // character form one number: "12345" is 0x012345, which gives red 0x01, green 0x23 and blue
    // 0x45.
    EXPECT_EQ(Read<PrimitiveKind::Color>(R"(<color value="#12345G"/>)", &color), "");
    EXPECT_TRUE(color.red == 0x01 && color.green == 0x23 && color.blue == 0x45);

    // A point needs two numbers separated by spaces or tabs. Leading space is allowed, a third
    // number is ignored and -Infinity is accepted for x.
    const std::pair<const char*, Point> points[] = {
        {"1 2", {1, 2}}, {"1 2 3", {1, 2}}, {"1\t\t2", {1, 2}}, {"-Infinity 0", {-kInfinity, 0}}, {" 5 -6", {5, -6}}};
    for (const auto& [text, value] : points) {
        Point p;
        EXPECT_EQ(Read<PrimitiveKind::Point>(std::string("<point value=\"") + text + "\"/>", &p), "") << text;
        EXPECT_TRUE(p.x == value.x && p.y == value.y) << text;
    }
    // NaN gets a case of its own because the == comparison in the loop above can never hold for
    // NaN.
    Point nanPoint;
    EXPECT_EQ(Read<PrimitiveKind::Point>(R"(<point value="NaN 0"/>)", &nanPoint), "");
    EXPECT_TRUE(std::isnan(nanPoint.x));

    Transform2D t;
    // Each Transform2D member comes from its own named attribute; scale and rotation are checked
    // separately so that swapping them would fail.
    EXPECT_EQ(Read<PrimitiveKind::Transform2D>(R"(<transform2D x="0" y="1" rotation="90" scale="2"/>)", &t), "");
    EXPECT_TRUE(t.x == 0 && t.y == 1 && t.scale == 2 && t.rotation == 90);

    struct SelectorCase {
        const char* text;
        SimpleSelector expected;
    };
    // An empty text and "*" both give the default selector. After '#' the rest is an id with its
    // dots kept ("a.b"). "*.big" is the same as ".big". Only the first dot splits type from class,
    // so "zText.big.red" gives the class "big.red".
    const SelectorCase selectors[] = {
        {"", SimpleSelector()},
        {"*", SimpleSelector()},
        {"#a.b", SimpleSelector::MakeId("a.b")},
        {".big", SimpleSelector::MakeClass("big")},
        {"*.big", SimpleSelector::MakeClass("big")},
        {"zText", SimpleSelector::MakeType("zText")},
        {"zText.big.red", SimpleSelector::MakeTypeAndClass("zText", "big.red")},
    };
    for (const SelectorCase& c : selectors) {
        // Each case starts from a type selector "old", so the check shows that every field is
        // overwritten, including when the expected selector is the default.
        SimpleSelector selector = SimpleSelector::MakeType("old");
        EXPECT_EQ(Read<PrimitiveKind::SimpleSelector>(std::string("<simpleSelector value=\"") + c.text + "\"/>",
                                                      &selector),
                  "");
        EXPECT_TRUE(selector.kind == c.expected.kind && selector.id == c.expected.id &&
                    selector.type == c.expected.type && selector.className == c.expected.className)
            << c.text;
    }
}

// The unknown <other/> child is ignored and the width text " 12" is trimmed to 12. The words map
// to numbers: justify 3, bold 1, normal 0, left 0. The color 16711935 is 0xFF00FF, which gives red
// 255, green 0 and blue 255.
TEST(ValueReaderTest, TextValues) {
    Text text;
    EXPECT_EQ(Read<PrimitiveKind::Text>(
                  "<text><other/><width> 12</width><p align='justify' indent='3'>"
                  "<span color='16711935' weight='bold' style='normal' underline='true' font='F' size='9'>"
                  "<![CDATA[x]]]]><![CDATA[>y]]></span><span>plain<![CDATA[]]></span><span>only text</span>"
                  "<span/></p><p align='left'/></text>",
                  &text),
              "");
    EXPECT_EQ(text.width, 12);
    ASSERT_EQ(text.paragraphs.size(), 2u);
    const TextParagraph& p = text.paragraphs[0];
    EXPECT_EQ(p.align, 3);
    EXPECT_EQ(p.indent, 3);
    ASSERT_EQ(p.spans.size(), 4u);
    // The two CDATA sections are joined, so the split form written for "]]>" reads back as one
    // text.
    EXPECT_EQ(p.spans[0].text, "x]]>y");
    EXPECT_TRUE(p.spans[0].hasColor && p.spans[0].color.red == 255 && p.spans[0].color.green == 0 &&
                p.spans[0].color.blue == 255);
    EXPECT_TRUE(p.spans[0].hasWeight && p.spans[0].weight == 1 && p.spans[0].hasStyle && p.spans[0].style == 0);
    EXPECT_TRUE(p.spans[0].hasUnderline && p.spans[0].underline && p.spans[0].font == "F" && p.spans[0].size == 9);
    EXPECT_EQ(p.spans[1].text, "");  // CDATA present: only CDATA counts
    // Without any CDATA, the span's plain text node is used.
    EXPECT_EQ(p.spans[2].text, "only text");
    // A span with no attributes leaves every has-flag false, so the writer would print it back as
    // <span/>.
    EXPECT_FALSE(p.spans[3].hasColor || p.spans[3].hasFont || p.spans[3].hasSize || p.spans[3].hasWeight ||
                 p.spans[3].hasStyle || p.spans[3].hasUnderline);
    EXPECT_EQ(text.paragraphs[1].align, 0);
}

// Every output starts from a marker value and must still hold it after a refused read, so a failed
// read leaves the output untouched. Messages are compared exactly, including the lowercase
// "invalid transform value". A missing value attribute is refused for every kind, ints out of the
// 32-bit range are refused, bools accept only the lowercase words, and a text needs exactly one
// width.
TEST(ValueReaderTest, RefusedTextsKeepTheOldValue) {
    struct Case {
        std::string element;
        std::string message;
    };
    const Case cases[] = {
        {R"(<int/>)", "Invalid int value"},
        {R"(<int value="x1"/>)", "Invalid int value"},
        {R"(<int value="2147483648"/>)", "Invalid int value"},
        {R"(<bool value="True"/>)", "Invalid boolean value"},
        {R"(<bool value="1"/>)", "Invalid boolean value"},
        {R"(<bool/>)", "Invalid boolean value"},
        {R"(<double value="abc"/>)", "Invalid double value"},
        {R"(<double value=""/>)", "Invalid double value"},
        {R"(<string/>)", "Invalid string value"},
        {R"(<token/>)", "Invalid token value"},
        {R"(<ref/>)", "Invalid ref value"},
        {R"(<color value="#FF008"/>)", "Invalid color value"},
        {R"(<color value="FF00800"/>)", "Invalid color value"},
        {R"(<color/>)", "Invalid color value"},
        {R"(<point value="1,2"/>)", "Invalid point value"},
        {R"(<point value="Infinity 0"/>)", "Invalid point value"},
        {R"(<point value="0 1e999"/>)", "Invalid point value"},
        {R"(<point value="1"/>)", "Invalid point value"},
        {R"(<point value="1 "/>)", "Invalid point value"},
        {R"(<point value="x 1"/>)", "Invalid point value"},
        {R"(<rectangle x="1" y="2" w="3"/>)", "Invalid rectangle value"},
        {R"(<rectangle x="1" y="2" w="3" h="z"/>)", "Invalid rectangle value"},
        {R"(<transform2D x="0" y="0" rotation="90"/>)", "invalid transform value"},
        {R"(<simpleSelector/>)", "Invalid simpleSelector value"},
        {R"(<text><p/></text>)", "Missing text width"},
        {R"(<text><width>wide</width></text>)", "Invalid text width"},
        {R"(<text><width/></text>)", "Invalid text width"},
        {R"(<text><width>1</width><width>2</width></text>)", "Multiply defined text width"},
        {R"(<text><width>1</width><p align="middle"/></text>)", "Invalid text alignment"},
        {R"(<text><width>1</width><p listType="none"/></text>)", "Invalid text listtype"},
        {R"(<text><width>1</width><p indent="deep"/></text>)", "Invalid text indent"},
        {R"(<text><width>1</width><p><span color="red"/></p></text>)", "Invalid text color"},
        {R"(<text><width>1</width><p><span size="big"/></p></text>)", "Invalid text font size"},
        {R"(<text><width>1</width><p><span weight="heavy"/></p></text>)", "Invalid text font weight"},
        {R"(<text><width>1</width><p><span style="oblique"/></p></text>)", "Invalid text font style"},
        {R"(<text><width>1</width><p><span underline="yes"/></p></text>)", "Invalid text underline"},
    };
    for (const Case& c : cases) {
        // The kind name runs from after '<' up to the first space, '/' or '>': "<int value=..."
        // gives "int" and "<text><p/>..." gives "text".
        const std::string name = c.element.substr(1, c.element.find_first_of(" />") - 1);
        std::string message;
        bool unchanged = false;
        if (name == "int") {
            int32_t v = 5;
            message = Read<PrimitiveKind::Int>(c.element, &v);
            unchanged = v == 5;
        } else if (name == "bool") {
            bool v = true;
            message = Read<PrimitiveKind::Bool>(c.element, &v);
            unchanged = v;
        } else if (name == "double") {
            double v = 5;
            message = Read<PrimitiveKind::Double>(c.element, &v);
            unchanged = v == 5;
        } else if (name == "string" || name == "token" || name == "ref") {
            std::string v = "old";
            message = name == "string" ? Read<PrimitiveKind::String>(c.element, &v)
                      : name == "token" ? Read<PrimitiveKind::Token>(c.element, &v)
                                        : Read<PrimitiveKind::Ref>(c.element, &v);
            unchanged = v == "old";
        } else if (name == "color") {
            Color v{9, 9, 9};
            message = Read<PrimitiveKind::Color>(c.element, &v);
            unchanged = v.red == 9 && v.green == 9 && v.blue == 9;
        } else if (name == "point") {
            Point v{5, 5};
            message = Read<PrimitiveKind::Point>(c.element, &v);
            unchanged = v.x == 5 && v.y == 5;
        } else if (name == "rectangle") {
            Rectangle v{5, 5, 5, 5};
            message = Read<PrimitiveKind::Rectangle>(c.element, &v);
            // Only the first and last members are checked; a partial write to either end would
            // show.
            unchanged = v.x == 5 && v.h == 5;
        } else if (name == "transform2D") {
            Transform2D v{5, 5, 5, 5};
            message = Read<PrimitiveKind::Transform2D>(c.element, &v);
            unchanged = v.x == 5 && v.rotation == 5;
        } else if (name == "simpleSelector") {
            SimpleSelector v = SimpleSelector::MakeType("old");
            message = Read<PrimitiveKind::SimpleSelector>(c.element, &v);
            unchanged = v.type == "old";
        } else {
            Text v;
            v.width = 5;
            v.paragraphs.resize(1);
            message = Read<PrimitiveKind::Text>(c.element, &v);
            // A refused Text must keep both its width and its single paragraph, so a read that
            // appended paragraphs before failing would be caught.
            unchanged = v.width == 5 && v.paragraphs.size() == 1;
        }
        EXPECT_EQ(message, c.message) << c.element;
        EXPECT_TRUE(unchanged) << c.element;
    }
}

// Attribute escaping replaces the five markup characters and CR/LF with references, keeps tab,
// drops bytes that are not well-formed UTF-8 or that encode excluded code points, and turns DEL
// and the C1 controls other than U+0085 into hex references.
TEST(EscapeTest, AttributeTextIsEscapedFilteredAndC1Referenced) {
    const std::pair<std::string, std::string> cases[] = {
        {"a<b&\"c", "a&lt;b&amp;&quot;c"},
        {"\n\r'>", "&#xA;&#xD;&apos;&gt;"},
        {"\t", "\t"},
        {"x\x01y", "xy"},
        {"x\x80y", "xy"},                       // lone continuation byte
        {"x\xED\xA0\x80y", "xy"},               // encoded surrogate
        {"x\xEF\xBF\xBEy", "xy"},               // U+FFFE
        {"x\xC0\xAFy", "xy"},                   // overlong
        {"x\xE2\x82", "x"},                     // cut off
        {"\xC2\x85", "\xC2\x85"},               // U+0085 stays
        {"\xC2\x90", "&#x90;"},                 // other C1 controls become references
        {"\x7F\xC2\x84\xC2\x9F", "&#x7F;&#x84;&#x9F;"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(EscapeAttributeText(text), escaped) << text;
    }
    // Text mode escapes only <, & and >, leaving quotes and newlines as they are.
    EXPECT_EQ(EscapeXmlText("<&>\"'\n", EscapeMode::Text), "&lt;&amp;&gt;\"'\n");
}

// On failure the cursor still moves past the bytes that were examined, so a loop over DecodeUtf8
// always makes progress. Empty input returns false and leaves the cursor where it was.
TEST(EscapeTest, Utf8DecodingMovesTheCursorAsDocumented) {
    struct Case {
        std::string bytes;
        bool ok;
        uint32_t codePoint;
        std::size_t consumed;
    };
    const Case cases[] = {
        {"A", true, 0x41, 1},          {"\xC3\xA9", true, 0xE9, 2},   {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        {"\xFF" "A", false, 0, 1},     {"\xC3" "A", false, 0, 2},     {"\xE2\x82", false, 0, 2},
        {"\xC1\xBF", false, 0, 2},     {"\xE0\x9F\xBF", false, 0, 3}, {"\xF4\x90\x80\x80", false, 0, 4},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const char* cursor = c.bytes.data();
        uint32_t codePoint = 0;
        EXPECT_EQ(DecodeUtf8(cursor, c.bytes.data() + c.bytes.size(), codePoint), c.ok) << c.bytes;
        EXPECT_EQ(static_cast<std::size_t>(cursor - c.bytes.data()), c.consumed) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(codePoint, c.codePoint);
        }
    }
    std::string out;
    // A value up to 0x1FFFFF is appended as four bytes, while 0x200000 appends nothing, so the
    // size stays at 4.
    AppendUtf8(out, 0x1FFFFF);
    EXPECT_EQ(out.size(), 4u);
    AppendUtf8(out, 0x200000);
    EXPECT_EQ(out.size(), 4u);
}

TEST(NumberTextTest, DoublesMatchPrintfAndReadBackExactly) {
    // The fixed seed makes the 20000 values the same on every run; raw bit patterns also cover
    // NaN, infinities, subnormals and negative zero.
    std::mt19937_64 random(7);
    char expected[64];
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (i % 4 == 0) {
            // Every fourth value is replaced by a 52-bit integer scaled by 2 to a power from -30
            // to 29, which gives finite numbers with short exact forms.
            value = std::ldexp(static_cast<double>(static_cast<int64_t>(bits >> 12)), static_cast<int>(i % 60) - 30);
        }
        std::snprintf(expected, sizeof expected, "%.17g", value);
        // FormatDoubleG17 must match the C library's "%.17g" text byte for byte, for every bit
        // pattern drawn.
        ASSERT_EQ(FormatDoubleG17(value), expected);
        if (std::isfinite(value)) {
            // FormatDouble, not the G17 form, is the text that must read back; memcmp compares
            // bits, so even the sign of zero has to survive.
            auto back = ParseDouble(FormatDouble(value).c_str());
            ASSERT_TRUE(back.has_value());
            ASSERT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << expected;
        }
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
