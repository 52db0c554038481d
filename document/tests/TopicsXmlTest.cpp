// Topics, topic children, layout infos, snippets, smart structures and the overview in the
// document XML: the reader's first message for each kind of bad input, what it builds from the
// forms it accepts, and what the writer produces where the plain form and the x-form meet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tests/DomText.h"
#include "document/tests/ModelXml.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;

// The value goes in as markup, not as text, so nested elements can be passed.
std::string XField(const std::string& name, const std::string& value) {
    return "<xField name=\"" + name + "\">" + value + "</xField>";
}

// With the default empty fields, the constructor carries none of its fields, which several cases
// use to trigger a required-field message.
std::string XConstructor(const std::string& name, const std::string& type, const std::string& fields = "") {
    return "<xConstructor name=\"" + name + "\" type=\"" + type + "\">" + fields + "</xConstructor>";
}

// Writes a string in its x-form, as an attribute of an empty xString element.
std::string XString(const std::string& value) { return "<xString value=\"" + value + "\"/>"; }

// A document whose one canvas object is a topic container holding `topic` in its "topic" field,
// in the x-form the writer gives it, or in the plain form the reader also takes.
std::string InContainer(const std::string& topic) {
    return "<talvo><zObjects><array>" +
           XConstructor("zTopicContainer", "zObject", XField("id", XString("tc")) + XField("topic", topic)) +
           "</array></zObjects></talvo>";
}

// The plain form writes the id as an <id> field holding a <string> and puts the topic markup
// straight inside a <topic> element.
std::string InPlainContainer(const std::string& topic) {
    return "<talvo><zObjects><array><zTopicContainer><id><string value=\"tc\"/></id><topic>" + topic +
           "</topic></zTopicContainer></array></zObjects></talvo>";
}

std::string InSnippets(const std::string& snippets) {
    // The snippets sit in an xJust under a topicSnippets xField, the form for a present optional
    // value.
    return "<talvo><documentStyle><documentStyle><xFields>" + XField("topicSnippets", "<xJust>" + snippets + "</xJust>") +
           "</xFields></documentStyle></documentStyle></talvo>";
}

std::string InOverview(const std::string& fields) {
    // The fields go straight into the overview record, so callers pass plain field elements or an
    // <xFields> block as they need.
    return "<talvo><overview><overview>" + fields + "</overview></overview></talvo>";
}

// A position complete enough to pass the reader, so cases that include it fail only on what
// follows it.
const std::string kPosition =
    XConstructor("absolute", "position", XField("localToWorld", R"(<xTransform2D x="1" y="2" rotation="0" scale="1"/>)"));
// A unified smart structure with its id, which the reader requires, as another valid piece to
// build around.
const std::string kStructure = XConstructor("unifiedSmartStructure", "smartStructure", XField("id", XString("s")));

std::string Planet(const std::string& fields) { return XConstructor("planetChapter", "topic", fields); }

// A stack chapter holding one topic child made of `fields`.
std::string WithChild(const std::string& fields) {
    // The chapter carries a valid position, so the only problem the reader can find is inside the
    // one child.
    return InContainer(XConstructor(
        "stackChapter", "topic",
        XField("position", kPosition) +
            XField("topicChildren", "<xArray><xRecord type=\"topicChild\">" + fields + "</xRecord></xArray>")));
}

std::string Behaviour(const std::string& behaviour) {
    // Adds the child reference next to the behaviour, so a case reaches the behaviour's own
    // contents before any required-field check on child.
    return XField("behaviour", behaviour) + XField("child", R"(<xRef value="c"/>)");
}

// Wraps the role in xJust, the form the reader takes for a present optional value.
std::string LayoutRole(const std::string& role) { return XField("layoutRole", "<xJust>" + role + "</xJust>"); }

std::string Page(const std::string& contentLayoutInfo) {
    // A page whose only field is the content layout info, which is passed as given, so cases can
    // use either xJust or a bare element.
    return InContainer(XConstructor("page", "topic", XField("contentLayoutInfo", contentLayoutInfo)));
}

std::string StackSnippet(const std::string& fields) {
    // The record type goes into the element as given, so a case can set a stack or planet snippet
    // type under either field.
    return XField("stackChapter", "<xRecord type=\"topicStackChapterSnippet\">" + fields + "</xRecord>");
}

std::string PlanetSnippet(const std::string& fields) {
    return XField("planetChapter", "<xRecord type=\"topicPlanetChapterSnippet\">" + fields + "</xRecord>");
}

std::string StackAndPlanet(const std::string& fields) {
    return InSnippets(XConstructor("stackAndPlanet", "topicSnippets", fields));
}

std::string PlainLinear(const std::string& fields) {
    // The linear structure already carries its id in plain form, so each case fails only on the
    // field it adds.
    return InOverview("<smartStructure><linearSmartStructure><id><string value=\"s\"/></id>" + fields +
                      "</linearSmartStructure></smartStructure>");
}

// One bad document: the first error message the reader gives and whether it also reports unknown
// items.
struct MessageCase {
    std::string document;
    // Compared with the reader's message exactly as written.
    std::string message;
    // True for unknown constructors, fields, xFields and enum values. False for malformed or
    // wrongly typed input, and for any required field that was not given.
    bool unknownItem;
};

std::vector<MessageCase> MessageCases() {
    // Grouped by the part of the model each case exercises. Only the first problem in each
    // document counts, so each case is built valid up to the point it tests.
    return {
        // Topics.
        {InContainer(XConstructor("page", "Topic")), "invalid xConstructor type: Topic - expected: topic", false},
        {InContainer(XConstructor("slide", "topic")), "unknown constructor: slide", true},
        {InPlainContainer("<slide/>"), "unknown constructor requires xConstructor tag: slide", true},
        {InContainer("<page/>"), "xConstructor is required", false},
        {InContainer(XConstructor("stackChapter", "topic")), "missing required field: position", false},
        {InContainer(Planet("")), "missing required field: position", false},
        {InContainer(Planet(XField("position", kPosition))), "missing required field: smartStructure", false},
        {InPlainContainer("<planetChapter><topicChildren><array/></topicChildren></planetChapter>"),
         "xField required instead of field: topicChildren", false},
        {InPlainContainer("<stackChapter><xFields>" + XField("position", kPosition) + "</xFields></stackChapter>"),
         "field should not appear as xField: position", false},
        {InContainer(XConstructor("stackChapter", "topic",
                                  XField("position", kPosition) + XField("smartStructure", kStructure))),
         "unknown field: smartStructure", true},
        {InPlainContainer("<page><xFields>" + XField("position", kPosition) + "</xFields></page>"),
         "unknown xField: position", true},
        {InPlainContainer("<stackChapter><position><absolute/><absolute/></position></stackChapter>"),
         "too many child elements in <position>", false},
        {InContainer(XConstructor("stackChapter", "topic",
                                  XField("position", XConstructor("absolute", "position")))),
         "missing required field: localToWorld", false},
        // Topic types and cover types.
        {"<talvo><xFields>" + XField("topicType", R"(<topicType value="Frame"/>)") + "</xFields></talvo>",
         "invalid tag for xEnum: topicType", false},
        {"<talvo><xFields>" + XField("topicType", R"(<xEnum type="topicType" value="Frame"/>)") + "</xFields></talvo>",
         "invalid xEnum type: topicType - expected: TopicType", false},
        {"<talvo><xFields>" + XField("topicType", R"(<xEnum type="TopicType" value="frame"/>)") + "</xFields></talvo>",
         "unknown enum value: frame", true},
        {R"(<talvo><zObjects><array><zGroup><id><string value="g"/></id><xFields>)" +
             XField("coverType", R"(<xEnum type="coverType" value="single"/>)") + "</xFields></zGroup></array></zObjects></talvo>",
         "invalid xEnum type: coverType - expected: CoverType", false},
        // Topic children, behaviours and roles.
        {WithChild(""), "missing required field: behaviour", false},
        {WithChild(XField("behaviour", XConstructor("content", "topicChildBehaviour"))), "missing required field: child",
         false},
        {WithChild(Behaviour(XConstructor("master", "topicChildBehaviour", XField("layoutRole", "<xNothing/>")))),
         "unknown field: layoutRole", true},
        {WithChild(Behaviour(XConstructor("content", "TopicChildBehaviour"))),
         "invalid xConstructor type: TopicChildBehaviour - expected: topicChildBehaviour", false},
        {WithChild(Behaviour(XConstructor("visual", "topicChildBehaviour",
                                          LayoutRole(XConstructor("visualAnchor", "coverLayoutRole"))))),
         "invalid xConstructor type: coverLayoutRole - expected: visualLayoutRole", false},
        {WithChild(Behaviour(XConstructor("content", "topicChildBehaviour",
                                          LayoutRole(XConstructor("slideAnchor_16_9", "contentLayoutRole"))))),
         "unknown constructor: slideAnchor_16_9", true},
        {WithChild(Behaviour(XConstructor("surface", "topicChildBehaviour",
                                          LayoutRole(XConstructor("topicShape", "surfaceLayoutRole"))))),
         "unknown constructor: topicShape", true},
        {WithChild(Behaviour(XConstructor("cover", "topicChildBehaviour")) +
                   XField("role", XConstructor("topicShapeRole", "topicChildRole"))),
         "invalid xMaybe value", false},
        // Layout infos.
        {Page("<xJust>" + XConstructor("contentLayoutById", "contentLayoutInfo") + "</xJust>"),
         "missing required field: contentLayoutById", false},
        {Page("<xJust>" + XConstructor("coverLayoutById", "contentLayoutInfo") + "</xJust>"),
         "unknown constructor: coverLayoutById", true},
        {Page("<xJust>" + XConstructor("contentLayoutById", "ContentLayoutInfo") + "</xJust>"),
         "invalid xConstructor type: ContentLayoutInfo - expected: contentLayoutInfo", false},
        {Page("<xJust>" + XConstructor("coverLayoutById", "coverLayoutInfo") + "</xJust>"),
         "invalid xConstructor type: coverLayoutInfo - expected: contentLayoutInfo", false},
        {Page("<xJust><contentLayoutById/></xJust>"), "xConstructor is required", false},
        {Page("<xJust>" +
              XConstructor("contentLayoutById", "contentLayoutInfo",
                           XField("contentLayoutById", R"(<xRef value="l"/>)")) +
              "</xJust>"),
         "Invalid tag for primitive value: xRef, expected: xString", false},
        {InContainer(XConstructor("stackChapter", "topic",
                                  XField("position", kPosition) +
                                      XField("coverLayoutInfo", "<xJust>" +
                                                                    XConstructor("coverLayoutById", "coverLayoutInfo",
                                                                                 XField("coverLayoutById", XString("l"))) +
                                                                    "</xJust>"))),
         "unknown field: coverLayoutById", true},
        {InContainer(XConstructor("stackChapter", "topic",
                                  XField("position", kPosition) +
                                      XField("internalLayoutInfo",
                                             "<xJust>" + XConstructor("internalLayoutById", "internalLayoutInfo") +
                                                 "</xJust>"))),
         "missing required field: internalLayoutId", false},
        // Snippets, positions and smart structures.
        {StackAndPlanet(StackSnippet(XField("position", kPosition))), "missing required field: planetChapter", false},
        {StackAndPlanet(PlanetSnippet(XField("position", kPosition)) + StackSnippet(XField("position", kPosition))),
         "missing required field: smartStructure", false},
        {StackAndPlanet(PlanetSnippet(XField("position", kPosition) + XField("smartStructure", kStructure)) +
                        StackSnippet(XField("position", kPosition) + XField("contentLayoutInfo", "<xNothing/>"))),
         "unknown field: contentLayoutInfo", true},
        {StackAndPlanet(XField("planetChapter", "<xRecord type=\"topicStackChapterSnippet\"/>") +
                        StackSnippet(XField("position", kPosition))),
         "invalid record type: topicStackChapterSnippet - expected: topicPlanetChapterSnippet", false},
        {StackAndPlanet(PlanetSnippet(XField("position", kPosition) + XField("smartStructure", kStructure) +
                                      XField("coverGroups", "<xArray><xRecord type=\"group\"/></xArray>")) +
                        StackSnippet(XField("position", kPosition))),
         "missing required field: id", false},
        {InOverview("<smartStructure>" + XConstructor("unifiedSmartStructure", "smartStructure") + "</smartStructure>"),
         "missing required field: id", false},
        {PlainLinear(R"(<widthUpscaleOnArcPercent><double value="1"/></widthUpscaleOnArcPercent>)"),
         "xField required instead of field: widthUpscaleOnArcPercent", false},
        {PlainLinear("<xFields>" + XField("children", "<xArray/>") + "</xFields>"),
         "field should not appear as xField: children", false},
        {InOverview("<smartStructure>" + XConstructor("spiralSmartStructure", "smartStructure") + "</smartStructure>"),
         "unknown constructor: spiralSmartStructure", true},
        {InOverview("<smartStructure>" + XConstructor("absolute", "position") + "</smartStructure>"),
         "invalid xConstructor type: position - expected: smartStructure", false},
        // The overview.
        {R"(<talvo><overview><xRecord type="overview"/></overview></talvo>)",
         "invalid record type: xRecord - expected: overview", false},
        {InOverview(R"(<usesChapters><bool value="true"/></usesChapters>)"),
         "xField required instead of field: usesChapters", false},
        {InOverview("<xFields>" + XField("styleClasses", "<xArray/>") + "</xFields>"),
         "field should not appear as xField: styleClasses", false},
        {InOverview("<xFields>" + XField("overviewBounds", "<fixedOverviewBounds/>") + "</xFields>"),
         "xConstructor is required", false},
        {InOverview("<xFields>" + XField("overviewBounds", XConstructor("automaticOverviewBounds", "overviewLayoutInfo")) +
                    "</xFields>"),
         "invalid xConstructor type: overviewLayoutInfo - expected: overviewBounds", false},
        {InOverview("<xFields>" + XField("overviewBounds", XConstructor("overviewLayoutById", "overviewBounds")) +
                    "</xFields>"),
         "unknown constructor: overviewLayoutById", true},
        {InOverview("<xFields>" + XField("overviewBounds", XConstructor("fixedOverviewBounds", "overviewBounds")) +
                    "</xFields>"),
         "missing required field: boundsInWorld", false},
        {InOverview("<xFields>" +
                    XField("overviewLayoutInfo",
                           "<xJust>" + XConstructor("overviewLayoutById", "overviewLayoutInfo") + "</xJust>") +
                    "</xFields>"),
         "missing required field: overviewLayoutById", false},
        {InOverview("<xFields>" + XField("overviewLayoutInfo", "<nothing/>") + "</xFields>"), "invalid xMaybe value",
         false},
        {InOverview("<minimumScale><xJust><xTransform2D x=\"0\" y=\"0\" rotation=\"0\" scale=\"1\"/></xJust></minimumScale>"),
         "Invalid tag for primitive value: xJust, expected: transform2D", false},
    };
}

TEST(TopicsXmlTest, FirstProblemGivesItsMessage) {
    // A plain loop rather than a parameterised test. Streaming the document into each expectation
    // shows which case failed.
    for (const MessageCase& c : MessageCases()) {
        talvo root;
        // Each case reads into a fresh root, so nothing carries over from an earlier case.
        DeserializeResult result = xml::ReadDocumentFromString(c.document, root);
        EXPECT_TRUE(result.Failed()) << c.document;
        EXPECT_EQ(result.Message(), c.message) << c.document;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.document;
    }
}

// The two unknown constructors are treated differently. An unknown bounds constructor is kept as
// an UnknownOverviewBounds of kind 2, holding its tag. An unknown layout info inside xJust leaves
// the optional empty.
TEST(TopicsXmlTest, UnknownBoundsAreKeptAndUnknownLayoutInfoIsDropped) {
    talvo bounds;
    // The read reports the unknown constructor of the layout info; what it kept is the subject here.
    static_cast<void>(xml::ReadDocumentFromString(
        InOverview("<xFields>" + XField("overviewBounds", XConstructor("overviewLayoutById", "overviewBounds")) +
                   "</xFields>"),
        bounds));
    // Kind 2 is checked before the downcast that reads the tag.
    ASSERT_EQ(bounds.GetOverview().GetOverviewBounds()->GetKind(), 2);
    EXPECT_STREQ(static_cast<const UnknownOverviewBounds&>(*bounds.GetOverview().GetOverviewBounds()).GetTag(),
                 "overviewLayoutById");

    talvo layout;
    // The failing read still leaves the document usable for inspecting what was and was not set.
    DeserializeResult result = xml::ReadDocumentFromString(
        InOverview("<xFields>" +
                   XField("overviewLayoutInfo", "<xJust>" + XConstructor("fixed", "overviewLayoutInfo") + "</xJust>") +
                   "</xFields>"),
        layout);
    EXPECT_EQ(result.Message(), "unknown constructor: fixed");
    EXPECT_FALSE(layout.GetOverview().GetOverviewLayoutInfo().has_value());
    EXPECT_EQ(layout.GetOverview().GetOverviewBounds()->GetKind(), 0);  // what the document did not reach stays
}

TEST(TopicsXmlTest, ReadsChildrenRolesAndPositionsAsGiven) {
    // Fields in any order, a chapter given as an xConstructor inside a plain "topic" field, roles
    // present but empty, behaviours of version 1, a rotation left out.
    const std::string children =
        "<xArray><xRecord type=\"topicChild\">" + XField("child", R"(<xRef value="a"/>)") +
        XField("behaviour", XConstructor("master", "topicChildBehaviour")) + XField("role", "<xNothing/>") +
        "</xRecord><xRecord type=\"topicChild\">" +
        Behaviour(XConstructor("surface", "topicChildBehaviour",
                               LayoutRole(XConstructor("surfaceTopicShape", "surfaceLayoutRole")))) +
        "</xRecord><xRecord type=\"topicChild\">" +
        Behaviour(XConstructor("visual", "topicChildBehaviour",
                               LayoutRole(XConstructor("slideAnchor_16_9", "visualLayoutRole")))) +
        XField("role", "<xJust>" + XConstructor("topicShapeRole", "topicChildRole") + "</xJust>") + "</xRecord></xArray>";
    // A chapter given as an xConstructor inside the plain container, with its fields out of their
    // usual order.
    const std::string document = InPlainContainer(XConstructor(
        "planetChapter", "topic",
        XField("smartStructure", kStructure) + XField("topicChildren", children) +
            XField("position", XConstructor("wrapChildrenNoBaseline", "position"))));
    talvo root;
    DeserializeResult result = xml::ReadDocumentFromString(document, root);
    // The reader's message is printed on failure, so an unexpected rejection shows its cause.
    ASSERT_FALSE(result.Failed()) << result.Message();

    const auto& container = static_cast<const ZTopicContainer&>(*root.GetZObjects()[0]);
    const auto& planet = static_cast<const PlanetChapter&>(*container.GetTopic());
    const auto& wrap = static_cast<const WrapChildrenNoBaseline&>(*planet.GetPosition());
    // The rotation was left out, so its flag stays clear while the getter reads 0.
    EXPECT_FALSE(wrap.IsRotationRadPresent());
    EXPECT_EQ(wrap.GetRotationRad(), 0.0);

    const std::vector<topicChild>& list = planet.GetTopicChildren();
    ASSERT_EQ(list.size(), 3u);
    // The xRef value comes back as the plain child text.
    EXPECT_EQ(list[0].GetChild(), "a");
    EXPECT_EQ(list[0].GetBehaviour()->GetKind(), 4);  // Master
    // An explicit xNothing counts as present with no value. The second child gave no role at all,
    // so its flag stays clear.
    EXPECT_TRUE(list[0].IsRolePresent());
    EXPECT_FALSE(list[0].GetRole().has_value());
    const auto& surface = static_cast<const Surface&>(*list[1].GetBehaviour());
    EXPECT_EQ((*surface.GetLayoutRole())->GetKind(), 0);  // SurfaceTopicShape
    EXPECT_FALSE(list[1].IsRolePresent());
    const auto& visual = static_cast<const Visual&>(*list[2].GetBehaviour());
    EXPECT_EQ((*visual.GetLayoutRole())->GetKind(), 2);  // SlideAnchor_16_9
    EXPECT_EQ((*list[2].GetRole())->GetKind(), 0);        // TopicShapeRole
}

// The writer puts plain fields such as behaviour and child as ordinary elements and the versioned
// ones in an xFields block. This goes down to the content behaviour's own layoutRole.
TEST(TopicsXmlTest, PlainRecordsDeferTheirVersionedFields) {
    topicChild child;
    auto content = std::make_unique<Content>();
    content->SetLayoutRole(ContentLayoutRole::Create("contentTitle"));
    child.SetBehaviour(std::move(content));
    child.SetChild("c");
    child.SetRole(TopicChildRole::Create("topicShapeRole"));
    EXPECT_EQ(testing::WrittenRecord(child), DomText(R"(<topicChild>
        <behaviour><content><xFields><xField name="layoutRole"><xJust>
            <xConstructor name="contentTitle" type="contentLayoutRole"/>
        </xJust></xField></xFields></content></behaviour>
        <child><ref value="c"/></child>
        <xFields><xField name="role"><xJust><xConstructor name="topicShapeRole" type="topicChildRole"/></xJust></xField></xFields>
    </topicChild>)"));

    // A role set to nullopt is still written, as xNothing. The master behaviour goes out as an
    // xConstructor inside the plain behaviour field, unlike the plain <content> above.
    topicChild master;
    master.SetBehaviour(TopicChildBehaviour::Create("master"));
    master.SetRole(std::nullopt);
    EXPECT_EQ(testing::WrittenRecord(master), DomText(R"(<topicChild>
        <behaviour><xConstructor name="master" type="topicChildBehaviour"/></behaviour>
        <xFields><xField name="role"><xNothing/></xField></xFields>
    </topicChild>)"));

    topicPlanetChapterSnippet snippet;
    snippet.SetPosition(Position::Create("absolute"));
    snippet.SetSmartStructure(SmartStructure::Create("unifiedSmartStructure"));
    // Called without adding anything, it still makes the topic children appear in the output as an
    // empty xArray.
    snippet.MutableTopicChildren();
    EXPECT_EQ(testing::WrittenRecord(snippet), DomText(R"(<topicPlanetChapterSnippet>
        <position><absolute/></position>
        <smartStructure><xConstructor name="unifiedSmartStructure" type="smartStructure"/></smartStructure>
        <xFields><xField name="topicChildren"><xArray/></xField></xFields>
    </topicPlanetChapterSnippet>)"));
}

// Variants created from names the model does not know are written back as xConstructors carrying
// those names, at every level where one occurs. Their fields, such as the tree structure's
// children and id, are written too.
TEST(TopicsXmlTest, UnknownVariantsAreWrittenWithTheirTags) {
    talvo root;
    auto container = std::make_unique<ZTopicContainer>();
    container->SetId("tc");
    auto planet = std::make_unique<PlanetChapter>();
    // "spiral" is not a known position name, so this builds an unknown position that keeps only
    // its tag.
    planet->SetPosition(Position::Create("spiral"));
    UniquePtr<SmartStructure> structure = SmartStructure::Create("treeSmartStructure");
    structure->SetChildren({"a", "b"});
    structure->SetId("s");
    planet->SetSmartStructure(std::move(structure));
    auto surface = std::make_unique<Surface>();
    surface->SetLayoutRole(SurfaceLayoutRole::Create("edge"));
    planet->MutableTopicChildren().emplace_back();
    planet->MutableTopicChildren().back().SetBehaviour(std::move(surface));
    planet->MutableTopicChildren().back().SetChild("c");
    container->SetTopic(std::move(planet));
    root.MutableZObjects().push_back(std::move(container));
    root.MutableOverview().SetOverviewBounds(OverviewBounds::Create("shrinkToFit"));

    std::string text;
    // The write reports success as a bool. The text is checked only when it succeeded.
    ASSERT_TRUE(xml::WriteDocumentToString(root, text));
    // The root carries its version and namespace attributes, and the overview comes out before the
    // canvas objects.
    const std::string expected =
        R"(<talvo version="2" xmlns="http://schema.talvo.invalid/schema/talvo/2" )"
        R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
        R"(xsi:schemaLocation="http://schema.talvo.invalid/schema/talvo/2">)"
        R"(<overview><overview><xFields>)" +
        XField("overviewBounds", XConstructor("shrinkToFit", "overviewBounds")) +
        R"(</xFields></overview></overview><zObjects><array>)" +
        XConstructor(
            "zTopicContainer", "zObject",
            XField("id", XString("tc")) +
                XField("topic",
                       Planet(XField("position", XConstructor("spiral", "position")) +
                              XField("topicChildren",
                                     "<xArray><xRecord type=\"topicChild\">" +
                                         Behaviour(XConstructor("surface", "topicChildBehaviour",
                                                                LayoutRole(XConstructor("edge", "surfaceLayoutRole")))) +
                                         "</xRecord></xArray>") +
                              XField("smartStructure",
                                     XConstructor("treeSmartStructure", "smartStructure",
                                                  XField("children", R"(<xArray><xRef value="a"/><xRef value="b"/></xArray>)") +
                                                      XField("id", XString("s"))))))) +
        "</array></zObjects></talvo>";
    // Both sides pass through DomText before comparing, so the expected markup can be built from
    // the same helpers the reading tests use.
    EXPECT_EQ(DomText(text), DomText(expected));
}

}  // namespace
}  // namespace talvo::tinyzdom2
