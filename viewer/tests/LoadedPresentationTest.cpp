/*
 * Checks LoadedPresentation's loading, its loading-status and progress signals, reset, and how
 * input reaches the canvas. SetUp initialises an 800 x 450 presentation and installs a navigation
 * factory that counts its calls. The factory builds a FakeNavigationSystem plus a
 * CountingResponder as the canvas interaction, and keeps a raw pointer to that responder. Load
 * adds a path step flying to "a" to any document and loads it into a cache folder. Tests that
 * track assets call assets.Init themselves and clear the asset manager, and the sound manager
 * where they use it, before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/assetmanager/AssetManager.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "viewer/app/LoadedPresentation.h"
#include "viewer/sound/SoundManager.h"
#include "viewer/tests/FakeNavigationSystem.h"
#include "viewer/tests/FakeSoundChannel.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/FixtureServices.h"
#include "viewer/tests/ViewFixture.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Takes every event it is offered and counts them.
class CountingResponder final : public UIResponder {
public:
    // It accepts every event, so the presentation's HandleEvent result shows whether an event
    // reached the canvas at all.
    bool HandleEvent(const InputEvent&) override {
        ++events;
        return true;
    }
    int events = 0;
};

class LoadedPresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        presentation.Init(Rect2i(0, 0, 800, 450),
                          FixtureServices(fixture),
                          Path(Root::Resources));
        // The factory ignores the document type; navigationsMade shows whether a load got as far
        // as asking for navigation.
        presentation.SetNavigationFactory([this](int32_t, const NavigationContext& context) {
            ++navigationsMade;
            auto interaction = std::make_unique<CountingResponder>();
            // The presentation owns the responder; this pointer stays usable only while that
            // navigation is installed.
            responder = interaction.get();
            return PresentationNavigation{
                .navigation = std::make_unique<FakeNavigationSystem>(context.scene, context.path, &context.logger),
                .interaction = std::move(interaction)};
        });
    }

    bool Load(tz::talvo root, int32_t logoType = 0) {
        root.MutablePath().push_back(FlyTo("a"));
        return presentation.Load(Document(std::move(root)), Path(Root::Cache, "talvo-viewer/d1"), ViewerSettings{},
                                 logoType);
    }
    // "a" at the origin and "b" 300 units to its right; the type can be overridden to test refused
    // document types.
    static tz::talvo TwoRects(int32_t type = tz::TalvoType::kKesto) {
        tz::talvo root = NewRoot(type);
        AddRect(root, "a", 100, 50);
        AddRect(root, "b", 40, 40, tz::Transform2D{300, 0, 1, 0});
        return root;
    }

    test::TempFolder temp;
    ViewFixture fixture;
    NoMediaAssets mediaAssets;
    AssetManager assets;
    SoundManager sounds;
    // Declared after assets and sounds, so it is built after them and destroyed before them.
    LoadedPresentation presentation{assets, sounds};
    int navigationsMade = 0;
    CountingResponder* responder = nullptr;
};

// The bundle's logo code reaches the scene view, and the view gets the model caches to draw with.
TEST_F(LoadedPresentationTest, TheSceneViewGetsTheLogoTypeAndModelCaches) {
    struct Case {
        int32_t logoType;
        bool logoShown;
    };
    // Only logo type 2 shows a logo; each case reloads into the same presentation.
    for (const Case& c : {Case{0, false}, Case{2, true}, Case{9, false}}) {
        SCOPED_TRACE(c.logoType);
        ASSERT_TRUE(Load(TwoRects(), c.logoType));
        EXPECT_EQ(presentation.GetSceneView().GetLogoView() != nullptr, c.logoShown);
        EXPECT_NE(presentation.GetModelMaps(), nullptr);
    }
}

// A type without navigation would leave the loading status at 0 for ever: it is refused whole.
TEST_F(LoadedPresentationTest, ADocumentTypeWithoutNavigationIsRefused) {
    ASSERT_TRUE(Load(TwoRects()));
    log::LogCapture capture;
    // Type 5 is refused before the factory is called, so the count stays at the single earlier
    // load, and the earlier document is dropped along with it.
    EXPECT_FALSE(Load(TwoRects(5)));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), std::vector<std::string>{"Unsupported talvo type 5"});
    EXPECT_EQ(navigationsMade, 1);
    EXPECT_EQ(presentation.GetNavigationSystem(), nullptr);
    EXPECT_FALSE(presentation.GetDocument().IsLoaded());
    EXPECT_TRUE(presentation.GetScene().GetObjects().empty());
    EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::NothingLoaded);

    // A factory that has no navigation for a known type refuses it the same way.
    presentation.SetNavigationFactory([](int32_t, const NavigationContext&) { return PresentationNavigation{}; });
    // This time the factory is reached for a known type, but it returns no navigation, so the load
    // fails and leaves nothing loaded.
    EXPECT_FALSE(Load(TwoRects(tz::TalvoType::kConvertedFromMoren)));
    EXPECT_FALSE(presentation.GetDocument().IsLoaded());
}

TEST_F(LoadedPresentationTest, WithNothingToFetchOneUpdateCanReachLoaded) {
    std::vector<LoadingStatus> early;
    presentation.GetLoadingStatusSignal().Connect(
        MakeObserver<LoadingStatus>([&early](const LoadingStatus& s) { early.push_back(s); }), false);
    ASSERT_TRUE(Load(TwoRects()));
    EXPECT_TRUE(early.empty()) << "an observer connected before the load never hears it";
    // With nothing to fetch, the status waits at LoadingAssets with progress already 1, and the
    // first Update moves it to Loaded.
    EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::LoadingAssets);
    EXPECT_FLOAT_EQ(presentation.GetLoadingProgress(), 1.0f);
    EXPECT_FLOAT_EQ(presentation.GetAspectRatio(), 0.0f) << "no document ratio: follow the window";

    presentation.Update(0.5);
    EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::Loaded);
}

TEST_F(LoadedPresentationTest, TrackedAssetsStartAtDownloadingAndProgressNotifiesOnChangesOnly) {
    const Path image(Root::None, temp.WriteFile("media/a.png", "not really a picture"));
    assets.Init(nullptr, nullptr, mediaAssets, std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()),
                                                                                   Path(Root::None, temp.Path())),
                AssetManagerSettings{});
    // Keeping the observer keeps the request alive, so the load sees one tracked asset and starts
    // at DownloadingAssets.
    std::optional<AssetObserver> held = assets.RequestAsset("a", "", image, AssetKind::Image, {});
    ASSERT_EQ(assets.GetAssetCount(), 1);

    log::LogCapture capture;
    ASSERT_TRUE(Load(TwoRects()));
    EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::DownloadingAssets);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Info, "Loading status: downloading assets (1 assets)"));

    std::vector<float> progress;
    presentation.GetLoadingProgressSignal().Connect(
        MakeObserver<float>([&progress](const float& p) { progress.push_back(p); }), false);
    presentation.SetLoadingProgress(0, 4);
    presentation.SetLoadingProgress(1, 4);
    presentation.SetLoadingProgress(1, 4);
    presentation.SetLoadingProgress(0, 0);
    // Four calls produce three values: 0/4, 1/4 and 0/0, which counts as complete. The repeated
    // 1/4 sends no notification.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f, 1.0f}));

    // The local file counts as prepared: one update runs from downloading to loaded.
    presentation.Update(0.5);
    EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::Loaded);
    // The observer is released before Clear so that nothing still refers to the asset when the
    // manager empties.
    held.reset();
    assets.Clear();
}

// Animated images fetch their levels through the document's asset manager.
TEST_F(LoadedPresentationTest, AnAnimatedImageAsksTheAssetManagerAboutItsMedia) {
    assets.Init(nullptr, nullptr, mediaAssets, std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()),
                                                                                   Path(Root::None, temp.Path())),
                AssetManagerSettings{});
    tz::talvo root = TwoRects();
    AddObject<tz::ZAnimatedImage>(root, "anim", tz::Transform2D{.x = 0, .y = 0, .scale = 100}).SetMediaAssetId("maid");
    ASSERT_TRUE(Load(std::move(root)));
    // Runs at most three frames and stops as soon as the media id has been asked for.
    for (int frame = 0; frame < 3 && mediaAssets.asked.empty(); ++frame) {
        presentation.Update(0.5 + frame);
        assets.Update(0.5 + frame);
    }
    EXPECT_EQ(mediaAssets.asked, std::vector<std::string>{"maid"});
    assets.Clear();
}

// A sound held by a channel is marked used each frame so its download keeps its priority; a sound
// nobody plays, an unregistered one and an emptied channel place are passed over.
TEST_F(LoadedPresentationTest, SoundsHeldByChannelsAreMarkedUsed) {
    assets.Init(nullptr, nullptr, mediaAssets, std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()),
                                                                                   Path(Root::None, temp.Path())),
                AssetManagerSettings{});
    ASSERT_TRUE(Load(TwoRects()));
    FakeSoundAssets soundAssets;
    // Only bell and horn are registered. Bell is loaded, a channel is created and destroyed to
    // leave an emptied place, and "lost" is loaded without being registered.
    soundAssets.Register(sounds, {{"bell", 0}, {"horn", 0}});
    sounds.LoadSound(Sound("bell"));
    sounds.DestroyChannel(sounds.CreateChannel());
    sounds.LoadSound(Sound("lost"));
    // A nonzero counter lets a used frame equal to it be told apart from the default 0.
    ASSERT_NE(assets.GetFrameCounter(), 0);

    presentation.Update(0.5);
    EXPECT_EQ(sounds.GetSoundAsset(Sound("bell"))->GetUsedFrame(), assets.GetFrameCounter());
    // Horn was registered but never loaded, so its used frame stays at 0.
    EXPECT_EQ(sounds.GetSoundAsset(Sound("horn"))->GetUsedFrame(), 0);
    sounds.Clear();
    assets.Clear();
}

TEST_F(LoadedPresentationTest, AResetDropsTheDocumentAndEveryObserver) {
    ASSERT_TRUE(Load(TwoRects()));
    int heard = 0;
    presentation.GetLoadingStatusSignal().Connect(MakeObserver<LoadingStatus>([&heard](const LoadingStatus&) { ++heard; }),
                                                  false);
    // The reference is taken before Reset; the check below expects the same signal object
    // afterwards, now with its observers gone.
    Signal<LoadingStatus>& signal = presentation.GetLoadingStatusSignal();
    presentation.Reset();
    EXPECT_EQ(&signal, &presentation.GetLoadingStatusSignal()) << "the host may keep its reference";
    ASSERT_TRUE(Load(TwoRects()));
    presentation.Update(0.5);
    // The reload reaches Loaded without the dropped observer hearing it.
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(presentation.GetLoadingStatus(), LoadingStatus::Loaded);
}

TEST_F(LoadedPresentationTest, InputReachesTheCanvasOnlyWhileEnabled) {
    const InputEvent event{};
    EXPECT_FALSE(presentation.HandleEvent(event)) << "nothing loaded";
    ASSERT_TRUE(Load(TwoRects()));
    EXPECT_TRUE(presentation.HandleEvent(event));
    presentation.SetInputEnabled(false);
    EXPECT_FALSE(presentation.HandleEvent(event));
    presentation.SetInputEnabled(true);
    EXPECT_TRUE(presentation.HandleEvent(event));
    // The event sent while input was disabled never reached the responder, so only the two enabled
    // calls after loading are counted.
    EXPECT_EQ(responder->events, 2);
}

}  // namespace
}  // namespace talvo::viewer
