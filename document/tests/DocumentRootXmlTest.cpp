// The root record and the document's own enums in XML: defaults of an empty root, the document
// element's attributes, and each enum's texts in and out, unknown texts kept and written back.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tests/ModelXml.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::BodyText;
using testing::ReadBody;

// An empty body must read without failure and give a root deep-equal to a default-constructed one,
// with no field marked present. The text checks then pin each root enum's default, the default
// kind of the two sum fields, and that an all-default root writes back an empty body.
TEST(DocumentRootXmlTest, EmptyRootReadsAsDefaults) {
    talvo root;
    const DeserializeResult result = ReadBody("", root);
    ASSERT_FALSE(result.Failed()) << result.Message();
    EXPECT_EQ(DeepComparer::FirstDifference(root, talvo()), "");
    // VisitFields calls the lambda once per root field, and the middle argument goes unused; any
    // field the empty read marked present fails the check with its name.
    talvo::VisitFields([](const FieldInfo& info, auto, auto field) { EXPECT_FALSE(field.present) << info.name; },
                       root);
    EXPECT_STREQ(root.GetAspectRatio().GetText(), "off");
    EXPECT_STREQ(root.GetEditorWorkflowMode().GetText(), "Standard");
    EXPECT_STREQ(root.GetGrouping().GetText(), "off");
    EXPECT_STREQ(root.GetTalvoType().GetText(), "kesto");
    EXPECT_STREQ(root.GetTopicType().GetText(), "Frame");
    ASSERT_TRUE(root.GetBranding());
    EXPECT_EQ(root.GetBranding()->GetKind(), 0);  // NoBrandKit
    ASSERT_TRUE(root.GetEditorPath());
    EXPECT_EQ(root.GetEditorPath()->GetKind(), 0);  // EditorPathV1
    EXPECT_FALSE(root.GetDocumentStyle().GetThemeColors().has_value());
    EXPECT_EQ(BodyText(root), "");
}

// The document element's attributes have no effect on what is read. Each of the four start tags is
// joined to the same written body, and each read must give a root deep-equal to the one that was
// written.
TEST(DocumentRootXmlTest, DocumentElementAttributesAreIgnored) {
    std::string written;
    talvo source;
    // A non-default talvo type gives the written body some content, so equality with `source`
    // shows that the body was read and not just left at its defaults.
    source.SetTalvoType(TalvoType(TalvoType::kConvertedFromMoren));
    ASSERT_TRUE(xml::WriteDocumentToString(source, written));
    // Keeps everything after the first '>' of the written text, so each start tag below takes the
    // place of the written one while the body and its closing tag are reused unchanged.
    const std::string body = written.substr(written.find('>') + 1);

    for (const std::string start : {
             R"(<talvo version="3">)",
             R"(<talvo>)",
             R"(<talvo version="2" xmlns="http://elsewhere.invalid/schema/other/9">)",
             R"(<talvo xmlns:xsi="x" xsi:schemaLocation="y" unrelated="z">)",
         }) {
        talvo root;
        const DeserializeResult result = xml::ReadDocumentFromString(start + body, root);
        ASSERT_FALSE(result.Failed()) << start << ": " << result.Message();
        EXPECT_EQ(DeepComparer::FirstDifference(root, source), "") << start;
    }
}

// Picks which root enum Shown prints, so that one case table can cover enums of different types.
enum class RootEnum { AspectRatio, EditorWorkflowMode, Grouping, TalvoType };

// "number text" of one of the root's enums.
std::string Shown(const talvo& root, RootEnum which) {
    // Each getter returns a different enum type, but every one has GetValue and GetText, so one
    // generic lambda serves all four; a 4:3 aspect ratio shows as "1 4:3".
    auto show = [](const auto& value) { return std::to_string(value.GetValue()) + " " + value.GetText(); };
    switch (which) {
        case RootEnum::AspectRatio: return show(root.GetAspectRatio());
        case RootEnum::EditorWorkflowMode: return show(root.GetEditorWorkflowMode());
        case RootEnum::Grouping: return show(root.GetGrouping());
        case RootEnum::TalvoType: return show(root.GetTalvoType());
    }
    // Reached only when `which` holds a value outside the four listed enumerators.
    return "";
}

// Wraps a value element as the single xField named `field` inside an xFields holder, the form the
// cases use for the talvoType, grouping and editorWorkflowMode fields.
std::string InXField(const char* field, const std::string& value) {
    return std::string("<xFields><xField name=\"") + field + "\">" + value + "</xField></xFields>";
}

// Each case reads one body and checks the message, whether unknown items were flagged, and the
// number and text the enum took; for reads that succeed or only meet unknown values, it also
// checks what is written back.
TEST(DocumentRootXmlTest, EnumTextsInAndOut) {
    struct Case {
        std::string body;
        RootEnum which;
        std::string shown;    // number and text after the read
        std::string message;  // "" when the read succeeds
        std::string written;  // the body written back; "" for the body read
    };
    auto aspect = [](const std::string& element) { return "<aspectRatio>" + element + "</aspectRatio>"; };
    // An unknown text takes the number one past the last listed value in these cases: the four
    // aspect ratios are 0 to 3, so "on" becomes 4, and TalvoType's "Kesto" becomes 2 after "kesto"
    // at 1.
    const Case cases[] = {
        {aspect(R"(<aspectRatio value="16:9"/>)"), RootEnum::AspectRatio, "0 16:9", "", ""},
        {aspect(R"(<aspectRatio value="4:3"/>)"), RootEnum::AspectRatio, "1 4:3", "", ""},
        {aspect(R"(<aspectRatio value="custom"/>)"), RootEnum::AspectRatio, "2 custom", "", ""},
        {aspect(R"(<aspectRatio value="off"/>)"), RootEnum::AspectRatio, "3 off", "", ""},
        // A listed version-0 value may come as xEnum; it is written back plain.
        {aspect(R"(<xEnum type="aspectRatio" value="4:3"/>)"), RootEnum::AspectRatio, "1 4:3", "",
         aspect(R"(<aspectRatio value="4:3"/>)")},
        // The version check comes before the check for an unknown value.
        {aspect(R"(<aspectRatio value="on"/>)"), RootEnum::AspectRatio, "4 on",
         "xEnum is required to hold this value: on", ""},
        // Unknown texts, matched byte for byte, are kept and written back as they came.
        {aspect(R"(<xEnum type="aspectRatio" value="on"/>)"), RootEnum::AspectRatio, "4 on", "unknown enum value: on",
         ""},
        {aspect(R"(<xEnum type="aspectRatio" value="16:9 "/>)"), RootEnum::AspectRatio, "4 16:9 ",
         "unknown enum value: 16:9 ", ""},
        {InXField("talvoType", R"(<xEnum type="TalvoType" value="converted-from-moren"/>)"), RootEnum::TalvoType,
         "0 converted-from-moren", "", ""},
        {InXField("talvoType", R"(<xEnum type="TalvoType" value="kesto"/>)"), RootEnum::TalvoType, "1 kesto", "", ""},
        {InXField("talvoType", R"(<xEnum type="TalvoType" value="Kesto"/>)"), RootEnum::TalvoType, "2 Kesto",
         "unknown enum value: Kesto", ""},
        {InXField("talvoType", R"(<talvoType value="kesto"/>)"), RootEnum::TalvoType, "1 kesto",
         "invalid tag for xEnum: talvoType", ""},
        {InXField("grouping", R"(<xEnum type="Grouping" value="on"/>)"), RootEnum::Grouping, "1 on", "", ""},
        {InXField("grouping", R"(<xEnum type="Grouping" value="auto"/>)"), RootEnum::Grouping, "2 auto",
         "unknown enum value: auto", ""},
        // A version-0 value inside a version-1 field keeps the x-form of its field.
        {InXField("editorWorkflowMode", R"(<xEnum type="EditorWorkflowMode" value="SlideLayout"/>)"),
         RootEnum::EditorWorkflowMode, "9 SlideLayout", "", ""},
        {InXField("editorWorkflowMode", R"(<xEnum type="EditorWorkflowMode" value="BrandKit"/>)"),
         RootEnum::EditorWorkflowMode, "1 BrandKit", "", ""},
        {InXField("editorWorkflowMode", R"(<xEnum type="EditorWorkflowMode" value="Unified"/>)"),
         RootEnum::EditorWorkflowMode, "13 Unified", "", ""},
        {InXField("editorWorkflowMode", R"(<xEnum type="EditorWorkflowMode" value="Classic"/>)"),
         RootEnum::EditorWorkflowMode, "14 Classic", "unknown enum value: Classic", ""},
    };
    for (const Case& c : cases) {
        talvo root;
        const DeserializeResult result = ReadBody(c.body, root);
        EXPECT_EQ(result.Message(), c.message) << c.body;
        // rfind(prefix, 0) == 0 is a starts-with test, so a case must flag unknown items exactly
        // when its message begins with "unknown": "unknown enum value: on" flags, "xEnum is
        // required to hold this value: on" does not.
        EXPECT_EQ(result.HasUnknownItems(), c.message.rfind("unknown", 0) == 0) << c.body;
        EXPECT_EQ(Shown(root, c.which), c.shown) << c.body;
        // The round trip is skipped for the xEnum-required and invalid-tag cases. For the others,
        // both sides go through BodyText, so the root and the expected body are compared in the
        // same form.
        if (c.message.empty() || c.message.rfind("unknown", 0) == 0) {
            EXPECT_EQ(BodyText(root), BodyText(c.written.empty() ? c.body : c.written)) << c.body;
        }
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
