/*
 * Loads small hand-built documents into a Scene through LoadedScene and checks what the load
 * leaves behind: log lines, consecutive indices, parent and child links, content groups, bounds
 * and the spatial grid that point and box queries go through. Most cases build a root with
 * NewRoot, AddRect and AddObject, load it, then query loaded.scene. Grid queries only answer after
 * InvalidateBounds has filed the objects, and Update refiles moved ones and tells bounds
 * listeners. The last two cases compare the grid with one filled one object at a time, and load
 * the sample documents from the source tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "render/scene/SpatialGrid.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// An object of an unknown kind and a null entry are each logged and dropped. The created entities
// still get indices 0 and 1, so "b" is 1 rather than 3.
TEST(SceneLoadTest, LogLinesAndConsecutiveIndicesAroundAnUnknownObject) {
    tz::talvo root = NewRoot();
    AddRect(root, "a", 1, 1);
    auto unknown = tz::ZObject::Create("zHologram");
    unknown->SetId("strange");
    root.MutableZObjects().push_back(std::move(unknown));
    // A null entry has no id, so its failure line quotes an empty string.
    root.MutableZObjects().push_back(nullptr);
    AddRect(root, "b", 1, 1);

    log::LogCapture capture;
    LoadedScene loaded(std::move(root));
    test::ExpectLines(capture.Messages(), {
                                              "Scene::CreateViewModel() start",
                                              "Failed to load a ZDOM ZObject \"strange\"",
                                              "Failed to load a ZDOM ZObject \"\"",
                                              "Scene::CreateViewModel(): created 2 entities",
                                              "Scene::CreateViewModel() finish",
                                          });
    const std::vector<ZObject*>& objects = loaded.scene.GetObjects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1]->GetId(), "b");
    EXPECT_EQ(objects[1]->GetIndex(), 1);
    EXPECT_EQ(objects[1]->GetDrawOrder(), 1001);
    // The loaded scene has a second layer, and its order is 1.
    ASSERT_NE(loaded.scene.GetSecondLayer(), nullptr);
    EXPECT_EQ(loaded.scene.GetSecondLayer()->GetOrder(), 1);
}

// In a converted document a group names its children by id. An id with no object logs two warnings
// and is skipped, so the group keeps "a" and "b" in their listed order.
TEST(SceneLoadTest, ConvertedDocumentsLinkChildrenAndSkipMissingOnes) {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    auto& group = AddObject<tz::ZGroup>(root, "g");
    group.MutableChildren() = {"a", "missing", "b"};
    AddRect(root, "a", 1, 1);
    AddRect(root, "b", 1, 1);
    AddObject<tz::ZZoomArea>(root, "zoom");

    log::LogCapture capture;
    LoadedScene loaded(std::move(root));
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"Couldn't find object for id: 'missing'", "Missing entity \"missing\" from scene"}));
    const ZObject* g = loaded.scene.FindObject("g");
    ASSERT_EQ(g->GetChildren().size(), 2u);
    EXPECT_EQ(g->GetChildren()[1]->GetId(), "b");
    EXPECT_EQ(loaded.scene.FindObject("a")->GetParent(), g);
    // An object that no group lists stays without a parent.
    EXPECT_FALSE(loaded.scene.FindObject("zoom")->HasParent());
}

// A group that lists itself, and g and h listing each other, would form loops. Each link that
// would do so is left out with a warning. g is linked above h first, so h keeps only "leaf", and g
// stays at the top.
TEST(SceneLoadTest, ChildLinksThatWouldCloseALoopAreLeftOut) {
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    AddObject<tz::ZGroup>(root, "self").MutableChildren() = {"self"};
    AddObject<tz::ZGroup>(root, "g").MutableChildren() = {"h"};
    AddObject<tz::ZGroup>(root, "h").MutableChildren() = {"g", "leaf"};
    AddRect(root, "leaf", 2, 2);
    log::LogCapture capture;
    LoadedScene loaded(std::move(root));
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"Scene: \"self\" is not linked below \"self\": it would contain itself",
                                        "Scene: \"g\" is not linked below \"h\": it would contain itself"}));
    const ZObject* h = loaded.scene.FindObject("h");
    EXPECT_EQ(h->GetChildren(), std::vector<ZObject*>{loaded.scene.FindObject("leaf")});
    EXPECT_EQ(h->GetParent(), loaded.scene.FindObject("g"));
    EXPECT_FALSE(loaded.scene.FindObject("g")->HasParent());
    // g's bounds reach the 2 by 2 leaf through h, which shows the chain g, h, leaf is linked.
    EXPECT_EQ(loaded.scene.FindObject("g")->GetLocalBounds().GetSize(), glm::vec2(2, 2));
    loaded.scene.InvalidateBounds();
    ZObject* leaf = loaded.scene.FindObject("leaf");
    leaf->SetContentChanged(true);
    // There is nothing to check after this call; the case passes when the climb from leaf through
    // its parents ends.
    loaded.scene.Update(0.0);  // climbs leaf, h, g and stops
}

// Only content groups listed in the overview are known to the scene.
TEST(SceneLoadTest, ContentGroupsOfTheOverview) {
    tz::talvo root = NewRoot();
    for (const char* id : {"pair", "single"}) {
        tz::group g;
        g.SetId(id);
        root.MutableOverview().MutableContentGroups().push_back(g);
    }
    AddRect(root, "a", 1, 1).SetGroupId(std::string("pair"));
    AddRect(root, "b", 1, 1).SetGroupId(std::string("pair"));
    AddRect(root, "c", 1, 1).SetGroupId(std::string("single"));
    AddRect(root, "d", 1, 1).SetGroupId(std::string("unlisted"));
    LoadedScene loaded(std::move(root));

    // Capture starts after the load, so only the lookups below can add log lines.
    log::LogCapture capture;
    EXPECT_EQ(loaded.scene.GetGroupObjects("pair").size(), 2u);
    // "single" is listed and has one member, c, yet the lookup comes back empty and logs nothing.
    EXPECT_TRUE(loaded.scene.GetGroupObjects("single").empty());
    EXPECT_TRUE(capture.Messages().empty());
    // An id that the overview does not list gives an empty result and one log line.
    EXPECT_TRUE(loaded.scene.GetGroupObjects("unlisted").empty());
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Group with id \"unlisted\" not found"});
}

// The point (10, 10) lies inside the small square, the 1000-unit canvas and the circle, but not
// inside "elsewhere". The hits come back in the order the objects were added, large and small
// alike.
TEST(SceneLoadTest, PointQueriesFindLargeAndSmallObjectsByDrawOrder) {
    tz::talvo root = NewRoot();
    AddRect(root, "small", 2, 2, {10, 10, 1, 0});
    AddRect(root, "canvas", 1000, 1000);
    AddRect(root, "elsewhere", 2, 2, {-300, -300, 1, 0});
    AddObject<tz::ZCircle>(root, "owner-free", {10.2, 10.2, 1, 0}).SetRadius(1);
    LoadedScene loaded(std::move(root));
    EXPECT_TRUE(loaded.scene.GetObjectsAt({10, 10}).empty());  // no grid before the views are attached
    loaded.scene.InvalidateBounds();

    std::vector<std::string> ids;
    for (const ZObject* o : loaded.scene.GetPickableObjectsAt({10, 10})) ids.push_back(o->GetId());
    EXPECT_EQ(ids, (std::vector<std::string>{"small", "canvas", "owner-free"}));
}

// Empty bounds become a 1 by 1 grid. The thin bounds are 0.25 wide about x = 5.125, so they widen
// to 4.625 to 5.625 while the 40-unit height stays.
TEST(SceneLoadTest, ContentBoundsAndTheirGrid) {
    // Content narrower than a unit (or none) gets a grid of at least a unit on each side.
    EXPECT_EQ(GridBoundsFor(TBounds2D<double>()).GetSize(), glm::dvec2(1, 1));
    const TBounds2D<double> thin = GridBoundsFor(TBounds2D<double>(glm::dvec2(5, 0), glm::dvec2(5.25, 40)));
    EXPECT_EQ(thin.min, glm::dvec2(4.625, 0));
    EXPECT_EQ(thin.max, glm::dvec2(5.625, 40));

    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    // The text has zero-size bounds, so only the 0.5-unit rectangle adds to the content bounds.
    // The small box query still finds both objects.
    AddObject<tz::ZText>(root, "dot", {5, 5, 1, 0});  // bounds (0, 0, 0, 0) until a view exists
    AddRect(root, "beside", 0.5, 0.5, {5, 5, 1, 0});
    LoadedScene loaded(std::move(root));
    loaded.scene.InvalidateBounds();
    EXPECT_EQ(loaded.scene.GetContentBounds().GetSize(), glm::dvec2(0.5, 0.5));
    EXPECT_EQ(loaded.scene.QueryObjects(TBounds2D<double>(glm::dvec2(4.9), glm::dvec2(5.1))).size(), 2u);

    // An object moved outside the grid makes the scene rebuild it around the new content.
    ZObject* beside = loaded.scene.FindObject("beside");
    // At (500, 500) the rectangle is outside the grid built around (5, 5).
    beside->SetTransform(SimilarityTransform(500, 500, 1, 0));
    beside->SetContentChanged(true);
    int calls = 0;
    const int32_t id = loaded.scene.AddBoundsListener([&](const std::vector<ZObject*>& changed) {
        ++calls;
        EXPECT_EQ(changed, std::vector<ZObject*>{beside});
    });
    // The changed flag is cleared first, so the check after Update shows what Update itself
    // raised.
    loaded.scene.ClearChanged();
    loaded.scene.Update(0.0);
    // The listener runs once and gets only the moved object. Update clears its content flag, and
    // the rebuilt grid finds it at its new place.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loaded.scene.HasChanged());
    EXPECT_FALSE(beside->IsContentChanged());
    EXPECT_EQ(loaded.scene.GetObjectsAt({500, 500}), std::vector<ZObject*>{beside});
    loaded.scene.RemoveBoundsListener(id);
    // Listener ids are not reused after removal: the next one is 2.
    EXPECT_EQ(loaded.scene.AddBoundsListener([](const std::vector<ZObject*>&) {}), 2);
}

// The scene files its objects all at once; queries must find what a grid filled one object at a
// time finds, in the same order (objects of one draw order keep the grid's order).
TEST(SceneLoadTest, TheGridFindsWhatInsertingOneByOneFinds) {
    // A fixed-seed linear congruential generator makes every run place the same rectangles. It
    // takes bits from 16 up, modulo the range.
    tz::talvo root = NewRoot();
    uint32_t seed = 7;
    auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (int32_t i = 0; i < 600; ++i) {
        // Sizes from a fraction of a unit to a tenth of the canvas, so that every level holds some.
        const double size = i % 50 == 0 ? 400.0 + next(400) : 0.25 + next(60) * (i % 3 == 0 ? 0.1 : 1.0);
        AddRect(root, "r" + std::to_string(i), size, size * (0.5 + next(3) * 0.5),
                {next(4000) - 2000, next(4000) - 2000, 1, i % 7 == 0 ? 30.0 : 0.0});
    }
    LoadedScene loaded(std::move(root));
    loaded.scene.InvalidateBounds();

    // The reference grid has the same bounds, level count and world bounds as the scene's, but is
    // filled by single inserts in scene order.
    render::SpatialGrid<ZObject*> oneByOne(GridBoundsFor(loaded.scene.GetContentBounds()), Scene::kGridLevels,
                                           [](ZObject* o) { return o->GetWorldBounds(); });
    for (ZObject* object : loaded.scene.GetObjects()) oneByOne.Insert(object);
    size_t found = 0;
    for (int32_t i = 0; i < 200; ++i) {
        const glm::dvec2 corner(next(4400) - 2200, next(4400) - 2200);
        const double size = i % 4 == 0 ? next(3000) : next(80) + 0.5;
        const TBounds2D<double> box(corner, corner + glm::dvec2(size, size * 0.75));
        std::vector<ZObject*> expected;
        oneByOne.Query(box, expected);
        // The stable sort orders hits by draw order and keeps the grid's order among equal draw
        // orders, which is the order the scene is expected to match.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ZObject* a, const ZObject* b) { return a->GetDrawOrder() < b->GetDrawOrder(); });
        ASSERT_EQ(loaded.scene.QueryObjects(box), expected) << "query " << i;
        found += expected.size();
    }
    // Requiring more than 2000 hits over 200 boxes keeps the comparison from passing on mostly
    // empty queries.
    EXPECT_GT(found, 2000u);
}

// Each document must open below NotOpened and yield one scene object per root ZObject.
TEST(SceneLoadTest, EveryDocumentTheReaderOpensBecomesAScene) {
    for (const char* file : {"/examples/sample/contents.portable/talvo.xml", "/examples/kesto-sample/contents.portable/talvo.xml",
                             "/document/tests/data/presentation.xml"}) {
        const std::string path = std::string(TALVO_SOURCE_DIR) + file;
        std::ifstream in(path, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Document document;
        ASSERT_LT(Document::OpenFromXml(xml, &document), Document::NotOpened) << path;
        Scene scene;
        scene.Load(&document, {});
        EXPECT_EQ(scene.GetObjects().size(), document.GetRoot().GetZObjects().size()) << path;
        scene.InvalidateBounds();
        for (const ZObject* object : scene.GetObjects()) {
            // The focus boxes and overview bounds are computed and thrown away. The case only
            // requires that they can be computed on real documents.
            if (IsTopicContainer(object)) (void)static_cast<const ZTopicContainer*>(object)->GetTopicInfo().GetFocusBox();
        }
        (void)GetOverviewBounds(scene);
    }
}

}  // namespace
}  // namespace talvo::viewer
