// The document writer against golden documents (compared as parsed trees, not as text), and the
// values it cannot write so that they read back: reported, never written silently.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tests/DomText.h"
#include "document/tests/ModelBuilders.h"
#include "document/tinyzdom2/xml/Document.h"
#include "document/tests/RandomModel.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::Add;
using testing::DomText;

// The attributes every written root carries; they are compared through DomText, so their order
// does not matter.
const std::string kRootAttributes =
    R"(version="2" xmlns="http://schema.talvo.invalid/schema/talvo/2" )"
    R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xsi:schemaLocation="http://schema.talvo.invalid/schema/talvo/2")";

// Write records a failure when the writer reports problems but still returns whatever text was
// produced.
std::string Write(const talvo& root) {
    std::string text;
    EXPECT_TRUE(xml::WriteDocumentToString(root, text));
    return text;
}

TEST(WriterTest, EmptyRootHasOnlyItsAttributes) {
    const std::string text = Write(talvo());
    EXPECT_EQ(DomText(text), DomText("<talvo " + kRootAttributes + "/>"));
    // rfind with position 0 is a starts-with test: the text opens directly with the root tag, and
    // version is its first attribute.
    EXPECT_EQ(text.rfind("<talvo version=\"2\"", 0), 0u);  // no declaration, no byte-order mark
}

// Fields with a plain form are written as plain elements. Fields that need the extended form are
// gathered into one <xFields> after all the plain ones. Fields touched only through Mutable* are
// written with their default contents.
TEST(WriterTest, FullRootPutsVersionedFieldsInOneTrailingXFields) {
    talvo root;
    root.SetAspectRatio(AspectRatio(AspectRatio::k16_9));
    root.MutableBackground();
    sound backgroundSound;
    backgroundSound.SetMediaLength(5);
    root.SetBackgroundSound(std::move(backgroundSound));
    styleDeclaration declaration;
    declaration.SetStyleSelector(SimpleSelector::MakeType("zText"));
    declaration.MutableStyleBlock().SetFillType(FillType(FillType::kSolid));
    declaration.MutableStyleBlock().SetColorFilter(ColorFilter::Create("noColorFilter"));
    root.MutableDocumentStyle().MutableStyleDeclarations().push_back(std::move(declaration));
    // An empty optional field with a plain form is written as <nothing/>; the empty orvaLogo below
    // needs the extended form and becomes <xNothing/>.
    root.SetLogo(std::nullopt);
    root.MutableOverview().SetUsesChapters(true);
    FlyToObject& step = Add<FlyToObject>(root.MutablePath());
    step.SetTarget("c1");
    step.SetNarrative(Narrative::Create("plainTextNarrative"));
    // The cast depends on Narrative::Create("plainTextNarrative") producing a PlainTextNarrative.
    static_cast<PlainTextNarrative&>(**step.MutableNarrative()).SetText("Hello\nthere");
    templateInfo info;
    info.SetBaseId("b");
    info.SetThemeId("t");
    root.SetTemplateInfo(std::move(info));
    Add<ZGroup>(root.MutableZObjects()).SetId("g");
    ZTopicContainer& container = Add<ZTopicContainer>(root.MutableZObjects());
    container.SetId("tc");
    container.SetTopic(Topic::Create("page"));
    root.MutableZObjects().push_back(ZObject::Create("zHologram"));
    root.MutableZObjects().back()->SetId("h");
    auto brandKit = std::make_unique<BrandKit>();
    brandKit->SetBrandId("brand");
    root.SetBranding(std::move(brandKit));
    root.MutableEditorPath();
    root.SetEditorWorkflowMode(EditorWorkflowMode(EditorWorkflowMode::kSlideLayout));
    root.SetGrouping(Grouping(Grouping::kOn));
    root.SetOrvaLogo(std::nullopt);
    root.SetPathStartPointToken(pathStartPointToken());
    // The "<" and ">" in the id show up escaped once in the expected text as "&lt;1&gt;".
    root.MutablePathStartPointToken()->SetId("s<1>");
    root.MutableTalvoType();
    root.MutableTopicType();

    const std::string expected = "<talvo " + kRootAttributes + R"(>
        <aspectRatio><aspectRatio value="16:9"/></aspectRatio>
        <background><background/></background>
        <backgroundSound><sound><mediaLength><int value="5"/></mediaLength></sound></backgroundSound>
        <documentStyle><documentStyle><styleDeclarations><array><styleDeclaration>
            <styleBlock><styleBlock>
                <fillType><fillType value="solid"/></fillType>
                <xFields><xField name="colorFilter"><xJust><xConstructor name="noColorFilter" type="colorFilter"/></xJust></xField></xFields>
            </styleBlock></styleBlock>
            <styleSelector><simpleSelector value="zText"/></styleSelector>
        </styleDeclaration></array></styleDeclarations></documentStyle></documentStyle>
        <logo><nothing/></logo>
        <overview><overview><xFields><xField name="usesChapters"><xBool value="true"/></xField></xFields></overview></overview>
        <path><array><flyToObject>
            <target><ref value="c1"/></target>
            <xFields><xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
                <xField name="text"><xString value="Hello&#xA;there"/></xField>
            </xConstructor></xJust></xField></xFields>
        </flyToObject></array></path>
        <templateInfo><templateInfo><baseId><string value="b"/></baseId><themeId><string value="t"/></themeId></templateInfo></templateInfo>
        <zObjects><array>
            <zGroup><id><string value="g"/></id></zGroup>
            <xConstructor name="zTopicContainer" type="zObject">
                <xField name="id"><xString value="tc"/></xField>
                <xField name="topic"><xConstructor name="page" type="topic"/></xField>
            </xConstructor>
            <xConstructor name="zHologram" type="zObject"><xField name="id"><xString value="h"/></xField></xConstructor>
        </array></zObjects>
        <xFields>
            <xField name="branding"><xConstructor name="brandKit" type="branding"><xField name="brandId"><xString value="brand"/></xField></xConstructor></xField>
            <xField name="editorPath"><xConstructor name="editorPathV1" type="editorPath"/></xField>
            <xField name="editorWorkflowMode"><xEnum type="EditorWorkflowMode" value="SlideLayout"/></xField>
            <xField name="grouping"><xEnum type="Grouping" value="on"/></xField>
            <xField name="orvaLogo"><xNothing/></xField>
            <xField name="pathStartPointToken"><xJust><xRecord type="pathStartPointToken"><xField name="id"><xString value="s&lt;1&gt;"/></xField></xRecord></xJust></xField>
            <xField name="talvoType"><xEnum type="TalvoType" value="kesto"/></xField>
            <xField name="topicType"><xEnum type="TopicType" value="Frame"/></xField>
        </xFields>
    </talvo>)";
    std::string text;
    log::LogCapture capture;
    // The writer returns false yet still fills text with everything it could write, which the
    // DomText comparison below checks.
    EXPECT_FALSE(xml::WriteDocumentToString(root, text));  // the brand kit lacks two required fields
    // Each missing field is logged once at error level, prefixed with the writing function's name.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"xml::WriteDocumentToString: missing required field: hash",
                                        "xml::WriteDocumentToString: missing required field: ownerId"}));
    EXPECT_EQ(DomText(text), DomText(expected));
}

// The form is chosen per item: the aspect ratio with the unknown text "on" becomes xEnum, and the
// shape becomes an xConstructor, while the ZText next to it stays in the plain form.
TEST(WriterTest, VersionsChooseTheFormPerItem) {
    talvo root;
    root.SetAspectRatio(AspectRatio());
    root.MutableAspectRatio().SetFromText("on");  // unknown: x-form for this element only
    ZShape& shape = Add<ZShape>(root.MutableZObjects());
    shape.SetId("s");
    shape.SetShapeType(ShapeType(ShapeType::kOval));
    shape.SetHyperlink("h");
    ZText& text = Add<ZText>(root.MutableZObjects());
    text.SetId("t");
    text.MutableText().width = 10;
    FadeInObjects& action = Add<FadeInObjects>(Add<FlyToOverview>(root.MutablePath()).MutableActions());
    action.SetTargets({"a", "b"});
    // An empty target list and an empty optional are both written explicitly, as <xArray/> and
    // <xNothing/>.
    action.SetTargetGroups({});
    action.SetStartPointToken(std::nullopt);

    const std::string expected = "<talvo " + kRootAttributes + R"(>
        <aspectRatio><xEnum type="aspectRatio" value="on"/></aspectRatio>
        <path><array><flyToOverview><actions><array>
            <xConstructor name="fadeInObjects" type="pathAction">
                <xField name="startPointToken"><xNothing/></xField>
                <xField name="targets"><xArray><xRef value="a"/><xRef value="b"/></xArray></xField>
                <xField name="targetGroups"><xArray/></xField>
            </xConstructor>
        </array></actions></flyToOverview></array></path>
        <zObjects><array>
            <xConstructor name="zShape" type="zObject">
                <xField name="id"><xString value="s"/></xField>
                <xField name="hyperlink"><xString value="h"/></xField>
                <xField name="shapeType"><xEnum type="ShapeType" value="oval"/></xField>
            </xConstructor>
            <zText><id><string value="t"/></id><text><text><width>10</width></text></text></zText>
        </array></zObjects>
    </talvo>)";
    EXPECT_EQ(DomText(Write(root)), DomText(expected));
}

TEST(WriterTest, StyleBlockUnderAnyElementStartsPlain) {
    StyleBlock block;
    block.SetAlpha(0.5);
    block.SetCornerRadius(2.0);
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* parent = document.NewElement("calculatedStyle");
    document.InsertEndChild(parent);
    // The empty result means no problems were found; the block is written under whatever parent it
    // is given, with plain fields first and extended ones in xFields.
    EXPECT_TRUE(xml::WriteStyleBlock(block, parent).empty());
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    EXPECT_EQ(DomText(printer.CStr()), DomText(R"(<calculatedStyle><styleBlock>
        <alpha><double value="0.5"/></alpha>
        <xFields><xField name="cornerRadius"><xJust><xDouble value="2"/></xJust></xField></xFields>
    </styleBlock></calculatedStyle>)"));
}

TEST(WriterTest, StreamsCarryTheSameText) {
    talvo root;
    // The random model, built from seed 2, is large enough to test chunked stream reads.
    testing::RandomModel(2).Fill(root);
    std::string text;
    ASSERT_TRUE(xml::WriteDocumentToString(root, text));
    ASSERT_GT(text.size(), 3u * 4096);  // read back in several chunks

    MemoryStream stream(16, 16);
    ASSERT_TRUE(xml::WriteDocumentToStream(root, stream));
    // The stream must hold exactly the bytes of the string form.
    EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(text.size()));
    // Rewind is needed because reading starts at the stream's current position, which is the end
    // after writing.
    stream.Rewind();
    talvo back;
    ASSERT_FALSE(xml::ReadDocumentFromStream(stream, back).Failed());
    // An empty first difference means the model read back deep-equals the one written.
    EXPECT_EQ(DeepComparer::FirstDifference(root, back), "");

    // The log below shows that a default MemoryStream refuses writes; the writer then reports how
    // many bytes it managed, here 0.
    MemoryStream readOnly;
    log::LogCapture capture;
    EXPECT_FALSE(xml::WriteDocumentToStream(talvo(), readOnly));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"MemoryStream::Write: attempted to write to a read-only stream",
                                        "xml::WriteDocumentToStream: writing the document failed after 0 bytes"}));
}

// Each case builds a model the writer cannot write faithfully. The writer must return false and
// log exactly the listed problems, and the text it wrote anyway is read back to record what the
// reader makes of it.
TEST(WriterTest, ValuesThatWouldNotReadBackAreReported) {
    struct Case {
        const char* name;
        void (*build)(talvo&);
        std::vector<std::string> problems;
        const char* readMessage;  // what the reader says of the text written anyway; "" when it reads
    };
    const Case cases[] = {
        {"empty object in a list", [](talvo& r) { r.MutableZObjects().push_back(nullptr); },
         {"missing value for sum type: zObject"}, ""},
        {"empty required sum",
         [](talvo& r) { r.SetEditorPath(nullptr); },
         {"missing value for sum type: editorPath"}, "missing child element in <xField>"},
        {"engaged optional without a variant",
         [](talvo& r) { r.MutableDocumentStyle().SetThemeColors(UniquePtr<ThemeColors>()); },
         {"missing value for sum type: themeColors"}, "missing child element in <xJust>"},
        {"required field never set",
         [](talvo& r) { Add<FlyToObject>(r.MutablePath()); },
         {"missing required field: target"}, "missing required field: target"},
        {"point at positive infinity",
         [](talvo& r) {
             ZMarker& marker = Add<ZMarker>(r.MutableZObjects());
             marker.SetId("m");
             // Positive infinity gets the reader's "Invalid point value" refusal, so the writer
             // reports it and includes the written text "Infinity 0" in the message.
             marker.SetPoints({Point{std::numeric_limits<double>::infinity(), 0}});
         },
         {"Invalid point value: Infinity 0"}, "Invalid point value"},
    };
    for (const Case& c : cases) {
        talvo root;
        c.build(root);
        std::string text;
        log::LogCapture capture;
        EXPECT_FALSE(xml::WriteDocumentToString(root, text)) << c.name;
        std::vector<std::string> logged;
        for (const std::string& problem : c.problems) {
            logged.push_back("xml::WriteDocumentToString: " + problem);
        }
        EXPECT_EQ(capture.Messages(log::LogLevel::Error), logged) << c.name;
        // Messages() without a level counts every level, so the writer may log nothing beyond the
        // expected errors.
        EXPECT_EQ(capture.Messages().size(), logged.size()) << c.name;

        talvo back;
        EXPECT_EQ(xml::ReadDocumentFromString(text, back).Message(), c.readMessage) << c.name;
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
