/*
 * Checks how ZPath::Build turns a document's path and background sound into viewer steps over a
 * loaded scene, and how PresentEditingUtils::SetPresenterNote writes a note back. When an id
 * resolves to no scene object, Build logs a warning and leaves a null single target, or leaves the
 * id out of a multi-target list. Build drops unknown action kinds and expands group targets to
 * their members. A step's sounds come in order: its own sound, its path sounds, then the
 * background sound. A note has to reach the document path, the editor path and the viewer path,
 * and a rejected position leaves the document and viewer notes unchanged.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "viewer/scene/PresentEditingUtils.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/ZPath.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Only the media length is set here; Build derives the step sound's path length from the step.
tz::sound Sound(const std::string& file, int32_t length) {
    tz::sound sound;
    sound.SetAssetSourceFilename(file);
    sound.SetMediaLength(length);
    return sound;
}

template <class Action>
tz::UniquePtr<tz::PathAction> Targeting(const std::string& id) {
    auto action = std::make_unique<Action>();
    action->SetTarget(id);
    return action;
}

tz::UniquePtr<tz::Narrative> Note(const std::string& text) {
    auto narrative = std::make_unique<tz::PlainTextNarrative>();
    narrative->SetText(text);
    return narrative;
}

std::string NoteOf(const tz::Maybe<tz::UniquePtr<tz::Narrative>>& narrative) {
    if (!narrative || !*narrative || (*narrative)->GetKind() != tz::PlainTextNarrative::kKind) return "<none>";
    return static_cast<const tz::PlainTextNarrative&>(**narrative).GetText();
}

// A scene over objects a and b (b in group g with a) and a path the caller fills.
struct PathFixture {
    explicit PathFixture(tz::talvo root) : loaded(std::move(root)) {
        const tz::talvo& r = loaded.document->GetRoot();
        path.Build(r.GetPath(), r.GetBackgroundSound(), loaded.scene);
    }
    LoadedScene loaded;
    ZPath path;
};

tz::talvo RootWithObjects() {
    tz::talvo root = NewRoot();
    tz::group g;
    g.SetId("g");
    root.MutableOverview().MutableContentGroups().push_back(g);
    // b is added before a, which is why expanding group g yields b and then a.
    AddRect(root, "b", 1, 1).SetGroupId(std::string("g"));
    AddRect(root, "a", 1, 1).SetGroupId(std::string("g"));
    return root;
}

TEST(ZPathTest, StepsActionsAndSounds) {
    tz::talvo root = RootWithObjects();
    auto step = FlyTo("a");
    step->SetSound(Sound("step.mp3", 300));
    // A single-target fade whose id resolves to nothing is kept with a null object rather than
    // dropped.
    step->MutableActions().push_back(Targeting<tz::FadeInObject>("nobody"));
    // Build drops this unknown kind, so the two remaining actions sit at viewer indices 0 and 1.
    step->MutableActions().push_back(tz::PathAction::Create("spinObject"));
    auto fade = std::make_unique<tz::FadeInObjects>();
    // x resolves to nothing and is left out, while group g adds its members b and a after the
    // explicit a, duplicates included.
    fade->MutableTargets() = {"a", "x"};
    fade->MutableTargetGroups() = {"g"};
    fade->SetNarrative(Note("all in"));
    step->MutableActions().push_back(std::move(fade));
    tz::pathSound extra;
    extra.SetAssetSourceFilename(std::string("extra.mp3"));
    extra.SetPathLength(2);
    extra.SetLoop(true);
    step->MutablePathSounds().push_back(std::move(extra));
    root.MutablePath().push_back(std::move(step));
    // This id is missing from the scene, so it is logged twice and the step is left with a null
    // target.
    root.MutablePath().push_back(FlyTo("ghost"));
    auto overview = std::make_unique<tz::FlyToOverview>();
    overview->MutableActions().push_back(std::make_unique<tz::ZoomToOverview>());
    root.MutablePath().push_back(std::move(overview));
    root.SetBackgroundSound(Sound("music.mp3", 9000));

    log::LogCapture capture;
    PathFixture f(std::move(root));
    // The warnings follow the order in which Build meets the ids, step by step and action by
    // action.
    test::ExpectLines(capture.Messages(log::LogLevel::Warn),
                      {"Couldn't find object for id: 'nobody'", "Couldn't find object for id: 'x'",
                       "Missing entity \"x\" from scene", "Couldn't find object for id: 'ghost'",
                       "ZPath: Target of path step points to nonexistent object: ghost"});

    const std::vector<PathStep>& steps = f.path.GetSteps();
    ASSERT_EQ(steps.size(), 3u);
    const ZObject* a = f.loaded.scene.FindObject("a");
    const ZObject* b = f.loaded.scene.FindObject("b");
    ASSERT_EQ(steps[0].actions.size(), 2u);  // the unknown kind is dropped
    const auto& single = std::get<FadeAction>(steps[0].actions[0].action);
    EXPECT_EQ(single.objects, std::vector<ZObject*>{nullptr});
    const auto& many = std::get<FadeAction>(steps[0].actions[1].action);
    EXPECT_EQ(many.objects, (std::vector<ZObject*>{const_cast<ZObject*>(a), const_cast<ZObject*>(b),
                                                   const_cast<ZObject*>(a)}));
    EXPECT_EQ(steps[0].actions[1].narrative, "all in");
    // Own sound (counting the unknown action), path sounds, then the background sound.
    ASSERT_EQ(steps[0].sounds.size(), 3u);
    EXPECT_EQ(steps[0].sounds[0].pathLength, 3);
    EXPECT_EQ(steps[0].sounds[0].mediaLength, 300);
    // The step's own sound also becomes the step's media.
    EXPECT_EQ(steps[0].media.GetSourceFilename(), "step.mp3");
    EXPECT_TRUE(steps[0].sounds[1].loop);
    // The background sound gets the largest int32 path length, so it stays active to the end of
    // any path.
    EXPECT_EQ(steps[0].sounds[2].pathLength, 2147483647);
    EXPECT_EQ(steps[0].sounds[2].media.GetSourceFilename(), "music.mp3");
    EXPECT_EQ(steps[1].target, nullptr);
    // The zoom-to-overview action of a fly-to-overview step becomes a ZoomToAction with no target.
    EXPECT_EQ(std::get<ZoomToAction>(steps[2].actions[0].action).target, nullptr);
    EXPECT_TRUE(f.path.HasMultiplePositions());
}

TEST(ZPathTest, TheBackgroundSoundOfAnEmptyPathIsKept) {
    tz::talvo root = NewRoot();
    root.SetBackgroundSound(Sound("music.mp3", 9000));
    PathFixture f(std::move(root));
    // With no steps there is no second position, yet the background sound is still kept on the
    // path itself with the same unbounded length.
    EXPECT_TRUE(f.path.GetSteps().empty());
    EXPECT_FALSE(f.path.HasMultiplePositions());
    ASSERT_TRUE(f.path.GetBackgroundSound().has_value());
    EXPECT_EQ(f.path.GetBackgroundSound()->media.GetSourceFilename(), "music.mp3");
    EXPECT_EQ(f.path.GetBackgroundSound()->pathLength, 2147483647);
}

TEST(ZPathTest, DumpAndUnknownNarrative) {
    tz::talvo root = RootWithObjects();
    auto step = FlyTo("a");
    step->SetSound(Sound("s.mp3", 1));
    step->MutableActions().push_back(Targeting<tz::ZoomToObject>("b"));
    step->MutableActions().push_back(Targeting<tz::FadeOutObject>("b"));
    root.MutablePath().push_back(std::move(step));
    auto noted = FlyTo("b");
    noted->SetNarrative(Note("hello"));
    root.MutablePath().push_back(std::move(noted));
    auto odd = FlyTo("b");
    odd->SetNarrative(tz::Narrative::Create("videoNarrative"));
    root.MutablePath().push_back(std::move(odd));

    log::LogCapture capture;
    PathFixture f(std::move(root));
    // The unrecognized narrative kind logs one error and leaves the third step without a note.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"ConvertNarrativeVisitor: unknown narrative type"});
    std::ostringstream dump;
    dump << f.path;
    // presenterNote appears only when set. Step 0 has one sound because no background sound was
    // given, and two actions, the zoom and the fade-out.
    EXPECT_EQ(dump.str(),
              "Path:\n- Steps: 3\nPathStep(audio_count=1,action_count=2)\n"
              "PathStep(presenterNote=hello,audio_count=0,action_count=0)\nPathStep(audio_count=0,action_count=0)\n");
}

// One step whose second document action is of an unknown kind, with an editor path of the same
// shape.
tz::talvo RootForNotes(const char* editorPathKind = "editorPathV1") {
    tz::talvo root = RootWithObjects();
    // One factory fills both the document step and the editor step, so their action lists line up
    // index for index.
    auto makeStep = [] {
        auto step = FlyTo("a");
        step->MutableActions().push_back(Targeting<tz::FadeInObject>("b"));
        step->MutableActions().push_back(tz::PathAction::Create("spinObject"));
        step->MutableActions().push_back(Targeting<tz::ZoomToObject>("b"));
        return step;
    };
    root.MutablePath().push_back(makeStep());
    auto editor = tz::EditorPath::Create(editorPathKind);
    // Only a V1 editor path receives the step; any other kind is attached as Create returned it.
    if (editor->GetKind() == tz::EditorPathV1::kKind) {
        static_cast<tz::EditorPathV1&>(*editor).MutableSteps().push_back(makeStep());
    }
    root.SetEditorPath(std::move(editor));
    return root;
}

TEST(ZPathTest, ActionsAndSoundsPrintAndCompare) {
    LoadedScene loaded(RootWithRects({"a1"}));
    ZObject* a1 = loaded.scene.FindObject("a1");

    EXPECT_EQ(Printed(FadeAction{.fadeIn = true}), "FadeInAction()");
    std::ostringstream address;
    // Fade actions print their objects as raw addresses, so the expected text is built from the
    // same pointer.
    address << static_cast<const void*>(a1);
    EXPECT_EQ(Printed(FadeAction{.fadeIn = false, .objects = {a1, a1}}),
              "FadeOutAction(" + address.str() + "," + address.str() + ")");
    EXPECT_EQ(Printed(ZoomToAction{}), "ZoomToOverview()");
    EXPECT_EQ(Printed(ZoomToAction{a1}), "ZoomToAction([RectangleFrame id:a1])");
    EXPECT_EQ(Printed(ZPathSound{}), "ZPathSound()");
    // Only the second MediaAsset argument shows in the printed sound.
    EXPECT_EQ(Printed(ZPathSound{.media = MediaAsset("file.mp3", "online-7", "offline-7", "https://x.invalid/a")}),
              "ZPathSound(online-7)");

    const ZPathSound sound{.loop = true, .pathLength = 2, .media = MediaAsset("f", "on", "off", "u")};
    ZPathSound differentMedia = sound;
    // The media differ only in the last argument, and that alone makes the sounds unequal.
    differentMedia.media = MediaAsset("f", "on", "off", "u2");
    EXPECT_EQ(sound, ZPathSound(sound));
    EXPECT_NE(sound, differentMedia);
    EXPECT_NE((FadeAction{.objects = {a1}}), (FadeAction{.objects = {a1, a1}}));
    // A default ZoomToAction has a null target, the same as a zoom to the overview.
    EXPECT_EQ(ZoomToAction{}, ZoomToAction{nullptr});

    // ZPathAction equality covers the action, the narrative and the sounds, and changing the
    // action or the narrative alone breaks it.
    ZPathAction a{.action = ZoomToAction{a1}, .narrative = "n", .sounds = {sound}};
    ZPathAction b = a;
    EXPECT_EQ(a, b);
    b.narrative = "N";
    EXPECT_NE(a, b);
    b = a;
    b.action = FadeAction{.objects = {a1}};
    EXPECT_NE(a, b);
    EXPECT_EQ(ZPathAction{}, ZPathAction{});
}

TEST(PresenterNoteTest, SetsTheStepNoteInAllThreePlaces) {
    PathFixture f(RootForNotes());
    // Position (0, 0) addresses the step itself rather than one of its actions.
    ASSERT_TRUE(PresentEditingUtils::SetPresenterNote({0, 0}, "", *f.loaded.document, f.path));
    const tz::talvo& root = f.loaded.document->GetRoot();
    EXPECT_EQ(NoteOf(root.GetPath()[0]->GetNarrative()), "");  // an empty note is a narrative all the same
    const auto& editor = static_cast<const tz::EditorPathV1&>(*root.GetEditorPath());
    EXPECT_EQ(NoteOf(editor.GetSteps()[0]->GetNarrative()), "");
    EXPECT_EQ(f.path.GetSteps()[0].presenterNote, "");
}

TEST(PresenterNoteTest, AnActionNoteReachesTheSameActionInDocumentAndViewer) {
    PathFixture f(RootForNotes());
    // Viewer action 2 is the zoom; in the document it comes after the unknown kind, at index 2.
    ASSERT_TRUE(PresentEditingUtils::SetPresenterNote({0, 2}, "zoom", *f.loaded.document, f.path));
    const tz::talvo& root = f.loaded.document->GetRoot();
    const auto& actions = root.GetPath()[0]->GetActions();
    // The unknown-kind action at document index 1 is skipped and keeps no note.
    EXPECT_EQ(NoteOf(actions[1]->GetNarrative()), "<none>");
    EXPECT_EQ(NoteOf(actions[2]->GetNarrative()), "zoom");
    const auto& editor = static_cast<const tz::EditorPathV1&>(*root.GetEditorPath());
    EXPECT_EQ(NoteOf(editor.GetSteps()[0]->GetActions()[2]->GetNarrative()), "zoom");
    EXPECT_TRUE(std::holds_alternative<ZoomToAction>(f.path.GetSteps()[0].actions[1].action));
    EXPECT_EQ(f.path.GetSteps()[0].actions[1].narrative, "zoom");
}

TEST(PresenterNoteTest, RejectedPositionsChangeNothing) {
    {
        PathFixture f(RootForNotes());
        log::LogCapture capture;
        // The step has two viewer actions, so its positions run from 0 to 2, and 3 is one past the
        // end.
        EXPECT_FALSE(PresentEditingUtils::SetPresenterNote({0, 3}, "x", *f.loaded.document, f.path));
        EXPECT_EQ(capture.Messages(),
                  std::vector<std::string>{"PresentEditingUtils::SetPresenterNote: invalid path position (0, 3)"});
        // kInvalidPathPosition is refused too; this call comes after the log above was checked.
        EXPECT_FALSE(PresentEditingUtils::SetPresenterNote({-1, -1}, "x", *f.loaded.document, f.path));
    }
    {
        // Same document, but with an editor path of unknown kind: the viewer position is valid,
        // yet the editor path cannot confirm it.
        PathFixture f(RootForNotes("editorPathV9"));
        log::LogCapture capture;
        EXPECT_FALSE(PresentEditingUtils::SetPresenterNote({0, 1}, "x", *f.loaded.document, f.path));
        test::ExpectLines(capture.Messages(log::LogLevel::Error),
                          {"IsEditorPathPositionValid: UnknownEditorPath",
                           "PresentEditingUtils::SetPresenterNote: run-time and document model is out of sync. Path "
                           "position is invalid in zdom: (0, 1)"});
        // Document action 0, the fade-in at viewer position (0, 1), keeps no note in either model.
        EXPECT_EQ(NoteOf(f.loaded.document->GetRoot().GetPath()[0]->GetActions()[0]->GetNarrative()), "<none>");
        EXPECT_EQ(f.path.GetSteps()[0].actions[0].narrative, "");
    }
}

}  // namespace
}  // namespace talvo::viewer
