#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/scene/ZPath.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/ViewFixture.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Notes the id of its object when it is asked to load.
struct RecordingView : EntityView {
    RecordingView(ZObject* object, std::vector<std::string>* loads) : EntityView(object, nullptr), loads(loads) {}
    void Load(AssetManager*) override { loads->push_back(GetObject()->GetId()); }
    std::vector<std::string>* loads;
};

// Rectangles a, b and c in a row 1000 apart, and "off" far below them, stored in the order
// c, off, b, a; a path that flies to `targets`, the first step with an action when asked.
tz::talvo RowDocument(const std::vector<std::string>& targets, bool firstStepHasAction) {
    tz::talvo root = NewRoot();
    AddRect(root, "c", 10, 10, {.x = 2000});
    AddRect(root, "off", 10, 10, {.y = 50000});
    AddRect(root, "b", 10, 10, {.x = 1000});
    AddRect(root, "a", 10, 10);
    for (const std::string& target : targets) root.MutablePath().push_back(FlyTo(target));
    if (firstStepHasAction) {
        auto action = std::make_unique<tz::FadeInObject>();
        action->SetTarget("b");
        root.MutablePath().front()->MutableActions().push_back(std::move(action));
    }
    return root;
}

TEST(SceneLoadOrderTest, ViewsLoadInTheOrderThePathShowsTheirObjects) {
    const std::vector<std::string> loadOrder = {"c", "off", "b", "a"};
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        bool firstStepHasAction;
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {"no path", {}, false, loadOrder},
        {"one step without actions", {"a"}, false, loadOrder},
        // The flight b to c moves c and b ahead; the flight a to b, sampled after it, puts a first.
        {"a, b, c", {"a", "b", "c"}, false, {"a", "b", "c", "off"}},
        {"c, b", {"c", "b"}, false, {"c", "b", "off", "a"}},
        // No flight has two ends: nothing moves.
        {"a, unknown, c", {"a", "ghost", "c"}, false, loadOrder},
        // A flight that stays in place has no duration.
        {"b, b", {"b", "b"}, false, loadOrder},
        // One position, however many actions: no flight.
        {"one step with an action", {"a"}, true, loadOrder},
    };
    for (const Case& c : cases) {
        LoadedScene loaded(RowDocument(c.targets, c.firstStepHasAction));
        ZPath path;
        path.Build(loaded.document->GetRoot().GetPath(), {}, loaded.scene);
        std::vector<std::string> loads;
        std::vector<std::unique_ptr<RecordingView>> views;
        for (ZObject* object : loaded.scene.GetObjects()) views.push_back(std::make_unique<RecordingView>(object, &loads));
        loaded.scene.InvalidateBounds();

        loaded.scene.LoadViewsInPathOrder(path.GetSteps(), nullptr);
        EXPECT_EQ(loads, c.loads) << c.name;
    }
}

TEST(SceneLoadOrderTest, SceneViewsAllLoadAndObjectsWithoutViewAreSkipped) {
    tz::talvo root = NewRoot();
    AddRect(root, "far", 10, 10, {.x = 5000});
    AddObject<tz::ZZoomArea>(root, "zoom");
    AddRect(root, "near", 10, 10);
    root.MutablePath().push_back(FlyTo("near"));
    root.MutablePath().push_back(FlyTo("far"));
    LoadedScene loaded(std::move(root));
    ZPath path;
    path.Build(loaded.document->GetRoot().GetPath(), {}, loaded.scene);

    ViewFixture fixture;
    SceneView view;
    view.Init(SceneViewSetup{.viewport = Rect2i(0, 0, 800, 600),
                             .scene = &loaded.scene,
                             .renderScene = &fixture.scene,
                             .models = fixture.Context().models});
    // Init files the objects in the grid, so a flight finds them.
    EXPECT_EQ(loaded.scene.GetObjectsAt({5005, 5}).size(), 1u);

    loaded.scene.LoadViewsInPathOrder(path.GetSteps(), nullptr);
    ASSERT_EQ(view.GetViews().size(), 2u);
    for (const auto& v : view.GetViews()) EXPECT_TRUE(v->IsLoaded()) << v->GetObject()->GetId();
    EXPECT_TRUE(view.IsFullyLoaded());
}

}  // namespace
}  // namespace talvo::viewer
