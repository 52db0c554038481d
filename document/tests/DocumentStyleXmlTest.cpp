// The document style, branding, theme colours, colour palettes and chart styles in XML: the
// forms they read from and write to, the first message for each malformed one, and their
// unknown variants, kept where a read keeps them and always written in the extended form.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tests/ModelXml.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::BodyText;
using testing::DomText;
using testing::ReadBody;
using testing::WrittenSum;

// The outer element is the root's documentStyle field and the inner one is its record, both in
// plain form.
std::string InDocumentStyle(const std::string& fields) {
    return "<documentStyle><documentStyle>" + fields + "</documentStyle></documentStyle>";
}

std::string InXFields(const std::string& xFields) { return "<xFields>" + xFields + "</xFields>"; }

// One named xField, the element the extended form uses for a field that must not appear plainly.
std::string XField(const std::string& name, const std::string& value) {
    return "<xField name=\"" + name + "\">" + value + "</xField>";
}

// An xField holding an xColor, the extended form of one colour field.
std::string XColor(const std::string& name, const std::string& value) {
    return XField(name, "<xColor value=\"" + value + "\"/>");
}

// themeColors holds an optional sum, so its value goes xJust, then an xConstructor naming the
// fixedThemeColors variant with the sum's type "themeColors", then the given colour fields.
std::string ThemeColorsField(const std::string& fields) {
    return XField("themeColors", "<xJust><xConstructor name=\"fixedThemeColors\" type=\"themeColors\">" + fields +
                                     "</xConstructor></xJust>");
}

// All five fixedThemeColors colours in declaration order, the order the writer emits, so a body
// built from these compares equal to what is written back.
const std::string kFiveColors = XColor("color1", "#000001") + XColor("color2", "#0000FF") +
                                XColor("color3", "#00FF00") + XColor("color4", "#FF0000") +
                                XColor("color5", "#ABCDEF");

// A chart theme is a record-valued xField. `type` defaults to the record type the reader expects
// and is changed only to provoke the wrong-type message.
std::string ChartTheme(const std::string& name, const std::string& colors, const char* type = "chartPdfStyleTheme") {
    return XField(name, std::string("<xRecord type=\"") + type + "\">" + colors + "</xRecord>");
}

// The eight chartPdfStyleTheme colours, in the declaration order the writer uses.
const std::string kEightColors = XColor("axisColor", "#010101") + XColor("backgroundColor", "#020202") +
                                 XColor("dataColor1", "#030303") + XColor("dataColor2", "#040404") +
                                 XColor("dataColor3", "#050505") + XColor("dataColor4", "#060606") +
                                 XColor("dataColor5", "#070707") + XColor("labelColor", "#080808");

// chartStyle is an optional sum like themeColors, here always holding the chartPdfStyle variant.
std::string ChartStyleField(const std::string& fields) {
    return XField("chartStyle", "<xJust><xConstructor name=\"chartPdfStyle\" type=\"chartStyle\">" + fields +
                                    "</xConstructor></xJust>");
}

// branding is a root xField whose value is the constructor itself, with no xJust around it, unlike
// the optional themeColors and chartStyle.
std::string BrandingField(const std::string& constructor) { return InXFields(XField("branding", constructor)); }

std::string BrandKitField(const std::string& fields) {
    return BrandingField(R"(<xConstructor name="brandKit" type="branding">)" + fields + "</xConstructor>");
}

// Each body must read without failure and write back to the same BodyText, so every case is a form
// the writer itself produces, down to field order and the choice between plain and extended
// elements.
TEST(DocumentStyleXmlTest, FormsThatReadAndWriteBackUnchanged) {
    // The third case sets every versioned documentStyle field, topicSnippets nested several
    // records and constructors deep, and an empty colorPaletteId string counts as a set value.
    const std::string cases[] = {
        InDocumentStyle(""),
        // Arrays only: no xFields holder.
        InDocumentStyle("<fontClasses><array/></fontClasses><styleDeclarations><array/></styleDeclarations>"),
        // Every versioned field, each with a value, after the plain ones.
        InDocumentStyle("<fontFamilies><array/></fontFamilies>" +
                        InXFields(ChartStyleField(ChartTheme("darkStyle", kEightColors) +
                                             ChartTheme("lightStyle", kEightColors)) +
                                  XField("colorPaletteInfo",
                                         R"(<xJust><xConstructor name="colorPaletteById" type="colorPaletteInfo">)"
                                         R"(<xField name="colorPaletteId"><xString value=""/></xField>)"
                                         R"(</xConstructor></xJust>)") +
                                  ThemeColorsField(kFiveColors) +
                                  XField("topicSnippets",
                                         R"(<xJust><xConstructor name="stackAndPlanet" type="topicSnippets">)"
                                         R"(<xField name="planetChapter"><xRecord type="topicPlanetChapterSnippet">)"
                                         R"(<xField name="position"><xConstructor name="wrapChildrenNoBaseline" type="position"/></xField>)"
                                         R"(<xField name="smartStructure"><xConstructor name="unifiedSmartStructure" type="smartStructure">)"
                                         R"(<xField name="id"><xString value="s"/></xField></xConstructor></xField>)"
                                         R"(</xRecord></xField><xField name="stackChapter"><xRecord type="topicStackChapterSnippet">)"
                                         R"(<xField name="position"><xConstructor name="wrapChildrenNoBaseline" type="position"/></xField>)"
                                         R"(</xRecord></xField></xConstructor></xJust>)"))),
        InDocumentStyle(InXFields(XField("chartStyle", "<xNothing/>") + XField("themeColors", "<xNothing/>"))),
        BrandKitField(XField("brandId", R"(<xString value="b"/>)") + XField("hash", R"(<xString value="#h&amp;"/>)") +
                 XField("ownerId", R"(<xString value="o"/>)")),
        BrandingField(R"(<xConstructor name="noBrandKit" type="branding"/>)"),
    };
    // A failure message includes the whole body, since several cases share one ASSERT.
    for (const std::string& body : cases) {
        talvo root;
        const DeserializeResult result = ReadBody(body, root);
        ASSERT_FALSE(result.Failed()) << result.Message() << "\n" << body;
        EXPECT_EQ(BodyText(root), BodyText(body));
    }
}

// Fields are matched by name in any order but written in declaration order. The brand kit, the
// theme colours and the dark chart theme come in shuffled, and the expected text puts
// documentStyle before branding, and chartStyle before themeColors inside xFields.
TEST(DocumentStyleXmlTest, FieldsReadByNameAndWrittenInDeclarationOrder) {
    const std::string reversedColors = XColor("color5", "#ABCDEF") + XColor("color4", "#FF0000") +
                                       XColor("color3", "#00FF00") + XColor("color2", "#0000FF") +
                                       XColor("color1", "#000001");
    const std::string shuffledTheme = XColor("labelColor", "#080808") + XColor("dataColor5", "#070707") +
                                      XColor("axisColor", "#010101") + XColor("dataColor2", "#040404") +
                                      XColor("dataColor1", "#030303") + XColor("dataColor4", "#060606") +
                                      XColor("backgroundColor", "#020202") + XColor("dataColor3", "#050505");
    talvo root;
    const std::string body =
        BrandKitField(XField("ownerId", R"(<xString value="o"/>)") + XField("hash", R"(<xString value="h"/>)") +
                 XField("brandId", R"(<xString value="b"/>)")) +
        InDocumentStyle(InXFields(ThemeColorsField(reversedColors) +
                                  ChartStyleField(ChartTheme("lightStyle", kEightColors) +
                                             ChartTheme("darkStyle", shuffledTheme))));
    const DeserializeResult result = ReadBody(body, root);
    ASSERT_FALSE(result.Failed()) << result.Message();

    // GetBranding gives the base sum; after a brandKit read it is cast to the concrete BrandKit to
    // reach its strings.
    const auto& brandKit = static_cast<const BrandKit&>(*root.GetBranding());
    // The three strings come in reversed, so "b" + "h" + "o" == "bho" shows that each one landed
    // in its own field.
    EXPECT_EQ(brandKit.GetBrandId() + brandKit.GetHash() + brandKit.GetOwnerId(), "bho");
    EXPECT_TRUE(brandKit.IsBrandIdPresent() && brandKit.IsHashPresent() && brandKit.IsOwnerIdPresent());
    // The theme colours are an optional holding a pointer, hence the double dereference. "#000001"
    // reads as blue 1 and "#FF0000" as red 0xFF.
    const auto& colors = static_cast<const FixedThemeColors&>(**root.GetDocumentStyle().GetThemeColors());
    EXPECT_EQ(colors.GetColor1().blue, 1);
    EXPECT_EQ(colors.GetColor4().red, 0xFF);
    const auto& chart = static_cast<const ChartPdfStyle&>(**root.GetDocumentStyle().GetChartStyle());
    // labelColor sits first in the shuffled dark theme; its "#080808" must still read as green 8.
    EXPECT_EQ(chart.GetDarkStyle().GetLabelColor().green, 8);

    // The expected text uses the unshuffled helpers, so it is the declaration-ordered form.
    EXPECT_EQ(BodyText(root),
              BodyText(InDocumentStyle(InXFields(ChartStyleField(ChartTheme("darkStyle", kEightColors) +
                                                            ChartTheme("lightStyle", kEightColors)) +
                                                 ThemeColorsField(kFiveColors))) +
                       BrandKitField(XField("brandId", R"(<xString value="b"/>)") +
                                XField("hash", R"(<xString value="h"/>)") +
                                XField("ownerId", R"(<xString value="o"/>)"))));
}

// A malformed body must give exactly this first message. unknownItem says whether HasUnknownItems
// is also set, which is true only for the unknown-field and unknown-constructor cases.
TEST(DocumentStyleXmlTest, FirstProblemGivesItsMessage) {
    struct Case {
        std::string body;
        const char* message;
        bool unknownItem;
    };
    const std::string withoutColor3 = XColor("color1", "#000000") + XColor("color2", "#000000") +
                                      XColor("color4", "#000000") + XColor("color5", "#000000");
    const std::string withoutColors2And4 =
        XColor("color1", "#000000") + XColor("color3", "#000000") + XColor("color5", "#000000");
    // Cuts kEightColors just before its last field, labelColor, leaving seven colours.
    std::string withoutLabel = kEightColors.substr(0, kEightColors.find("<xField name=\"labelColor\""));
    std::string withoutBackgroundAndData3 = XColor("axisColor", "#010101") + XColor("dataColor1", "#030303") +
                                            XColor("dataColor2", "#040404") + XColor("dataColor4", "#060606") +
                                            XColor("dataColor5", "#070707") + XColor("labelColor", "#080808");
    // Where several required fields are missing, the first in declaration order is named: without
    // color2 and color4 the message names color2. Type names are matched case for case, so
    // "ThemeColors" and "Branding" fail.
    const Case cases[] = {
        // Document style.
        {InDocumentStyle("<themeColors><xNothing/></themeColors>"), "xField required instead of field: themeColors",
         false},
        {InDocumentStyle(InXFields(XField("fontClasses", "<xArray/>"))),
         "field should not appear as xField: fontClasses", false},
        {InDocumentStyle("<styleDeclarations><xArray/></styleDeclarations>"), "invalid array", false},
        {"<documentStyle><xRecord type=\"documentStyle\"/></documentStyle>",
         "invalid record type: xRecord - expected: documentStyle", false},
        {InDocumentStyle(InXFields(XField("themeColors", "<nothing/>"))), "invalid xMaybe value", false},
        // Theme colours.
        {InDocumentStyle(InXFields(ThemeColorsField(withoutColor3))), "missing required field: color3", false},
        {InDocumentStyle(InXFields(ThemeColorsField(withoutColors2And4))), "missing required field: color2", false},
        {InDocumentStyle(InXFields(ThemeColorsField(XColor("color1", "#12345") + kFiveColors.substr(kFiveColors.find(
                                                                                "<xField name=\"color2\""))))),
         "Invalid color value", false},
        {InDocumentStyle(InXFields(ThemeColorsField(XField("color6", R"(<xColor value="#000000"/>)") + kFiveColors))),
         "unknown field: color6", true},
        {InDocumentStyle(InXFields(XField("themeColors", "<xJust><fixedThemeColors/></xJust>"))),
         "xConstructor is required", false},
        {InDocumentStyle(InXFields(XField(
             "themeColors", R"(<xJust><xConstructor name="fixedThemeColors" type="colorPaletteInfo"/></xJust>)"))),
         "invalid xConstructor type: colorPaletteInfo - expected: themeColors", false},
        {InDocumentStyle(InXFields(
             XField("themeColors", R"(<xJust><xConstructor name="fixedThemeColors" type="ThemeColors"/></xJust>)"))),
         "invalid xConstructor type: ThemeColors - expected: themeColors", false},
        {InDocumentStyle(InXFields(
             XField("themeColors", R"(<xJust><xConstructor name="gradientTheme" type="themeColors"/></xJust>)"))),
         "unknown constructor: gradientTheme", true},
        // Colour palettes.
        {InDocumentStyle(InXFields(XField(
             "colorPaletteInfo", R"(<xJust><xConstructor name="colorPaletteById" type="colorPaletteInfo"/></xJust>)"))),
         "missing required field: colorPaletteId", false},
        {InDocumentStyle(InXFields(XField(
             "colorPaletteInfo", R"(<xJust><xConstructor name="colorPaletteByName" type="colorPaletteInfo"/></xJust>)"))),
         "unknown constructor: colorPaletteByName", true},
        // Chart styles.
        {InDocumentStyle(InXFields(ChartStyleField(ChartTheme("darkStyle", kEightColors)))),
         "missing required field: lightStyle", false},
        {InDocumentStyle(InXFields(ChartStyleField(""))), "missing required field: darkStyle", false},
        {InDocumentStyle(InXFields(ChartStyleField(ChartTheme("darkStyle", withoutLabel) +
                                              ChartTheme("lightStyle", kEightColors)))),
         "missing required field: labelColor", false},
        {InDocumentStyle(InXFields(ChartStyleField(ChartTheme("darkStyle", withoutBackgroundAndData3) +
                                              ChartTheme("lightStyle", kEightColors)))),
         "missing required field: backgroundColor", false},
        {InDocumentStyle(InXFields(ChartStyleField(ChartTheme("darkStyle", kEightColors, "chartStyleTheme") +
                                              ChartTheme("lightStyle", kEightColors)))),
         "invalid record type: chartStyleTheme - expected: chartPdfStyleTheme", false},
        {InDocumentStyle(InXFields(ChartStyleField(XField("darkStyle", "<chartPdfStyleTheme/>") +
                                              ChartTheme("lightStyle", kEightColors)))),
         "invalid xRecord element: chartPdfStyleTheme", false},
        {InDocumentStyle(InXFields(
             XField("chartStyle", R"(<xJust><xConstructor name="chartSvgStyle" type="chartStyle"/></xJust>)"))),
         "unknown constructor: chartSvgStyle", true},
        // Branding.
        {BrandKitField(XField("brandId", R"(<xString value="b"/>)") + XField("ownerId", R"(<xString value="o"/>)")),
         "missing required field: hash", false},
        {BrandingField("<brandKit/>"), "xConstructor is required", false},
        {BrandingField(R"(<xConstructor name="brandKit" type="Branding"/>)"),
         "invalid xConstructor type: Branding - expected: branding", false},
        {"<branding><noBrandKit/></branding>", "xField required instead of field: branding", false},
    };
    // Each case reads into a fresh root, so nothing carries over from one body to the next.
    for (const Case& c : cases) {
        talvo root;
        const DeserializeResult result = ReadBody(c.body, root);
        EXPECT_EQ(result.Message(), c.message) << c.body;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.body;
    }
}

// An empty documentStyle record marks the root's field present but none of its own fields; the
// optional fields read without a value and the arrays read empty.
TEST(DocumentStyleXmlTest, EmptyDocumentStyleReadsWithNothingSet) {
    talvo root;
    ASSERT_FALSE(ReadBody(InDocumentStyle(""), root).Failed());
    EXPECT_TRUE(root.IsDocumentStylePresent());
    documentStyle::VisitFields([](const FieldInfo& info, auto, auto field) { EXPECT_FALSE(field.present) << info.name; },
                               root.GetDocumentStyle());
    const documentStyle& style = root.GetDocumentStyle();
    EXPECT_FALSE(style.GetChartStyle() || style.GetColorPaletteInfo() || style.GetThemeColors() ||
                 style.GetTopicSnippets());
    EXPECT_TRUE(style.GetStyleDeclarations().empty() && style.GetFontClasses().empty() &&
                style.GetFontFamilies().empty());
}

// An unknown branding constructor is kept rather than dropped. The read reports and flags it, the
// root holds a kind numbered 2 after noBrandKit (0) and brandKit (1), the tag is kept byte for
// byte, and the same body is written back.
TEST(DocumentStyleXmlTest, UnknownBrandingStaysInTheRootAndIsWrittenBack) {
    talvo root;
    const std::string body = BrandingField(R"(<xConstructor name="brandKitV2" type="branding"/>)");
    const DeserializeResult result = ReadBody(body, root);
    EXPECT_EQ(result.Message(), "unknown constructor: brandKitV2");
    EXPECT_TRUE(result.HasUnknownItems());
    ASSERT_EQ(root.GetBranding()->GetKind(), 2);
    EXPECT_STREQ(static_cast<const UnknownBranding&>(*root.GetBranding()).GetTag(), "brandKitV2");
    EXPECT_EQ(BodyText(root), BodyText(body));
}

// WrittenSum writes a sum value on its own, in a plain surrounding. Unknown tags, even an empty
// one or one with '&', still come out as an xConstructor carrying the sum's type, with '&' escaped
// as &amp;; DomText decodes that on both sides.
TEST(DocumentStyleXmlTest, UnknownVariantsAreWrittenInTheExtendedFormEvenInAPlainSurrounding) {
    EXPECT_EQ(WrittenSum(Branding::Create("brandKitV2")),
              DomText(R"(<xConstructor name="brandKitV2" type="branding"/>)"));
    EXPECT_EQ(WrittenSum(ThemeColors::Create("gradientTheme")),
              DomText(R"(<xConstructor name="gradientTheme" type="themeColors"/>)"));
    EXPECT_EQ(WrittenSum(ColorPaletteInfo::Create("a&b")),
              DomText(R"(<xConstructor name="a&amp;b" type="colorPaletteInfo"/>)"));
    EXPECT_EQ(WrittenSum(ChartStyle::Create("")), DomText(R"(<xConstructor name="" type="chartStyle"/>)"));
    // The listed variants take the plain form there.
    EXPECT_EQ(WrittenSum(Branding::Create("noBrandKit")), DomText("<noBrandKit/>"));
}

TEST(DocumentStyleXmlTest, NewVariantsHaveNothingPresent) {
    // `created` is taken by value, so each call reads into its own empty holder and only the
    // message is returned.
    auto readBack = [](const std::string& text, auto created) {
        return testing::ReadSum(text, created).Message();
    };
    // A newly created variant has no field present, so it writes as an empty plain element, and
    // reading that element back stops at its first required field.
    const std::string fixedText = WrittenSum(ThemeColors::Create("fixedThemeColors"));
    const std::string paletteText = WrittenSum(CreateColorPaletteInfoByIndex(0));
    const std::string chartText = WrittenSum(CreateChartStyleByIndex(0));
    const std::string brandText = WrittenSum(CreateBrandingByIndex(1));
    EXPECT_EQ(fixedText, DomText("<fixedThemeColors/>"));
    // Creating by index 0 and creating by name give the same variant, hence the same text.
    EXPECT_EQ(WrittenSum(CreateThemeColorsByIndex(0)), fixedText);
    EXPECT_EQ(readBack("<fixedThemeColors/>", UniquePtr<ThemeColors>()), "missing required field: color1");
    EXPECT_EQ(paletteText, DomText("<colorPaletteById/>"));
    EXPECT_EQ(readBack("<colorPaletteById/>", UniquePtr<ColorPaletteInfo>()),
              "missing required field: colorPaletteId");
    EXPECT_EQ(chartText, DomText("<chartPdfStyle/>"));
    EXPECT_EQ(WrittenSum(ChartStyle::Create("chartPdfStyle")), chartText);
    EXPECT_EQ(readBack("<chartPdfStyle/>", UniquePtr<ChartStyle>()), "missing required field: darkStyle");
    EXPECT_EQ(brandText, DomText("<brandKit/>"));

    // Indexes past the listed variants, and negative ones, give nullptr: one listed variant each
    // for the first three sums and two for branding.
    EXPECT_EQ(CreateThemeColorsByIndex(1), nullptr);
    EXPECT_EQ(CreateColorPaletteInfoByIndex(1), nullptr);
    EXPECT_EQ(CreateChartStyleByIndex(1), nullptr);
    EXPECT_EQ(CreateBrandingByIndex(2), nullptr);
    EXPECT_EQ(CreateBrandingByIndex(-1), nullptr);
}

// Only the colours that are set are written, so a theme with axis and label colours writes just
// those two. Because every value is listed, the output is in plain form, and reading it back stops
// at backgroundColor, the first missing colour in declaration order.
TEST(DocumentStyleXmlTest, PartlySetChartThemeWritesOnlyItsColours) {
    chartPdfStyleTheme theme;
    theme.SetAxisColor(Color{0x12, 0x34, 0x56});
    theme.SetLabelColor(Color{0xAB, 0, 0x0F});
    auto chart = std::make_unique<ChartPdfStyle>();
    chart->SetDarkStyle(theme);
    chart->SetLightStyle(theme);
    EXPECT_TRUE(chart->GetDarkStyle().IsAxisColorPresent());  // the setter copies the flags too
    // Moves the concrete chart style into a base-typed holder, the form WrittenSum and ReadSum
    // take.
    const UniquePtr<ChartStyle> value = std::move(chart);

    const std::string plain = R"(<chartPdfStyle><darkStyle><chartPdfStyleTheme>
        <axisColor><color value="#123456"/></axisColor>
        <labelColor><color value="#AB000F"/></labelColor>
    </chartPdfStyleTheme></darkStyle><lightStyle><chartPdfStyleTheme>
        <axisColor><color value="#123456"/></axisColor>
        <labelColor><color value="#AB000F"/></labelColor>
    </chartPdfStyleTheme></lightStyle></chartPdfStyle>)";
    EXPECT_EQ(WrittenSum(value), DomText(plain));
    UniquePtr<ChartStyle> back;
    // `back` is reused below; only the messages are compared.
    EXPECT_EQ(testing::ReadSum(plain, back).Message(), "missing required field: backgroundColor");

    // A plain record element of another name.
    EXPECT_EQ(testing::ReadSum("<chartPdfStyle><darkStyle><chartTheme/></darkStyle><lightStyle/></chartPdfStyle>", back).Message(),
              "invalid record type: chartTheme - expected: chartPdfStyleTheme");
}

}  // namespace
}  // namespace talvo::tinyzdom2
