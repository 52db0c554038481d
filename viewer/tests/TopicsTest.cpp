/*
 * Tests how a loaded scene sorts the children of planets, stacks and pages into topic lists and
 * roles, and how each topic's focus box comes from its position rule, its children and any parent
 * stack. Each test builds a document with the SceneDocuments helpers, loads it through
 * LoadedScene, and reads the result through TopicOf and the scene queries. Later tests check the
 * focus boxes and cameras of single objects, the objects in each topic's visibility set, the
 * per-position video index of a path, and the overview bounds.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "foundation/log/LogCapture.h"
#include "viewer/navigation/PathVideoIndex.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZPath.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// The behaviour name given to each child decides which list of the planet's topic it joins and
// which TopicRole it gets. "glow" is not a known behaviour and "page" is itself a topic, so these
// two cases exercise the fallbacks.
TEST(TopicsTest, ChildrenAreSortedByBehaviourWithTheSceneRoles) {
    tz::talvo root = NewRoot();
    AddPlanet(root, "planet",
              Children(Child("content", "content"), Child("cover", "cover"), Child("visual", "visual"),
               Child("surface", "surface"), Child("master", "master"), Child("odd", "glow"), Child("page", "visual")),
              Wrap(0));
    for (const char* id : {"content", "cover", "visual", "surface", "master", "odd"}) AddRect(root, id, 10, 10);
    AddPage(root, "page", {"inner"});
    AddRect(root, "inner", 4, 4);
    LoadedScene loaded(std::move(root));
    const Scene& scene = loaded.scene;
    const TopicInfo& planet = TopicOf(scene, "planet");

    EXPECT_EQ(scene.FindObject("surface")->GetTopicRole(), TopicRole::Surface);
    // The numeric values of the roles are pinned here, so Surface must stay 4 and Master must stay
    // 3 if the enum changes.
    EXPECT_EQ(static_cast<int32_t>(scene.FindObject("surface")->GetTopicRole()), 4);
    EXPECT_EQ(static_cast<int32_t>(scene.FindObject("master")->GetTopicRole()), 3);
    // Each list holds only the child with that behaviour, so "content" and "cover" are in none of
    // the surface, master or visual lists.
    EXPECT_EQ(planet.GetSurfaceObjects(), std::vector<ZObject*>{scene.FindObject("surface")});
    EXPECT_EQ(planet.GetMasterObjects(), std::vector<ZObject*>{scene.FindObject("master")});
    EXPECT_EQ(planet.GetVisualObjects(), std::vector<ZObject*>{scene.FindObject("visual")});
    // An unknown behaviour and a child topic are children of the container, in no list.
    EXPECT_EQ(scene.FindObject("planet")->GetChildren().size(), 7u);
    EXPECT_EQ(scene.FindObject("odd")->GetParent(), scene.FindObject("planet"));
    // The page is listed with behaviour visual, but it becomes a subtopic whose parent topic is
    // the planet. It is not an entry in the planet's visual list checked above.
    EXPECT_EQ(planet.GetSubtopics(), std::vector<TopicInfo*>{const_cast<TopicInfo*>(&TopicOf(scene, "page"))});
    EXPECT_EQ(TopicOf(scene, "page").GetParentTopic(), &planet);
    // Only a child with behaviour cover counts as a cover object; a page listed as visual does
    // not.
    EXPECT_FALSE(IsCoverObjectOfTopic(scene.FindObject("page")));
    EXPECT_TRUE(IsCoverObjectOfTopic(scene.FindObject("cover")));
    EXPECT_TRUE(planet.GetTopicShape().has_value());
    EXPECT_EQ(*planet.GetTopicShape(), nullptr);  // a unified structure has no baseline

    // A page lists every child as visual with role Content.
    const TopicInfo& page = TopicOf(scene, "page");
    EXPECT_EQ(page.GetVisualObjects(), std::vector<ZObject*>{scene.FindObject("inner")});
    EXPECT_EQ(scene.FindObject("inner")->GetTopicRole(), TopicRole::Content);
    // Asked about the page container itself, FindEnclosingTopic returns the page's own topic, not
    // the planet's.
    EXPECT_EQ(FindEnclosingTopic(scene.FindObject("page")), &page);
    EXPECT_EQ(GetNavigationParent(scene.FindObject("inner")), scene.FindObject("page"));
    // An object inside a subtopic counts as inside a child topic of the planet, two levels down.
    EXPECT_TRUE(IsInChildTopicOf(&planet, scene.FindObject("inner")));
}

// "a" lists "b", "b" lists "a", and "p" lists itself. Loading must break each cycle with a warning
// instead of recursing.
TEST(TopicsTest, TopicsThatListEachOtherDoNotLoop) {
    tz::talvo root = NewRoot();
    AddPlanet(root, "a", Children(Child("b", "content")), Wrap(0));
    AddPlanet(root, "b", Children(Child("a", "content"), Child("r", "visual")), Wrap(0));
    AddPage(root, "p", {"p"});
    AddRect(root, "r", 10, 10);
    // The capture must exist before LoadedScene so that the warnings raised while loading are
    // recorded.
    log::LogCapture capture;
    LoadedScene loaded(std::move(root));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "Scene: \"a\" is not linked below \"b\": it would contain itself"));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "Scene: \"p\" is not linked below \"p\": it would contain itself"));
    // The box of "a" comes from "r" through "b": the 10 x 10 rect centred at the origin gives a
    // max of (5, 5), so breaking the cycle did not stop the wrap.
    const OrientedBox a = TopicOf(loaded.scene, "a").GetFocusBox();
    EXPECT_EQ(a.GetRect().max, glm::dvec2(5, 5));
    // The first link is kept: "b" stays below "a", and only the link from "b" back to "a" is
    // dropped.
    EXPECT_EQ(TopicOf(loaded.scene, "b").GetParentTopic(), &TopicOf(loaded.scene, "a"));
}

// The linear smart structure names "shape" as its baseline, and that object then becomes the topic
// shape returned by GetTopicShape.
TEST(TopicsTest, LinearStructureBaselineIsTheTopicShape) {
    tz::talvo root = NewRoot();
    auto& planet = AddPlanet(root, "planet", Children(Child("shape", "content"), Child("title", "content")), Wrap(0));
    auto linear = std::make_unique<tz::LinearSmartStructure>();
    linear->SetBaseline(std::string("shape"));
    planet.SetSmartStructure(std::move(linear));
    AddRect(root, "shape", 1000, 1000);
    AddRect(root, "title", 10, 10, {100, 0, 1, 0});
    LoadedScene loaded(std::move(root));
    const TopicInfo& topic = TopicOf(loaded.scene, "planet");
    ASSERT_TRUE(topic.GetTopicShape().has_value());
    EXPECT_EQ(*topic.GetTopicShape(), loaded.scene.FindObject("shape"));
    EXPECT_TRUE(IsTopicShape(loaded.scene, loaded.scene.FindObject("shape")));
    // The shape does not widen the wrap box: only the title does.
    const TBounds2D<float> bounds = loaded.scene.FindObject("planet")->GetLocalBounds();
    // The title is a 10 x 10 rect at (100, 0), so the planet's local bounds are 95..105 by -5..5.
    // The 1000 x 1000 shape would have stretched them to ±500.
    EXPECT_EQ(bounds.min, glm::vec2(95, -5));
    EXPECT_EQ(bounds.max, glm::vec2(105, 5));
}

// A page listed under a stack takes the stack's Absolute placement (50, 60, scale 2, no rotation)
// instead of wrapping its own children.
TEST(TopicsTest, PagesBelowAStackTakeItsPosition) {
    tz::talvo root = NewRoot();
    AddStack(root, "stack", Children(Child("page", "content")), Absolute({50, 60, 2, 0}));
    AddPage(root, "page", {});
    AddPage(root, "loose-page", {"r"});
    AddRect(root, "r", 10, 20);
    LoadedScene loaded(std::move(root));
    const Scene& scene = loaded.scene;

    // The page's box is the 16 x 9 frame at the stack's placement; the stack wraps it.
    const OrientedBox pageBox = TopicOf(scene, "page").GetFocusBox();
    // The 16 x 9 frame is centred on the origin, so its local min is (-8, -4.5) before the
    // placement transform is applied.
    EXPECT_EQ(pageBox.GetRect().min, glm::dvec2(-8, -4.5));
    EXPECT_EQ(pageBox.GetTransform(), SimilarityTransform(50, 60, 2, 0));
    EXPECT_EQ(scene.FindObject("page")->GetTransform(), SimilarityTransform(50, 60, 2, 0));
    const OrientedBox stackBox = TopicOf(scene, "stack").GetFocusBox();
    // The stack wraps the page in world units. Scale 2 makes the frame 32 x 18 around (50, 60),
    // which gives 34..66 by 51..69.
    EXPECT_EQ(stackBox.GetRect().min, glm::dvec2(34, 51));
    EXPECT_EQ(stackBox.GetRect().max, glm::dvec2(66, 69));
    EXPECT_EQ(GetNavigationParent(scene.FindObject("page")), nullptr);  // the stack is skipped, and it is at the top

    // A page elsewhere keeps its wrap behaviour.
    const OrientedBox loose = TopicOf(scene, "loose-page").GetFocusBox();
    // "r" is 10 x 20, so the loose page's wrap box starts at (-5, -10).
    EXPECT_EQ(loose.GetRect().min, glm::dvec2(-5, -10));
    // Only the stack is reported as a root chapter container; the loose page at the top level is
    // not.
    EXPECT_EQ(CollectRootChapterContainers(scene.GetObjects()), std::vector<ZObject*>{scene.FindObject("stack")});
}

// "spiral" is not a known position, so both the planet and the page under the stack fall back to
// wrapping their children.
TEST(TopicsTest, AnUnknownPositionKeepsTheDefaultFocusing) {
    tz::talvo root = NewRoot();
    AddPlanet(root, "planet", Children(Child("r", "visual")), tz::Position::Create("spiral"));
    AddStack(root, "stack", Children(Child("page", "content")), tz::Position::Create("spiral"));
    AddPage(root, "page", {"q"});
    AddRect(root, "r", 10, 20);
    AddRect(root, "q", 4, 6);
    LoadedScene loaded(std::move(root));
    // Every topic answers for its focus box: the default wrap around its children.
    const OrientedBox planet = TopicOf(loaded.scene, "planet").GetFocusBox();
    EXPECT_EQ(planet.GetRect().min, glm::dvec2(-5, -10));
    EXPECT_EQ(planet.GetRect().max, glm::dvec2(5, 10));
    // Under a stack with an unknown position, the page does not take the 16 x 9 frame: its box is
    // the 4 x 6 rect "q", with a max of (2, 3).
    const OrientedBox page = TopicOf(loaded.scene, "page").GetFocusBox();
    EXPECT_EQ(page.GetRect().max, glm::dvec2(2, 3));
}

// Subtopics are reordered by the last path step that targets each of them, and topics the path
// never targets come after all the others.
TEST(TopicsTest, SubtopicsFollowThePathAndOffPathTopicsGoLast) {
    tz::talvo root = NewRoot();
    AddPlanet(root, "planet", Children(Child("p1", "content"), Child("p2", "content"), Child("p3", "content")),
              Wrap(0));
    for (const char* id : {"p1", "p2", "p3"}) AddPage(root, id, {});
    root.MutablePath().push_back(FlyTo("p3"));
    root.MutablePath().push_back(FlyTo("p2"));
    root.MutablePath().push_back(FlyTo("p3"));  // the last step that targets a topic counts
    LoadedScene loaded(std::move(root));
    ZPath path;
    // The path is built from the document's steps against the loaded scene. The order is applied
    // only by the explicit OrderSubtopicsByPath call that follows.
    path.Build(loaded.document->GetRoot().GetPath(), std::nullopt, loaded.scene);
    loaded.scene.OrderSubtopicsByPath(path.GetSteps());
    std::vector<std::string> order;
    for (const TopicInfo* t : TopicOf(loaded.scene, "planet").GetSubtopics()) order.push_back(t->GetContainer()->GetId());
    // "p2" is last targeted at step 1 and "p3" at step 2, so "p2" comes first; "p1" is off the
    // path and goes last.
    EXPECT_EQ(order, (std::vector<std::string>{"p2", "p3", "p1"}));
}

TEST(FocusingTest, WrapFrameRotationOrientsTheBox) {
    tz::talvo root = NewRoot();
    // A wrap frame rotated by a quarter turn orients the box with it, so the 20 x 10 rect measures
    // 10 wide and 20 high in the box's frame.
    AddPlanet(root, "planet", Children(Child("r", "visual")), Wrap(std::numbers::pi / 2));
    AddRect(root, "r", 20, 10);
    LoadedScene loaded(std::move(root));
    const OrientedBox box = TopicOf(loaded.scene, "planet").GetFocusBox();
    EXPECT_NEAR(box.GetRect().GetWidth(), 10, 1e-9);
    EXPECT_NEAR(box.GetRect().GetHeight(), 20, 1e-9);
}

TEST(FocusingTest, FocusBoxesFitTheAspectRatio) {
    tz::talvo root = NewRoot();
    AddRect(root, "square", 100, 100, {10, 20, 1, 0});
    AddRect(root, "wide", 400, 100);
    AddRect(root, "flat", 10, 10, {0, 0, 0, 0});
    LoadedScene loaded(std::move(root));
    // Widened to 16:9, the 100 x 100 square keeps its height and gets a width of 100 × 16 / 9 ≈
    // 177.78. The centre stays at the origin although the rect is placed at (10, 20), so the rect
    // is measured in the box's own frame.
    const OrientedBox square = GetFocusBox(loaded.scene.FindObject("square"), 16.0 / 9.0);
    EXPECT_NEAR(square.GetRect().GetWidth(), 177.777777, 1e-5);
    EXPECT_EQ(square.GetRect().GetHeight(), 100);
    EXPECT_EQ(square.GetRect().GetCenter(), glm::dvec2(0, 0));
    // The 400 x 100 rect is already wider than 16:9, so its width stays and its height grows to
    // 400 × 9 / 16 = 225.
    const OrientedBox wide = GetFocusBox(loaded.scene.FindObject("wide"), 16.0 / 9.0);
    EXPECT_EQ(wide.GetRect().GetSize(), glm::dvec2(400, 225));
    // A scale of zero makes the object's box empty.
    EXPECT_TRUE(GetObjectBox(loaded.scene.FindObject("flat")).IsEmpty());

    OrientedBox box(TBounds2D<double>(glm::dvec2(0), glm::dvec2(1)), 0.0);
    // Extending by a default-built box leaves the unit box unchanged.
    box.ExtendBy(OrientedBox());
    EXPECT_EQ(box.GetRect().max, glm::dvec2(1));
}

TEST(FocusingTest, FocusCameraShowsTheFocusBox) {
    tz::talvo root = NewRoot();
    // "turned" sits at (10, 20) with scale 2 and a quarter-turn rotation, so its world extent is
    // 200 x 100.
    AddRect(root, "turned", 100, 50, {10, 20, 2, std::numbers::pi / 2});
    AddRect(root, "flat", 10, 10, {5, 5, 0, 0});
    LoadedScene loaded(std::move(root));
    bool valid = false;
    const Camera camera = GetFocusCamera(loaded.scene.FindObject("turned"), 1.0, &valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(camera.px, 10, 1e-9);
    EXPECT_NEAR(camera.py, 20, 1e-9);
    // The camera counters the object's quarter turn, reported as 270 degrees rather than -90.
    EXPECT_FLOAT_EQ(camera.r, 270.0f);
    // At aspect 1, the 200 x 100 extent is padded to a 200 x 200 view.
    EXPECT_EQ(camera.GetSize(), glm::dvec2(200, 200));

    // A zero-scale object and a null object both yield a default Camera and clear the valid flag.
    EXPECT_EQ(GetFocusCamera(loaded.scene.FindObject("flat"), 1.0, &valid), Camera());
    EXPECT_FALSE(valid);
    EXPECT_EQ(GetFocusCamera(nullptr, 1.0, &valid), Camera());
    EXPECT_FALSE(valid);
}

// Ids come out in the scene's object order, not the set's order, so the expected lists below
// follow document order.
std::vector<std::string> VisibleIds(const Scene& scene, const ObjectSet& set) {
    std::vector<std::string> ids;
    for (const ZObject* object : scene.GetObjects()) {
        if (set.Contains(object)) ids.push_back(object->GetId());
    }
    return ids;
}

TEST(VisibilityTest, TopicSetsShowATopicWithItsSurroundings) {
    tz::talvo root = NewRoot();
    AddPlanet(root, "planet",
              Children(Child("content", "content"), Child("cover", "cover"), Child("visual", "visual"),
                       Child("master", "master"), Child("page", "visual")),
              Wrap(0));
    for (const char* id : {"content", "cover", "visual", "master"}) AddRect(root, id, 10, 10);
    AddPage(root, "page", {"inner"});
    AddRect(root, "inner", 4, 4);
    AddStack(root, "stack", Children(Child("scover", "cover"), Child("scontent", "content")), Wrap(0));
    AddRect(root, "scover", 10, 10);
    AddRect(root, "scontent", 10, 10);
    AddRect(root, "loose", 10, 10);
    LoadedScene loaded(std::move(root));
    const Scene& scene = loaded.scene;
    VisibilityContext context;
    // The context is reset with no path steps, so only the topic structure decides visibility.
    context.Reset(scene.GetObjects(), {});

    using Ids = std::vector<std::string>;
    // The planet's set holds its container, its content, visual and master children, and the page
    // with its inner rect, but not its cover.
    EXPECT_EQ(VisibleIds(scene, context.GetTopicVisibility(&TopicOf(scene, "planet"))),
              (Ids{"planet", "content", "visual", "master", "page", "inner"}));
    // The stack's set holds only the stack and its cover, not "scontent".
    EXPECT_EQ(VisibleIds(scene, context.GetTopicVisibility(&TopicOf(scene, "stack"))), (Ids{"stack", "scover"}));
    // The page sees its parent's container, visuals and masters.
    EXPECT_EQ(VisibleIds(scene, context.GetTopicVisibility(&TopicOf(scene, "page"))),
              (Ids{"planet", "visual", "master", "page", "inner"}));
    // The overview hides the insides of top-level chapters but their covers and visuals.
    EXPECT_EQ(VisibleIds(scene, context.GetTopicVisibility(nullptr)),
              (Ids{"planet", "cover", "visual", "stack", "scover", "loose"}));
}

// Builds the list of embedded videos a path shows at each position, using a visibility context
// reset with the same steps.
TEST(VisibilityTest, VideoIndexListsTheVisibleEmbeddedVideosOfEachPosition) {
    tz::talvo root = NewRoot();
    AddPlanet(root, "planet", Children(Child("v1", "content"), Child("v2", "content")), Wrap(0));
    AddObject<tz::ZVideo>(root, "v1").SetVideoType("video");
    AddObject<tz::ZVideo>(root, "v2").SetVideoType("video");
    AddObject<tz::ZVideo>(root, "outside").SetVideoType("video");
    // With on-canvas video playback enabled, the videos load as embedded video objects, which the
    // assertion below checks before indexing.
    LoadedScene loaded(std::move(root), SceneOptions{.onCanvasVideoPlayback = true});
    const Scene& scene = loaded.scene;
    ZObject* planet = scene.FindObject("planet");
    ZObject* v1 = scene.FindObject("v1");
    ZObject* v2 = scene.FindObject("v2");
    ASSERT_EQ(v1->GetKind(), ZObjectKind::VideoEmbedded);

    ZPath path;
    // Step 0 targets the planet and step 1 targets "v2". Step 2 has no target but carries one
    // action that fades "outside" out.
    path.GetSteps().push_back(PathStep{.target = planet});
    path.GetSteps().push_back(PathStep{.target = v2});
    path.GetSteps().push_back(PathStep{.target = nullptr, .actions = std::vector<ZPathAction>(1)});
    path.GetSteps()[2].actions[0].action = FadeAction{.fadeIn = false, .objects = {scene.FindObject("outside")}};
    VisibilityContext context;
    context.Reset(scene.GetObjects(), path.GetSteps());
    PathVideoIndex index;
    index.Build(path.GetSteps(), context, scene.GetObjects());
    // At the planet step, both of the planet's videos are listed and "outside" is not.
    EXPECT_EQ(index.VideosAt(PathPosition{0, 0}), (std::vector<ZObject*>{v1, v2}));
    EXPECT_EQ(index.VideosAt(PathPosition{1, 0}), (std::vector<ZObject*>{v2})) << "the target video alone";
    // Position {2, 0} comes before the step's fade action, so "outside" is still listed; by {2, 1}
    // it has been faded out.
    EXPECT_EQ(index.VideosAt(PathPosition{2, 0}), (std::vector<ZObject*>{scene.FindObject("outside")}));
    EXPECT_TRUE(index.VideosAt(PathPosition{2, 1}).empty()) << "faded out by then";

    ZPath single;
    single.GetSteps().push_back(PathStep{.target = planet});
    // A one-step path leaves the index empty, even at the position where the three-step path
    // listed both of the planet's videos.
    PathVideoIndex none;
    none.Build(single.GetSteps(), context, scene.GetObjects());
    EXPECT_TRUE(none.VideosAt(PathPosition{0, 0}).empty());
}

TEST(OverviewTest, BoundsFromThePlacementOrFixed) {
    tz::talvo root = NewRoot();
    // A minimum scale of 10 makes the overview the 16 x 9 frame scaled by 10, giving 160 x 90
    // centred on the origin.
    root.MutableOverview().SetMinimumScale(tz::Transform2D{0, 0, 10, 0});
    LoadedScene placed(std::move(root));
    const TBounds2D<double> b = GetOverviewBounds(placed.scene);
    EXPECT_EQ(b.min, glm::dvec2(-80, -45));
    EXPECT_EQ(b.max, glm::dvec2(80, 45));

    tz::talvo fixedRoot = NewRoot();
    auto fixed = std::make_unique<tz::FixedOverviewBounds>();
    // The bounds are read as a position and a size: (10, 20) with 300 x 200 gives a max of (310,
    // 220).
    fixed->SetBoundsInWorld({10, 20, 300, 200});
    ASSERT_TRUE(fixedRoot.MutableOverview().SetOverviewBounds(std::move(fixed)));
    LoadedScene fixedScene(std::move(fixedRoot));
    const TBounds2D<double> f = GetOverviewBounds(fixedScene.scene);
    EXPECT_EQ(f.min, glm::dvec2(10, 20));
    EXPECT_EQ(f.max, glm::dvec2(310, 220));
    // Only the fixed variant reports fixed bounds; the placed scene has none.
    EXPECT_FALSE(placed.scene.GetOverview()->GetFixedBounds().has_value());
}

}  // namespace
}  // namespace talvo::viewer
