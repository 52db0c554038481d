/*
 * Tests the shared navigation-system base through a fake that records every command it is given.
 * The tests cover how requests become commands, how a restored free camera takes the view's shape,
 * and which command kinds stop autoplay. They also check navigable indices, presenter notes and
 * sub-step counts, overview and object cameras, visibility through opacity, and path video with
 * and without a host media player. Most tests build a fresh fixture so that no recorded commands
 * or autoplay state carry over.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/tests/FakeMediaHost.h"
#include "viewer/tests/FakeNavigationSystem.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using K = CommandKind;
using log::LogLevel;

// A moren scene of rectangles a (200 x 100) and b, and a path of three steps: a with two actions
// and notes everywhere, b, and the overview.
struct BaseFixture {
    // The scene is loaded before the body runs, because the body looks up a and b in it before
    // building the path over them.
    BaseFixture() : loaded(MakeRoot()) {
        a = loaded.scene.FindObject("a");
        b = loaded.scene.FindObject("b");
        auto& steps = path.GetSteps();
        // Step 0 targets a and holds two actions, each with its own narrative, which the
        // presenter-note tests read back.
        steps.push_back(PathStep{.target = a, .presenterNote = "note a", .actions = std::vector<ZPathAction>(2)});
        steps[0].actions[0].narrative = "a action 1";
        steps[0].actions[1].narrative = "a action 2";
        steps.push_back(PathStep{.target = b, .presenterNote = "note b"});
        // A step with no target is the overview step; its object id reads as empty below.
        steps.push_back(PathStep{.target = nullptr, .presenterNote = "note overview"});
        // Built last, after the path is filled, and given the reporter that the video tests read
        // activity from.
        system = std::make_unique<FakeNavigationSystem>(loaded.scene, path, &reporter);
    }
    static tz::talvo MakeRoot() {
        tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
        AddRect(root, "a", 200, 100);
        AddRect(root, "b", 10, 10, tz::Transform2D{50, 0, 1, 0});
        return root;
    }

    LoadedScene loaded;
    ZObject* a = nullptr;
    ZObject* b = nullptr;
    // Declared after loaded and before system; the constructor fills it before handing it to the
    // fake.
    ZPath path;
    PresentLogger reporter;
    std::unique_ptr<FakeNavigationSystem> system;
};

TEST(NavigationSystemBaseTest, RequestsBecomeCommands) {
    const struct {
        const char* name;
        std::function<void(FakeNavigationSystem&)> request;
        std::vector<NavigationCommand> expected;
    } cases[] = {
        {"GoToOverview", [](auto& s) { s.GoToOverview(); }, {NavigationCommand::FlyToOverview(1)}},
        {"StepBackward", [](auto& s) { s.StepBackward(); }, {NavigationCommand::Step(false)}},
        {"ZoomIn", [](auto& s) { s.ZoomIn(); },
         {NavigationCommand::BeginGesture(), NavigationCommand::ZoomIn(), NavigationCommand::EndGesture()}},
        {"ZoomOut", [](auto& s) { s.ZoomOut(); },
         {NavigationCommand::BeginGesture(), NavigationCommand::ZoomOut(), NavigationCommand::EndGesture()}},
        {"GoToLastStep", [](auto& s) { s.GoToLastStep(); }, {NavigationCommand::GoToPath({2, 0})}},
        {"GoToStartPosition", [](auto& s) { s.GoToStartPosition(); }, {NavigationCommand::GoToPath({0, 0})}},
        {"GoToStep", [](auto& s) { s.GoToStep(0, 2); }, {NavigationCommand::GoToPath({0, 2})}},
        {"FlyToDocumentObject empty", [](auto& s) { s.FlyToDocumentObject(""); }, {NavigationCommand::FlyToOverview(1)}},
        {"FlyToDocumentObject unknown", [](auto& s) { s.FlyToDocumentObject("nope"); }, {}},
        {"SetViewModeAnimated", [](auto& s) { s.SetViewModeAnimated(2); }, {NavigationCommand::SetViewMode(2, true)}},
        {"SeekVideo", [](auto& s) { s.SeekVideo(7); }, {NavigationCommand::SeekVideo(7)}},
        {"SetNavigationStateFocused unknown",
         [](auto& s) { s.SetNavigationStateFocused({1, 0}, "nope", true, 2, 0.5f); },
         {NavigationCommand::SetNavigationStateFocused({1, 0}, nullptr, true, 2, 0.5f)}},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case, so commands from earlier cases are never compared.
        BaseFixture f;
        log::LogCapture capture;
        c.request(*f.system);
        EXPECT_EQ(f.system->commands, c.expected) << c.name;
    }

    BaseFixture f;
    log::LogCapture capture;
    f.system->FlyToDocumentObject("b");
    f.system->SetNavigationStateFocused({0, 0}, "nope", false, 0, 1.0f);
    ASSERT_EQ(f.system->commands.size(), 2u);
    // A known id resolves to the scene's object b.
    EXPECT_EQ(f.system->commands[0].Get<FlyToObjectPayload>()->object, f.b);
    // The unknown id is warned about while the command goes through anyway.
    EXPECT_TRUE(capture.Contains(LogLevel::Warn, "SetNavigationStateFocused: unknown object_id \"nope\""));
}

TEST(NavigationSystemBaseTest, FreeStateCameraTakesTheShapeOfTheView) {
    BaseFixture f;
    f.loaded.scene.GetCameraController().SetCamera(Camera({0, 0}, 0.0f, {160, 90}));
    // The view is 160 by 90 while the requested size is 100 by 100. The camera keeps height 100
    // and takes its width from the view's shape, about 177.8, and the last argument asks for an
    // animated move.
    f.system->SetNavigationStateFree({1, 0}, {5, 6}, 30.0f, {100, 100}, false, true);
    ASSERT_EQ(f.system->commands.size(), 1u);
    const FreeStatePayload* state = f.system->commands[0].Get<FreeStatePayload>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->camera.GetPosition(), glm::dvec2(5, 6));
    EXPECT_NEAR(state->camera.sx / state->camera.sy, 160.0 / 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(state->camera.sy, 100.0);
    EXPECT_TRUE(state->animateCamera);
}

TEST(NavigationSystemBaseTest, UserNavigationStopsAutoplayButGesturesAndItsOwnStepsDoNot) {
    for (int kind = 0; kind <= static_cast<int>(K::EnableWebcam); ++kind) {
        // The expected user kinds are given as ranges of kind numbers; the assert below ties each
        // built command to its number, so the table and the enum order must stay in step.
        const bool user = (kind >= 1 && kind <= 7) || (kind >= 10 && kind <= 14);
        NavigationCommand command;
        // Only the kind matters; build each kind through its simplest request.
        switch (static_cast<K>(kind)) {
            case K::Step: command = NavigationCommand::Step(true); break;
            case K::GoToPath: command = NavigationCommand::GoToPath({0, 0}); break;
            case K::Up: command = NavigationCommand::Up(); break;
            case K::SetCamera: command = NavigationCommand::SetCamera({}); break;
            case K::FlyToObject: command = NavigationCommand::FlyToObject(nullptr, 1); break;
            case K::ZoomIn: command = NavigationCommand::ZoomIn(); break;
            case K::ZoomOut: command = NavigationCommand::ZoomOut(); break;
            case K::BeginGesture: command = NavigationCommand::BeginGesture(); break;
            case K::EndGesture: command = NavigationCommand::EndGesture(); break;
            case K::Pan: command = NavigationCommand::Pan({}); break;
            case K::Zoom: command = NavigationCommand::Zoom({}, {1, 1}); break;
            case K::Rotate: command = NavigationCommand::Rotate({}, 1.0f); break;
            case K::MoveCamera: command = NavigationCommand::MoveCamera({}); break;
            case K::StopVideoPlay: command = NavigationCommand::StopVideoPlay(); break;
            case K::StartAutoPlay: command = NavigationCommand::StartAutoPlay(1000); break;
            case K::StopAutoPlay: command = NavigationCommand::StopAutoPlay(); break;
            case K::StartAutoPlayWithVoiceover: command = NavigationCommand::StartAutoPlayWithVoiceover(); break;
            case K::SetNavigationStateFocused:
                command = NavigationCommand::SetNavigationStateFocused({}, nullptr, false, 0, 1.0f);
                break;
            case K::SetNavigationStateFree: command = NavigationCommand::SetNavigationStateFree({}, {}, false, false); break;
            case K::ResumeVideo: command = NavigationCommand::ResumeVideo(); break;
            case K::PauseVideo: command = NavigationCommand::PauseVideo(); break;
            case K::SeekVideo: command = NavigationCommand::SeekVideo(1); break;
            case K::SetViewMode: command = NavigationCommand::SetViewMode(1, false); break;
            case K::EnableWebcam: command = NavigationCommand::EnableWebcam(true); break;
            case K::None: break;
        }
        // Proves the switch built a command of exactly this kind number.
        ASSERT_EQ(static_cast<int>(command.GetKind()), kind);
        EXPECT_EQ(NavigationSystemBase::IsUserNavigationKind(command), user) << CommandKindName(kind);

        BaseFixture f;
        f.system->GetAutoPlay().StartAutoPlay(1000);
        // Goes through the base, which decides whether to stop autoplay before handing the command
        // to the fake.
        f.system->ExecuteCommand(command);
        // The fake does not handle the autoplay commands itself, so only the base can stop it.
        EXPECT_EQ(f.system->IsAutoPlaying(), !user) << CommandKindName(kind);
        // Every kind still reaches the fake, whether it stopped autoplay or not.
        EXPECT_EQ(f.system->commands.back(), command);
    }

    BaseFixture f;
    f.system->GetAutoPlay().StartAutoPlay(1000);
    // A step sent through HandleCommand leaves autoplay running at its 1000 interval, unlike a
    // user-kind command sent through ExecuteCommand.
    f.system->HandleCommand(NavigationCommand::Step(true));
    EXPECT_TRUE(f.system->IsAutoPlaying()) << "the autoplay's own road does not stop it";
    EXPECT_EQ(f.system->GetAutoPlayInterval(), 1000);
}

TEST(NavigationSystemBaseTest, NavigableIndicesAndPresenterNotes) {
    BaseFixture f;
    // Only whole steps are navigable here, so action positions fall back to their step.
    f.system->SetPositions({{0, 0}, {1, 0}, {2, 0}});
    const struct {
        PathPosition position;
        int index;
        const char* note;
    } cases[] = {
        {{1, 3}, 1, "note b"},   {{2, 0}, 2, "note overview"}, {{5, 0}, 2, "note overview"},
        {{-1, 0}, -1, ""},       {{0, 2}, 0, "note a"},        {{0, -1}, -1, ""},
    };
    for (const auto& c : cases) {
        log::LogCapture capture;
        EXPECT_EQ(f.system->GetNavigableIndex(c.position), c.index) << c.position;
        EXPECT_EQ(f.system->GetPresenterNote(c.position), c.note) << c.position;
        // The warning appears exactly for the cases that give -1.
        EXPECT_EQ(capture.Contains(LogLevel::Warn, "NavigationSystemBase::GetNavigablePathPosition: invalid index: -1"),
                  c.index < 0)
            << c.position;
    }
    // Once the actions of step 0 are navigable, their notes are their narratives instead of the
    // step's note.
    f.system->SetPositions({{0, 0}, {0, 1}, {0, 2}, {1, 0}});
    EXPECT_EQ(f.system->GetPresenterNote({0, 2}), "a action 2") << "a navigable action speaks its own note";
    EXPECT_EQ(f.system->GetPresenterNote({0, 1}), "a action 1");
    f.system->SetPositions({{1, 0}});
    EXPECT_EQ(f.system->GetNavigableIndex({0, 1}), -1) << "before the first navigable position";

    // Step 0 has two sub-steps; steps without actions, and steps outside the path such as -1 or 3,
    // have none.
    for (const auto& [step, count] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 2}, {1, 0}, {3, 0}}) {
        EXPECT_EQ(f.system->GetSubStepCount(step), count) << step;
    }
    EXPECT_EQ(f.system->GetObjectIdAt({1, 0}), "b");
    EXPECT_EQ(f.system->GetObjectIdAt({2, 0}), "");
    EXPECT_FALSE(f.system->IsVideoObjectAt({0, 0}));

    // With no steps, the start and last-step requests issue nothing, and every position is outside
    // the path.
    const ZPath emptyPath;
    FakeNavigationSystem empty(f.loaded.scene, emptyPath);
    empty.GoToStartPosition();
    empty.GoToLastStep();
    EXPECT_TRUE(empty.commands.empty());
    EXPECT_EQ(empty.GetNavigableIndex({0, 0}), -1);
}

TEST(NavigationSystemBaseTest, OverviewAndObjectCameras) {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    AddRect(root, "a", 200, 100, tz::Transform2D{30, 40, 1, 0});
    AddRect(root, "flat", 10, 10, tz::Transform2D{0, 0, 0, 0});
    LoadedScene loaded(std::move(root));
    const ZPath path;
    FakeNavigationSystem system(loaded.scene, path);
    const glm::dvec2 centre = GetOverviewBounds(loaded.scene).GetCenter();
    const glm::dvec2 size = GetOverviewBounds(loaded.scene).GetSize();
    // The rectangle of scale 0 adds nothing, so the overview is a's 200 by 100 alone.
    ASSERT_EQ(size, glm::dvec2(200, 100)) << "the flat rectangle adds nothing to the overview";

    // The overview grows in the short direction to match the aspect: 1.0 gives 200 by 200 and 4.0
    // gives 400 by 100.
    EXPECT_EQ(system.GetOverviewCameraForAspect(1.0f), Camera(centre, 0.0f, {200, 200}));
    EXPECT_EQ(system.GetOverviewCameraForAspect(4.0f), Camera(centre, 0.0f, {400, 100}));
    // A null object stands for the overview.
    EXPECT_EQ(system.GetCameraForObjectWithAspect(nullptr, 4.0f), system.GetOverviewCameraForAspect(4.0f));

    // The camera centres on a's position and takes the requested aspect of 2.
    const Camera onA = system.GetCameraForObjectWithAspect(loaded.scene.FindObject("a"), 2.0f);
    EXPECT_EQ(onA.GetPosition(), glm::dvec2(30, 40));
    EXPECT_NEAR(onA.sx / onA.sy, 2.0, 1e-9);

    const Camera before(glm::dvec2(1, 2), 10.0f, glm::dvec2(300, 200));
    loaded.scene.GetCameraController().SetCamera(before);
    // No camera can be fitted to a scale-0 object, so the current camera comes back unchanged.
    EXPECT_EQ(system.GetCameraForObject(loaded.scene.FindObject("flat")), before)
        << "an object of scale 0 leaves the view where it is";
}

TEST(NavigationSystemBaseTest, VisibleObjectsFollowOpacity) {
    BaseFixture f;
    f.a->SetOpacity(0.0f);
    // An object whose opacity is 0 is left out of the visible set.
    ObjectSet visible = f.system->GetVisibleObjects();
    EXPECT_FALSE(visible.Contains(f.a));
    EXPECT_TRUE(visible.Contains(f.b));
    SetObject(visible, f.a, true);
    SetObject(visible, f.b, false);
    // Setting the visible set writes opacity 1 to members and opacity 0 to non-members.
    f.system->SetVisibleObjects(visible);
    EXPECT_EQ(f.a->GetOpacity(), 1.0f);
    EXPECT_EQ(f.b->GetOpacity(), 0.0f);
}

TEST(NavigationSystemBaseTest, PathVideoWithoutAPlayerFromTheHost) {
    BaseFixture f;
    log::LogCapture capture;
    // The signed query and the fragment stay out of the log.
    f.system->PlayVideo(0, "https://videos.invalid/v?token=secret#t=3");
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"NavigationSystemBase::PlayVideo: couldn't create media player for https://videos.invalid/v"});
    f.system->Update(0.0);
    EXPECT_FALSE(f.system->IsVideoActive());
    EXPECT_FALSE(f.system->GetVideoPlayingSignal().Get());
    // Without a player, the video is inactive, never reported playing, and no activity is
    // reported.
    EXPECT_EQ(f.reporter.GetActivity(), 0) << "no activity without a player";
    // Closing when no player exists must still be allowed.
    f.system->CloseVideo();
}

TEST(NavigationSystemBaseTest, PathVideoPlaysThroughTheHostsPlayer) {
    // Installs a host factory for this scope; the inner block destroys the fixture, and with it
    // the player, before the factory goes away.
    ScopedPlayerFactory scoped;
    PlayerFactory* host = scoped.factory;
    {
        BaseFixture f;
        // Loads the video without starting it, which the playing check below relies on.
        f.system->SetAutoStartVideos(false);
        std::vector<bool> heard;
        f.system->GetVideoPlayingSignal().Connect(MakeObserver<bool>([&](bool v) { heard.push_back(v); }), false);
        f.system->PlayVideo(2, "file.mp4");
        ASSERT_NE(host->last, nullptr);
        EXPECT_EQ(host->kinds, std::vector<MediaPlayerKind>{MediaPlayerKind::Vimeo});
        EXPECT_EQ(host->last->loaded, "file.mp4");
        EXPECT_FALSE(host->last->playing) << "auto-start is off";
        EXPECT_TRUE(f.system->IsVideoActive());
        EXPECT_EQ(f.reporter.GetActivity(), 8);
        f.system->Update(0.0);
        f.system->CloseVideo();
        EXPECT_FALSE(f.system->IsVideoActive());
        f.system->Update(0.1);
        // The playing signal reports true while the video is open and false after CloseVideo and
        // the next Update.
        EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    }
}

}  // namespace
}  // namespace talvo::viewer
