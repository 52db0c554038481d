// The XML form of the presentation path, the editor paths, start-point tokens, coming-from
// references and narratives as the writer produces it: golden element trees compared as parsed
// trees, and the notes and references that must read back exactly.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tests/ModelBuilders.h"
#include "document/tests/ModelXml.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"
#include "foundation/log/LogCapture.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::Add;
using testing::BodyOf;
using testing::BodyText;
using testing::DomText;
using testing::From;
using testing::Note;
using testing::WrittenSum;

// A root with one field written, and the children of "talvo" expected for it.
struct FieldCase {
    // Labels the case when its output differs.
    const char* name;
    // Fills the fresh root with the value under test.
    std::function<void(talvo&)> build;
    // The expected children of talvo, compared through BodyText.
    const char* expected;
};

// In these cases, plain fields come first as elements, and fields outside the plain form follow
// under xFields. Actions without a plain form, such as zoomToOverview, are written as xConstructor
// with type pathAction.
const FieldCase kPresentationPathCases[] = {
    {"step with actions, target and start-point token",
     [](talvo& root) {
         // Add appends a new item of the given type to the list and returns it, as its use
         // throughout shows.
         FlyToObject& step = Add<FlyToObject>(root.MutablePath());
         Add<FadeInObject>(step.MutableActions()).SetTarget("A");
         Add<ZoomToOverview>(step.MutableActions());
         step.SetTarget("T");
         step.SetStartPointToken("K");
     },
     R"(<path><array><flyToObject>
          <actions><array>
            <fadeInObject><target><ref value="A"/></target></fadeInObject>
            <xConstructor name="zoomToOverview" type="pathAction"/>
          </array></actions>
          <target><ref value="T"/></target>
          <xFields><xField name="startPointToken"><xJust><xRef value="K"/></xJust></xField></xFields>
        </flyToObject></array></path>)"},
    {"only plain items: no xFields anywhere",
     [](talvo& root) { Add<FadeInObject>(Add<FlyToOverview>(root.MutablePath()).MutableActions()).SetTarget("A"); },
     R"(<path><array><flyToOverview><actions><array>
          <fadeInObject><target><ref value="A"/></target></fadeInObject>
        </array></actions></flyToOverview></array></path>)"},
    {"later fields follow every plain field, whatever their slots",
     [](talvo& root) {
         FlyToObject& step = Add<FlyToObject>(root.MutablePath());
         step.SetNarrative(Note("N"));
         // Only asking for the mutable list is enough to mark actions present, so an empty array
         // is written.
         step.MutableActions();
         // Present without a value: written as <nothing/> in the plain form.
         step.SetSound(std::nullopt);
         step.SetTarget("T");
     },
     R"(<path><array><flyToObject>
          <actions><array/></actions>
          <sound><nothing/></sound>
          <target><ref value="T"/></target>
          <xFields><xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
            <xField name="text"><xString value="N"/></xField>
          </xConstructor></xJust></xField></xFields>
        </flyToObject></array></path>)"},
    {"later fields of a step in slot order",
     [](talvo& root) {
         FlyToOverview& step = Add<FlyToOverview>(root.MutablePath());
         // A default record still counts as present, giving an empty xRecord.
         step.MutablePathSounds().emplace_back();
         // An explicit nullopt marks the narrative present and writes xNothing.
         step.SetNarrative(std::nullopt);
         // Set last, but written first: xFields order follows the field slots, not the order of
         // the setters.
         step.SetComingFrom(From("topic 1"));
     },
     R"(<path><array><flyToOverview><xFields>
          <xField name="comingFrom"><xJust><xConstructor name="topicRef" type="comingFrom">
            <xField name="target"><xString value="topic 1"/></xField>
          </xConstructor></xJust></xField>
          <xField name="narrative"><xNothing/></xField>
          <xField name="pathSounds"><xArray><xRecord type="pathSound"/></xArray></xField>
        </xFields></flyToOverview></array></path>)"},
    {"actions of later versions are constructors in a plain step",
     [](talvo& root) {
         FlyToOverview& step = Add<FlyToOverview>(root.MutablePath());
         FadeInObject& fadeIn = Add<FadeInObject>(step.MutableActions());
         fadeIn.SetTarget("A");
         fadeIn.SetNarrative(Note("first"));
         // Asking for the targets list marks it present, so an empty xArray is written.
         Add<FadeInObjects>(step.MutableActions()).MutableTargets();
         Add<ZoomToObject>(step.MutableActions()).SetTarget("B");
     },
     R"(<path><array><flyToOverview><actions><array>
          <fadeInObject>
            <target><ref value="A"/></target>
            <xFields><xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
              <xField name="text"><xString value="first"/></xField>
            </xConstructor></xJust></xField></xFields>
          </fadeInObject>
          <xConstructor name="fadeInObjects" type="pathAction"><xField name="targets"><xArray/></xField></xConstructor>
          <xConstructor name="zoomToObject" type="pathAction"><xField name="target"><xRef value="B"/></xField></xConstructor>
        </array></actions></flyToOverview></array></path>)"},
    {"unknown step keeps its tag and common fields",
     [](talvo& root) {
         // An unknown tag gives an empty constructor named by its tag. Fields common to the sum,
         // such as actions, can still be set and are written.
         root.MutablePath().push_back(PathStep::Create("flyToMoon"));
         root.MutablePath().back()->MutableActions();
     },
     R"(<path><array><xConstructor name="flyToMoon" type="pathStep">
          <xField name="actions"><xArray/></xField>
        </xConstructor></array></path>)"},
    {"start-point token present without a value",
     [](talvo& root) { root.SetPathStartPointToken(std::nullopt); },
     R"(<xFields><xField name="pathStartPointToken"><xNothing/></xField></xFields>)"},
    {"start-point token with its id",
     [](talvo& root) {
         // A default token record is created first, so that the mutable accessor has a record
         // whose id can be set.
         root.SetPathStartPointToken(pathStartPointToken());
         root.MutablePathStartPointToken()->SetId("start");
     },
     R"(<xFields><xField name="pathStartPointToken"><xJust><xRecord type="pathStartPointToken">
          <xField name="id"><xString value="start"/></xField>
        </xRecord></xJust></xField></xFields>)"},
};

// A new root's editor path is the first version and is written with no fields. The Legacy strategy
// it holds is not marked present, so it is not written.
const FieldCase kEditorPathCases[] = {
    {"new editor path: neither field present",
     [](talvo& root) { root.MutableEditorPath(); },
     R"(<xFields><xField name="editorPath"><xConstructor name="editorPathV1" type="editorPath"/></xField></xFields>)"},
    {"first version: presentation steps in the x-form",
     [](talvo& root) {
         // In the first editor version, even plain-capable steps and actions are written as
         // constructors with xField children.
         auto path = std::make_unique<EditorPathV1>();
         // The bool result is ignored here; a non-null strategy is accepted.
         path->SetPathGenerationStrategy(PathGenerationStrategy::Create("visitParent"));
         FlyToObject& step = Add<FlyToObject>(path->MutableSteps());
         Add<FadeInObject>(step.MutableActions()).SetTarget("A");
         step.SetTarget("T");
         root.SetEditorPath(std::move(path));
     },
     R"(<xFields><xField name="editorPath"><xConstructor name="editorPathV1" type="editorPath">
          <xField name="pathGenerationStrategy"><xConstructor name="visitParent" type="pathGenerationStrategy"/></xField>
          <xField name="steps"><xArray><xConstructor name="flyToObject" type="pathStep">
            <xField name="actions"><xArray>
              <xConstructor name="fadeInObject" type="pathAction"><xField name="target"><xRef value="A"/></xField></xConstructor>
            </xArray></xField>
            <xField name="target"><xRef value="T"/></xField>
          </xConstructor></xArray></xField>
        </xConstructor></xField></xFields>)"},
    {"second version: every field of a step, every kind of action",
     [](talvo& root) {
         // Fields are written in slot order, not in the order the setters run. For example,
         // startPointToken, set first, still comes first, and target, set last, comes last.
         auto path = std::make_unique<EditorPathV2>();
         FlyToObjectEp& step = Add<FlyToObjectEp>(path->MutableSteps());
         step.SetStartPointToken("K");
         FadeInObjectEp& fadeIn = Add<FadeInObjectEp>(step.MutableActions());
         fadeIn.SetNarrative(Note("note"));
         fadeIn.SetTarget("A");
         // Each string target becomes an xRef inside the xArray.
         Add<FadeInObjectsEp>(step.MutableActions()).SetTargets({"a", "b"});
         Add<FadeOutObjectsEp>(step.MutableActions()).MutableTargetGroups();
         Add<ZoomToOverviewEp>(step.MutableActions());
         // An unknown action keeps its common narrative field and writes it under its own tag.
         step.MutableActions().push_back(EditorPathAction::Create("spin"));
         step.MutableActions().back()->SetNarrative(Note("n"));
         step.SetComingFrom(From("t1"));
         // Present without a value, written as xNothing.
         step.SetNarrative(std::nullopt);
         step.MutablePathSounds().emplace_back();
         step.SetSound(std::nullopt);
         step.SetTarget("T");
         root.SetEditorPath(std::move(path));
     },
     R"(<xFields><xField name="editorPath"><xConstructor name="editorPathV2" type="editorPath">
          <xField name="steps"><xArray><xConstructor name="flyToObjectEp" type="editorPathStep">
            <xField name="startPointToken"><xJust><xRef value="K"/></xJust></xField>
            <xField name="actions"><xArray>
              <xConstructor name="fadeInObjectEp" type="editorPathAction">
                <xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
                  <xField name="text"><xString value="note"/></xField>
                </xConstructor></xJust></xField>
                <xField name="target"><xRef value="A"/></xField>
              </xConstructor>
              <xConstructor name="fadeInObjectsEp" type="editorPathAction">
                <xField name="targets"><xArray><xRef value="a"/><xRef value="b"/></xArray></xField>
              </xConstructor>
              <xConstructor name="fadeOutObjectsEp" type="editorPathAction"><xField name="targetGroups"><xArray/></xField></xConstructor>
              <xConstructor name="zoomToOverviewEp" type="editorPathAction"/>
              <xConstructor name="spin" type="editorPathAction">
                <xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
                  <xField name="text"><xString value="n"/></xField>
                </xConstructor></xJust></xField>
              </xConstructor>
            </xArray></xField>
            <xField name="comingFrom"><xJust><xConstructor name="topicRef" type="comingFrom">
              <xField name="target"><xString value="t1"/></xField>
            </xConstructor></xJust></xField>
            <xField name="narrative"><xNothing/></xField>
            <xField name="pathSounds"><xArray><xRecord type="editorPathSound"/></xArray></xField>
            <xField name="sound"><xNothing/></xField>
            <xField name="target"><xRef value="T"/></xField>
          </xConstructor></xArray></xField>
        </xConstructor></xField></xFields>)"},
    {"unknown strategy, step and coming-from reference: empty constructors with their tags",
     [](talvo& root) {
         // The unknown strategy, step and coming-from reference are each written as an
         // xConstructor named by its tag. Only fields that are set appear inside them.
         auto path = std::make_unique<EditorPathV2>();
         path->SetPathGenerationStrategy(PathGenerationStrategy::Create("visitAll"));
         path->MutableSteps().push_back(EditorPathStep::Create("hop"));
         path->MutableSteps().back()->SetSound(std::nullopt);
         FlyToOverviewEp& step = Add<FlyToOverviewEp>(path->MutableSteps());
         step.SetComingFrom(ComingFrom::Create("sourceRef"));
         // A known tag given to Create makes the real variant. With no field set, it is written as
         // an empty constructor.
         path->MutableSteps().emplace_back(EditorPathStep::Create("flyToOverviewEp"));
         root.SetEditorPath(std::move(path));
     },
     R"(<xFields><xField name="editorPath"><xConstructor name="editorPathV2" type="editorPath">
          <xField name="pathGenerationStrategy"><xConstructor name="visitAll" type="pathGenerationStrategy"/></xField>
          <xField name="steps"><xArray>
            <xConstructor name="hop" type="editorPathStep"><xField name="sound"><xNothing/></xField></xConstructor>
            <xConstructor name="flyToOverviewEp" type="editorPathStep">
              <xField name="comingFrom"><xJust><xConstructor name="sourceRef" type="comingFrom"/></xJust></xField>
            </xConstructor>
            <xConstructor name="flyToOverviewEp" type="editorPathStep"/>
          </xArray></xField>
        </xConstructor></xField></xFields>)"},
};

// Both the built root and the golden text pass through BodyText, so the same rendering is
// compared. The case name identifies which entry differed.
template <std::size_t N>
void ExpectWritten(const FieldCase (&cases)[N]) {
    for (const FieldCase& c : cases) {
        talvo root;
        c.build(root);
        EXPECT_EQ(BodyText(root), BodyText(c.expected)) << c.name;
    }
}

// Runs every presentation-path and token case.
TEST(PathXmlWriterTest, PresentationPathAndToken) { ExpectWritten(kPresentationPathCases); }

// Runs every editor-path case.
TEST(PathXmlWriterTest, EditorPaths) { ExpectWritten(kEditorPathCases); }

TEST(PathXmlWriterTest, FormsWhereTheXFormIsOff) {
    // No field of the schema reaches these values with the x-form off, but the blocks have a
    // plain form, and an action of a later version turns the x-form on by itself.
    EXPECT_EQ(WrittenSum(*From("t")),
              DomText(R"(<topicRef><target><string value="t"/></target></topicRef>)"));

    auto fadeIn = std::make_unique<FadeInObjectEp>();
    fadeIn->SetTarget("A");
    // The raw reference outlives the move, because the object stays owned by action. Setting a
    // narrative through it changes what is written next.
    FadeInObjectEp& kept = *fadeIn;
    UniquePtr<EditorPathAction> action = std::move(fadeIn);
    EXPECT_EQ(WrittenSum(action), DomText(R"(<fadeInObjectEp><target><ref value="A"/></target></fadeInObjectEp>)"));
    // Adding a narrative keeps the plain element and appends the field under xFields.
    kept.SetNarrative(Note("n"));
    EXPECT_EQ(WrittenSum(action), DomText(R"(<fadeInObjectEp><target><ref value="A"/></target>
        <xFields><xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative">
          <xField name="text"><xString value="n"/></xField>
        </xConstructor></xJust></xField></xFields></fadeInObjectEp>)"));

    auto fadeOut = std::make_unique<FadeOutObjectEp>();
    fadeOut->SetTarget("A");
    // Unlike fadeInObjectEp with the same single target, fadeOutObjectEp is written as an
    // xConstructor with an xField.
    EXPECT_EQ(WrittenSum(UniquePtr<EditorPathAction>(std::move(fadeOut))),
              DomText(R"(<xConstructor name="fadeOutObjectEp" type="editorPathAction">
                           <xField name="target"><xRef value="A"/></xField></xConstructor>)"));
}

// A narrative without its required text makes the write report failure and log one error. The text
// is still produced, and reading it back fails with the same message.
TEST(PathXmlWriterTest, NoteWithoutTextIsReportedAndDoesNotReadBack) {
    talvo root;
    // A known narrative created by tag has its text field absent.
    Add<FlyToOverview>(root.MutablePath()).SetNarrative(Narrative::Create("plainTextNarrative"));
    std::string text;
    log::LogCapture capture;
    EXPECT_FALSE(xml::WriteDocumentToString(root, text));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"xml::WriteDocumentToString: missing required field: text"});
    EXPECT_EQ(BodyOf(text), BodyText(R"(<path><array><flyToOverview><xFields>
        <xField name="narrative"><xJust><xConstructor name="plainTextNarrative" type="narrative"/></xJust></xField>
      </xFields></flyToOverview></array></path>)"));
    talvo back;
    EXPECT_EQ(xml::ReadDocumentFromString(text, back).Message(), "missing required field: text");
}

// Notes containing line breaks, quotes, markup characters, an empty string, surrounding blanks and
// text that already looks escaped must all survive a write and read unchanged.
TEST(PathXmlWriterTest, PresenterNotesAndReferencesReadBackExactly) {
    const std::string notes[] = {
        "Line one\nline \"two\" & <three>\r\n'four' >",
        "",
        "  leading and trailing blanks\t ",
        "&amp; is already an entity &lt;",
    };
    talvo root;
    // Owned here until it is moved into the root after the loop.
    auto v2 = std::make_unique<EditorPathV2>();
    for (const std::string& note : notes) {
        FlyToObject& step = Add<FlyToObject>(root.MutablePath());
        step.SetTarget(note);
        step.SetNarrative(Note(note));
        step.SetComingFrom(From(note));
        ZoomToObject& zoom = Add<ZoomToObject>(step.MutableActions());
        zoom.SetTarget("z");
        zoom.SetNarrative(Note(note + "\n(action)"));

        FlyToOverviewEp& editorStep = Add<FlyToOverviewEp>(v2->MutableSteps());
        editorStep.SetNarrative(Note(note));
        Add<FadeInObjectEp>(editorStep.MutableActions()).SetNarrative(Note(note));
        // Assigns through the mutable reference of the base action, which sets startPointToken to
        // the note.
        editorStep.MutableActions().back()->MutableStartPointToken() = note;
        // back() is the base action type; the cast reaches the target setter of the action just
        // added.
        static_cast<FadeInObjectEp&>(*editorStep.MutableActions().back()).SetTarget("a");
    }
    root.SetEditorPath(std::move(v2));

    std::string text;
    ASSERT_TRUE(xml::WriteDocumentToString(root, text));
    // Line breaks and quotes are references inside the attribute, so no parser can fold them.
    EXPECT_NE(text.find(R"(value="Line one&#xA;line &quot;two&quot; &amp; &lt;three&gt;&#xD;&#xA;&apos;four&apos; &gt;")"),
              std::string::npos);
    // No raw line break from the first note remains in the written text.
    EXPECT_EQ(text.find("Line one\n"), std::string::npos);

    talvo back;
    const DeserializeResult result = xml::ReadDocumentFromString(text, back);
    ASSERT_FALSE(result.Failed()) << result.Message();
    // The entire model read back must match the one written, including each presence flag.
    EXPECT_EQ(DeepComparer::FirstDifference(root, back), "");
    const auto& note = static_cast<const PlainTextNarrative&>(**back.GetPath()[0]->GetNarrative());
    EXPECT_EQ(note.GetText(), notes[0]);
    // The empty note at index 1 reads back with its text marked present, so an empty string is not
    // lost as an absent field.
    EXPECT_TRUE(static_cast<const PlainTextNarrative&>(**back.GetPath()[1]->GetNarrative()).IsTextPresent());
}

}  // namespace
}  // namespace talvo::tinyzdom2
