// Font families, faces, sources and classes in the document XML, and the way the font enums and
// a face's sources are read for text styling and font registration.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/media/FontFlags.h"
#include "document/tests/Fragment.h"
#include "document/tinyzdom2/DeepEqual.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;
using testing::ReadFragment;
using testing::WriteFragment;

// A face with all four fields: the source with its origin is a later field, so it follows the
// plain fields inside "xFields" and is extended all the way down.
const char kFullFace[] = R"(
    <fontFace>
      <fontSrc><string value="Sans-Italic.ttf"/></fontSrc>
      <fontStyle><fontStyle value="italic"/></fontStyle>
      <fontWeight><fontWeight value="bold"/></fontWeight>
      <xFields>
        <xField name="fontSrcWithOrigin"><xJust><xRecord type="fontSourceWithOrigin">
          <xField name="origin"><xEnum type="FontOrigin" value="brandKit"/></xField>
          <xField name="source"><xString value="brand/Sans-Italic.ttf"/></xField>
        </xRecord></xJust></xField>
      </xFields>
    </fontFace>)";

// Writing a face with all four fields must give the nested text in kFullFace, and reading that
// text back must deep-equal the face that was built.
TEST(FontCodecTest, FullFaceIsWrittenAndReadInItsNestedForm) {
    fontFace face;
    face.SetFontSrc("Sans-Italic.ttf");
    fontSourceWithOrigin source;
    source.SetOrigin(FontOrigin(FontOrigin::kBrandKit));
    source.SetSource("brand/Sans-Italic.ttf");
    face.SetFontSrcWithOrigin(std::move(source));
    face.SetFontStyle(FontStyle(FontStyle::kItalic));
    face.SetFontWeight(FontWeight(FontWeight::kBold));
    EXPECT_EQ(WriteFragment(face), DomText(kFullFace));

    fontFace back;
    DeserializeResult result = ReadFragment(kFullFace, back);
    ASSERT_FALSE(result.Failed()) << result.Message();
    EXPECT_EQ(DeepComparer::FirstDifference(face, back), "");
}

// Absent fields read as their defaults and are not marked present, and writing emits only present
// fields, so each written fragment equals the one read. A fontFamily without a name reads as
// "default", and a fontClass with only a name takes default family, style and weight.
TEST(FontCodecTest, AbsentFieldsReadAsDefaultsAndAreNotWrittenBack) {
    fontFace face;
    ASSERT_FALSE(ReadFragment(R"(<fontFace><fontSrc><string value="a.ttf"/></fontSrc></fontFace>)", face).Failed());
    EXPECT_EQ(face.GetFontStyle().GetValue(), FontStyle::kNormal);
    EXPECT_EQ(face.GetFontWeight().GetValue(), FontWeight::kNormal);
    EXPECT_FALSE(face.GetFontSrcWithOrigin().has_value());
    EXPECT_FALSE(face.IsFontStylePresent() || face.IsFontWeightPresent() || face.IsFontSrcWithOriginPresent());
    EXPECT_EQ(WriteFragment(face), DomText(R"(<fontFace><fontSrc><string value="a.ttf"/></fontSrc></fontFace>)"));

    fontFamily family;
    ASSERT_FALSE(ReadFragment("<fontFamily><fontFaces><array/></fontFaces></fontFamily>", family).Failed());
    EXPECT_EQ(family.GetName(), "default");
    EXPECT_FALSE(family.IsNamePresent());
    // An empty array is still a present field, so it is written back as <array/>.
    EXPECT_TRUE(family.IsFontFacesPresent());
    EXPECT_TRUE(family.GetFontFaces().empty());
    EXPECT_EQ(WriteFragment(family), DomText("<fontFamily><fontFaces><array/></fontFaces></fontFamily>"));

    fontClass fontClassValue;
    ASSERT_FALSE(
        ReadFragment(R"(<fontClass><name><string value="body"/></name></fontClass>)", fontClassValue).Failed());
    EXPECT_EQ(fontClassValue.GetFontFamily(), "default");
    EXPECT_EQ(fontClassValue.GetFontStyle().GetValue(), FontStyle::kNormal);
    EXPECT_EQ(fontClassValue.GetFontWeight().GetValue(), FontWeight::kNormal);

    // A fresh fontSourceWithOrigin defaults to the brandKit origin.
    EXPECT_EQ(fontSourceWithOrigin().GetOrigin().GetValue(), FontOrigin::kBrandKit);
}

// xNothing makes the field present without a value, unlike an absent field, and it is written back
// as xNothing rather than dropped.
TEST(FontCodecTest, SourceWithOriginOfNothingIsPresentWithoutValue) {
    const char kText[] = R"(
        <fontFace><fontSrc><string value="a.ttf"/></fontSrc>
          <xFields><xField name="fontSrcWithOrigin"><xNothing/></xField></xFields></fontFace>)";
    fontFace face;
    ASSERT_FALSE(ReadFragment(kText, face).Failed());
    EXPECT_TRUE(face.IsFontSrcWithOriginPresent());
    EXPECT_FALSE(face.GetFontSrcWithOrigin().has_value());
    EXPECT_EQ(WriteFragment(face), DomText(kText));
}

// An unknown text set in code takes value 2 and the unknown version, which makes the writer use
// the xEnum form. Reading that form reports the text and flags an unknown item.
TEST(FontCodecTest, UnknownStyleIsWrittenExtendedAndRefusedOnReading) {
    fontFace face;
    face.SetFontSrc("a.ttf");
    face.MutableFontStyle().SetFromText("oblique");
    EXPECT_EQ(face.GetFontStyle().GetValue(), 2);
    EXPECT_STREQ(face.GetFontStyle().GetText(), "oblique");
    EXPECT_EQ(face.GetFontStyle().GetVersion(), kVersionUnknown);
    const std::string written = WriteFragment(face);
    EXPECT_EQ(written, DomText(R"(<fontFace><fontSrc><string value="a.ttf"/></fontSrc>
                                  <fontStyle><xEnum type="fontStyle" value="oblique"/></fontStyle></fontFace>)"));

    fontFace back;
    DeserializeResult result = ReadFragment(R"(<fontFace><fontSrc><string value="a.ttf"/></fontSrc>
                                  <fontStyle><xEnum type="fontStyle" value="oblique"/></fontStyle></fontFace>)",
                                            back);
    EXPECT_EQ(result.Message(), "unknown enum value: oblique");
    EXPECT_TRUE(result.HasUnknownItems());
}

// One malformed fragment and the exact message its read must give.
struct BadFont {
    const char* xml;
    const char* message;
};

// Each fragment is read into a fresh T; the read must fail outright with the given message, not
// just flag unknown items.
template <class T>
void ExpectMessages(std::initializer_list<BadFont> cases) {
    for (const BadFont& c : cases) {
        T value;
        DeserializeResult result = ReadFragment(c.xml, value);
        EXPECT_TRUE(result.Failed()) << c.xml;
        EXPECT_EQ(result.Message(), c.message) << c.xml;
    }
}

// The xEnum type attribute must match the enum's declared spelling exactly: FontOrigin is
// capitalised and fontWeight is not, so "fontOrigin" and "FontWeight" both fail, each message
// naming the expected spelling.
TEST(FontCodecTest, BadInputGivesTheMessageNamingTheFontTypeOrField) {
    ExpectMessages<fontFamily>({
        {"<fontFamily/>", "missing required field: fontFaces"},
        {"<fontFamily><fontFaces><list/></fontFaces></fontFamily>", "invalid array"},
        {"<fontFamily><fontFaces><array><fontClass/></array></fontFaces></fontFamily>",
         "invalid record type: fontClass - expected: fontFace"},
        {"<fontFamily><fontFaces><array><fontFace/></array></fontFaces></fontFamily>",
         "missing required field: fontSrc"},
    });
    ExpectMessages<fontClass>({
        {R"(<fontClass><fontFamily><string value="Sans"/></fontFamily></fontClass>)", "missing required field: name"},
    });
    ExpectMessages<fontFace>({
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><fontSrcWithOrigin><nothing/></fontSrcWithOrigin>"
         "</fontFace>",
         "xField required instead of field: fontSrcWithOrigin"},
        {"<fontFace><xFields><xField name=\"fontSrc\"><xString value=\"a\"/></xField></xFields></fontFace>",
         "field should not appear as xField: fontSrc"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><xFields><xField name=\"fontSrcWithOrigin\">"
         "<nothing/></xField></xFields></fontFace>",
         "invalid xMaybe value"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><xFields><xField name=\"fontSrcWithOrigin\"><xJust>"
         "<xRecord type=\"fontSourceWithOrigin\"><xField name=\"source\"><xString value=\"a\"/></xField>"
         "</xRecord></xJust></xField></xFields></fontFace>",
         "missing required field: origin"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><xFields><xField name=\"fontSrcWithOrigin\"><xJust>"
         "<xRecord type=\"fontSourceWithOrigin\"><xField name=\"origin\"><xEnum type=\"fontOrigin\" "
         "value=\"talvo\"/></xField><xField name=\"source\"><xString value=\"a\"/></xField>"
         "</xRecord></xJust></xField></xFields></fontFace>",
         "invalid xEnum type: fontOrigin - expected: FontOrigin"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><fontStyle><fontStyle value=\"oblique\"/></fontStyle>"
         "</fontFace>",
         "xEnum is required to hold this value: oblique"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><fontWeight><xEnum type=\"FontWeight\" "
         "value=\"bold\"/></fontWeight></fontFace>",
         "invalid xEnum type: FontWeight - expected: fontWeight"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><fontWeight><fontWeight/></fontWeight></fontFace>",
         "missing enum value"},
        {"<fontFace><fontSrc><string value=\"a\"/></fontSrc><fontWeight><fontWeight value=\"bold\">"
         "<b/></fontWeight></fontWeight></fontFace>",
         "enum should not have any child elements"},
    });
}

// Each flag is set only by one listed text matched exactly. Another listed value, an unlisted
// text, or a text differing only in case, such as "Bold", leaves it unset.
TEST(FontFlagsTest, OnlyTheFirstValueOfEachEnumSetsItsFlag) {
    struct Case {
        const char* text;
        bool flag;
    };
    for (const Case& c : {Case{"bold", true}, Case{"normal", false}, Case{"heavy", false}, Case{"Bold", false}}) {
        FontWeight weight;
        weight.SetFromText(c.text);
        EXPECT_EQ(IsBold(weight), c.flag) << c.text;
    }
    for (const Case& c : {Case{"italic", true}, Case{"normal", false}, Case{"oblique", false}}) {
        FontStyle style;
        style.SetFromText(c.text);
        EXPECT_EQ(IsItalic(style), c.flag) << c.text;
    }
    for (const Case& c : {Case{"brandKit", true}, Case{"talvo", false}, Case{"", false}}) {
        FontOrigin origin;
        origin.SetFromText(c.text);
        EXPECT_EQ(IsBrandKit(origin), c.flag) << c.text;
    }
}

// GetFontFaceSource prefers fontSrcWithOrigin when it holds a value and falls back to fontSrc
// otherwise, and brandKit follows that source's origin.
TEST(FontFlagsTest, FaceSourceWithOriginTakesPrecedenceOverThePlainSource) {
    fontFace face;
    face.SetFontSrc("plain.ttf");
    FontFaceSource source = GetFontFaceSource(face);
    EXPECT_EQ(source.fileName, "plain.ttf");
    EXPECT_FALSE(source.brandKit);

    face.SetFontSrcWithOrigin(std::nullopt);  // present, without a value: still the plain source
    EXPECT_EQ(GetFontFaceSource(face).fileName, "plain.ttf");

    fontSourceWithOrigin standard;
    standard.SetOrigin(FontOrigin(FontOrigin::kTalvo));
    standard.SetSource("standard.ttf");
    face.SetFontSrcWithOrigin(std::move(standard));
    source = GetFontFaceSource(face);
    EXPECT_EQ(source.fileName, "standard.ttf");
    EXPECT_FALSE(source.brandKit);

    // Changing only the origin in place flips brandKit, with the source file left as it was.
    face.MutableFontSrcWithOrigin()->MutableOrigin().SetValue(FontOrigin::kBrandKit);
    EXPECT_TRUE(GetFontFaceSource(face).brandKit);
}

}  // namespace
}  // namespace talvo::tinyzdom2
