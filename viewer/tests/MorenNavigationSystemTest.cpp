/*
 * Tests the moren NavigationSystem on a small fixture scene. It covers the starting state,
 * stepping forward and back through fades and flights, pans, jumps to positions and objects, and
 * refusal of positions the path lacks. It also covers timed and voice-over autoplay, step sounds
 * and path videos, saving and restoring state, and regrouping fades after scene edits. The fixture
 * owns the loaded scene, the path, a logging sound manager and the navigation system. Frame
 * advances navigation and then the scene by a fixed time step, and Settle repeats frames until no
 * flight or animation is left.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "viewer/moren/NavigationSystem.h"
#include "viewer/scene/VideoSource.h"
#include "viewer/tests/FakeMediaHost.h"
#include "viewer/tests/FakeSoundChannel.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer::moren {
namespace {

using namespace viewer::testing;
using log::LogLevel;

// The action names only the given object. The test of GetFadeGroup shows that objects it encloses
// fade with it.
ZPathAction FadeIn(ZObject* object) { return {.action = FadeAction{.fadeIn = true, .objects = {object}}}; }

// A moren scene: frame "f0" (1000 x 1000) holds frames "a" and "b", each around a small rectangle
// ("a1", "b1"); "t1" stands far to the right. The path: step 0 flies to "f0" and fades in "a" then
// "b" (its sound "s0"); step 1 flies to "t1". The document has the background sound "bg".
struct MorenFixture {
    // Bounds are invalidated before the navigation system is built, so anything it measures at
    // construction sees the objects just added.
    explicit MorenFixture(const NavigationSettings& settings = {}) : loaded(MakeRoot()) {
        loaded.scene.InvalidateBounds();
        auto& steps = path.GetSteps();
        // Step 0 has three positions: (0, 0) before any fade, (0, 1) after "a" fades in, and (0,
        // 2) after "b". Sound "s0" is both the step's media and a path sound with pathLength 2.
        steps.push_back(PathStep{.target = (*this)["f0"], .presenterNote = "intro",
                                 .actions = {FadeIn((*this)["a"]), FadeIn((*this)["b"])}, .media = Sound("s0"),
                                 .sounds = {ZPathSound{.pathLength = 2, .media = Sound("s0")}}});
        // No actions, so step 1 has the single position (1, 0).
        steps.push_back(PathStep{.target = (*this)["t1"], .presenterNote = "far"});
        // Created before `nav`, which takes the manager by reference. Every call on the fake
        // channels lands in soundLog, and the channels themselves are collected in `channels`.
        sounds = MakeLoggingSoundManager(soundLog, &channels);
        // `nav` is declared last, so it is destroyed first, before the sounds, path and scene it
        // was given.
        nav = std::make_unique<NavigationSystem>(loaded.scene, path, *sounds, &reporter, settings);
    }
    static tz::talvo MakeRoot() {
        tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
        AddRect(root, "f0", 1000, 1000);
        // "a" and "a1" share one transform, so "a1" lies inside "a". "b" and "b1" sit at the
        // mirrored offset, and "t1" is placed far from "f0".
        AddRect(root, "a", 200, 200, tz::Transform2D{-200, 0, 1, 0});
        AddRect(root, "a1", 50, 50, tz::Transform2D{-200, 0, 1, 0});
        AddRect(root, "b", 200, 200, tz::Transform2D{200, 0, 1, 0});
        AddRect(root, "b1", 50, 50, tz::Transform2D{200, 0, 1, 0});
        AddRect(root, "t1", 300, 300, tz::Transform2D{3000, 0, 1, 0});
        tz::sound background;
        background.SetOnlineAssetId("bg");
        root.SetBackgroundSound(background);
        return root;
    }
    ZObject* operator[](const char* id) const { return loaded.scene.FindObject(id); }
    // Opacities of the objects in this order: a a1 b b1.
    std::vector<float> Fades() const {
        std::vector<float> opacities;
        for (const char* id : {"a", "a1", "b", "b1"}) opacities.push_back((*this)[id]->GetOpacity());
        return opacities;
    }
    // One frame, in the loaded presentation's order: navigation, then the scene (camera).
    void Frame(double dt = 1.0 / 60.0) {
        // Time starts at 10.0 and is passed before dt is added, so the first frame runs at 10.0,
        // the next at 10.0 + dt, and so on.
        nav->Update(time);
        loaded.scene.Update(time);
        time += dt;
    }
    void Settle() {
        // The cap of 1200 frames, 20 s at 1/60 s, ends the loop even if an animation never stops.
        // The extra frame after the loop applies the state reached on the last animating frame.
        for (int i = 0; i < 1200 && (nav->IsInFlight() || nav->GetAnimatingSignal().Get()); ++i) Frame();
        Frame();
    }
    // The camera the navigation system itself computes for the object. Equality with it checks
    // that a flight landed exactly.
    Camera CameraOn(const char* id) { return nav->GetCameraForObject((*this)[id]); }
    const Camera& Current() const { return loaded.scene.GetCameraController().GetCamera(); }

    LoadedScene loaded;
    ZPath path;
    std::vector<std::string> soundLog;
    std::vector<FakeSoundChannel*> channels;
    std::unique_ptr<SoundManager> sounds;
    PresentLogger reporter;
    std::unique_ptr<NavigationSystem> nav;
    double time = 10.0;
};

using Fades = std::vector<float>;

TEST(MorenNavigationSystemTest, StartsOnTheFirstStepWithEveryFadeInHidden) {
    MorenFixture f;
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 0}));
    EXPECT_EQ(f.Fades(), Fades({0, 0, 0, 0}));
    EXPECT_EQ(f["f0"]->GetOpacity(), 1.0f);
    EXPECT_EQ(f.nav->GetCurrentObject(), f["f0"]);
    EXPECT_EQ(f.nav->GetObjectIdSignal().Get(), "f0");
    EXPECT_EQ(f.Current(), f.CameraOn("f0"));
    // The system is expected to hide the scene's first layer at the start.
    EXPECT_FALSE(f.loaded.scene.GetFirstLayer()->GetVisible());
    std::vector<ZObject*> groupA = {f["a"], f["a1"]};
    std::sort(groupA.begin(), groupA.end());
    // The fade group comes back sorted, so it is compared with a sorted vector. It holds "a" and
    // the "a1" it encloses.
    EXPECT_EQ(f.nav->GetFadeGroup(f["a"]), groupA) << "a frame fades in with what it encloses";
    // Only the two steps count as navigable, so sub-position (0, 2) maps to index 0 and takes step
    // 0's note.
    EXPECT_EQ(f.nav->GetNavigablePositionCount(), 2);
    EXPECT_EQ(f.nav->GetNavigableIndex({0, 2}), 0);
    EXPECT_EQ(f.nav->GetPresenterNote({0, 2}), "intro") << "only steps are navigable";
    EXPECT_EQ(f.nav->GetObjectIdAt({1, 1}), "t1");

    // Nothing revealed after (1, 0); everything that fades in later is hidden at (0, 1).
    ObjectSet at01 = f.nav->GetVisibleObjectsAt({0, 1});
    EXPECT_TRUE(at01.Contains(f["a1"]));
    EXPECT_FALSE(at01.Contains(f["b1"]));
    EXPECT_TRUE(f.nav->GetVisibleObjectsAt({1, 0}).Contains(f["b"]));
}

TEST(MorenNavigationSystemTest, StepsFadeAndFlyAlongThePath) {
    MorenFixture f;
    std::vector<PathPosition> heard;
    f.nav->GetPathPositionSignal().Connect(MakeObserver<PathPosition>([&](const PathPosition& p) { heard.push_back(p); }),
                                           false);

    // A step inside step 0 starts a fade, not a flight.
    f.nav->StepForward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 1}));
    EXPECT_FALSE(f.nav->IsInFlight());
    EXPECT_TRUE(f.nav->GetAnimatingSignal().Get());
    // The first frame, at 10.0, marks the fade's start. The second, 0.15 s later, lands at 0.15 /
    // 0.3 = half opacity.
    f.Frame(0.15);
    f.Frame(0.15);
    EXPECT_NEAR(f["a"]->GetOpacity(), 0.5f, 1e-5) << "half-way through the 0.3 s fade";
    EXPECT_NEAR(f["a1"]->GetOpacity(), 0.5f, 1e-5);
    // The third frame, at 10.3, finishes the fade.
    f.Frame();
    EXPECT_EQ(f.Fades(), Fades({1, 1, 0, 0}));

    f.nav->StepForward();
    f.Settle();
    EXPECT_EQ(f.Fades(), Fades({1, 1, 1, 1}));

    // Leaving step 0's last sub-step starts the flight to "t1".
    f.nav->StepForward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{1, 0}));
    EXPECT_TRUE(f.nav->IsInFlight());
    EXPECT_EQ(f.nav->GetCurrentObject(), nullptr) << "none while flying";
    f.Settle();
    EXPECT_EQ(f.nav->GetCurrentObject(), f["t1"]);
    EXPECT_EQ(f.Current(), f.CameraOn("t1"));
    EXPECT_EQ(f.Fades(), Fades({1, 1, 1, 1})) << "a step does not touch the fades";

    // Stepping past the end keeps (1, 0), starts nothing and adds no position to `heard`.
    f.nav->StepForward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{1, 0})) << "the end of the path";
    EXPECT_FALSE(f.nav->IsInFlight());

    // Going back from step 1 lands on step 0's last sub-step, so every fade stays shown.
    f.nav->StepBackward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 2}));
    f.Settle();
    EXPECT_EQ(f.nav->GetCurrentObject(), f["f0"]);
    EXPECT_EQ(f.Fades(), Fades({1, 1, 1, 1}));
    f.nav->StepBackward();
    EXPECT_EQ(f.Fades(), Fades({1, 1, 0, 0})) << "fading out takes no time by default";
    f.nav->StepBackward();
    f.nav->StepBackward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 0}));
    EXPECT_EQ(f.Fades(), Fades({0, 0, 0, 0}));
    // Each position change is heard once, in order. The step refused at the end of the path adds
    // nothing.
    EXPECT_EQ(heard, (std::vector<PathPosition>{{0, 1}, {0, 2}, {1, 0}, {0, 2}, {0, 1}, {0, 0}}));
}

TEST(MorenNavigationSystemTest, AfterAPanTheFirstStepReturnsToThePath) {
    MorenFixture f;
    f.nav->StepForward();
    f.Settle();
    f.nav->Pan({100, 100});
    f.Settle();
    EXPECT_NE(f.Current(), f.CameraOn("f0"));
    EXPECT_EQ(f.nav->GetCurrentObject(), nullptr);

    // After a pan, the next step first flies back to the path's current position instead of
    // advancing.
    f.nav->StepForward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 1})) << "back to where the path was";
    EXPECT_TRUE(f.nav->IsInFlight());
    f.Settle();
    EXPECT_EQ(f.Current(), f.CameraOn("f0"));
    EXPECT_EQ(f.Fades(), Fades({1, 1, 0, 0}));
    f.nav->StepForward();
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 2}));

    // A pan during a flight leaves the flight alone; setting the camera ends it.
    f.nav->StepForward();
    ASSERT_TRUE(f.nav->IsInFlight());
    f.nav->Pan({-500, 0});
    EXPECT_TRUE(f.nav->IsInFlight());
    // Setting the camera ends the flight. Because that camera is on no object, the current object
    // stays null.
    f.nav->HandleCommand(NavigationCommand::SetCamera(Camera({1, 2}, 0.0f, {300, 300})));
    EXPECT_FALSE(f.nav->IsInFlight());
    f.Settle();
    EXPECT_EQ(f.nav->GetCurrentObject(), nullptr);
    EXPECT_EQ(f.Current(), Camera({1, 2}, 0.0f, {300, 300}));
}

TEST(MorenNavigationSystemTest, GoingToPositionsAndObjects) {
    // A flyToSpeed of 2 is expected to halve fly-to durations relative to path flights, as checked
    // below.
    MorenFixture f({.flyToSpeed = 2.0f});
    f.nav->GoToStep(0, 2);
    f.Settle();
    f.nav->GoToPathPosition({1, 0});
    // The fades of step 0 are applied as soon as the jump is made, before any frame runs.
    EXPECT_EQ(f.Fades(), Fades({1, 1, 1, 1})) << "step 0's fades replayed at once";
    const float pathFlight = f.loaded.scene.GetCameraController().GetTransitionDuration();
    f.Settle();
    EXPECT_EQ(f.nav->GetCurrentObject(), f["t1"]);

    // Flying to a step's target is going to that step, at the fly-to speed.
    f.nav->GoToStep(0, 0);
    f.Settle();
    EXPECT_EQ(f.Fades(), Fades({0, 0, 0, 0}));
    // "t1" is step 1's target, so flying to it moves the path position to (1, 0). The transition
    // duration is the path flight's divided by flyToSpeed.
    f.nav->FlyToObject(f["t1"]);
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{1, 0}));
    EXPECT_NEAR(f.loaded.scene.GetCameraController().GetTransitionDuration(), pathFlight / 2, 1e-4);
    f.Settle();

    // An object no step targets: a free flight, off the path.
    f.nav->FlyToDocumentObject("b1");
    f.Settle();
    EXPECT_EQ(f.nav->GetCurrentObject(), f["b1"]);
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{1, 0}));
    f.nav->GoToOverview();
    f.Settle();
    EXPECT_EQ(f.nav->GetCurrentObject(), nullptr);
    EXPECT_EQ(f.Current(), f.nav->GetOverviewCamera());
}

// Each out-of-range position logs exactly one error naming the bad index and leaves position,
// fades, flight and camera as they were. Step 0 has sub-steps 0 to 2 only, and step 1 has just
// sub-step 0.
TEST(MorenNavigationSystemTest, PositionsThePathDoesNotHaveAreRefused) {
    MorenFixture f;
    f.nav->GoToStep(0, 2);
    f.Settle();
    const Camera before = f.Current();
    const struct {
        PathPosition position;
        const char* error;
    } cases[] = {
        {{0, 3}, "NavigationSystem::StepOntoPath: sub-step 3 of path step 0 is out of range"},
        {{1, 1}, "NavigationSystem::StepOntoPath: sub-step 1 of path step 1 is out of range"},
        {{0, -1}, "NavigationSystem::StepOntoPath: sub-step -1 of path step 0 is out of range"},
        {{2, 0}, "NavigationSystem::StepOntoPath: path step 2 is out of range"},
        {{-1, 0}, "NavigationSystem::StepOntoPath: path step -1 is out of range"},
    };
    for (const auto& c : cases) {
        // A capture per case, so each case sees only its own error.
        log::LogCapture capture;
        f.nav->GoToPathPosition(c.position);
        EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{c.error});
        EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 2})) << c.position;
        EXPECT_EQ(f.Fades(), Fades({1, 1, 1, 1})) << c.position;
        EXPECT_FALSE(f.nav->IsInFlight()) << c.position;
        EXPECT_EQ(f.Current(), before) << c.position;
    }
}

TEST(MorenNavigationSystemTest, AutoplayStepsInBothModes) {
    MorenFixture f;
    // The interval is in milliseconds.
    f.nav->StartAutoPlay(1000);
    EXPECT_EQ(f.nav->GetAutoPlayInterval(), 1000);
    // Frames run at 10.0, 10.5 and 11.0. The start is counted from the first frame, so the step
    // happens at 11.0, which is 1000 ms later.
    f.Frame(0.5);
    f.Frame(0.5);
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 0}));
    f.Frame(0.5);
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 1})) << "one interval after the start";
    EXPECT_TRUE(f.nav->IsAutoPlaying()) << "its own steps do not stop it";
    f.nav->StepForward();
    EXPECT_FALSE(f.nav->IsAutoPlaying()) << "the user's do";

    // Voice-over paces by the step's sound: 9 s over step 0's three positions.
    FakeSoundAssets assets;
    // Registers "s0" with a 9000 ms duration. The voice-over interval is then 9000 / 3 positions =
    // 3000.
    assets.Register(*f.sounds, {{"s0", 9000}});
    f.nav->GoToStep(0, 0);
    f.Settle();
    EXPECT_EQ(f.nav->GetStepAudioDuration({0, 2}), 9000);
    // Step 1 has no sound, so its duration is 0.
    EXPECT_EQ(f.nav->GetStepAudioDuration({1, 0}), 0);
    f.nav->StartAutoPlayWithVoiceover();
    EXPECT_EQ(f.nav->GetAutoPlayInterval(), 3000);
    f.nav->StopAutoPlay();
    // Stopping resets the interval to 0.
    EXPECT_EQ(f.nav->GetAutoPlayInterval(), 0);
}

// Timed autoplay waits while the step's sound plays and goes on once it has played out.
TEST(MorenNavigationSystemTest, TimedAutoplayLeavesAStepWhoseSoundHasEnded) {
    MorenFixture f;
    f.nav->StartAudioPlayback();
    ASSERT_EQ(f.channels.size(), 2u) << "background and step channels";
    ASSERT_TRUE(f.nav->IsAudioPlaying());
    f.nav->StartAutoPlay(1000);
    // Six frames cover 3 s, three intervals, without a step while the step channel plays.
    for (int i = 0; i < 6; ++i) f.Frame(0.5);
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 0})) << "held while the sound plays";
    // Channel 1 is the step's sound. Ending it stands for the sound playing out.
    f.channels[1]->End();
    EXPECT_FALSE(f.nav->IsAudioPlaying());
    // Time is 13.0 here. Frames run at 13.0, 13.5 and 14.0, and the step comes at 14.0, 1000 ms
    // after the first frame that saw the sound ended.
    for (int i = 0; i < 3; ++i) f.Frame(0.5);
    EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 1})) << "one interval after the sound ended";
}

// A view of an external video that only gives its address.
class VideoSourceView final : public SceneEntityView, public IVideoSource {
public:
    // Loads nothing and returns fixed bounds, video type and address, so a path video can be
    // opened without real media.
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return TBounds2D<float>(glm::vec2(-1), glm::vec2(1)); }
    int32_t GetVideoType() const override { return 0; }
    std::string GetVideoUrl() const override { return "https://videos.invalid/clip"; }
};

TEST(MorenNavigationSystemTest, StepSoundsOverTheBackgroundAndPathVideos) {
    // The test reads scoped.factory->last below as the player the path video opened.
    ScopedPlayerFactory scoped;
    MorenFixture f;
    // Only the background sound is loaded at construction.
    test::ExpectLines(f.soundLog, {"c0:Load(bg)"});
    f.soundLog.clear();
    f.nav->StepForward();
    EXPECT_TRUE(f.soundLog.empty()) << "silent until audio playback starts";
    // The second call is expected to add nothing. The log shows one start: the background looped
    // and lowered to 0.60, and "s0" loaded and played on channel 1.
    f.nav->StartAudioPlayback();
    f.nav->StartAudioPlayback();
    test::ExpectLines(f.soundLog, {"c0:SetLooping(1)", "c0:Play", "c0:SetVolume(0.60)", "c1:Load(s0)", "c1:Play"});
    EXPECT_TRUE(f.nav->IsAudioPlaying());
    EXPECT_TRUE(f.nav->HasAudioAt({0, 0}));
    EXPECT_FALSE(f.nav->HasAudioAt({0, 1}));
    EXPECT_TRUE(f.nav->HasPathSounds());

    f.soundLog.clear();
    f.nav->StepForward();  // a sub-step: the step's sound goes on
    f.nav->StepForward();
    // The flight to step 1 is expected to raise the background and unload the step channel.
    f.Settle();
    // Step 1 has no sound: the background comes back up.
    test::ExpectLines(f.soundLog, {"c0:SetVolume(1.00)", "c1:Unload"});

    // A path video: the step's sounds make way, and the next command closes it.
    VideoSourceView view;
    // The view is set only for the PlayVideoOf call. The video stays active after the view is
    // cleared, as checked below.
    f["t1"]->SetView(&view);
    f.soundLog.clear();
    f.nav->PlayVideoOf(f["t1"]);
    f["t1"]->SetView(nullptr);
    // The background is stopped and the step channel unloaded for the video.
    test::ExpectLines(f.soundLog, {"c0:Stop", "c1:Unload"});
    ASSERT_NE(scoped.factory->last, nullptr);
    EXPECT_TRUE(f.nav->IsVideoActive());
    EXPECT_TRUE(f.nav->IsStepMediaPlaying());
    scoped.factory->last->ended = true;
    EXPECT_TRUE(f.nav->IsVideoEnded());
    f.nav->BeginGesture();
    EXPECT_FALSE(f.nav->IsVideoActive()) << "even a gesture's start closes it";

    f.soundLog.clear();
    // StopAutoPlay counts as the next command. Channel 1 is already unloaded, so only the
    // background's volume is logged.
    f.nav->StopAutoPlay();
    // Only what plays is stopped.
    test::ExpectLines(f.soundLog, {"c0:SetVolume(1.00)"});
}

TEST(MorenNavigationSystemTest, SavedStatesComeBack) {
    // After a pan: the camera at save time and the cursor's position.
    Json::Value saved;
    Camera panned;
    {
        MorenFixture f;
        f.nav->StepForward();
        f.nav->Pan({120, -40});
        f.Settle();
        panned = f.Current();
        f.nav->SaveState(saved);
        // A panned, unfocused camera saves as type 0. The cases below write type 1 with a focus
        // object_id.
        EXPECT_EQ(saved["presentation_state"]["camera_state"]["type"].asInt(), 0);
        EXPECT_TRUE(saved.isMember("master_volume")) << "the sound manager saves beside it";
    }
    {
        MorenFixture f;
        f.nav->RestoreState(saved);
        f.Settle();
        // The restore brings back the path position, the panned camera and the fades of (0, 1).
        EXPECT_EQ(f.nav->GetCurrentPathPosition(), (PathPosition{0, 1}));
        EXPECT_EQ(f.Current(), panned);
        EXPECT_EQ(f.Fades(), Fades({1, 1, 0, 0}));
    }

    // Focused on an object off the path, and on a step.
    for (const char* id : {"b1", "t1"}) {
        Json::Value focused;
        {
            MorenFixture f;
            f.nav->FlyToDocumentObject(id);
            f.Settle();
            f.nav->SaveState(focused);
        }
        MorenFixture f;
        f.nav->RestoreState(focused);
        f.Settle();
        EXPECT_EQ(f.nav->GetCurrentObject(), f[id]) << id;
        EXPECT_EQ(f.Current(), f.CameraOn(id)) << id;
    }

    // A focus that is gone goes to the overview; a broken state changes nothing.
    Json::Value gone = saved;
    // Type 1 names an object the scene does not have.
    gone["presentation_state"]["camera_state"]["type"] = 1;
    gone["presentation_state"]["camera_state"]["focus"]["object_id"] = "no such object";
    MorenFixture f;
    {
        log::LogCapture capture;
        f.nav->RestoreState(gone);
        f.Settle();
        EXPECT_EQ(f.Current(), f.nav->GetOverviewCamera());
    }
    const Camera before = f.Current();
    Json::Value broken = saved;
    // A zero size width makes the state unusable, as do a JSON string and a null value. Each case
    // must log and leave the camera unchanged.
    broken["presentation_state"]["camera_state"]["camera"]["size"]["x"] = 0;
    for (const Json::Value& bad : {broken, Json::Value("text"), Json::Value()}) {
        log::LogCapture capture;
        f.nav->RestoreState(bad);
        f.Settle();
        EXPECT_EQ(f.Current(), before);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "NavigationSystem::RestoreState: the saved state is not usable"));
    }

    // A camera far outside the document is refused; a rotation of any finite size is brought into
    // one turn, and that is what is saved again.
    Json::Value far = saved;
    far["presentation_state"]["camera_state"]["camera"]["position"]["x"] = 1e300;
    {
        log::LogCapture capture;
        f.nav->RestoreState(far);
        f.Settle();
        EXPECT_EQ(f.Current(), before);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "out of the document's reach"));
    }
    Json::Value turned = saved;
    // The rotation is near the largest float. The restored rotation is expected to be reduced into
    // one turn, 224, and saving writes back the reduced value rather than the input.
    turned["presentation_state"]["camera_state"]["camera"]["rotation"] = 3.4e38;
    f.nav->RestoreState(turned);
    f.Settle();
    EXPECT_EQ(f.Current().GetRotation(), 224.0f);
    Json::Value again;
    f.nav->SaveState(again);
    EXPECT_EQ(again["presentation_state"]["camera_state"]["camera"]["rotation"].asDouble(), 224.0);
}

TEST(MorenNavigationSystemTest, SceneChangesRegroupTheFades) {
    MorenFixture f;
    // A change notice with no objects is expected to be harmless before navigation starts.
    f.nav->OnSceneObjectsChanged({});
    f.nav->GoToStep(0, 2);
    f.Settle();
    // "b1" moves out of "b" into "a": it now fades with "a".
    f["b1"]->SetTransform(SimilarityTransform(-200, 50, 1, 0));
    f.loaded.scene.InvalidateBounds();
    f.nav->OnSceneObjectsChanged({f["b1"]});
    // binary_search relies on fade groups being sorted. "b1" now belongs to "a"'s group, and "b"
    // is left alone in its own.
    EXPECT_TRUE(std::binary_search(f.nav->GetFadeGroup(f["a"]).begin(), f.nav->GetFadeGroup(f["a"]).end(), f["b1"]));
    EXPECT_EQ(f.nav->GetFadeGroup(f["b"]), std::vector<ZObject*>{f["b"]});
    f.nav->GoToStep(0, 0);
    f.nav->StepForward();
    f.Settle();
    // At (0, 1), "a"'s fade now reveals "b1" as well, while "b" stays hidden.
    EXPECT_EQ(f.Fades(), Fades({1, 1, 0, 1}));
}

}  // namespace
}  // namespace talvo::viewer::moren
