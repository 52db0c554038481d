// Rich text, paragraph and span styles in the document XML: the exact elements written, the
// defaults and presence flags of what is read, the messages of bad input, and span texts whose
// white space and line breaks must come back unchanged.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/generated/Model.h"
#include "document/tests/Fragment.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;
using testing::ReadFragment;
using testing::WriteFragment;

// The style field is required, so calling MutableStyle marks it present even with no style values
// set; a span built here writes a `<style>` element and reads back without the "missing required
// field: style" failure.
span MakeSpan(std::string text) {
    span s;
    s.MutableStyle();
    s.SetText(std::move(text));
    return s;
}

// Checks the plain form. A known enum value is written as its own element, such as `<listType
// value="bullet"/>`. An unknown value is written as an xEnum whose type is in lower case. A set
// optional is written as its plain value, and an empty one as `<nothing/>`.
TEST(RichTextCodecTest, WritesEveryFieldInItsPlainForm) {
    richText text;
    paragraph& p = text.MutableParagraphs().emplace_back();
    paragraphStyle& style = p.MutableParagraphStyle();
    style.MutableAlignment().SetFromText("middle");  // unknown: only this element turns extended
    style.SetIndent(-3);
    style.SetListType(ListType(ListType::kBullet));

    span& first = p.MutableSpans().emplace_back(MakeSpan("  two spaces"));
    // An empty link is still a present value, so it is written as `<string value=""/>` and not as
    // `<nothing/>`.
    first.SetHyperlink(std::string());
    spanStyle& look = first.MutableStyle();
    // Each component becomes two upper-case hex digits: 10 gives 0A, 11 gives 0B and 0xAB gives
    // AB, so the text is "#0A0BAB".
    look.SetColor(Color{10, 11, 0xAB});
    look.SetFontFamily(std::string("Open Sans"));
    look.SetFontSize(12.5);
    look.SetFontStyle(FontStyle(FontStyle::kItalic));
    FontWeight heavy;
    // "heavy" is not in the fontWeight table, so it is kept as text and written as `<xEnum
    // type="fontWeight" value="heavy"/>`.
    heavy.SetFromText("heavy");
    look.SetFontWeight(heavy);
    // Setting false still marks the field present, so `<underline><bool
    // value="false"/></underline>` is written.
    look.SetUnderline(false);

    // This span gets no text, so it writes no `<text>` element. Its style element appears only
    // because the next line reaches it through MutableStyle.
    span& second = p.MutableSpans().emplace_back();
    // An empty link that was set is present, so it is written as
    // `<hyperlink><nothing/></hyperlink>`. An untouched link writes nothing at all.
    second.SetHyperlink(std::nullopt);
    second.MutableStyle().SetUnderline(std::nullopt);
    // A zero width is present, and it is written as the shortest number text, "0".
    text.SetWidth(0.0);

    EXPECT_EQ(WriteFragment(text), DomText(R"(
        <richText><paragraphs><array><paragraph>
          <paragraphStyle><paragraphStyle>
            <alignment><xEnum type="alignment" value="middle"/></alignment>
            <indent><int value="-3"/></indent>
            <listType><listType value="bullet"/></listType>
          </paragraphStyle></paragraphStyle>
          <spans><array>
            <span>
              <hyperlink><string value=""/></hyperlink>
              <style><spanStyle>
                <color><color value="#0A0BAB"/></color>
                <fontFamily><string value="Open Sans"/></fontFamily>
                <fontSize><double value="12.5"/></fontSize>
                <fontStyle><fontStyle value="italic"/></fontStyle>
                <fontWeight><xEnum type="fontWeight" value="heavy"/></fontWeight>
                <underline><bool value="false"/></underline>
              </spanStyle></style>
              <text><string value="  two spaces"/></text>
            </span>
            <span>
              <hyperlink><nothing/></hyperlink>
              <style><spanStyle><underline><nothing/></underline></spanStyle></style>
            </span>
          </array></spans>
        </paragraph></array></paragraphs>
        <width><double value="0"/></width></richText>)"));
}

// A rich-text object is a later variant, so its whole text is in the extended form: records are
// "xRecord", fields "xField", optional values "xJust", and enum types keep their capital.
TEST(RichTextCodecTest, InsideARichTextObjectEverythingIsExtended) {
    // The same kinds of values as above, set inside a ZRichText object, so the expected text can
    // be compared with the plain form.
    auto object = std::make_unique<ZRichText>();
    object->SetId("t1");
    paragraph& p = object->MutableText().MutableParagraphs().emplace_back();
    p.MutableParagraphStyle().MutableAlignment().SetFromText("middle");
    span& s = p.MutableSpans().emplace_back(MakeSpan("x"));
    s.MutableStyle().SetFontWeight(FontWeight(FontWeight::kBold));
    s.SetHyperlink(std::nullopt);
    // Held as the ZObject sum, so the writer wraps it in `<xConstructor name="zRichText"
    // type="zObject">`.
    UniquePtr<ZObject> value = std::move(object);

    // The set optional fontWeight is wrapped in `<xJust>`, while the empty hyperlink becomes
    // `<xNothing/>`. Fields that were never set do not appear.
    const char* const kExtended = R"(
        <xConstructor name="zRichText" type="zObject">
          <xField name="id"><xString value="t1"/></xField>
          <xField name="text"><xRecord type="richText">
            <xField name="paragraphs"><xArray><xRecord type="paragraph">
              <xField name="paragraphStyle"><xRecord type="paragraphStyle">
                <xField name="alignment"><xEnum type="Alignment" value="middle"/></xField>
              </xRecord></xField>
              <xField name="spans"><xArray><xRecord type="span">
                <xField name="hyperlink"><xNothing/></xField>
                <xField name="style"><xRecord type="spanStyle">
                  <xField name="fontWeight"><xJust><xEnum type="FontWeight" value="bold"/></xJust></xField>
                </xRecord></xField>
                <xField name="text"><xString value="x"/></xField>
              </xRecord></xArray></xField>
            </xRecord></xArray></xField>
          </xRecord></xField>
        </xConstructor>)";
    EXPECT_EQ(WriteFragment(value), DomText(kExtended));

    UniquePtr<ZObject> back;
    // Reading the same text reports the unknown "middle" through Message and HasUnknownItems. This
    // test does not check Failed.
    DeserializeResult result = ReadFragment(kExtended, back);
    EXPECT_EQ(result.Message(), "unknown enum value: middle");
    EXPECT_TRUE(result.HasUnknownItems());
    // In the extended form the enum type must keep its capital.
    std::string lowered = kExtended;
    // The search text `"Alignment"` with its quotes is 11 characters long. Only its first match is
    // replaced, and that match is the alignment enum; "FontWeight" does not match it.
    lowered.replace(lowered.find("\"Alignment\""), 11, "\"alignment\"");
    EXPECT_EQ(ReadFragment(lowered, back).Message(), "invalid xEnum type: alignment - expected: Alignment");
}

// Each text reads without error and is written back as the same tree.
TEST(RichTextCodecTest, ReadsAndWritesBackTheSameElements) {
    // Each text covers one case. An empty richText has every field absent. A
    // `<width><nothing/></width>` is present but empty. An empty paragraphStyle is present. The
    // URL checks that the writer escapes & back to `&amp;`.
    const char* const kTexts[] = {
        "<richText/>",
        "<richText><paragraphs><array/></paragraphs><width><nothing/></width></richText>",
        "<richText><paragraphs><array><paragraph><paragraphStyle><paragraphStyle/></paragraphStyle></paragraph>"
        "</array></paragraphs></richText>",
        "<richText><paragraphs><array><paragraph><paragraphStyle><paragraphStyle>"
        R"(<alignment><alignment value="justify"/></alignment><listType><listType value="none"/></listType>)"
        "</paragraphStyle></paragraphStyle><spans><array>"
        "<span><style><spanStyle/></style></span>"
        R"(<span><hyperlink><string value="https://example.com/a?b=1&amp;c=2"/></hyperlink>)"
        R"(<style><spanStyle><fontWeight><fontWeight value="bold"/></fontWeight></spanStyle></style>)"
        R"(<text><string value=" "/></text></span>)"
        "</array></spans></paragraph></array></paragraphs></richText>",
    };
    for (const char* xml : kTexts) {
        richText text;
        DeserializeResult result = ReadFragment(xml, text);
        // ASSERT stops the loop at the first text that fails to read and reports which text it
        // was.
        ASSERT_FALSE(result.Failed()) << xml << ": " << result.Message();
        EXPECT_EQ(WriteFragment(text), DomText(xml)) << xml;
    }
}

TEST(RichTextCodecTest, AbsentFieldsKeepTheirDefaultsAndStayAbsent) {
    richText text;
    // The three spans show the three states of a link: absent, present as Nothing, and present as
    // the empty text.
    ASSERT_FALSE(ReadFragment("<richText><paragraphs><array><paragraph>"
                              "<paragraphStyle><paragraphStyle/></paragraphStyle><spans><array>"
                              "<span><style><spanStyle/></style></span>"
                              "<span><hyperlink><nothing/></hyperlink><style><spanStyle/></style></span>"
                              R"(<span><hyperlink><string value=""/></hyperlink><style><spanStyle/></style></span>)"
                              "</array></spans></paragraph></array></paragraphs></richText>",
                              text)
                     .Failed());
    // An absent field reports both its flag and its value as empty.
    EXPECT_FALSE(text.IsWidthPresent());
    EXPECT_FALSE(text.GetWidth().has_value());
    ASSERT_EQ(text.GetParagraphs().size(), 1u);
    const paragraph& p = text.GetParagraphs()[0];
    // The empty `<paragraphStyle/>` element still counts as present, even though none of its own
    // fields are.
    EXPECT_TRUE(p.IsParagraphStylePresent());
    const paragraphStyle& style = p.GetParagraphStyle();
    // Absent fields read as their defaults: kLeft, 0 and kNone. Their presence flags stay false.
    EXPECT_EQ(style.GetAlignment().GetValue(), Alignment::kLeft);
    EXPECT_EQ(style.GetIndent(), 0);
    EXPECT_EQ(style.GetListType().GetValue(), ListType::kNone);
    EXPECT_FALSE(style.IsAlignmentPresent() || style.IsIndentPresent() || style.IsListTypePresent());

    ASSERT_EQ(p.GetSpans().size(), 3u);
    const span& plain = p.GetSpans()[0];
    EXPECT_EQ(plain.GetText(), "");
    EXPECT_FALSE(plain.IsTextPresent());
    EXPECT_FALSE(plain.IsHyperlinkPresent());
    // FirstDifference returns the empty string when the two values match, here a
    // default-constructed spanStyle.
    EXPECT_EQ(DeepComparer::FirstDifference(plain.GetStyle(), spanStyle()), "");
    // A link of Nothing and a link to the empty text differ, in the model as in the XML.
    EXPECT_TRUE(p.GetSpans()[1].IsHyperlinkPresent());
    EXPECT_FALSE(p.GetSpans()[1].GetHyperlink().has_value());
    EXPECT_EQ(p.GetSpans()[2].GetHyperlink(), std::optional<std::string>(""));
}

// One bad input. It gives the expected Message and whether HasUnknownItems is set. It also gives
// the number of paragraphs still in the model after the read stops.
struct BadText {
    std::string xml;
    const char* message;
    bool unknownItem;
    std::size_t paragraphsKept;
};

// A minimal valid paragraph. The builders below put it first, so paragraphsKept can tell earlier
// items that were kept (1) from a failure on the first item (0).
const char kStyledParagraph[] = "<paragraph><paragraphStyle><paragraphStyle/></paragraphStyle></paragraph>";

std::string InParagraphs(const std::string& items) {
    return "<richText><paragraphs><array>" + items + "</array></paragraphs></richText>";
}

// Puts the span style fields into the second paragraph. A failure there drops only that paragraph,
// so 1 paragraph is kept.
std::string InSpan(const std::string& spanStyleFields) {
    return InParagraphs(std::string(kStyledParagraph) +
                        "<paragraph><paragraphStyle><paragraphStyle/></paragraphStyle><spans><array>"
                        "<span><style><spanStyle>" +
                        spanStyleFields + "</spanStyle></style></span></array></spans></paragraph>");
}

// Like InSpan, but with the element under test placed in the second paragraph's alignment.
std::string WithAlignment(const std::string& element) {
    return InParagraphs(std::string(kStyledParagraph) + "<paragraph><paragraphStyle><paragraphStyle><alignment>" +
                        element + "</alignment></paragraphStyle></paragraphStyle></paragraph>");
}

// Worked example: "valid, `<paragraph/>`, valid" fails on the missing paragraphStyle and keeps 1
// paragraph, and the third paragraph is never read. A span without style inside the first
// paragraph drops that paragraph, so 0 are kept.
TEST(RichTextCodecTest, BadInputEndsTheReadAndDropsTheItemBeingRead) {
    // In the plain form an unknown value needs xEnum, and the xEnum type must be the lower-case
    // "alignment". A capitalised element or type is rejected. "#0a0b0" has five hex digits. "1" is
    // not accepted as a bool.
    const BadText kCases[] = {
        {"<paragraph/>", "invalid record type: paragraph - expected: richText", false, 0},
        {InParagraphs(std::string(kStyledParagraph) + "<paragraph/>" + kStyledParagraph),
         "missing required field: paragraphStyle", false, 1},
        {InParagraphs("<span/>"), "invalid record type: span - expected: paragraph", false, 0},
        {InParagraphs("<paragraph><paragraphStyle><paragraphStyle/></paragraphStyle>"
                      "<spans><array><span/></array></spans></paragraph>"),
         "missing required field: style", false, 0},
        {WithAlignment(R"(<alignment value="middle"/>)"), "xEnum is required to hold this value: middle", false, 1},
        {WithAlignment(R"(<xEnum type="alignment" value="middle"/>)"), "unknown enum value: middle", true, 1},
        {WithAlignment(R"(<xEnum type="Alignment" value="left"/>)"),
         "invalid xEnum type: Alignment - expected: alignment", false, 1},
        {WithAlignment(R"(<Alignment value="left"/>)"), "invalid enum: Alignment", false, 1},
        {InSpan(R"(<fontWeight><xEnum type="fontWeight" value="heavy"/></fontWeight>)"), "unknown enum value: heavy",
         true, 1},
        {InSpan(R"(<fontStyle><fontStyle value="oblique"/></fontStyle>)"),
         "xEnum is required to hold this value: oblique", false, 1},
        {InSpan(R"(<color><color value="#0a0b0"/></color>)"), "Invalid color value", false, 1},
        {InSpan(R"(<underline><bool value="1"/></underline>)"), "Invalid boolean value", false, 1},
    };
    for (const BadText& c : kCases) {
        richText text;
        DeserializeResult result = ReadFragment(c.xml, text);
        // An unknown enum value in the plain form also ends the read, and it sets HasUnknownItems
        // as well.
        EXPECT_TRUE(result.Failed()) << c.xml;
        EXPECT_EQ(result.Message(), c.message) << c.xml;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.xml;
        EXPECT_EQ(text.GetParagraphs().size(), c.paragraphsKept) << c.xml;
    }
}

// tinyxml2 folds a carriage return in an attribute, alone or before a line feed, to a line feed
// when it reads. The writer therefore puts every carriage return in as a character reference,
// which the reader turns back into the character itself.
TEST(RichTextCodecTest, SpanTextKeepsCarriageReturnsTabsAndSpaces) {
    const std::string kTexts[] = {"one\r\ntwo\rthree\nfour", "\t tab and  spaces \t", "\r", "\r\n\r\n", "  "};
    // A whole document is written here, not a fragment. This tests the document writer and reader
    // that the file itself passes through.
    talvo root;
    auto object = std::make_unique<ZRichText>();
    object->SetId("t1");
    paragraph& p = object->MutableText().MutableParagraphs().emplace_back();
    // The paragraphStyle field is required, so marking it present lets the document read back
    // without failing.
    p.MutableParagraphStyle();
    for (const std::string& t : kTexts) {
        span& s = p.MutableSpans().emplace_back(MakeSpan(t));
        // Each link starts with CR LF and then repeats the text, so attribute escaping is tested
        // in a second field as well.
        s.SetHyperlink("https://example.com/\r\n" + t);
    }
    root.MutableZObjects().push_back(std::move(object));

    std::string written;
    ASSERT_TRUE(xml::WriteDocumentToString(root, written));
    // Each carriage return is written as `&#xD;` and each line feed as `&#xA;`, so the first text
    // keeps every break in the written text.
    EXPECT_NE(written.find("one&#xD;&#xA;two&#xD;three&#xA;four"), std::string::npos) << written;

    talvo back;
    DeserializeResult result = xml::ReadDocumentFromString(written, back);
    ASSERT_FALSE(result.Failed()) << result.Message();
    // An empty difference means every text came back exactly, including a lone "\r" and the tabs.
    EXPECT_EQ(DeepComparer::FirstDifference(root, back), "");

    // A carriage return typed into the file itself arrives as a line feed.
    richText typed;
    // The attribute holds a raw CR LF, a raw CR and a `&#xD;` reference, and each follows a
    // different path through the reader.
    ASSERT_FALSE(ReadFragment("<richText><paragraphs><array><paragraph><paragraphStyle><paragraphStyle/>"
                              "</paragraphStyle><spans><array><span><style><spanStyle/></style>"
                              "<text><string value=\"a\r\nb\rc&#xD;d\"/></text></span></array></spans>"
                              "</paragraph></array></paragraphs></richText>",
                              typed)
                     .Failed());
    // "a\r\nb" folds to "a\nb", and the raw "\r" before c becomes "\n". Only the reference `&#xD;`
    // gives back "\r", so the result is "a\nb\nc\rd".
    EXPECT_EQ(typed.GetParagraphs()[0].GetSpans()[0].GetText(), "a\nb\nc\rd");
}

}  // namespace
}  // namespace talvo::tinyzdom2
