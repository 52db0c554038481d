/*
 * Tests that a SceneView builds one entity view for each drawable scene object, tracks how those
 * views load, letter-boxes its viewport to an aspect ratio, picks a watermark and marks the assets
 * of objects on screen. Each test builds a document root and hands it to the fixture's Init. Init
 * wraps the root in a LoadedScene and points the view at that scene and at the fixture's render
 * scene. The test then drives the view through its public calls. Helper views built against the
 * view count in IsFullyLoaded and AreLoadingViewsReady while they live.
 */
#include "viewer/views/SceneView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/log/LogCapture.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/ViewFixture.h"
#include "viewer/views/ConnectorViews.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// A view whose content arrives later, when the test says so.
struct AsyncView : EntityView {
    using EntityView::EntityView;
    // Claiming asynchronous loading lets AreLoadingViewsReady judge this view by IsReadyToRender
    // instead of treating its loading as blocking.
    bool IsAsyncLoaded() const override { return true; }
    bool IsReadyToRender() const override { return ready; }
    // Load only enters the loading state, and the view stays there until the test calls Finish.
    void Load(AssetManager*) override { NotifyLoading(); }
    void Finish() { FinishLoading(); }
    // The test sets this to say the content can already be drawn while loading goes on.
    bool ready = false;
};

class SceneViewTest : public ::testing::Test {
protected:
    // The view keeps a pointer to loaded->scene, so the scene is held as a member for the whole
    // test. The default 1000 by 500 viewport has a ratio of 2, which the letter-box numbers below
    // rely on.
    void Init(tz::talvo root, Rect2i viewport = Rect2i(0, 0, 1000, 500)) {
        loaded = std::make_unique<LoadedScene>(std::move(root));
        view.Init(SceneViewSetup{.viewport = viewport,
                                 .scene = &loaded->scene,
                                 .renderScene = &fixture.scene,
                                 .models = fixture.Context().models,
                                 .modelMaps = &maps});
    }

    ViewFixture fixture;
    // The model maps hold the tiled images that image views share, and the image test counts them.
    common::ModelMaps maps{Path(Root::AppData, "cache/doc"), "", fixture.imageResources};
    std::unique_ptr<LoadedScene> loaded;
    SceneView view;
};

TEST_F(SceneViewTest, ViewsByKind) {
    tz::talvo root = NewRoot();
    AddRect(root, "rect", 10, 10);
    AddObject<tz::ZCircle>(root, "circle").SetRadius(5);
    AddObject<tz::ZLine>(root, "line").SetStartEndDistance(10);
    AddObject<tz::ZArrow>(root, "arrow").SetStartEndDistance(10);
    AddObject<tz::ZZoomArea>(root, "zoom");
    AddObject<tz::ZGroup>(root, "group");
    Init(std::move(root));
    // Zoom areas and groups get no entity view while the four shapes do, which is why GetViews
    // holds four.
    struct Case {
        const char* id;
        bool hasView;
    };
    for (const Case& c : {Case{"rect", true}, Case{"circle", true}, Case{"line", true}, Case{"arrow", true},
                          Case{"zoom", false}, Case{"group", false}}) {
        EXPECT_EQ(loaded->scene.FindObject(c.id)->GetView() != nullptr, c.hasView) << c.id;
    }
    EXPECT_EQ(view.GetViews().size(), 4u);
    // A line gets the specialised LineView rather than a plain shape view.
    EXPECT_NE(dynamic_cast<LineView*>(static_cast<EntityView*>(loaded->scene.FindObject("line")->GetView())), nullptr);

    // Shapes load in one step; the scene is then fully loaded.
    for (const auto& v : view.GetViews()) v->Load(nullptr);
    EXPECT_TRUE(view.IsFullyLoaded());

    // The canvas fades with the scene's content opacity.
    loaded->scene.SetContentOpacity(0.25f);
    // Update stores the time and also pushes the scene's content opacity to the render root's
    // alpha.
    view.Update(1.5);
    EXPECT_EQ(fixture.scene.GetRoot()->GetAlpha(), 0.25f);
    EXPECT_EQ(view.GetTime(), 1.5);

    view.Reset();
    // A second Reset on a view that is already empty must do no harm.
    view.Reset();
    EXPECT_TRUE(view.GetViews().empty());
}

TEST_F(SceneViewTest, StepViewsLoadAheadOfAsynchronousOnes) {
    tz::talvo root = NewRoot();
    AddRect(root, "a", 10, 10);
    AddRect(root, "b", 10, 10);
    AddRect(root, "c", 10, 10);
    Init(std::move(root));
    AsyncView slow(loaded->scene.FindObject("a"), &view);
    AsyncView slower(loaded->scene.FindObject("b"), &view);
    slow.Load(nullptr);
    slower.Load(nullptr);
    // Two views are loading and neither is ready, so the scene is neither fully loaded nor ready
    // to draw.
    EXPECT_FALSE(view.IsFullyLoaded());
    EXPECT_FALSE(view.AreLoadingViewsReady());
    slow.ready = slower.ready = true;
    EXPECT_TRUE(view.AreLoadingViewsReady()) << "every loading view is asynchronous and ready";

    // A view that loads in one step but is held in its loading state stands at the front.
    struct HeldView : EntityView {
        using EntityView::EntityView;
        void Load(AssetManager*) override { NotifyLoading(); }
    } held(loaded->scene.FindObject("c"), &view);
    held.Load(nullptr);
    // One view that is not asynchronous and is still loading makes the answer false, however ready
    // the asynchronous views are.
    EXPECT_FALSE(view.AreLoadingViewsReady());

    slow.Finish();
    slower.Finish();
    // Both asynchronous views have finished, but held never leaves its loading state, so the scene
    // is still not fully loaded.
    EXPECT_FALSE(view.IsFullyLoaded());
}  // `held` leaves the list as it dies

TEST_F(SceneViewTest, LetterBoxingFollowsTheRatioAndSurvivesAMinimisedWindow) {
    Init(NewRoot());
    // The ratio is the scene camera's: the view sets it and letter-boxes by it.
    const CameraController& camera = loaded->scene.GetCameraController();
    // SetAspectRatio returns the ratio it applied. In the 1000 by 500 viewport the height limits
    // the box: width 500 * 4/3 = 666, placed at x = (1000 - 666) / 2 = 167.
    EXPECT_EQ(view.SetAspectRatio(4.0f / 3.0f), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 4.0f / 3.0f);
    EXPECT_EQ(view.GetViewportRect(), Rect2i(167, 0, 666, 500));
    view.SetAspectRatio(16.0f / 9.0f);
    // A tall 400 by 1000 area is limited by its width instead: height 400 * 9/16 = 225, placed at
    // y = (1000 - 225) / 2 = 387.
    EXPECT_EQ(view.GetViewportRectFor(Rect2i(0, 0, 400, 1000)), Rect2i(0, 387, 400, 225));

    // A zero ratio makes the camera follow the viewport, so 1280 / 720 gives 1.7777778.
    view.SetAspectRatio(0.0f);
    view.SetViewport(Rect2i(0, 0, 1280, 720));
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 1.7777778f);
    view.SetViewport(Rect2i(0, 0, 1280, 0));
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 1.7777778f) << "a minimised window changes nothing";
    // Even with a zero-height viewport, the letter-boxed rect stays at least one pixel in each
    // direction.
    const Rect2i minimised = view.GetViewportRect();
    EXPECT_GE(minimised.width, 1);
    EXPECT_GE(minimised.height, 1);
    // Following a viewport that is zero high must still leave the camera a finite ratio.
    view.SetAspectRatio(0.0f);
    EXPECT_TRUE(std::isfinite(camera.GetAspectRatio()));
    view.SetViewport(Rect2i(0, 0, 1000, 500));
    // Going back to 1000 by 500 recomputes the followed ratio as 2.
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 2.0f);

    // Once a non-zero ratio is stored, later viewport changes no longer alter it.
    view.SetAspectRatio(4.0f / 3.0f);
    view.SetViewport(Rect2i(0, 0, 1280, 720));
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 4.0f / 3.0f) << "a stored ratio is kept";

    // A camera whose ratio the navigation changed is what the letter-box follows.
    loaded->scene.GetCameraController().SetAspectRatio(2.0f);
    // Ratio 2 in a 1000 by 1000 area gives a height of 500, centred at y = 250.
    EXPECT_EQ(view.GetViewportRectFor(Rect2i(0, 0, 1000, 1000)), Rect2i(0, 250, 1000, 500));
}

TEST_F(SceneViewTest, ImagesOfOneAssetShareOneTiledImageAndLoadAsynchronously) {
    tz::talvo root = NewRoot();
    AddObject<tz::ZImage>(root, "one");
    AddObject<tz::ZImage>(root, "two");
    Init(std::move(root));
    auto* one = dynamic_cast<ZImageView*>(static_cast<EntityView*>(loaded->scene.FindObject("one")->GetView()));
    auto* two = dynamic_cast<ZImageView*>(static_cast<EntityView*>(loaded->scene.FindObject("two")->GetView()));
    ASSERT_TRUE(one && two);
    // Both views point to the same image object, and the model maps hold a single tiled image for
    // it.
    EXPECT_EQ(one->GetImageView().GetImage(), two->GetImageView().GetImage());
    EXPECT_EQ(maps.GetTiledImageCount(), 1u);
    // Load with no asset manager starts loading, but nothing ever fills the image.
    one->Load(nullptr);
    EXPECT_FALSE(view.IsFullyLoaded()) << "no loader has filled the image";
    EXPECT_FALSE(view.AreLoadingViewsReady());
}

TEST_F(SceneViewTest, WatermarkFollowsTheDocumentTypeAndAMissingOneHoldsNothing) {
    struct Case {
        int32_t type;
        LogoType logo;
        bool kesto;  // the kesto box, else the plain moren image
    };
    // Both cases ask for the edition watermark, so only the document type decides which kind is
    // built.
    for (const Case& c : {Case{tz::TalvoType::kKesto, LogoType::EditionWatermark, true},
                          Case{tz::TalvoType::kConvertedFromMoren, LogoType::EditionWatermark, false}}) {
        tz::talvo root = NewRoot(c.type);
        AddRect(root, "r", 10, 10);
        loaded = std::make_unique<LoadedScene>(std::move(root));
        // The resource folder has no images. Each watermark fails to read yet still counts as
        // loaded, so the scene can still become fully loaded.
        view.Init(SceneViewSetup{.viewport = Rect2i(0, 0, 1000, 500),
                                 .scene = &loaded->scene,
                                 .renderScene = &fixture.scene,
                                 .models = fixture.Context().models,
                                 .resourceFolder = Path(Root::Resources, "no-resources"),
                                 .images = &fixture.imageResources,
                                 .logoType = c.logo});
        ASSERT_NE(view.GetLogoView(), nullptr);
        EXPECT_EQ(dynamic_cast<KestoLogoWatermark*>(view.GetLogoView()) != nullptr, c.kesto) << c.type;
        EXPECT_TRUE(view.GetLogoView()->IsLoaded()) << "a watermark that cannot be read is done";
        for (const auto& v : view.GetViews()) v->Load(nullptr);
        EXPECT_TRUE(view.IsFullyLoaded());
        EXPECT_TRUE(view.AreLoadingViewsReady());
    }
    // A setup that gives no logoType produces no logo view.
    Init(RootWithRects({"r"}));
    EXPECT_EQ(view.GetLogoView(), nullptr) << "none asked for";

    // A document logo of a kind this viewer does not know is logged and left out.
    tz::talvo root = NewRoot();
    root.SetOrvaLogo(std::make_unique<tz::UnknownOrvaLogo>());
    loaded = std::make_unique<LoadedScene>(std::move(root));
    log::LogCapture capture;
    // This setup gives no viewport and no model maps; only the logo handling is under test.
    view.Init(SceneViewSetup{.scene = &loaded->scene,
                             .renderScene = &fixture.scene,
                             .models = fixture.Context().models,
                             .images = &fixture.imageResources,
                             .logoType = LogoType::DocumentLogo});
    EXPECT_EQ(view.GetLogoView(), nullptr);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "SceneView::SetupLogo: unknown orva-logo type"));
}

TEST_F(SceneViewTest, OnlyVisibleObjectsOnScreenMarkTheirAssets) {
    tz::talvo root = RootWithRects({"shown", "hidden"});
    // At x = 5000 this rectangle lies outside what the default camera shows.
    AddRect(root, "far", 10, 10, tz::Transform2D{.x = 5000});
    Init(std::move(root));
    struct MarkingView : EntityView {
        using EntityView::EntityView;
        // Records the frame number passed in; -1 means the view was never marked.
        void SetResourceMode(int frame) override { marked = frame; }
        int marked = -1;
    };
    MarkingView shown(loaded->scene.FindObject("shown"), &view);
    MarkingView hidden(loaded->scene.FindObject("hidden"), &view);
    MarkingView far(loaded->scene.FindObject("far"), &view);
    loaded->scene.FindObject("hidden")->SetVisible(false);
    // Frame 12 reaches only the view of the visible object inside the camera.
    view.MarkAssetsUsed(12);
    EXPECT_EQ(shown.marked, 12);
    EXPECT_EQ(hidden.marked, -1);
    EXPECT_EQ(far.marked, -1) << "outside the camera";
}

}  // namespace
}  // namespace talvo::viewer
