#include <json/value.h>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"

#include "viewer/kesto/FadeTiming.h"
#include "viewer/kesto/NavigationSystem.h"
#include "viewer/scene/VideoSource.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/tests/FakeMediaHost.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

class KestoNavigationSystemTest : public ::testing::Test {
protected:
    KestoNavigationSystemTest() { world.loaded.scene.GetCameraController().SetAspectRatio(16.0f / 9.0f); }
    std::unique_ptr<kesto::NavigationSystem> Make() {
        return std::make_unique<kesto::NavigationSystem>(world.loaded.scene, world.path, sounds, logger, config);
    }
    std::string StateName(const kesto::NavigationSystem& system) {
        return std::string(static_cast<const kesto::NavigationController&>(system.GetController()).GetMachine().GetStateName());
    }

    KestoPresentation world;
    SoundManager sounds;
    PresentLogger logger;
    kesto::NavigationConfig config;
};

TEST_F(KestoNavigationSystemTest, StartsShownAtTheStartPositionWithTheFiltersInOrder) {
    auto system = Make();
    EXPECT_EQ(system->GetCurrentPathPosition(), (PathPosition{0, 0}));
    EXPECT_EQ(system->GetCurrentObjectId(), "P");
    EXPECT_EQ(system->GetCurrentTopicId(), "P");
    EXPECT_FALSE(system->IsFading());  // shown at once
    EXPECT_EQ(world.loaded.scene.GetCameraController().GetCamera(), system->GetCameraForObject(world.Find("P")));
    std::vector<std::string> names;
    for (const auto& filter : system->GetPreprocessors()) names.push_back(filter->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"RotateFilter", "ZoomInOutPreprocessor", "SmartNavigator",
                                               "CameraConstraints", "UpNavigator"}));
    // Every step and each zoom action is a place to step to; fade actions are not.
    world.path.GetSteps()[1].actions.insert(world.path.GetSteps()[1].actions.begin(), ZPathAction{.action = FadeAction{}});
    system = Make();
    std::vector<PathPosition> positions;
    for (int i = 0; i < system->GetNavigablePositionCount(); ++i) positions.push_back(system->GetNavigablePathPosition(i));
    EXPECT_EQ(positions, (std::vector<PathPosition>{{0, 0}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {3, 0}}));
}

// The view of a video file that is in the bundle: what plays is that file, never the address it was
// once downloaded from.
class LocalVideoView final : public SceneEntityView, public IVideoSource {
public:
    explicit LocalVideoView(std::string file) : file_(std::move(file)) {}
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return TBounds2D<float>(glm::vec2(-1), glm::vec2(1)); }
    int32_t GetVideoType() const override { return 1; }
    std::string GetVideoUrl() const override { return file_; }

private:
    std::string file_;
};

TEST(KestoNavigationVideoTest, AVideoFilePlaysTheBundlesOwnFile) {
    ScopedPlayerFactory players;
    KestoPresentation world(SceneOptions{.onCanvasVideoPlayback = false});
    SoundManager sounds;
    PresentLogger logger;
    kesto::NavigationSystem system(world.loaded.scene, world.path, sounds, logger, kesto::NavigationConfig{});
    ZObject* video = world.Find("vid");
    ASSERT_EQ(video->GetKind(), ZObjectKind::VideoExternal);

    LocalVideoView pending("");  // not downloaded yet: nothing to play
    video->SetView(&pending);
    system.PlayVideoOf(video);
    EXPECT_TRUE(players.factory->kinds.empty());

    LocalVideoView downloaded("/bundle/mediaAssets/videos/clip.mp4");
    video->SetView(&downloaded);
    system.PlayVideoOf(video);
    video->SetView(nullptr);
    ASSERT_NE(players.factory->last, nullptr);
    EXPECT_EQ(players.factory->kinds, std::vector<MediaPlayerKind>{MediaPlayerKind::VideoFile});
    EXPECT_EQ(players.factory->last->loaded, "/bundle/mediaAssets/videos/clip.mp4");
    EXPECT_TRUE(system.IsVideoActive());
}

TEST_F(KestoNavigationSystemTest, RotationReachesTheMachineOnlyWithFilteringOff) {
    auto system = Make();
    system->ExecuteCommand(NavigationCommand::Rotate({0, 0}, 30.0f));
    EXPECT_TRUE(system->GetController().IsOnPath());
    system->SetCameraConstraintsEnabled(false);
    system->ExecuteCommand(NavigationCommand::Rotate({0, 0}, 30.0f));
    EXPECT_FALSE(system->GetController().IsOnPath());
}

TEST_F(KestoNavigationSystemTest, VoiceOverAutoplayStartsAndStops) {
    auto system = Make();
    system->StartAutoPlayWithVoiceover();
    EXPECT_TRUE(system->IsAutoPlaying());
    system->StepForward();  // user navigation stops it
    EXPECT_FALSE(system->IsAutoPlaying());
}

TEST_F(KestoNavigationSystemTest, StepsFadeTheSceneAndTheSlideshowTimerEndsTheBurst) {
    config.pathStepSpeed = 2.0f;
    auto system = Make();
    ZObject* inA = world.Find("ra");  // shown in page a only
    system->Update(100.0);
    system->StepForward();
    system->StepForward();
    system->StepForward();  // a slideshow jump onto page a, at once
    EXPECT_EQ(StateName(*system), "OnPathSlideshowMode");
    EXPECT_FALSE(system->IsInFlight());
    system->StepForward();  // on to (1, 1)
    system->Update(101.1);
    EXPECT_EQ(StateName(*system), "OnPathSlideshowMode");
    system->Update(101.2000001);  // 1.2 s as a float is a little more than 1.2
    EXPECT_EQ(StateName(*system), "OnPathStopped");
    EXPECT_EQ(system->GetCurrentPathPosition(), (PathPosition{1, 1}));
    EXPECT_EQ(inA->GetOpacity(), 1.0f);

    // A page fade to b at double speed waits 0.075 s and takes 0.1 s.
    system->StepForward();
    EXPECT_TRUE(system->IsFading());
    EXPECT_TRUE(system->GetAnimatingSignal().Get());
    system->Update(102.0);
    system->Update(102.05);
    EXPECT_EQ(inA->GetOpacity(), 1.0f);
    system->Update(102.125);
    EXPECT_NEAR(inA->GetOpacity(), 0.5f, 1e-4);
    system->Update(103.0);
    EXPECT_EQ(inA->GetOpacity(), 0.0f);
}

TEST_F(KestoNavigationSystemTest, FadeTimingByKindAndSpeed) {
    const struct {
        TransitionType type;
        float speed, delay, duration;
    } cases[] = {
        {TransitionType::FlyToTopic, 1, 0.45f, 0.3f},  {TransitionType::FlyToTopic, 2, 0.225f, 0.15f},
        {TransitionType::FlyToTopic, 0, 0.45f, 0.3f},  {TransitionType::PageFade, 1, 0.15f, 0.2f},
        {TransitionType::FlyToOverview, 1, 0.25f, 0.3f}, {TransitionType::Action, 1, 0.0f, 0.28f},
        {TransitionType::ViewModeFade, 1, 0.0f, 0.5f}, {TransitionType::Instant, 2, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const kesto::FadeTiming timing = kesto::GetTransitionFadeTiming(c.type, c.speed);
        EXPECT_FLOAT_EQ(timing.delay, c.delay) << TransitionTypeName(static_cast<int32_t>(c.type)) << " " << c.speed;
        EXPECT_FLOAT_EQ(timing.duration, c.duration) << TransitionTypeName(static_cast<int32_t>(c.type)) << " " << c.speed;
    }
}

TEST_F(KestoNavigationSystemTest, SavedStateRestoresPositionFocusAndViewMode) {
    Json::Value saved;
    {
        auto system = Make();
        system->GoToPathPosition({2, 0});  // a flight: its target is saved
        system->SetViewMode(2);
        system->SaveState(saved);
    }
    EXPECT_EQ(saved["focus_object"].asString(), "b");
    auto system = Make();
    EXPECT_EQ(system->GetStoredPathPosition(), (PathPosition{0, 0}));
    system->RestoreState(saved);
    EXPECT_EQ(system->GetCurrentPathPosition(), (PathPosition{2, 0}));
    EXPECT_EQ(system->GetStoredPathPosition(), (PathPosition{2, 0}));  // the navigation bar marks it
    EXPECT_EQ(system->GetCurrentObjectId(), "b");
    EXPECT_FALSE(system->IsInFlight());
    EXPECT_EQ(system->GetViewMode(), 2);
    EXPECT_EQ(world.loaded.scene.GetCameraController().GetCamera(), system->GetCameraForObject(world.Find("b")));

    // A free camera comes back as it was, off the path.
    system->ExecuteCommand(NavigationCommand::MoveCamera(Camera({3, 4}, 0.0f, {16, 9})));
    world.loaded.scene.GetCameraController().FinishTransition();
    world.loaded.scene.GetCameraController().ApplyPendingMoves();
    Json::Value free;
    system->SaveState(free);
    auto restored = Make();
    restored->RestoreState(free);
    EXPECT_FALSE(restored->GetController().IsOnPath());
    EXPECT_EQ(world.loaded.scene.GetCameraController().GetCamera().GetPosition(), glm::dvec2(3, 4));

    // A free camera far outside the document is refused whole, and said so in a bounded line.
    Json::Value far = free;
    far["camera"]["position"]["y"] = -1e300;
    far["path"]["step"] = 2;
    log::LogCapture capture;
    auto refused = Make();
    const Camera before = world.loaded.scene.GetCameraController().GetCamera();
    refused->RestoreState(far);
    EXPECT_EQ(refused->GetCurrentPathPosition(), (PathPosition{0, 0}));
    EXPECT_EQ(world.loaded.scene.GetCameraController().GetCamera(), before);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "out of the document's reach"));

    // An unknown focus from the file is named by an excerpt, never whole.
    Json::Value unknown = saved;
    unknown["focus_object"] = std::string(1 << 20, 'z');
    capture.Clear();
    refused->RestoreState(unknown);
    bool named = false;
    for (const std::string& warning : capture.Messages(log::LogLevel::Warn)) {
        named = named || warning.find("unknown object_id") != std::string::npos;
        EXPECT_LT(warning.size(), 400u);
    }
    EXPECT_TRUE(named);
}

// A thumbnail of a position is the view a user reaches by stepping there: a step onto an object
// inside a topic shows the whole topic, a zoom action its target, a zoom out of the topic the
// overview with what lies outside the topic.
TEST_F(KestoNavigationSystemTest, ThumbnailsShowWhatSteppingShows) {
    world.path.GetSteps().insert(world.path.GetSteps().begin() + 3, PathStep{.target = world.Find("ra")});
    world.path.GetSteps()[2].actions.push_back(ZoomTo(nullptr));
    auto system = Make();
    const float aspect = 16.0f / 9.0f;
    int checked = 0;
    double now = 0.0;
    for (int i = 0; i < system->GetNavigablePositionCount(); ++i) {
        const PathPosition position = system->GetNavigablePathPosition(i);
        system->GoToPathPosition(position);
        const ZObject* shown = system->IsInFlight() ? system->GetController().GetTargetObject()
                                                    : system->GetController().GetCurrentObject();
        EXPECT_EQ(IdOf(system->GetObjectAt(position)), IdOf(shown)) << position;
        EXPECT_EQ(system->GetCameraForObjectAt(position, aspect),
                  system->GetCameraForObjectWithAspect(const_cast<ZObject*>(shown), aspect))
            << position;
        // Once the flight and its fades are over, the scene shows what the thumbnail shows.
        for (int frame = 0; frame < 3; ++frame) system->Update(now += 30.0);
        EXPECT_EQ(system->GetVisibleObjects(), system->GetVisibleObjectsAt(position)) << position;
        ++checked;
    }
    EXPECT_EQ(checked, 8);
    EXPECT_EQ(IdOf(system->GetObjectAt({3, 0})), "a") << "the topic around the rectangle";
}

TEST_F(KestoNavigationSystemTest, DestroyedDuringAFlightTheFlightNoLongerCallsBack) {
    auto system = Make();
    system->StepForward();
    ASSERT_TRUE(world.loaded.scene.GetCameraController().IsInTransition());
    system.reset();
    world.loaded.scene.GetCameraController().Update(0.0);
    world.loaded.scene.GetCameraController().Update(100.0);  // would call into the destroyed system
    EXPECT_FALSE(world.loaded.scene.GetCameraController().IsInTransition());
}

}  // namespace
}  // namespace talvo::viewer
