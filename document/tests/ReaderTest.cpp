// The document reader: bad documents in, the exact first message out; what the model holds after
// a failure; the forms it accepts beyond those the writer produces.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

// Feeds malformed and unusual documents to xml::ReadDocumentFromString and checks the first
// message, the unknown-item flag and the model left afterwards. Both Read helpers wrap that call:
// one keeps the caller's model for inspection and the other reads into a throwaway root.
// kMessageCases pairs each document with its exact message and flag, and the remaining tests cover
// excessive nesting, forms the reader accepts beyond the written ones, defaults left where the
// document is silent, and what a failed read leaves behind.
DeserializeResult Read(const std::string& text, talvo& root) { return xml::ReadDocumentFromString(text, root); }

DeserializeResult Read(const std::string& text) {
    talvo root;
    return Read(text, root);
}

// One bad document with the exact message its first problem must produce.
struct MessageCase {
    const char* document;
    const char* message;
    // Expected result of HasUnknownItems; it is true in just the cases whose message begins with
    // unknown, where the document names a field, xField, enum value or constructor the model
    // lacks.
    bool unknownItem;
};

// Messages are compared exactly, so any change in the reader's wording has to be made here too.
// Several cases differ only in form: grouping given as a plain element fails because it needs an
// xField, while aspectRatio given as an xField fails the other way. Likewise the value on in a
// plain aspectRatio element asks for xEnum and is not flagged, but the same value inside xEnum is
// reported as unknown and flagged.
const MessageCase kMessageCases[] = {
    // Parsing and the document element.
    {"", "XML_ERROR_EMPTY_DOCUMENT", false},
    {"<talvo><a></talvo>", "XML_ERROR_MISMATCHED_ELEMENT (str1=XMLElement name=a)", false},
    {"<talvo>\n<a x='1' x='2'/></talvo>", "XML_ERROR_PARSING_ATTRIBUTE (str1=XMLElement name=a)", false},
    {"<!-- only a comment -->", "Root XML element is null", false},
    {R"(<xRecord type="talvo"/>)", "invalid record type: xRecord - expected: talvo", false},
    {R"(<Talvo/>)", "invalid record type: Talvo - expected: talvo", false},
    // Matching fields.
    {R"(<talvo><mystery/></talvo>)", "unknown field: mystery", true},
    {R"(<talvo><AspectRatio/></talvo>)", "unknown field: AspectRatio", true},
    {R"(<talvo><xField name="talvoType"><xEnum type="TalvoType" value="kesto"/></xField></talvo>)",
     "unknown field: xField", true},
    {R"(<talvo><grouping><grouping value="on"/></grouping></talvo>)", "xField required instead of field: grouping",
     false},
    {R"(<talvo><aspectRatio><aspectRatio value="off"/></aspectRatio><aspectRatio/></talvo>)",
     "field already defined: aspectRatio", false},
    {R"(<talvo><xFields/><xFields/></talvo>)", "found multiple <xFields> in the same element", false},
    {R"(<talvo><xFields><xField name="aspectRatio"><aspectRatio value="off"/></xField></xFields></talvo>)",
     "field should not appear as xField: aspectRatio", false},
    {R"(<talvo><xFields><xField name="nothing"/></xFields></talvo>)", "unknown xField: nothing", true},
    {R"(<talvo><xFields><xField name="grouping"/><xField name="grouping"/></xFields></talvo>)",
     "xField already defined: grouping", false},
    {R"(<talvo><xFields><grouping/></xFields></talvo>)", "expected xField instead of grouping", false},
    {R"(<talvo><xFields><xField/></xFields></talvo>)", "missing 'name' attribute on xField", false},
    {R"(<talvo><templateInfo><templateInfo/></templateInfo></talvo>)", "missing required field: baseId", false},
    {R"(<talvo><templateInfo><templateInfo><baseId><string value="b"/></baseId></templateInfo></templateInfo></talvo>)",
     "missing required field: themeId", false},
    // One value per field.
    {R"(<talvo><aspectRatio>off</aspectRatio></talvo>)", "missing child element in <aspectRatio>", false},
    {R"(<talvo><aspectRatio><aspectRatio value="off"/><aspectRatio value="off"/></aspectRatio></talvo>)",
     "too many child elements in <aspectRatio>", false},
    {R"(<talvo><xFields><xField name="grouping"/></xFields></talvo>)", "missing child element in <xField>", false},
    // Primitives, lists and optional values.
    {R"(<talvo><templateInfo><templateInfo><baseId><int value="1"/></baseId><themeId/></templateInfo></templateInfo></talvo>)",
     "Invalid tag for primitive value: int, expected: string", false},
    {R"(<talvo><xFields><xField name="pathStartPointToken"><xJust><xRecord type="pathStartPointToken">)"
     R"(<xField name="id"><string value="s"/></xField></xRecord></xJust></xField></xFields></talvo>)",
     "Invalid tag for primitive value: string, expected: xString", false},
    {R"(<talvo><zObjects><list/></zObjects></talvo>)", "invalid array", false},
    {R"(<talvo><xFields><xField name="editorPath"><xConstructor name="editorPathV1" type="editorPath">)"
     R"(<xField name="steps"><array/></xField></xConstructor></xField></xFields></talvo>)",
     "invalid xArray", false},
    {R"(<talvo><xFields><xField name="pathStartPointToken"><nothing/></xField></xFields></talvo>)",
     "invalid xMaybe value", false},
    {R"(<talvo><xFields><xField name="pathStartPointToken"><xJust/></xField></xFields></talvo>)",
     "missing child element in <xJust>", false},
    {R"(<talvo><templateInfo><xNothing/></templateInfo></talvo>)",
     "invalid record type: xNothing - expected: templateInfo", false},
    {R"(<talvo><xFields><xField name="pathStartPointToken"><xJust><pathStartPointToken/></xJust></xField></xFields></talvo>)",
     "invalid xRecord element: pathStartPointToken", false},
    {R"(<talvo><xFields><xField name="pathStartPointToken"><xJust><xRecord/></xJust></xField></xFields></talvo>)",
     "missing xRecord type", false},
    // Enums.
    {R"(<talvo><xFields><xField name="talvoType"><talvoType value="kesto"/></xField></xFields></talvo>)",
     "invalid tag for xEnum: talvoType", false},
    {R"(<talvo><aspectRatio><grouping value="off"/></aspectRatio></talvo>)", "invalid enum: grouping", false},
    {R"(<talvo><aspectRatio><xEnum value="off"/></aspectRatio></talvo>)", "missing type in xEnum", false},
    {R"(<talvo><aspectRatio><xEnum type="AspectRatio" value="off"/></aspectRatio></talvo>)",
     "invalid xEnum type: AspectRatio - expected: aspectRatio", false},
    {R"(<talvo><xFields><xField name="talvoType"><xEnum type="talvoType" value="kesto"/></xField></xFields></talvo>)",
     "invalid xEnum type: talvoType - expected: TalvoType", false},
    {R"(<talvo><aspectRatio><aspectRatio/></aspectRatio></talvo>)", "missing enum value", false},
    {R"(<talvo><aspectRatio><aspectRatio value="off"><!-- c --></aspectRatio></aspectRatio></talvo>)",
     "enum should not have any child elements", false},
    {R"(<talvo><aspectRatio><aspectRatio value="off">x</aspectRatio></aspectRatio></talvo>)",
     "enum should not have any child elements", false},
    {R"(<talvo><aspectRatio><aspectRatio value="on"/></aspectRatio></talvo>)",
     "xEnum is required to hold this value: on", false},
    {R"(<talvo><aspectRatio><aspectRatio value="Off"/></aspectRatio></talvo>)",
     "xEnum is required to hold this value: Off", false},
    {R"(<talvo><aspectRatio><xEnum type="aspectRatio" value="on"/></aspectRatio></talvo>)",
     "unknown enum value: on", true},
    // Sums.
    {R"(<talvo><zObjects><array><zHologram/></array></zObjects></talvo>)",
     "unknown constructor requires xConstructor tag: zHologram", true},
    {R"(<talvo><zObjects><array><xConstructor name="zHologram" type="zObject"/></array></zObjects></talvo>)",
     "unknown constructor: zHologram", true},
    {R"(<talvo><xFields><xField name="editorPath"><editorPathV1/></xField></xFields></talvo>)",
     "xConstructor is required", false},
    {R"(<talvo><zObjects><array><xConstructor/></array></zObjects></talvo>)", "missing type in xConstructor", false},
    {R"(<talvo><zObjects><array><xConstructor type="zObject"/></array></zObjects></talvo>)",
     "missing name in xConstructor", false},
    {R"(<talvo><zObjects><array><xConstructor name="zGroup" type="ZObject"/></array></zObjects></talvo>)",
     "invalid xConstructor type: ZObject - expected: zObject", false},
    {R"(<talvo><zObjects><array><zGroup/></array></zObjects></talvo>)", "missing required field: id", false},
    // The first problem in reading order: all fields of an element are matched before any value
    // is read, and values are read in table order.
    {R"(<talvo><aspectRatio><bogus/></aspectRatio><mystery/></talvo>)", "unknown field: mystery", true},
    {R"(<talvo><zObjects><array><zHologram/></array></zObjects><aspectRatio><aspectRatio value="x"/></aspectRatio></talvo>)",
     "xEnum is required to hold this value: x", false},
    // Document text in messages cannot start a line or a terminal sequence of its own.
    {"<talvo><xFields><xField name=\"a&#10;ERROR&#9;forged\"/></xFields></talvo>",
     "unknown xField: a\\x0AERROR\\x09forged", true},
    {"<talvo><x\xC2\x9B" "31m/></talvo>", "unknown field: x\\u009B31m", true},
    {"<talvo><aspectRatio><aspectRatio value=\"&#xD;&#x85;\xE2\x80\xA8\"/></aspectRatio></talvo>",
     "xEnum is required to hold this value: \\x0D\\u0085\\u2028", false},
};

// EXPECT rather than ASSERT lets every case run, and each failure prints the document it came
// from.
TEST(ReaderTest, FirstProblemGivesItsMessage) {
    // Every case reads into a fresh root, so the cases do not affect one another and their order
    // does not matter.
    for (const MessageCase& c : kMessageCases) {
        DeserializeResult result = Read(c.document);
        EXPECT_TRUE(result.Failed()) << c.document;
        EXPECT_EQ(result.Message(), c.message) << c.document;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.document;
    }
}

// Opens 200 nested array elements and never closes them; the depth error is the one reported, so
// the nesting limit is reached before the parser gets to the end of the text.
TEST(ReaderTest, TooDeepDocumentFailsClearly) {
    std::string text = "<talvo><zObjects>";
    for (int i = 0; i < 200; ++i) {
        text += "<array>";
    }
    DeserializeResult result = Read(text);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(result.Message(), "XML_ELEMENT_DEPTH_EXCEEDED (str1=Element nesting is too deep.)");
}

TEST(ReaderTest, AcceptsEveryFormTheFormatAllows) {
    // Any field order, the xFields holder anywhere, attributes the reader does not look at, a
    // declaration, a version-1 constructor in the plain form and an xConstructor for a version-0 one.
    const char* text = R"(<?xml version="1.0"?>
        <talvo version="7">
          <xFields><xField name="talvoType"><xEnum type="TalvoType" value="converted-from-moren"/></xField></xFields>
          <zObjects><array>
            <zShape><id><string value="s"/></id><shapeType><shapeType value="triangle"/></shapeType></zShape>
            <xConstructor name="zGroup" type="zObject" extra="1"><xField name="id"><xString value="g"/></xField></xConstructor>
          </array></zObjects>
          <!-- comment -->
          <aspectRatio note="x"><aspectRatio value="4:3"/></aspectRatio>
          <templateInfo><nothing anything="1"><ignored/></nothing></templateInfo>
        </talvo>)";
    // Apart from the declaration and comment, every part of this document is one the reader must
    // accept without a message.
    talvo root;
    DeserializeResult result = Read(text, root);
    ASSERT_FALSE(result.Failed()) << result.Message();
    // The hyphenated value resolves through the xEnum form that talvoType requires, even though it
    // sits in an xFields holder placed first.
    EXPECT_EQ(root.GetTalvoType().GetValue(), TalvoType::kConvertedFromMoren);
    EXPECT_EQ(root.GetAspectRatio().GetValue(), AspectRatio::k4_3);
    ASSERT_EQ(root.GetZObjects().size(), 2u);
    // The first object comes from the plain zShape form and the second from an xConstructor, and
    // both land in the list in document order.
    EXPECT_EQ(static_cast<const ZShape&>(*root.GetZObjects()[0]).GetShapeType().GetValue(), ShapeType::kTriangle);
    EXPECT_EQ(root.GetZObjects()[1]->GetId(), "g");
    // The nothing element with its extra attribute and ignored child reads as an empty optional
    // that is still marked present.
    EXPECT_TRUE(root.IsTemplateInfoPresent());
    EXPECT_FALSE(root.GetTemplateInfo().has_value());
    // logo never appears in the text, so it stays absent.
    EXPECT_FALSE(root.IsLogoPresent());
    EXPECT_EQ(root.GetBranding()->GetKind(), 0);  // absent: the default stays
}

TEST(ReaderTest, DefaultVariantsRemainWhereTheDocumentIsSilent) {
    talvo silent;
    // Only a path is given, so branding keeps its default variant and is not marked present:
    // presence and the default variant are tracked apart.
    ASSERT_FALSE(Read(R"(<talvo><path><array><flyToOverview/></array></path></talvo>)", silent).Failed());
    EXPECT_EQ(silent.GetBranding()->GetKind(), 0);  // NoBrandKit
    EXPECT_FALSE(silent.IsBrandingPresent());

    talvo filled;
    // Branding and editorPath are reached only through xFields here, with sums in xConstructor
    // form and the nested sound record in xRecord form.
    DeserializeResult result = Read(R"(<talvo><xFields>
        <xField name="branding"><xConstructor name="brandKit" type="branding">
          <xField name="brandId"><xString value="b"/></xField><xField name="hash"><xString value="h"/></xField>
          <xField name="ownerId"><xString value="o"/></xField></xConstructor></xField>
        <xField name="editorPath"><xConstructor name="editorPathV2" type="editorPath"><xField name="steps"><xArray>
          <xConstructor name="flyToOverviewEp" type="editorPathStep"><xField name="pathSounds"><xArray>
            <xRecord type="editorPathSound"><xField name="loop"><xBool value="true"/></xField></xRecord>
          </xArray></xField></xConstructor></xArray></xField></xConstructor></xField>
        </xFields></talvo>)",
                                    filled);
    ASSERT_FALSE(result.Failed()) << result.Message();
    EXPECT_EQ(filled.GetBranding()->GetKind(), 1);  // BrandKit
    const auto& path = static_cast<const EditorPathV2&>(*filled.GetEditorPath());
    EXPECT_EQ(path.GetPathGenerationStrategy()->GetKind(), 0);  // Legacy, from the constructor
    const editorPathSound& sound = path.GetSteps()[0]->GetPathSounds()[0];
    EXPECT_TRUE(sound.GetLoop());
    // A field left out of a record read through xRecord keeps its default variant and stays
    // unmarked, just as at the top level.
    EXPECT_EQ(sound.GetPlaybackLengthUserIntent()->GetKind(), 0);  // BackgroundSound
    EXPECT_FALSE(sound.IsPlaybackLengthUserIntentPresent());
}

TEST(ReaderTest, ModelAfterAFailure) {
    // The third object fails: the first two stay, the failing one is dropped, the list field is
    // present, and the fields after it keep their defaults.
    talvo root;
    DeserializeResult result = Read(R"(<talvo>
        <aspectRatio><xEnum type="aspectRatio" value="on"/></aspectRatio>
        <zObjects><array><zGroup><id><string value="a"/></id></zGroup><zCircle><id><string value="b"/></id></zCircle>
          <zGroup/><zGroup><id><string value="d"/></id></zGroup></array></zObjects>
        </talvo>)",
                                    root);
    // aspectRatio is read before zObjects whatever the document order, so the bad enum value ends
    // reading before the list, with its own failing group, is reached.
    EXPECT_EQ(result.Message(), "unknown enum value: on");
    // Kind 4 is the value the enum holds after taking the unknown text.
    EXPECT_EQ(root.GetAspectRatio().GetValue(), 4);  // the enum keeps the text it was set from
    EXPECT_STREQ(root.GetAspectRatio().GetText(), "on");
    EXPECT_TRUE(root.IsAspectRatioPresent());
    EXPECT_FALSE(root.IsZObjectsPresent());  // read after the failure: untouched

    talvo second;
    result = Read(R"(<talvo><backgroundSound><sound><mediaLength><int value="x"/></mediaLength></sound></backgroundSound>
        <zObjects><array><zGroup><id><string value="a"/></id></zGroup><zCircle><id><string value="b"/></id></zCircle>
          <zGroup/><zGroup><id><string value="d"/></id></zGroup></array></zObjects></talvo>)",
                  second);
    // The int inside the optional sound fails, so the optional is never assigned even though
    // backgroundSound is marked present.
    EXPECT_EQ(result.Message(), "Invalid int value");
    EXPECT_TRUE(second.IsBackgroundSoundPresent());
    EXPECT_FALSE(second.GetBackgroundSound().has_value());  // an optional keeps what it held

    talvo third;
    result = Read(R"(<talvo><zObjects><array><zGroup><id><string value="a"/></id></zGroup><zCircle><id><string value="b"/></id></zCircle>
          <zGroup/><zGroup><id><string value="d"/></id></zGroup></array></zObjects></talvo>)",
                  third);
    // With no earlier failure the list is reached: the two objects before the group without an id
    // are kept, that group and the one after it are dropped, and the field is still marked
    // present.
    EXPECT_EQ(result.Message(), "missing required field: id");
    ASSERT_EQ(third.GetZObjects().size(), 2u);
    // The kept items are in document order, so index 1 is the circle read with id b.
    EXPECT_EQ(third.GetZObjects()[1]->GetId(), "b");
    EXPECT_TRUE(third.IsZObjectsPresent());

    talvo fourth;
    result = Read(R"(<talvo><xFields><xField name="editorPath"><xConstructor name="editorPathV9" type="editorPath"/>)"
                  R"(</xField></xFields></talvo>)",
                  fourth);
    // An unknown editorPath constructor fails the read and leaves an UnknownEditorPath whose kind
    // equals kVariantCount, outside the range 0 to kVariantCount - 1 of the known variants,
    // holding the tag it was read from.
    EXPECT_EQ(result.Message(), "unknown constructor: editorPathV9");
    ASSERT_EQ(fourth.GetEditorPath()->GetKind(), EditorPath::kVariantCount);  // a sum read directly keeps it
    EXPECT_STREQ(static_cast<const UnknownEditorPath&>(*fourth.GetEditorPath()).GetTag(), "editorPathV9");
}

}  // namespace
}  // namespace talvo::tinyzdom2
