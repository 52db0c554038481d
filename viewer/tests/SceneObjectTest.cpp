/*
 * Loads small documents into a Scene through LoadedScene and checks what single scene objects and
 * scene parts do. It covers the camera's change flag, setters that raise the scene flag only on a
 * real change, visibility, log text, bounds per kind, per-kind answers, how a video's kind and
 * buttons follow the document type and SceneOptions, SceneLayer flags, and the entity store. The
 * scene's HasChanged flag stays raised until ClearChanged, so most checks clear it first and then
 * make a single change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/log/LogCapture.h"
#include "viewer/camera/FlightTransitions.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// The scene counts a camera movement as a change, and Reset replaces the camera controller.
TEST(SceneCameraTest, AMovedCameraCountsAsAChange) {
    LoadedScene loaded(NewRoot());
    CameraController& controller = loaded.scene.GetCameraController();
    loaded.scene.ClearChanged();
    EXPECT_FALSE(loaded.scene.HasChanged());

    controller.PanTo({300.0, 0.0});
    // The first Update has no earlier time, so no frame time passes and the pan does not move the
    // camera. The second Update, at 1.1, moves it.
    loaded.scene.Update(1.0);
    EXPECT_FALSE(loaded.scene.HasChanged()) << "the first update has no frame time: the camera stays";
    loaded.scene.Update(1.1);
    EXPECT_TRUE(loaded.scene.HasChanged());
    // The flag stays raised until cleared, even once the camera is back.
    controller.SetCamera(Camera());
    EXPECT_TRUE(loaded.scene.HasChanged());
    loaded.scene.ClearChanged();
    EXPECT_FALSE(loaded.scene.HasChanged());

    // A reload starts from a fresh controller: the old flight is dropped without its callback.
    int ended = 0;
    controller.StartTransition(std::make_unique<SlideshowTransition>(Camera(), Camera({5.0, 0.0}, 0.0f, {10.0, 10.0}), 1.0f),
                               [&] { ++ended; });
    // Reset drops the running transition. Even after an Update five seconds later the end callback
    // has not run, and the camera is the default one.
    loaded.scene.Reset();
    EXPECT_FALSE(loaded.scene.GetCameraController().IsInTransition());
    loaded.scene.Update(5.0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(loaded.scene.GetCameraController().GetCamera(), Camera());
}

// A freshly loaded object already has its transform and colour filter marked as changed.
TEST(SceneEntityTest, SettersRaiseTheSceneFlagOnlyOnChange) {
    tz::talvo root = NewRoot();
    AddRect(root, "r", 10, 10);
    LoadedScene loaded(std::move(root));
    ZObject* r = loaded.scene.FindObject("r");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsTransformChanged());
    EXPECT_TRUE(r->IsColorFilterChanged());

    loaded.scene.ClearChanged();
    r->SetOpacity(0.5f);
    EXPECT_TRUE(loaded.scene.HasChanged());
    loaded.scene.ClearChanged();
    // Setting the same opacity, transform or colour filter again leaves the scene flag down.
    r->SetOpacity(0.5f);
    r->SetTransform(r->GetTransform());
    r->SetColorFilter(r->GetColorFilter());
    EXPECT_FALSE(loaded.scene.HasChanged());
    r->SetOpacity(NAN);
    EXPECT_TRUE(loaded.scene.HasChanged());
    loaded.scene.ClearChanged();
    // NaN compares unequal to itself, so setting NaN again raises the flag every time.
    r->SetOpacity(NAN);
    EXPECT_TRUE(loaded.scene.HasChanged());

    // With the flag cleared, a different transform raises the object's own transform flag again.
    r->ClearTransformChanged();
    r->SetTransform(SimilarityTransform(1, 0, 1, 0));
    EXPECT_TRUE(r->IsTransformChanged());
}

// An object is visible only when its flag is set and its opacity is not zero. A tiny opacity does
// not help a cleared flag, and NaN opacity with the flag set still counts as visible.
TEST(SceneEntityTest, VisibilityNeedsTheFlagAndAnOpacity) {
    tz::talvo root = NewRoot();
    AddRect(root, "r", 10, 10);
    LoadedScene loaded(std::move(root));
    ZObject& r = *loaded.scene.FindObject("r");
    struct Case {
        float opacity;
        bool flag;
        bool visible;
    };
    for (const Case& c : {Case{1, true, true}, Case{0, true, false}, Case{0.001f, false, false}, Case{NAN, true, true}}) {
        r.SetOpacity(c.opacity);
        r.SetVisible(c.flag);
        EXPECT_EQ(r.IsVisible(), c.visible) << c.opacity << " " << c.flag;
    }
}

TEST(SceneEntityTest, TextFormsForLogs) {
    tz::talvo root = NewRoot();
    AddObject<tz::ZText>(root, "t1");
    LoadedScene loaded(std::move(root));
    const ZObject* t1 = loaded.scene.FindObject("t1");
    // A null object falls back to the given text. An optional that holds null means the overview,
    // and an empty optional uses the fallback. A kind value with no name gives an empty string.
    EXPECT_EQ(ToString(t1, "[Overview]"), "[Text id:t1]");
    EXPECT_EQ(ToString(nullptr, "[Overview]"), "[Overview]");
    EXPECT_EQ(GetObjectId(nullptr), "");
    EXPECT_EQ(DescribeTarget(std::optional<const ZObject*>(nullptr), "none"), "[Overview]");
    EXPECT_EQ(DescribeTarget(std::nullopt, "none"), "none");
    EXPECT_EQ(KindName(ZObjectKind::Unknown), "Unknown");
    EXPECT_EQ(KindName(ZObjectKind::RichText), "RichText");
    EXPECT_EQ(KindName(static_cast<ZObjectKind>(27)), "");
}

// The 20 by 10 rectangle has corners at ±10 and ±5. Scale 2 makes them ±20 and ±10, and a quarter
// turn swaps the axes to ±10 and ±20. Moved to (100, 50), that gives x from 90 to 110 and y from
// 30 to 70.
TEST(SceneEntityTest, WorldBoundsMapTheCornersThroughThePlacement) {
    tz::talvo root = NewRoot();
    AddRect(root, "r", 20, 10, {100, 50, 2, std::numbers::pi / 2});
    LoadedScene loaded(std::move(root));
    const TBounds2D<double> world = loaded.scene.FindObject("r")->GetWorldBounds();
    EXPECT_NEAR(world.min.x, 90, 1e-9);
    EXPECT_NEAR(world.min.y, 30, 1e-9);
    EXPECT_NEAR(world.max.x, 110, 1e-9);
    EXPECT_NEAR(world.max.y, 70, 1e-9);
}

// Each kind works out its local bounds its own way.
TEST(SceneObjectsTest, LocalBoundsByKind) {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    auto& image = AddObject<tz::ZImage>(root, "image");
    image.SetWidth(200);
    image.SetHeight(100);
    image.SetImageScaleX(2);
    image.SetImageScaleY(0.5);
    auto& masked = AddObject<tz::ZImage>(root, "masked");
    masked.SetWidth(200);
    masked.SetHeight(100);
    masked.SetImageScaleX(2);
    masked.SetImageScaleY(0.5);
    masked.SetMask(tz::Rectangle{10, 10, 50, 20});
    auto& swf = AddObject<tz::ZSwfGraphics>(root, "swf");
    swf.SetWidth(200);
    swf.SetHeight(100);
    swf.SetImageScaleX(2);
    swf.SetImageScaleY(0.5);
    swf.SetMask(tz::Rectangle{10, 10, 50, 20});
    swf.SetSwfBoundsLeft(3.0);
    AddObject<tz::ZVideo>(root, "file").SetVideoType("video");
    AddObject<tz::ZVideo>(root, "capital").SetVideoType("Video");
    AddObject<tz::ZCircle>(root, "circle").SetRadius(7);
    AddObject<tz::ZAnimatedImage>(root, "gif");
    AddObject<tz::ZGroup>(root, "empty-group");
    LoadedScene loaded(std::move(root));

    struct Case {
        const char* id;
        TBounds2D<float> bounds;
    };
    // The image is 200 by 100 scaled by 2 and 0.5, giving 400 by 50. The masked image takes the 50
    // by 20 mask scaled the same way, giving 100 by 10 centred at the origin. The swf keeps its 50
    // by 20 mask unscaled. "video" and "Video" get different default sizes because the type match
    // is case-sensitive.
    const Case cases[] = {
        {"image", TBounds2D<float>({-200, -25}, {200, 25})},
        {"masked", TBounds2D<float>({-50, -5}, {50, 5})},
        {"swf", TBounds2D<float>({-25, -10}, {25, 10})},
        {"file", TBounds2D<float>({-240, -135}, {240, 135})},
        {"capital", TBounds2D<float>({-160, -120}, {160, 120})},
        {"circle", TBounds2D<float>({-7, -7}, {7, 7})},
        {"gif", TBounds2D<float>({0, 0}, {1, 1})},
        {"empty-group", TBounds2D<float>({0, 0}, {0, 0})},
    };
    for (const Case& c : cases) {
        const TBounds2D<float> b = loaded.scene.FindObject(c.id)->GetLocalBounds();
        EXPECT_EQ(b.min, c.bounds.min) << c.id;
        EXPECT_EQ(b.max, c.bounds.max) << c.id;
    }
    // Setting the swf's left bound leaves origin empty, and snapping to twips is on.
    const auto* swfObject = static_cast<const ZSwfGraphics*>(loaded.scene.FindObject("swf"));
    EXPECT_FALSE(swfObject->origin.has_value());
    EXPECT_TRUE(swfObject->GetSnapToTwips());
    EXPECT_EQ(static_cast<const ZVideoExternal*>(loaded.scene.FindObject("capital"))->videoType, VideoType::Unknown);
}

// The child covers 10 to 30 by 20 to 40 in the world. Halving that about its centre (20, 30) for
// the group's scale of 2 gives 15 to 25 by 25 to 35.
TEST(SceneObjectsTest, GroupBoundsAreHalvedAboutTheirOwnCentre) {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    AddObject<tz::ZGroup>(root, "g", {0, 0, 2, 0}).MutableChildren().push_back("child");
    AddRect(root, "child", 20, 20, {20, 30, 1, 0});
    LoadedScene loaded(std::move(root));
    const TBounds2D<float> b = loaded.scene.FindObject("g")->GetLocalBounds();
    EXPECT_EQ(b.min, glm::vec2(15, 25));
    EXPECT_EQ(b.max, glm::vec2(25, 35));
}

TEST(SceneObjectsTest, PerKindAnswers) {
    tz::talvo root = NewRoot();
    AddObject<tz::ZImage>(root, "placeholder").SetIsPlaceholder(true);
    AddObject<tz::ZChartPdf>(root, "chart");
    AddObject<tz::ZSlide>(root, "slide");
    auto& shape = AddObject<tz::ZShape>(root, "shape");
    shape.MutableShapeType().SetFromText("hexagon");
    shape.SetHyperlink("https://example.invalid/");
    AddObject<tz::ZShape>(root, "oval").MutableShapeType().SetFromText("oval");
    AddObject<tz::ZLine>(root, "degenerate").SetDegenerateInvisible(true);
    AddObject<tz::ZTopicContainer>(root, "topic");
    LoadedScene loaded(std::move(root));
    const Scene& scene = loaded.scene;

    // Placeholder images and degenerate lines start with the visible flag cleared, while charts
    // and slides start with it set.
    EXPECT_FALSE(scene.FindObject("placeholder")->GetVisibleFlag());
    EXPECT_TRUE(scene.FindObject("chart")->GetVisibleFlag());
    EXPECT_TRUE(scene.FindObject("slide")->GetVisibleFlag());
    EXPECT_FALSE(scene.FindObject("degenerate")->GetVisibleFlag());
    const auto* s = static_cast<const ZShape*>(scene.FindObject("shape"));
    // "hexagon" maps to Other and "oval" to Oval. A shape with a hyperlink gets a link object,
    // while the line has none.
    EXPECT_EQ(s->GetShapeKind(), ShapeKind::Other);
    ASSERT_NE(s->GetLink(), nullptr);
    EXPECT_TRUE(s->GetLink()->HasHyperlink());
    EXPECT_EQ(static_cast<const ZShape*>(scene.FindObject("oval"))->GetShapeKind(), ShapeKind::Oval);
    EXPECT_EQ(scene.FindObject("degenerate")->GetLink(), nullptr);
}

// Counts play calls only; pause and stop are ignored.
class CountingObserver : public IVideoObserver {
public:
    void OnPlay() override { ++plays; }
    void OnPause() override {}
    void OnStop() override {}
    int plays = 0;
};

TEST(SceneObjectsTest, VideosFollowTheDocumentTypeAndTheOptions) {
    auto build = [](int32_t type, const char* videoType) {
        tz::talvo root = NewRoot(type);
        AddObject<tz::ZVideo>(root, "v").SetVideoType(videoType);
        return root;
    };
    const SceneOptions onCanvas{.onCanvasVideoPlayback = true};
    struct Case {
        int32_t type;
        const char* videoType;
        SceneOptions options;
        ZObjectKind kind;
    };
    // A video is embedded only when three things hold together: a Kesto document, type "video" and
    // on-canvas playback. Any other mix gives an external video.
    const Case cases[] = {
        {tz::TalvoType::kKesto, "video", onCanvas, ZObjectKind::VideoEmbedded},
        {tz::TalvoType::kKesto, "video", {}, ZObjectKind::VideoExternal},
        {tz::TalvoType::kConvertedFromMoren, "video", onCanvas, ZObjectKind::VideoExternal},
        {tz::TalvoType::kKesto, "youtube", onCanvas, ZObjectKind::VideoExternal},
        {tz::TalvoType::kKesto, "vimeo", onCanvas, ZObjectKind::VideoExternal},
    };
    for (const Case& c : cases) {
        LoadedScene loaded(build(c.type, c.videoType), c.options);
        EXPECT_EQ(loaded.scene.FindObject("v")->GetKind(), c.kind) << c.type << " " << c.videoType;
    }

    LoadedScene embedded(build(tz::TalvoType::kKesto, "video"), onCanvas);
    auto* video = static_cast<ZVideoEmbedded*>(embedded.scene.FindObject("v"));
    // Without an observer, playback starts nothing. Once one is set, one call means one play.
    video->StartPlayback();  // no view yet: nothing happens
    CountingObserver observer;
    video->SetVideoObserver(&observer);
    video->StartPlayback();
    EXPECT_EQ(observer.plays, 1);

    // A video file follows the embedded-video button option; downloads off hide every button.
    LoadedScene external(build(tz::TalvoType::kKesto, "video"), {.showEmbeddedVideoPlayButton = false});
    // A video file follows the embedded-video button option, while a YouTube video ignores it.
    EXPECT_FALSE(static_cast<ZVideoExternal*>(external.scene.FindObject("v"))->IsPlayButtonShown());
    LoadedScene youtube(build(tz::TalvoType::kKesto, "youtube"), {.showEmbeddedVideoPlayButton = false});
    EXPECT_TRUE(static_cast<ZVideoExternal*>(youtube.scene.FindObject("v"))->IsPlayButtonShown());
    // Turning downloads off both disables the download and hides the play button.
    LoadedScene noDownload(build(tz::TalvoType::kKesto, "youtube"), {.disableVideoDownload = true});
    auto* blocked = static_cast<ZVideoExternal*>(noDownload.scene.FindObject("v"));
    EXPECT_FALSE(blocked->IsDownloadEnabled());
    EXPECT_FALSE(blocked->IsPlayButtonShown());
}

// A new layer starts out changed. Setting the opacity it already has keeps the flag down, and
// opacity 0 raises the flag and hides the layer.
TEST(SceneLayerTest, ChangeFlagAndShown) {
    SceneLayer layer(glm::vec2(0), glm::vec2(1));
    EXPECT_TRUE(layer.IsChanged());
    layer.ClearChanged();
    layer.SetOpacity(1.0f);
    EXPECT_FALSE(layer.IsChanged());
    layer.SetOpacity(0.0f);
    EXPECT_TRUE(layer.IsChanged());
    EXPECT_FALSE(layer.IsShown());
}

// Both objects with the same id are stored, and Find returns the first. An empty id is stored too
// but cannot be found. One warning is logged.
TEST(SceneEntityStoreTest, DuplicateAndEmptyIds) {
    log::LogCapture capture;
    tz::talvo root = NewRoot();
    AddRect(root, "same", 1, 1);
    AddRect(root, "same", 2, 2);
    AddRect(root, "", 3, 3);
    LoadedScene loaded(std::move(root));
    const SceneEntityStore& store = loaded.scene.GetStore();
    const std::vector<ZObject*> all = store.GetAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(store.Find("same"), all[0]);
    EXPECT_EQ(store.Find(""), nullptr);
    EXPECT_EQ(all[1]->GetIndex(), 1);
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              std::vector<std::string>{"Duplicate entity id \"same\" in SceneEntityStore"});
    // The store stays reachable after Reset, but Reset empties it.
    loaded.scene.Reset();
    EXPECT_EQ(store.Find("same"), nullptr);
    EXPECT_TRUE(store.GetAll().empty());
}

}  // namespace
}  // namespace talvo::viewer
