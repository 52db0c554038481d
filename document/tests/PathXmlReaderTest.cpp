// Reading the presentation path, the editor paths and their notes: the exact first message of
// each bad document, what the model holds afterwards, and the forms accepted beyond those the
// writer produces.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tests/ModelXml.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

// Documents around a fragment: plain steps of the presentation path, the editor path field,
// the steps of either editor path version, the actions of a second-version step, and the
// root's start-point token.
std::string Path(const std::string& steps) { return "<talvo><path><array>" + steps + "</array></path></talvo>"; }
// Wraps an editorPath field value in a root's xFields, the form that field always takes.
std::string Editor(const std::string& value) {
    return R"(<talvo><xFields><xField name="editorPath">)" + value + "</xField></xFields></talvo>";
}
// Steps of the first editor version hold pathStep constructors in an xArray.
std::string StepsV1(const std::string& steps) {
    return Editor(R"(<xConstructor name="editorPathV1" type="editorPath"><xField name="steps"><xArray>)" + steps +
                  "</xArray></xField></xConstructor>");
}
// Steps of the second version hold editorPathStep constructors, as the type messages below show.
std::string StepsV2(const std::string& steps) {
    return Editor(R"(<xConstructor name="editorPathV2" type="editorPath"><xField name="steps"><xArray>)" + steps +
                  "</xArray></xField></xConstructor>");
}
// A single flyToOverviewEp step whose actions list receives the fragment, used to reach editor
// actions.
std::string ActionsV2(const std::string& actions) {
    return StepsV2(R"(<xConstructor name="flyToOverviewEp" type="editorPathStep"><xField name="actions"><xArray>)" +
                   actions + "</xArray></xField></xConstructor>");
}
// Uses the first editor version, so strategy checks do not depend on the second version's steps.
std::string Strategy(const std::string& value) {
    return Editor(R"(<xConstructor name="editorPathV1" type="editorPath"><xField name="pathGenerationStrategy">)" +
                  value + "</xField></xConstructor>");
}
// The root's start-point token, written as an xField of the root.
std::string Token(const std::string& value) {
    return R"(<talvo><xFields><xField name="pathStartPointToken">)" + value + "</xField></xFields></talvo>";
}
// A narrative or coming-from field of a plain step.
std::string StepXField(const char* field, const std::string& value) {
    // Fields beyond the plain ones of a step go under xFields as named xField elements.
    return Path(std::string(R"(<flyToOverview><xFields><xField name=")") + field + R"(">)" + value +
                "</xField></xFields></flyToOverview>");
}
// A narrative wrapped in xJust, which is how a present optional value is written.
std::string Note(const std::string& constructor) { return StepXField("narrative", "<xJust>" + constructor + "</xJust>"); }

// One bad document with its expected first message. unknownItem is the expected value of
// HasUnknownItems.
struct MessageCase {
    std::string document;
    const char* message;
    bool unknownItem;
};

// Across these cases, only messages naming an unknown constructor or an unknown field set the
// unknown-items flag; form, type, tag and required-field errors do not. Type names match
// case-sensitively, so "EditorPath" is rejected. Inside x-form lists, plain elements such as
// <flyToObject/> give "xConstructor is required". An unknown tag given as a plain element gives a
// separate message from the same tag given as xConstructor.
const MessageCase kMessageCases[] = {
    // Steps and actions of the presentation path.
    {StepsV1("<flyToObject/>"), "xConstructor is required", false},
    {StepsV1(R"(<xConstructor name="flyToOverview" type="pathAction"/>)"),
     "invalid xConstructor type: pathAction - expected: pathStep", false},
    {Path(R"(<flyToOverview><actions><array><xConstructor name="zoomToOverview" type="pathStep"/></array></actions></flyToOverview>)"),
     "invalid xConstructor type: pathStep - expected: pathAction", false},
    {Path("<flyToObjectEp/>"), "unknown constructor requires xConstructor tag: flyToObjectEp", true},
    {Path(R"(<xConstructor name="flyToObjectEp" type="pathStep"/>)"), "unknown constructor: flyToObjectEp", true},
    {Path("<flyToObject/>"), "missing required field: target", false},
    {Path("<flyToOverview><actions><array><zoomToObject/></array></actions></flyToOverview>"),
     "missing required field: target", false},
    {Path(R"(<flyToOverview><target><ref value="T"/></target></flyToOverview>)"), "unknown field: target", true},
    {Path(R"(<flyToOverview><actions><array><xConstructor name="zoomToObject" type="pathAction">)"
          R"(<xField name="target"><xRef value="T"/></xField><xField name="targets"><xArray/></xField>)"
          "</xConstructor></array></actions></flyToOverview>"),
     "unknown field: targets", true},
    {Path("<flyToOverview><narrative><xNothing/></narrative></flyToOverview>"),
     "xField required instead of field: narrative", false},
    {Path("<flyToOverview><pathSounds><array/></pathSounds></flyToOverview>"),
     "xField required instead of field: pathSounds", false},
    {Path("<flyToOverview><actions><array><fadeInObjects><targetGroups><array/></targetGroups></fadeInObjects>"
          "</array></actions></flyToOverview>"),
     "xField required instead of field: targetGroups", false},
    {Path(R"(<flyToOverview><xFields><xField name="sound"><nothing/></xField></xFields></flyToOverview>)"),
     "field should not appear as xField: sound", false},
    {Path("<flyToOverview><actions><xArray/></actions></flyToOverview>"), "invalid array", false},
    {StepXField("pathSounds", "<array/>"), "invalid xArray", false},
    {Path(R"(<flyToObject><target><string value="T"/></target></flyToObject>)"),
     "Invalid tag for primitive value: string, expected: ref", false},
    {StepsV1(R"(<xConstructor name="flyToObject" type="pathStep"><xField name="target"><ref value="T"/></xField></xConstructor>)"),
     "Invalid tag for primitive value: ref, expected: xRef", false},
    {Path(R"(<flyToOverview><xFields><xField name="pathSounds"><xArray><xRecord type="sound"/></xArray></xField></xFields></flyToOverview>)"),
     "invalid record type: sound - expected: pathSound", false},
    {Token(R"(<xJust><xRecord type="startPointToken"/></xJust>)"),
     "invalid record type: startPointToken - expected: pathStartPointToken", false},
    {Token(R"(<xJust><xRecord type="pathStartPointToken"/></xJust>)"), "missing required field: id", false},
    // Editor paths, strategies and editor steps.
    {Editor(R"(<xConstructor name="editorPathV1" type="EditorPath"/>)"),
     "invalid xConstructor type: EditorPath - expected: editorPath", false},
    {Strategy(R"(<xConstructor name="legacy" type="strategy"/>)"),
     "invalid xConstructor type: strategy - expected: pathGenerationStrategy", false},
    {Strategy("<legacy/>"), "xConstructor is required", false},
    {Strategy(R"(<xConstructor name="legacy" type="pathGenerationStrategy"><xField name="rule"/></xConstructor>)"),
     "unknown field: rule", true},
    {Strategy(R"(<xConstructor name="Legacy" type="pathGenerationStrategy"/>)"), "unknown constructor: Legacy", true},
    {StepsV2(R"(<xConstructor name="flyToOverview" type="pathStep"/>)"),
     "invalid xConstructor type: pathStep - expected: editorPathStep", false},
    {StepsV1(R"(<xConstructor name="flyToOverviewEp" type="editorPathStep"/>)"),
     "invalid xConstructor type: editorPathStep - expected: pathStep", false},
    {StepsV2(R"(<xConstructor name="flyToObject" type="editorPathStep"/>)"), "unknown constructor: flyToObject", true},
    {StepsV2(R"(<xConstructor name="flyToObjectEp" type="editorPathStep"/>)"), "missing required field: target", false},
    {StepsV2("<flyToOverviewEp/>"), "xConstructor is required", false},
    // Editor path actions.
    {ActionsV2(R"(<xConstructor name="fadeInObjectEp" type="pathAction"/>)"),
     "invalid xConstructor type: pathAction - expected: editorPathAction", false},
    {ActionsV2(R"(<xConstructor name="zoomToObject" type="editorPathAction"/>)"), "unknown constructor: zoomToObject",
     true},
    {ActionsV2(R"(<fadeInObjectEp><target><ref value="A"/></target></fadeInObjectEp>)"), "xConstructor is required",
     false},
    {ActionsV2(R"(<xConstructor name="zoomToObjectEp" type="editorPathAction"/>)"), "missing required field: target",
     false},
    {ActionsV2(R"(<xConstructor name="zoomToObjectEp" type="editorPathAction"><xField name="target"><xRef value="A"/></xField>)"
               R"(<xField name="targets"><xArray/></xField></xConstructor>)"),
     "unknown field: targets", true},
    {ActionsV2(R"(<xConstructor name="fadeInObjectEp" type="editorPathAction"><xField name="target"><ref value="A"/></xField></xConstructor>)"),
     "Invalid tag for primitive value: ref, expected: xRef", false},
    {ActionsV2(R"(<xConstructor name="zoomToOverviewEp" type="editorPathAction"><xField name="pathSounds"><xArray>)"
               R"(<xRecord type="pathSound"/></xArray></xField></xConstructor>)"),
     "invalid record type: pathSound - expected: editorPathSound", false},
    // Narratives and coming-from references.
    {StepXField("narrative", R"(<xConstructor name="plainTextNarrative" type="narrative"/>)"), "invalid xMaybe value",
     false},
    {Note("<plainTextNarrative/>"), "xConstructor is required", false},
    {Note(R"(<xConstructor name="plainTextNarrative" type="Narrative"/>)"),
     "invalid xConstructor type: Narrative - expected: narrative", false},
    {StepXField("comingFrom", R"(<xJust><xConstructor name="topicRef" type="narrative"/></xJust>)"),
     "invalid xConstructor type: narrative - expected: comingFrom", false},
    {Note(R"(<xConstructor name="richTextNarrative" type="narrative"/>)"), "unknown constructor: richTextNarrative",
     true},
    {Note(R"(<xConstructor name="plainTextNarrative" type="narrative"/>)"), "missing required field: text", false},
    {StepXField("comingFrom", R"(<xJust><xConstructor name="topicRef" type="comingFrom"/></xJust>)"),
     "missing required field: target", false},
    {Note(R"(<xConstructor name="plainTextNarrative" type="narrative"><xField name="text"><xString value=""/></xField>)"
          R"(<xField name="target"><xString value=""/></xField></xConstructor>)"),
     "unknown field: target", true},
    {StepXField("comingFrom", R"(<xJust><xConstructor name="topicRef" type="comingFrom"><xField name="target">)"
                              R"(<xRef value="t"/></xField></xConstructor></xJust>)"),
     "Invalid tag for primitive value: xRef, expected: xString", false},
    {Note(R"(<xConstructor name="plainTextNarrative" type="narrative"><xField name="text"><xString/></xField></xConstructor>)"),
     "Invalid string value", false},
};

// Every document must fail. The message and the unknown flag must both match, and the document
// text labels any mismatch.
TEST(PathXmlReaderTest, FirstProblemGivesItsMessage) {
    for (const MessageCase& c : kMessageCases) {
        talvo root;
        // A fresh root for each case, so no earlier read leaves values behind.
        const DeserializeResult result = xml::ReadDocumentFromString(c.document, root);
        EXPECT_TRUE(result.Failed()) << c.document;
        EXPECT_EQ(result.Message(), c.message) << c.document;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.document;
    }
}

// Shortens the reads below. The result carries the message, the failure state and the unknown
// flag.
DeserializeResult Read(const std::string& text, talvo& root) { return xml::ReadDocumentFromString(text, root); }

// The static_cast assumes the root's editor path is the second version. Each caller reads an
// editorPathV2 document first.
const EditorPathV2& EditorV2(const talvo& root) { return static_cast<const EditorPathV2&>(*root.GetEditorPath()); }

TEST(PathXmlReaderTest, ModelAfterAFailure) {
    // An unknown strategy stays in its field; the steps after it are not read.
    talvo strategy;
    // Steps come first in the text, yet they are never read. Fields are read in table order, and
    // the strategy's failure there stops the read before steps.
    DeserializeResult result = Read(Editor(R"(<xConstructor name="editorPathV2" type="editorPath">
        <xField name="steps"><xArray><xConstructor name="flyToOverviewEp" type="editorPathStep"/></xArray></xField>
        <xField name="pathGenerationStrategy"><xConstructor name="visitAll" type="pathGenerationStrategy"/></xField>
        </xConstructor>)"),
                                      strategy);
    EXPECT_EQ(result.Message(), "unknown constructor: visitAll");
    EXPECT_TRUE(result.HasUnknownItems());
    const EditorPathV2& path = EditorV2(strategy);
    // Unlike a constructor of the wrong type, an unknown strategy is kept in the field, with its
    // tag and the presence flag.
    EXPECT_TRUE(path.IsPathGenerationStrategyPresent());
    EXPECT_STREQ(static_cast<const UnknownPathGenerationStrategy&>(*path.GetPathGenerationStrategy()).GetTag(),
                 "visitAll");
    EXPECT_FALSE(path.IsStepsPresent());
    EXPECT_TRUE(path.GetSteps().empty());

    // An unknown step ends its list; the steps before it stay.
    talvo steps;
    // The unknown second step stops the list. The first step stays, and the third is never read.
    result = Read(StepsV2(R"(<xConstructor name="flyToOverviewEp" type="editorPathStep"/>
        <xConstructor name="flyAround" type="editorPathStep"><xField name="sound"><xNothing/></xField></xConstructor>
        <xConstructor name="flyToOverviewEp" type="editorPathStep"/>)"),
                  steps);
    EXPECT_EQ(result.Message(), "unknown constructor: flyAround");
    EXPECT_EQ(EditorV2(steps).GetSteps().size(), 1u);

    // A failing action fails its step: both are dropped, the list stays present.
    talvo sounds;
    // The second record has the wrong type, so the action fails, and with it the only step. The
    // steps field is present but empty.
    result = Read(ActionsV2(R"(<xConstructor name="zoomToOverviewEp" type="editorPathAction">
        <xField name="pathSounds"><xArray><xRecord type="editorPathSound"/><xRecord type="sound"/></xArray></xField>
        </xConstructor>)"),
                  sounds);
    EXPECT_EQ(result.Message(), "invalid record type: sound - expected: editorPathSound");
    EXPECT_TRUE(EditorV2(sounds).IsStepsPresent());
    EXPECT_TRUE(EditorV2(sounds).GetSteps().empty());

    // A path whose second step fails keeps the first one only.
    talvo note;
    // The first plain step reads fully. The second fails on its unknown narrative and is not
    // appended.
    result = Read(Path(R"(<flyToOverview><actions><array/></actions></flyToOverview>
        <flyToOverview><xFields><xField name="narrative"><xJust><xConstructor name="pictureNarrative" type="narrative"/>
        </xJust></xField></xFields></flyToOverview>)"),
                  note);
    EXPECT_EQ(result.Message(), "unknown constructor: pictureNarrative");
    ASSERT_EQ(note.GetPath().size(), 1u);  // the failing step is not added
    // The empty actions array still marks the first step's actions as present.
    EXPECT_TRUE(note.GetPath()[0]->IsActionsPresent());
}

// Reading one sum value directly: on failure the pointer still holds the object, with each field
// read before the failure.
TEST(PathXmlReaderTest, ValueKeepsWhatWasReadBeforeTheFailure) {
    UniquePtr<EditorPathAction> action;
    // pathSounds comes first in the text but fails. Because fields are read in table order,
    // startPointToken is already set by then.
    DeserializeResult result = testing::ReadSum(R"(
        <xConstructor name="zoomToOverviewEp" type="editorPathAction">
          <xField name="pathSounds"><xArray><xRecord type="editorPathSound"/><xRecord type="sound"/></xArray></xField>
          <xField name="startPointToken"><xJust><xRef value="K"/></xJust></xField>
        </xConstructor>)",
                                                action);
    EXPECT_EQ(result.Message(), "invalid record type: sound - expected: editorPathSound");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetStartPointToken(), "K");  // read first: fields go in table order
    EXPECT_TRUE(action->IsPathSoundsPresent());
    // The valid first record stays in the list. Only the record of the wrong type is missing.
    EXPECT_EQ(action->GetPathSounds().size(), 1u);

    UniquePtr<PathStep> step;
    result = testing::ReadSum(R"(
        <flyToOverview><xFields><xField name="narrative"><xJust>
          <xConstructor name="pictureNarrative" type="narrative"/>
        </xJust></xField></xFields></flyToOverview>)",
                              step);
    EXPECT_EQ(result.Message(), "unknown constructor: pictureNarrative");
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->IsNarrativePresent());
    // Unlike the unknown strategy earlier, the unknown narrative inside xJust is not stored. The
    // field is marked present, and the optional stays empty as it started.
    EXPECT_FALSE(step->GetNarrative().has_value());  // the optional keeps what it held
}

// The reader takes fields in any order, mixes plain and x-forms across items of one path, and
// accepts constructors with no fields.
TEST(PathXmlReaderTest, AcceptsEveryFormOfAStep) {
    // Fields in any order read like fields in table order.
    const std::string inOrder = StepsV2(R"(<xConstructor name="flyToObjectEp" type="editorPathStep">
        <xField name="startPointToken"><xJust><xRef value="K"/></xJust></xField>
        <xField name="sound"><xNothing/></xField>
        <xField name="target"><xRef value="T"/></xField></xConstructor>)");
    const std::string shuffled = StepsV2(R"(<xConstructor name="flyToObjectEp" type="editorPathStep">
        <xField name="target"><xRef value="T"/></xField>
        <xField name="sound"><xNothing/></xField>
        <xField name="startPointToken"><xJust><xRef value="K"/></xJust></xField></xConstructor>)");
    talvo first;
    talvo second;
    ASSERT_FALSE(Read(inOrder, first).Failed());
    ASSERT_FALSE(Read(shuffled, second).Failed());
    // An empty result means no difference was found between the two models.
    EXPECT_EQ(DeepComparer::FirstDifference(first, second), "");
    const auto& step = static_cast<const FlyToObjectEp&>(*EditorV2(first).GetSteps()[0]);
    EXPECT_EQ(step.GetTarget(), "T");
    EXPECT_EQ(step.GetStartPointToken(), "K");

    // Where the x-form is off: a later action as a plain element, an earlier step as a
    // constructor with xField children.
    talvo plain;
    // The first step is an xConstructor with a constructor action inside. The second is a plain
    // step whose plain action carries an xFields narrative. Both read without failure.
    DeserializeResult result = Read(Path(R"(
        <xConstructor name="flyToOverview" type="pathStep"><xField name="actions"><xArray>
          <xConstructor name="fadeInObject" type="pathAction"><xField name="target"><xRef value="B"/></xField></xConstructor>
        </xArray></xField></xConstructor>
        <flyToOverview><actions><array><fadeOutObject><target><ref value="A"/></target>
          <xFields><xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
            <xField name="text"><xString value="n"/></xField></xConstructor></xJust></xField></xFields>
        </fadeOutObject></array></actions></flyToOverview>)"),
                                    plain);
    ASSERT_FALSE(result.Failed()) << result.Message();
    ASSERT_EQ(plain.GetPath().size(), 2u);
    EXPECT_EQ(static_cast<const FadeInObject&>(*plain.GetPath()[0]->GetActions()[0]).GetTarget(), "B");
    const auto& fadeOut = static_cast<const FadeOutObject&>(*plain.GetPath()[1]->GetActions()[0]);
    EXPECT_EQ(fadeOut.GetTarget(), "A");
    // GetNarrative yields an optional holding a pointer, hence the double dereference.
    EXPECT_EQ(static_cast<const PlainTextNarrative&>(**fadeOut.GetNarrative()).GetText(), "n");

    talvo plainInConstructor;
    // The reverse mix fails: inside an xConstructor, each child must be an xField, and a plain
    // field element is rejected.
    EXPECT_EQ(Read(Path(R"(<xConstructor name="flyToObject" type="pathStep"><target><ref value="T"/></target></xConstructor>)"),
                   plainInConstructor)
                  .Message(),
              "expected xField instead of target");

    // A step without fields, an editor path without fields.
    talvo bare;
    ASSERT_FALSE(Read(StepsV2(R"(<xConstructor name="flyToOverviewEp" type="editorPathStep"/>)"), bare).Failed());
    // A step read with no xField children has no field marked present.
    FlyToOverviewEp::VisitFields([](const FieldInfo& info, auto, auto field) { EXPECT_FALSE(field.present) << info.name; },
                                 static_cast<const FlyToOverviewEp&>(*EditorV2(bare).GetSteps()[0]));
    talvo empty;
    // The editor path without children reads cleanly. Neither field is marked present, though the
    // strategy slot itself is filled as the type tests show.
    ASSERT_FALSE(Read(Editor(R"(<xConstructor name="editorPathV2" type="editorPath"/>)"), empty).Failed());
    EXPECT_FALSE(EditorV2(empty).IsPathGenerationStrategyPresent());
    EXPECT_FALSE(EditorV2(empty).IsStepsPresent());
}

}  // namespace
}  // namespace talvo::tinyzdom2
