// Style declarations and their style blocks in XML: the forms that read and write back
// unchanged, the first message for each malformed one, and what a read leaves in the model.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tests/ModelXml.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::BodyText;
using testing::ReadBody;

// Wraps declaration items in the styleDeclarations array of the documentStyle record. The doubled
// element is the field name followed by its record type.
std::string InDeclarations(const std::string& items) {
    return "<documentStyle><documentStyle><styleDeclarations><array>" + items +
           "</array></styleDeclarations></documentStyle></documentStyle>";
}

// One styleDeclaration: block is the style block's contents, selector is the simpleSelector text
// ("*" by default), and more is appended after the selector, such as an xFields element.
std::string Declaration(const std::string& block, const std::string& selector = "*", const std::string& more = "") {
    return "<styleDeclaration><styleBlock><styleBlock>" + block +
           "</styleBlock></styleBlock><styleSelector><simpleSelector value=\"" + selector +
           "\"/></styleSelector>" + more + "</styleDeclaration>";
}

// Shorthand for the declaration list read into a root.
const std::vector<styleDeclaration>& Declarations(const talvo& root) {
    return root.GetDocumentStyle().GetStyleDeclarations();
}

// Each case is read into a fresh root, and the written body must equal the input put through the
// same BodyText. That covers Nothing fields, -Infinity, NaN, empty strings, nested xConstructor
// values and every selector form, including a bare "#".
TEST(StyleDeclarationXmlTest, FormsThatReadAndWriteBackUnchanged) {
    const std::string cases[] = {
        Declaration(""),
        Declaration("<padding><nothing/></padding>"),
        Declaration(R"(
            <alpha><double value="0.29999999999999999"/></alpha>
            <backgroundColor><color value="#0A0B0C"/></backgroundColor>
            <borderThickness><double value="-Infinity"/></borderThickness>
            <displayBackground><bool value="false"/></displayBackground>
            <fillType><fillType value="radial"/></fillType>
            <fontClass><string value=""/></fontClass>
            <thickness><nothing/></thickness>
            <xFields>
              <xField name="attachPadding"><xJust><xDouble value="2"/></xJust></xField>
              <xField name="colorFilter"><xJust><xConstructor name="solidColorBlend" type="colorFilter">
                <xField name="blendAlpha"><xDouble value="0.5"/></xField>
                <xField name="blendColor"><xColor value="#FF8000"/></xField>
              </xConstructor></xJust></xField>
              <xField name="cornerRadius"><xNothing/></xField>
              <xField name="deprecatedBackgroundPaddingVertical"><xJust><xDouble value="NaN"/></xJust></xField>
            </xFields>)"),
        Declaration("", "*", R"(<xFields><xField name="hasFeatureTint"><xBool value="true"/></xField></xFields>)"),
        Declaration("<radius><double value=\"1\"/></radius>", "#intro",
                    R"(<xFields><xField name="hasFeatureCornerRadius"><xBool value="false"/></xField>)"
                    R"(<xField name="hasFeatureTint"><xBool value="false"/></xField></xFields>)") +
            Declaration("", ".big") + Declaration("", "zText") + Declaration("", "zText.title-background") +
            Declaration("", "#"),
    };
    for (const std::string& items : cases) {
        talvo root;
        const DeserializeResult result = ReadBody(InDeclarations(items), root);
        // Stops at the first case that fails to read and prints its items.
        ASSERT_FALSE(result.Failed()) << result.Message() << "\n" << items;
        EXPECT_EQ(BodyText(root), BodyText(InDeclarations(items)));
    }
}

// One read, three declarations: a type.class selector with only padding set to Nothing, an empty
// id selector, and a universal one with hasFeatureTint set.
TEST(StyleDeclarationXmlTest, WhatTheReaderLeavesInTheModel) {
    talvo root;
    const std::string items = Declaration("<padding><nothing/></padding>", "zText.big") + Declaration("", "#") +
                              Declaration("", "*", R"(<xFields><xField name="hasFeatureTint"><xBool value="true"/>)"
                                                   R"(</xField></xFields>)");
    ASSERT_FALSE(ReadBody(InDeclarations(items), root).Failed());
    const auto& declarations = Declarations(root);
    ASSERT_EQ(declarations.size(), 3u);

    const StyleBlock& first = declarations[0].GetStyleBlock();
    // VisitFields calls the lambda once per StyleBlock field with its info and a view holding
    // present and value. Only padding may be present, and no field may hold a value.
    StyleBlock::VisitFields(
        [](const FieldInfo& info, auto, auto field) {
            EXPECT_EQ(field.present, std::string(info.name) == "padding") << info.name;
            EXPECT_FALSE(field.value.has_value()) << info.name;
        },
        first);
    const SimpleSelector& typeAndClass = declarations[0].GetStyleSelector();
    // The text "zText.big" is split at the dot into type and className.
    EXPECT_EQ(typeAndClass.kind, 4);
    EXPECT_EQ(typeAndClass.type, "zText");
    EXPECT_EQ(typeAndClass.className, "big");
    // hasFeatureTint was not given, so it is not present and its getter returns false.
    EXPECT_FALSE(declarations[0].IsHasFeatureTintPresent());
    EXPECT_FALSE(declarations[0].GetHasFeatureTint());

    EXPECT_EQ(declarations[1].GetStyleSelector().kind, 1);  // an id selector with an empty id
    EXPECT_EQ(declarations[1].GetStyleSelector().id, "");

    // Set through xFields, it is present and true, while the other feature flag stays absent.
    EXPECT_TRUE(declarations[2].IsHasFeatureTintPresent());
    EXPECT_TRUE(declarations[2].GetHasFeatureTint());
    EXPECT_FALSE(declarations[2].IsHasFeatureCornerRadiusPresent());
}

// Each row is read alone into a fresh root and must give exactly this first message and
// unknown-item flag. Later fields such as hasFeatureTint, colorFilter and cornerRadius belong in
// xFields, and base fields must not appear there. Values inside xFields use x tags, and an xMaybe
// needs xJust or xNothing. Record and enum type names are case-sensitive. Only unknown names
// (opacity, sepia, diagonal in an xEnum) set the unknown-item flag.
TEST(StyleDeclarationXmlTest, FirstProblemGivesItsMessage) {
    struct Case {
        std::string items;
        const char* message;
        bool unknownItem;
    };
    // A valid selector for rows that leave it out of Declaration.
    const std::string selector = R"(<styleSelector><simpleSelector value="*"/></styleSelector>)";
    const Case cases[] = {
        {R"(<styleDeclaration><styleBlock><styleBlock/></styleBlock></styleDeclaration>)",
         "missing required field: styleSelector", false},
        {"<styleDeclaration>" + selector + "</styleDeclaration>", "missing required field: styleBlock", false},
        {R"(<styleDeclaration><styleBlock><styleBlock/></styleBlock><styleSelector><simpleSelector/></styleSelector>)"
         R"(</styleDeclaration>)",
         "Invalid simpleSelector value", false},
        {R"(<styleDeclaration><styleBlock><styleBlock/></styleBlock><styleSelector><string value="*"/></styleSelector>)"
         R"(</styleDeclaration>)",
         "Invalid tag for primitive value: string, expected: simpleSelector", false},
        {Declaration("", "*", R"(<hasFeatureTint><bool value="true"/></hasFeatureTint>)"),
         "xField required instead of field: hasFeatureTint", false},
        {"<styleDeclaration>" + selector +
             R"(<xFields><xField name="styleBlock"><xRecord type="styleBlock"/></xField></xFields></styleDeclaration>)",
         "field should not appear as xField: styleBlock", false},
        {Declaration("", "*", R"(<xFields><xField name="hasFeatureTint"><bool value="true"/></xField></xFields>)"),
         "Invalid tag for primitive value: bool, expected: xBool", false},
        {R"(<styleDeclaration><styleBlock><styleBlok/></styleBlock>)" + selector + "</styleDeclaration>",
         "invalid record type: styleBlok - expected: styleBlock", false},
        {R"(<styleDeclaration><styleBlock><StyleBlock/></styleBlock>)" + selector + "</styleDeclaration>",
         "invalid record type: StyleBlock - expected: styleBlock", false},
        {R"(<styleDecl/>)", "invalid record type: styleDecl - expected: styleDeclaration", false},
        {Declaration("<opacity><double value=\"1\"/></opacity>"), "unknown field: opacity", true},
        {Declaration("<colorFilter><noColorFilter/></colorFilter>"), "xField required instead of field: colorFilter",
         false},
        {Declaration(R"(<xFields><xField name="alpha"><xJust><xDouble value="1"/></xJust></xField></xFields>)"),
         "field should not appear as xField: alpha", false},
        {Declaration(R"(<xFields><xField name="colorFilter"><nothing/></xField></xFields>)"), "invalid xMaybe value",
         false},
        {Declaration(R"(<xFields><xField name="cornerRadius"><xDouble value="1"/></xField></xFields>)"),
         "invalid xMaybe value", false},
        {Declaration(R"(<xFields><xField name="colorFilter"><xJust><noColorFilter/></xJust></xField></xFields>)"),
         "xConstructor is required", false},
        {Declaration(R"(<xFields><xField name="colorFilter"><xJust><xConstructor name="sepia" type="colorFilter"/>)"
                     R"(</xJust></xField></xFields>)"),
         "unknown constructor: sepia", true},
        {Declaration(R"(<alpha><double value="x"/></alpha>)"), "Invalid double value", false},
        {Declaration(R"(<alpha><xJust><xDouble value="1"/></xJust></alpha>)"),
         "Invalid tag for primitive value: xJust, expected: double", false},
        {Declaration(R"(<color><color value="#abc"/></color>)"), "Invalid color value", false},
        {Declaration(R"(<fillType><fillType value="diagonal"/></fillType>)"),
         "xEnum is required to hold this value: diagonal", false},
        {Declaration(R"(<fillType><xEnum type="fillType" value="diagonal"/></fillType>)"),
         "unknown enum value: diagonal", true},
        {Declaration(R"(<fillType><xEnum type="FillType" value="linear"/></fillType>)"),
         "invalid xEnum type: FillType - expected: fillType", false},
        // The first failing declaration ends the read; later ones are not looked at.
        {Declaration("<alpha/>") + Declaration("<mystery/>"), "missing child element in <alpha>", false},
    };
    // A fresh root for each row, so no state carries over between rows.
    for (const Case& c : cases) {
        talvo root;
        const DeserializeResult result = ReadBody(InDeclarations(c.items), root);
        EXPECT_EQ(result.Message(), c.message) << c.items;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.items;
    }
}

// A default declaration has nothing present and writes only its opening tag. Reading the empty
// element reports the missing styleBlock, even though styleSelector is missing too.
TEST(StyleDeclarationXmlTest, UnsetDeclarationWritesEmptyAndDoesNotReadBack) {
    const styleDeclaration declaration;
    EXPECT_EQ(testing::WrittenRecord(declaration), "<styleDeclaration>\n");
    styleDeclaration back;
    EXPECT_EQ(testing::ReadRecord("<styleDeclaration/>", back).Message(), "missing required field: styleBlock");
}

// An unknown value inside an xEnum fails the read, and its declaration is dropped. A FillType set
// from unknown text still writes, in the xEnum form.
TEST(StyleDeclarationXmlTest, UnknownFillTypeFailsTheReadAndWritesAsXEnum) {
    talvo root;
    const std::string items = Declaration(R"(<fillType><xEnum type="fillType" value="conic"/></fillType>)");
    EXPECT_EQ(ReadBody(InDeclarations(items), root).Message(), "unknown enum value: conic");
    ASSERT_EQ(Declarations(root).size(), 0u);  // the failing item is dropped from its list

    StyleBlock block;
    // SetFromText keeps text it does not recognise, so that the write below can give it back.
    block.MutableFillType().emplace().SetFromText("conic");
    EXPECT_EQ(testing::WrittenRecord(block),
              testing::DomText(R"(<styleBlock><fillType><xEnum type="fillType" value="conic"/></fillType></styleBlock>)"));
}

}  // namespace
}  // namespace talvo::tinyzdom2
