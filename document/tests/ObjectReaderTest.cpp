// Canvas objects, colour filters and fill types read from XML: bad elements in, the exact first
// message out; accepted forms in, model values out; what an object holds after a failure.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/tests/ObjectDocuments.h"
#include "document/tests/RandomModel.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Deserializer.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::Context;
using testing::ObjectsDocument;
using testing::StyleBlockDocument;

// Parses the whole text as a document into root and returns the result; callers check Failed()
// first and then read Message() or the filled root.
DeserializeResult Read(const std::string& text, talvo& root) { return xml::ReadDocumentFromString(text, root); }

// One malformed input and the single outcome expected from reading it, so every table row is
// checked the same way by ExpectFirstMessage.
struct MessageCase {
    // Chooses where ObjectsDocument places the items: directly in the document's object list, or
    // inside a topic snippet, where only the xConstructor form is accepted.
    Context context;
    // The object elements, spliced into a full document by ObjectsDocument or StyleBlockDocument.
    const char* items;
    // Compared with Message() as an exact string, so wording and capitals must match character for
    // character.
    const char* message;
    // Whether the result must report unknown items; only rows that name an unknown constructor,
    // field, xField or enum value set this.
    bool unknownItem;
};

// Short aliases so each table row fits on one line.
constexpr Context kPlain = Context::Plain;
constexpr Context kSnippet = Context::Snippet;

// Grouped by the rule each row breaks. Each row holds exactly one fault, so the expected message
// is the first one the reader reports and no earlier check can hide it. For example, a zCircle
// with a plain isChapter child fails because that field is only accepted inside the xFields
// holder. A radius inside xFields fails for the opposite reason, because radius must be written as
// a plain field.
const MessageCase kObjectCases[] = {
    // Constructor elements.
    {kPlain, R"(<xConstructor name="zCircle" type="zObject"><id><string value="c"/></id></xConstructor>)",
     "expected xField instead of id", false},
    {kSnippet, R"(<zCircle><id><string value="c"/></id></zCircle>)", "xConstructor is required", false},
    {kSnippet, R"(<xConstructor name="zFuture" type="zObject"/>)", "unknown constructor: zFuture", true},
    // Matching fields.
    {kPlain, R"(<zCircle><id><string value="c"/></id><isChapter><bool value="true"/></isChapter></zCircle>)",
     "xField required instead of field: isChapter", false},
    {kPlain, R"(<zCircle><id><string value="c"/></id><xFields><xField name="radius"><xDouble value="1"/></xField></xFields></zCircle>)",
     "field should not appear as xField: radius", false},
    {kPlain, R"(<zCircle><radius><double value="1"/></radius><id><string value="c"/></id><radius/></zCircle>)",
     "field already defined: radius", false},
    {kPlain, R"(<zChartPdf/>)", "missing required field: chartId", false},
    {kPlain, R"(<xConstructor name="zChartPdf" type="zObject"><xField name="chartId"><xString value="1"/></xField></xConstructor>)",
     "missing required field: chartType", false},
    {kPlain, R"(<zShape/>)", "missing required field: id", false},
    {kPlain, R"(<zCircle><bogus/></zCircle>)", "unknown field: bogus", true},
    {kPlain, R"(<zVideo><id><string value="v"/></id><points><array/></points></zVideo>)", "unknown field: points",
     true},
    {kPlain, R"(<zMarker><id><string value="m"/></id><videoType><string value="video"/></videoType></zMarker>)",
     "unknown field: videoType", true},
    {kPlain, R"(<zPencil><id><string value="p"/></id><xFields><xField name="videoType"/></xFields></zPencil>)",
     "unknown xField: videoType", true},
    {kPlain, R"(<zPencil><id><string value="p"/></id><xFields><xField name="points"/></xFields></zPencil>)",
     "field should not appear as xField: points", false},
    {kPlain, R"(<zPencil><id><string value="p"/></id><groupId><xJust><xRef value="g"/></xJust></groupId></zPencil>)",
     "xField required instead of field: groupId", false},
    {kPlain, R"(<zVideo><id><string value="v"/></id></zVideo>)", "missing required field: videoType", false},
    {kPlain, R"(<zVideo/>)", "missing required field: id", false},
    {kPlain, R"(<zRichText><id><string value="r"/></id></zRichText>)", "missing required field: text", false},
    {kPlain, R"(<zAnimatedImage><id><string value="a"/></id></zAnimatedImage>)",
     "missing required field: mediaAssetId", false},
    {kPlain, R"(<zTopicContainer><id><string value="t"/></id></zTopicContainer>)", "missing required field: topic",
     false},
    {kPlain, R"(<zSlide><id><string value="s"/></id></zSlide>)", "missing required field: importedAsset", false},
    // One value per field.
    {kPlain, R"(<zCircle><id><string value="c"/></id><radius/></zCircle>)", "missing child element in <radius>",
     false},
    {kPlain, R"(<zCircle><id><string value="c"/></id><radius><double value="1"/><double value="2"/></radius></zCircle>)",
     "too many child elements in <radius>", false},
    {kPlain, R"(<zCircle><id><string value="c"/></id><xFields><xField name="groupId"/></xFields></zCircle>)",
     "missing child element in <xField>", false},
    {kPlain, R"(<zPencil><id><string value="p"/></id><xFields><xField name="groupId"><xRef value="g"/></xField></xFields></zPencil>)",
     "invalid xMaybe value", false},
    {kPlain, R"(<zPencil><id><string value="p"/></id><xFields><xField name="groupId"><xJust/></xField></xFields></zPencil>)",
     "missing child element in <xJust>", false},
    // Enums.
    {kPlain, R"(<zGroup><id><string value="g"/></id><xFields><xField name="coverType"><coverType value="single"/></xField></xFields></zGroup>)",
     "invalid tag for xEnum: coverType", false},
    {kPlain, R"(<zShape><id><string value="s"/></id><shapeType><shapeType value="hexagon"/></shapeType></zShape>)",
     "xEnum is required to hold this value: hexagon", false},
    {kPlain, R"(<xConstructor name="zShape" type="zObject"><xField name="id"><xString value="s"/></xField>)"
             R"(<xField name="shapeType"><xEnum type="ShapeType" value="hexagon"/></xField></xConstructor>)",
     "unknown enum value: hexagon", true},
    {kPlain, R"(<xConstructor name="zShape" type="zObject"><xField name="id"><xString value="s"/></xField>)"
             R"(<xField name="shapeType"><xEnum type="shapeType" value="oval"/></xField></xConstructor>)",
     "invalid xEnum type: shapeType - expected: ShapeType", false},
    {kPlain, R"(<zShape><id><string value="s"/></id><shapeType><fillType value="oval"/></shapeType></zShape>)",
     "invalid enum: fillType", false},
    {kPlain, R"(<zShape><id><string value="s"/></id><shapeType><shapeType/></shapeType></zShape>)",
     "missing enum value", false},
    {kPlain, R"(<zShape><id><string value="s"/></id><shapeType><shapeType value="oval">x</shapeType></shapeType></zShape>)",
     "enum should not have any child elements", false},
    // Records and optional records.
    {kPlain, R"(<zLine><id><string value="l"/></id><connectorHead><xRecord type="connectorEnd"/></connectorHead></zLine>)",
     "invalid record type: xRecord - expected: connectorEnd", false},
    {kPlain, R"(<zLine><id><string value="l"/></id><connectorHead><connectorEnd/></connectorHead></zLine>)",
     "missing required field: target", false},
    {kSnippet, R"(<xConstructor name="zLine" type="zObject"><xField name="id"><xString value="l"/></xField>)"
               R"(<xField name="connectorHead"><xJust><connectorEnd/></xJust></xField></xConstructor>)",
     "invalid xRecord element: connectorEnd", false},
    {kSnippet, R"(<xConstructor name="zLine" type="zObject"><xField name="id"><xString value="l"/></xField>)"
               R"(<xField name="connectorHead"><xJust><xRecord/></xJust></xField></xConstructor>)",
     "missing xRecord type", false},
    {kSnippet, R"(<xConstructor name="zLine" type="zObject"><xField name="id"><xString value="l"/></xField>)"
               R"(<xField name="connectorHead"><xJust><xRecord type="ConnectorEnd"/></xJust></xField></xConstructor>)",
     "invalid record type: ConnectorEnd - expected: connectorEnd", false},
    {kSnippet, R"(<xConstructor name="zLine" type="zObject"><xField name="id"><xString value="l"/></xField>)"
               R"(<xField name="connectorHead"><nothing/></xField></xConstructor>)",
     "invalid xMaybe value", false},
    {kSnippet, R"(<xConstructor name="zLine" type="zObject"><xField name="id"><xString value="l"/></xField>)"
               R"(<xField name="connectorHead"><xJust><xRecord type="connectorEnd"/><xNothing/></xJust></xField></xConstructor>)",
     "too many child elements in <xJust>", false},
    {kPlain, R"(<xConstructor name="zRichText" type="zObject"><xField name="id"><xString value="r"/></xField>)"
             R"(<xField name="text"><richText/></xField></xConstructor>)",
     "invalid xRecord element: richText", false},
    {kPlain, R"(<zRichText><id><string value="r"/></id><text><richTexts/></text></zRichText>)",
     "invalid record type: richTexts - expected: richText", false},
    {kSnippet, R"(<xConstructor name="zVideo" type="zObject"><xField name="id"><xString value="v"/></xField>)"
               R"(<xField name="onlineAssetId"><xString value="a"/></xField><xField name="videoType"><xString value="video"/></xField>)"
               R"(</xConstructor>)",
     "invalid xMaybe value", false},
    {kPlain, R"(<zVideo><id><string value="v"/></id><onlineAssetId><ref value="a"/></onlineAssetId>)"
             R"(<videoType><string value="video"/></videoType></zVideo>)",
     "Invalid tag for primitive value: ref, expected: string", false},
    // Lists and points.
    {kPlain, R"(<zGroup><id><string value="g"/></id><children><xArray/></children></zGroup>)", "invalid array", false},
    {kSnippet, R"(<xConstructor name="zGroup" type="zObject"><xField name="children"><array/></xField><xField name="id"><xString value="g"/></xField></xConstructor>)",
     "invalid xArray", false},
    {kPlain, R"(<zPencil><id><string value="p"/></id><points><array><point value="1 2"/><ref value="3 4"/></array></points></zPencil>)",
     "Invalid tag for primitive value: ref, expected: point", false},
    {kPlain, R"(<zPencil><id><string value="p"/></id><points><array><xPoint value="1 2"/></array></points></zPencil>)",
     "Invalid tag for primitive value: xPoint, expected: point", false},
    {kSnippet, R"(<xConstructor name="zMarker" type="zObject"><xField name="id"><xString value="m"/></xField>)"
               R"(<xField name="points"><xArray><point value="1 2"/></xArray></xField></xConstructor>)",
     "Invalid tag for primitive value: point, expected: xPoint", false},
    {kPlain, R"(<zMarker><id><string value="m"/></id><points><array><point value="1,2"/></array></points></zMarker>)",
     "Invalid point value", false},
    {kPlain, R"(<zMarker><id><string value="m"/></id><points><array><point/></array></points></zMarker>)",
     "Invalid point value", false},
};

// Reads into a fresh root so earlier rows cannot leak state. The items text goes into every
// failure message, so a broken row in the table can be found in the log.
void ExpectFirstMessage(const std::string& document, const MessageCase& c) {
    talvo root;
    DeserializeResult result = Read(document, root);
    // Uses EXPECT, not ASSERT, so the message and unknown-item checks still run and show what was
    // read even when the read did not fail.
    EXPECT_TRUE(result.Failed()) << c.items;
    EXPECT_EQ(result.Message(), c.message) << c.items;
    EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.items;
}

// Every row is wrapped by ObjectsDocument in its own context, so the same table covers both places
// a document holds objects.
TEST(ObjectReaderTest, ObjectMessages) {
    for (const MessageCase& c : kObjectCases) {
        ExpectFirstMessage(ObjectsDocument(c.context, c.items), c);
    }
}

// The colour filter is always reached through xFields, an xField named colorFilter and an xJust,
// and it needs an xConstructor whose type is exactly colorFilter. A plain fillType element is
// accepted only for a known value, while an xEnum with type fillType may carry an unknown one. The
// colour row is rejected with a four-digit value, although the writer test emits six digits,
// #FF8000.
const MessageCase kStyleCases[] = {
    {kPlain, R"(<xFields><xField name="colorFilter"><xJust><xConstructor name="solidColorBlend" type="colorFilter">)"
             R"(<xField name="blendAlpha"><xDouble value="0.5"/></xField></xConstructor></xJust></xField></xFields>)",
     "missing required field: blendColor", false},
    {kPlain, R"(<xFields><xField name="colorFilter"><xJust><xConstructor name="noColorFilter" type="colorFilter">)"
             R"(<xField name="blendAlpha"><xDouble value="0.5"/></xField></xConstructor></xJust></xField></xFields>)",
     "unknown field: blendAlpha", true},
    {kPlain, R"(<xFields><xField name="colorFilter"><xJust><solidColorBlend/></xJust></xField></xFields>)",
     "xConstructor is required", false},
    {kPlain, R"(<xFields><xField name="colorFilter"><xJust><xConstructor name="tint" type="colorFilter"/></xJust></xField></xFields>)",
     "unknown constructor: tint", true},
    {kPlain, R"(<xFields><xField name="colorFilter"><xJust><xConstructor name="noColorFilter" type="ColorFilter"/></xJust></xField></xFields>)",
     "invalid xConstructor type: ColorFilter - expected: colorFilter", false},
    {kPlain, R"(<xFields><xField name="colorFilter"><xJust><xConstructor name="solidColorBlend" type="colorFilter">)"
             R"(<xField name="blendAlpha"><xDouble value="0.5"/></xField><xField name="blendColor"><xColor value="#FF80"/></xField>)"
             R"(</xConstructor></xJust></xField></xFields>)",
     "Invalid color value", false},
    {kPlain, R"(<fillType><xEnum type="FillType" value="linear"/></fillType>)",
     "invalid xEnum type: FillType - expected: fillType", false},
    {kPlain, R"(<fillType><fillType value="diagonal"/></fillType>)", "xEnum is required to hold this value: diagonal",
     false},
    {kPlain, R"(<fillType><xEnum type="fillType" value="diagonal"/></fillType>)", "unknown enum value: diagonal", true},
};

// Uses StyleBlockDocument rather than ObjectsDocument, so the context field of these rows is not
// used.
TEST(ObjectReaderTest, ColorFilterAndFillTypeMessages) {
    for (const MessageCase& c : kStyleCases) {
        ExpectFirstMessage(StyleBlockDocument(c.items), c);
    }
}

// The one object of a document that reads.
template <class V>
const V& ReadOne(Context context, const std::string& items, talvo& root) {
    // Reads the single object of a document and returns it as type V. The returned reference
    // points into root, so root must outlive every use of it; this is why callers pass in a root
    // they own.
    DeserializeResult result = Read(ObjectsDocument(context, items), root);
    // Prints both the reader's message and the input, so a form that should have been accepted
    // explains itself.
    EXPECT_FALSE(result.Failed()) << result.Message() << "\n" << items;
    // In the plain context the object is at the top of the root. In the snippet context it is
    // found by dereferencing the topic snippets twice, casting them to StackAndPlanet, and taking
    // that type's stack chapter, which is how ObjectsDocument's snippet document is expected to be
    // laid out.
    const auto& list = context == Context::Plain
                           ? root.GetZObjects()
                           : static_cast<const StackAndPlanet&>(**root.GetDocumentStyle().GetTopicSnippets())
                                 .GetStackChapter()
                                 .GetZObjects();
    // Exactly one object must come back; an extra or missing object means the items were split or
    // dropped.
    EXPECT_EQ(list.size(), 1u);
    // Checks the kind against V::kKind before the static_cast below, so reading the wrong type
    // shows up as a failure here.
    EXPECT_EQ(list.at(0)->GetKind(), V::kKind);
    return static_cast<const V&>(*list.at(0));
}

// Three texts describe the same circle; reading each one must produce models with no difference
// between them, so the order of fields and the choice of form carry no meaning.
TEST(ObjectReaderTest, FieldsInAnyOrderAndForm) {
    // The plain form: common and own fields as child elements, with groupId and coverType inside
    // the xFields holder.
    const char* written = R"(<zCircle>
        <localToWorld><transform2D x="1" y="2" rotation="3" scale="4"/></localToWorld>
        <id><string value="c"/></id><radius><double value="5"/></radius>
        <xFields><xField name="groupId"><xJust><xRef value="g"/></xJust></xField>
          <xField name="coverType"><xEnum type="CoverType" value="manual"/></xField></xFields>
        </zCircle>)";
    // The same data in reversed order, with transform2D attributes swapped, an extra attribute on
    // the object element and an XML comment between fields; all of these must be ignored.
    const char* reordered = R"(<zCircle extra="1">
        <xFields><xField name="coverType"><xEnum type="CoverType" value="manual"/></xField>
          <xField name="groupId"><xJust><xRef value="g"/></xJust></xField></xFields>
        <!-- a comment --><radius><double value="5"/></radius><id><string value="c"/></id>
        <localToWorld><transform2D scale="4" rotation="3" y="2" x="1"/></localToWorld>
        </zCircle>)";
    // Every field written as an xField inside an xConstructor, including the fields the plain form
    // writes as child elements.
    const char* extended = R"(<xConstructor name="zCircle" type="zObject">
        <xField name="radius"><xDouble value="5"/></xField>
        <xField name="coverType"><xEnum type="CoverType" value="manual"/></xField>
        <xField name="id"><xString value="c"/></xField>
        <xField name="groupId"><xJust><xRef value="g"/></xJust></xField>
        <xField name="localToWorld"><xTransform2D x="1" y="2" rotation="3" scale="4"/></xField>
        </xConstructor>)";
    talvo first;
    const ZCircle& circle = ReadOne<ZCircle>(Context::Plain, written, first);
    EXPECT_EQ(circle.GetRadius(), 5.0);
    EXPECT_EQ(circle.GetLocalToWorld().scale, 4.0);
    EXPECT_EQ(circle.GetLocalToWorld().rotation, 3.0);
    EXPECT_EQ(circle.GetGroupId(), std::optional<std::string>("g"));
    EXPECT_EQ(circle.GetCoverType().GetValue(), CoverType::kManual);
    // A field absent from the input stays absent rather than being set to an empty value.
    EXPECT_FALSE(circle.IsStyleClassesPresent());
    // Each form gets its own root, because ReadOne returns a reference into the root it filled.
    for (const char* form : {reordered, extended}) {
        talvo other;
        const ZCircle& same = ReadOne<ZCircle>(Context::Plain, form, other);
        // FirstDifference returns an empty string when the two models match; otherwise it names
        // the first field that differs.
        EXPECT_EQ(DeepComparer::FirstDifference(circle, same), "") << form;
    }
    // Only the extended form is read as a snippet, because snippets reject the plain element form;
    // the result must still match the circle read in the plain context.
    talvo snippet;
    EXPECT_EQ(DeepComparer::FirstDifference(circle, ReadOne<ZCircle>(Context::Snippet, extended, snippet)), "");
}

TEST(ObjectReaderTest, AcceptedValues) {
    talvo a;
    // An xEnum whose type is shapeType is accepted inside a plain shapeType field, whereas an
    // xConstructor field expects the type ShapeType.
    const ZShape& shape = ReadOne<ZShape>(Context::Plain, R"(<zShape><id><string value="s"/></id>
        <shapeType><xEnum type="shapeType" value="rectangle"/></shapeType></zShape>)", a);
    EXPECT_EQ(shape.GetShapeType().GetValue(), ShapeType::kRectangle);

    talvo b;
    // Presence and value are separate: <nothing/> marks connectorHead as present but empty, while
    // connectorTail carries a record whose target comes from a plain ref.
    const ZLine& line = ReadOne<ZLine>(Context::Plain, R"(<zLine><id><string value="l"/></id>
        <connectorHead><nothing/></connectorHead>
        <connectorTail><connectorEnd><target><ref value="c"/></target></connectorEnd></connectorTail></zLine>)", b);
    EXPECT_TRUE(line.IsConnectorHeadPresent());
    EXPECT_FALSE(line.GetConnectorHead().has_value());
    ASSERT_TRUE(line.GetConnectorTail().has_value());
    EXPECT_EQ(line.GetConnectorTail()->GetTarget(), "c");
    EXPECT_TRUE(line.GetConnectorTail()->IsTargetPresent());

    talvo c;
    // Point coordinates are split on whitespace, including a tab written as an entity. For
    // example, "-3.5e1&#9;0.25" gives x = -35 and y = 0.25. The comment between the points is
    // skipped.
    const ZPencil& pencil = ReadOne<ZPencil>(Context::Plain, R"(<zPencil><id><string value="p"/></id>
        <points><array><point value="1 2"/><!-- between --><point value="-3.5e1&#9;0.25"/></array></points></zPencil>)", c);
    ASSERT_EQ(pencil.GetPoints().size(), 2u);
    EXPECT_EQ(pencil.GetPoints()[1].x, -35.0);
    EXPECT_EQ(pencil.GetPoints()[1].y, 0.25);
    // Fields that are not in the input stay absent.
    EXPECT_FALSE(pencil.IsStyleClassesPresent() || pencil.IsLocalToWorldPresent() || pencil.IsGroupIdPresent());

    talvo d;
    // An empty array still marks children as present, so a present empty list differs from a
    // missing one.
    const ZGroup& group = ReadOne<ZGroup>(Context::Plain, R"(<zGroup><id><string value="g"/></id>
        <children><array/></children></zGroup>)", d);
    EXPECT_TRUE(group.IsChildrenPresent());
    EXPECT_TRUE(group.GetChildren().empty());

    talvo e;
    // A circle without radius reports 30 from GetRadius, yet IsRadiusPresent is false; the getter
    // gives a default value, and only the presence flag shows whether the input had the field.
    const ZCircle& circle = ReadOne<ZCircle>(Context::Plain, R"(<zCircle><id><string value="c"/></id></zCircle>)", e);
    EXPECT_EQ(circle.GetRadius(), 30.0);
    EXPECT_FALSE(circle.IsRadiusPresent());

    talvo f;
    // The plain record form fills only the fields it names; width becomes an optional holding 7.
    const ZRichText& plainText = ReadOne<ZRichText>(Context::Plain, R"(<zRichText><id><string value="r"/></id>
        <text><richText><width><double value="7"/></width></richText></text></zRichText>)", f);
    EXPECT_EQ(plainText.GetText().GetWidth(), std::optional<double>(7.0));
    talvo g;
    // An xRecord with no fields still sets text as present, which satisfies the required-field
    // check that rejected an absent text.
    const ZRichText& richText = ReadOne<ZRichText>(Context::Plain, R"(<xConstructor name="zRichText" type="zObject">
        <xField name="id"><xString value="r"/></xField>
        <xField name="text"><xRecord type="richText"/></xField></xConstructor>)", g);
    EXPECT_TRUE(richText.IsTextPresent());

    talvo h;
    // videoType is an open string: "Video " keeps its capital and trailing space, and no check
    // against known values takes place.
    const ZVideo& video = ReadOne<ZVideo>(Context::Plain, R"(<zVideo><id><string value="v"/></id>
        <onlineAssetUrl><nothing/></onlineAssetUrl><videoType><string value="Video "/></videoType></zVideo>)", h);
    EXPECT_TRUE(video.IsOnlineAssetUrlPresent());
    EXPECT_FALSE(video.GetOnlineAssetUrl().has_value());
    EXPECT_EQ(video.GetVideoType(), "Video ");  // any text is kept
}

// Both spellings of a known fill type must read to the same enum value inside a style block.
TEST(ObjectReaderTest, FillTypeInBothForms) {
    for (const char* form : {R"(<fillType value="linear"/>)", R"(<xEnum type="fillType" value="linear"/>)"}) {
        talvo root;
        // StyleBlockDocument receives the fillType wrapper around each form, so only the inner
        // element differs between runs.
        DeserializeResult result = Read(StyleBlockDocument(std::string("<fillType>") + form + "</fillType>"), root);
        ASSERT_FALSE(result.Failed()) << result.Message();
        // Takes the block of the first style declaration, where StyleBlockDocument puts the items.
        const StyleBlock& block = root.GetDocumentStyle().GetStyleDeclarations().at(0).GetStyleBlock();
        ASSERT_TRUE(block.GetFillType().has_value()) << form;
        EXPECT_EQ(block.GetFillType()->GetValue(), FillType::kLinear);
    }
}

// Reads one element as a canvas object, starting in the plain form, keeping what the read left.
DeserializeResult ReadObject(const char* text, UniquePtr<ZObject>& out) {
    // The text must parse as XML; otherwise the reader would receive no root element.
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(text), tinyxml2::XML_SUCCESS);
    // Reads the root element directly as a canvas object, without a surrounding document, so the
    // object built so far can be inspected after a failure.
    xml::Deserializer reader(document.RootElement());
    // Fills out even when the read fails, so callers can see what was kept.
    reader.ReadSum(out);
    return reader.Result();
}

// A read that fails part-way still leaves a partly built object behind.
TEST(ObjectReaderTest, WhatAFailedObjectHolds) {
    UniquePtr<ZObject> object;
    // The third array entry is a ref, so the points read stops there. The id comes after points in
    // the text but is still filled, and so is groupId from xFields.
    DeserializeResult result = ReadObject(R"(<zPencil><points><array><point value="1 2"/><point value="3 4"/>
        <ref value="5 6"/><point value="7 8"/></array></points><id><string value="p"/></id>
        <xFields><xField name="groupId"><xJust><xRef value="g"/></xJust></xField></xFields></zPencil>)",
                                          object);
    EXPECT_EQ(result.Message(), "Invalid tag for primitive value: ref, expected: point");
    ASSERT_TRUE(object);
    const auto& pencil = static_cast<const ZPencil&>(*object);
    EXPECT_EQ(pencil.GetId(), "p");  // read before, in table order
    EXPECT_TRUE(pencil.IsGroupIdPresent());
    // Only the two points read before the bad entry are kept, and points is still marked present.
    EXPECT_EQ(pencil.GetPoints().size(), 2u);
    EXPECT_TRUE(pencil.IsPointsPresent());

    // The same holder is reused; this read replaces the partial pencil left by the previous call.
    result = ReadObject(R"(<zHologram><id><string value="h"/></id></zHologram>)", object);
    // An unknown tag in the plain element form is an error, because unknown kinds are accepted
    // only through xConstructor. The object still records the tag it met.
    EXPECT_EQ(result.Message(), "unknown constructor requires xConstructor tag: zHologram");
    ASSERT_EQ(object->GetKind(), 25);
    EXPECT_STREQ(static_cast<const UnknownZObject&>(*object).GetTag(), "zHologram");
    EXPECT_FALSE(object->IsIdPresent());  // the read stops at the tag
}

// Round trip for every kind in both places. Each kind is built by index, filled with random data,
// written, read back, and compared field by field with the original.
TEST(ObjectReaderTest, EveryKindReadsBackInBothPlaces) {
    for (Context context : {Context::Plain, Context::Snippet}) {
        for (int index = 0; index < ZObject::kVariantCount; ++index) {
            for (uint32_t seed = 1; seed <= 4; ++seed) {
                talvo original;
                UniquePtr<ZObject> object = CreateZObjectByIndex(index);
                // The seed depends on both the seed and the kind index; for example, index 3 with
                // seed 2 gives 203. Each kind therefore gets its own data for each of the four
                // seeds.
                testing::RandomModel random(seed * 100 + static_cast<uint32_t>(index), 4);
                ZObject::VoidSumVisitor<testing::RandomModel> filler(random);
                // The visitor dispatches to the object's actual kind, so the kind's own fields are
                // filled as well as the common ones.
                object->Accept(filler);
                // ObjectsOf returns the list for the chosen context, so the same object lands
                // either at the top of the document or inside the snippet.
                testing::ObjectsOf(original, context).push_back(std::move(object));

                std::string text;
                // The index is logged so a writing failure names the kind that caused it.
                ASSERT_TRUE(xml::WriteDocumentToString(original, text)) << index;
                talvo back;
                DeserializeResult result = Read(text, back);
                ASSERT_FALSE(result.Failed()) << result.Message() << "\n" << text;
                // Any field that is written but not read back, or read back differently, shows up
                // as the first difference, with the written text for reference.
                EXPECT_EQ(DeepComparer::FirstDifference(original, back), "") << text;
            }
        }
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
