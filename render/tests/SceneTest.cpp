/*
 * Exercises the scene's entity registry, its spatial grid, entity trees built from index-linked
 * records, the loading proxy model and the renderer's scene list. Entities are made through the
 * scene and arranged under groups. A call to UpdateGrid files them, and QueryGrid then answers box
 * queries. Each grid test moves entities, calls UpdateGrid and only then queries, and compares the
 * answers with the bounds it expects or with a plain scan over every entity.
 */
#include "render/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/models/ModelManager.h"
#include "render/core/Renderer.h"
#include "render/models/LoadingProxyModel.h"
#include "render/tests/SceneTestHelpers.h"

namespace talvo::render {
namespace {

using namespace scenetest;

// Gives the grid's answer in the order QueryGrid fills it. The root is listed too whenever its
// bounds meet the query, as the tiny-content cases expect.
std::vector<EntityImpl*> Query(const SceneImpl& scene, const DBox& q) {
    std::vector<EntityImpl*> out;
    scene.QueryGrid(q, out);
    return out;
}

// The query's answer without the root, whose bounds hold every entity.
std::vector<EntityImpl*> QueryContent(const SceneImpl& scene, const DBox& q) {
    std::vector<EntityImpl*> out = Query(scene, q);
    std::erase(out, scene.GetRoot());
    return out;
}

TEST(Scene, RegistryAndDestruction) {
    SceneImpl scene;
    EXPECT_EQ(scene.GetName(), "<no name>");
    // A fresh scene holds only its root, at registry slot 0.
    ASSERT_EQ(scene.GetEntityCount(), 1u);
    EXPECT_EQ(scene.GetEntities()[0].get(), scene.GetRoot());

    EntityGroupImpl* g = scene.CreateEntityGroup();
    EntityImpl* a = scene.CreateEntity(nullptr);
    EntityGroupImpl* h = scene.CreateEntityGroup();
    EntityImpl* b = scene.CreateEntity(nullptr);
    EntityImpl* c = scene.CreateEntity(nullptr);
    g->AddChild(a);
    g->AddChild(h);
    h->AddChild(b);
    // Indices follow creation order: root 0, g 1, a 2, h 3, b 4, c 5.
    EXPECT_EQ(c->GetRegistryIndex(), 5);

    // The whole subtree goes; the last entity fills each gap in the registry.
    scene.DestroyEntity(g);
    // Destroying null is expected to change nothing.
    scene.DestroyEntity(nullptr);
    // Worked: g takes a, h and b with it, so four of the six entries go, leaving the root and c,
    // and c moves from slot 5 into slot 1.
    ASSERT_EQ(scene.GetEntityCount(), 2u);
    EXPECT_EQ(c->GetRegistryIndex(), 1);
    EXPECT_EQ(scene.GetEntities()[1].get(), c);
    // c was made with no parent and so hangs under the root.
    EXPECT_EQ(Children(scene.GetRoot()), std::vector<EntityImpl*>{c});

    // Clear leaves a single entity, the root it returns, back at index 0.
    EntityGroupImpl* root = scene.Clear();
    EXPECT_EQ(scene.GetEntityCount(), 1u);
    EXPECT_EQ(root, scene.GetRoot());
    EXPECT_EQ(root->GetRegistryIndex(), 0);
}

TEST(Scene, DestroyingTheRootLeavesNewEntitiesWithoutParent) {
    // The Scene handle's GetRoot, DestroyEntity and Clear act on the scene reached through
    // GetImpl.
    Scene scene;
    scene.GetImpl()->CreateEntity(nullptr);  // a child of the root
    scene.DestroyEntity(scene.GetRoot());
    EXPECT_EQ(scene.GetRoot(), nullptr);
    EXPECT_EQ(scene.GetImpl()->GetEntityCount(), 0u) << "the root took its child along";
    // With no root left, a new entity gets no parent.
    EntityImpl* loose = scene.GetImpl()->CreateEntity(nullptr);
    EXPECT_EQ(loose->GetParent(), nullptr);
    scene.GetImpl()->UpdateGrid();
    // A grid built with no root answers nothing, even for a huge query.
    EXPECT_TRUE(Query(*scene.GetImpl(), D(-1e9, -1e9, 1e9, 1e9)).empty());
    // Clear gives the scene a root again.
    EXPECT_NE(scene.Clear(), nullptr);
}

TEST(Scene, GridIsBuiltAroundTheRootAndRebuiltOnlyWhenContentLeavesIt) {
    SceneImpl scene;
    // One 10 by 10 proxy model is shared; its bounds become each entity's bounds.
    LoadingProxyModelImpl box(F(0, 0, 10, 10), nullptr);
    EntityImpl* a = scene.CreateEntity(&box);
    EntityImpl* b = scene.CreateEntity(&box);
    b->SetTransform(Move(90, 90));
    EXPECT_TRUE(QueryContent(scene, D(0, 0, 100, 100)).empty()) << "no grid before the first update";

    scene.UpdateGrid();
    // The margin is the float 1.2 widened to double. The grid is the root's bounds scaled about
    // their centre by it.
    const double margin = 1.2000000476837158;
    // Worked: a covers 0..10 and b covers 90..100, so the root box is (0,0)-(100,100), with centre
    // 50 and half-size 50 growing to about 60. That gives about -10 to 110 on each axis.
    const DBox built = D(50 - 50 * margin, 50 - 50 * margin, 50 + 50 * margin, 50 + 50 * margin);
    EXPECT_EQ(scene.GetGridBounds(), built);
    EXPECT_EQ(QueryContent(scene, D(5, 5, 6, 6)), std::vector<EntityImpl*>{a});

    // A move inside the grid re-files the entity and keeps the grid.
    a->SetTransform(Move(40, 40));
    // a now covers 40..50, still inside the grid, so only its cell entry changes.
    scene.UpdateGrid();
    EXPECT_EQ(scene.GetGridBounds(), built);
    EXPECT_TRUE(QueryContent(scene, D(5, 5, 6, 6)).empty());
    EXPECT_EQ(QueryContent(scene, D(45, 45, 46, 46)), std::vector<EntityImpl*>{a});

    // Leaving it rebuilds the grid around the root's (grown) bounds.
    b->SetTransform(Move(290, 90));
    // b now reaches 300, past 110. The expected root box keeps its (0,0) corner although a sits at
    // 40, so the root's bounds are expected only to grow. Centre (150,50) and half-size (150,50)
    // times 1.2 give about (-30,-10)-(330,110).
    scene.UpdateGrid();
    const DBox root = D(0, 0, 300, 100);
    EXPECT_EQ(scene.GetGridBounds(), root.ScaledAboutCenter(margin));
    EXPECT_EQ(QueryContent(scene, D(295, 95, 296, 96)), std::vector<EntityImpl*>{b});

    // Entities made after the grid are filed at once.
    EntityImpl* c = scene.CreateEntity(&box);
    c->SetTransform(Move(150, 50));
    scene.UpdateGrid();
    EXPECT_EQ(QueryContent(scene, D(151, 51, 152, 52)), std::vector<EntityImpl*>{c});
}

TEST(Scene, QueriesTouchingOnlyAnEdgeOrMissingTheGridFindNothing) {
    SceneImpl scene;
    LoadingProxyModelImpl box(F(0, 0, 10, 10), nullptr);
    EntityImpl* a = scene.CreateEntity(&box);
    scene.UpdateGrid();
    a->SetTransform(Move(100, 0));
    // The first grid is about (-1,-1)-(11,11). Moving a to 100..110 leaves it, so this update
    // rebuilds the grid around the grown root.
    scene.UpdateGrid();
    // Query is used without removing the root: the root's box also ends at x = 110, and an
    // intersection that only touches counts for neither.
    EXPECT_TRUE(Query(scene, D(110, 0, 120, 10)).empty()) << "edge contact";
    // This query shares only the line y = 10 with a and with the root.
    EXPECT_TRUE(Query(scene, D(100, 10, 110, 20)).empty()) << "corner contact";
    EXPECT_EQ(QueryContent(scene, D(109, 9, 120, 20)), std::vector<EntityImpl*>{a});
    // This query lies wholly outside the grid, so even the root is missing.
    EXPECT_TRUE(Query(scene, D(-1000, -1000, -500, -500)).empty());
}

TEST(Scene, TinyAndEmptyContentStaysQueryable) {
    struct Case {
        const char* what;
        FBox bounds;
    };
    const Case cases[] = {
        {"narrower than a unit", F(0, 0, 0.3f, 50)},
        {"lower than a unit", F(0, 0, 50, 0.3f)},
        {"a point", F(2, 2, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneImpl scene;
        // Without children the root stands for the unit rectangle; this root holds one tiny entity.
        scene.GetRoot()->SetTransform(Affine2D(glm::dmat2(1e-3, 0, 0, 1e-3)));
        LoadingProxyModelImpl box(c.bounds, nullptr);
        EntityImpl* e = scene.CreateEntity(&box);
        scene.UpdateGrid();
        e->UpdateWorldTransform();
        DBox q = e->GetWorldBounds();
        // The 1e-6 margin gives a point-sized box an area, so a strict intersection can still find
        // it.
        q = q.Inflated(1e-6);
        EXPECT_EQ(Query(scene, q), (std::vector<EntityImpl*>{scene.GetRoot(), e}));
    }
    SceneImpl empty;
    empty.UpdateGrid();
    // The empty root stands for (0,0)-(1,1), which this query covers.
    EXPECT_EQ(Query(empty, D(-1, -1, 2, 2)), std::vector<EntityImpl*>{empty.GetRoot()});
}

TEST(Scene, GridAnswersLikeAScanThroughMovesAndReparenting) {
    // The fixed seed makes every run draw the same scene and moves.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> pos(0.0, 1000.0);
    std::uniform_real_distribution<float> size(0.5f, 40.0f);
    SceneImpl scene;
    std::vector<std::unique_ptr<LoadingProxyModelImpl>> models;
    std::vector<EntityGroupImpl*> groups;
    std::vector<EntityImpl*> leaves;
    for (int i = 0; i < 20; ++i) {
        groups.push_back(scene.CreateEntityGroup());
        groups.back()->SetTransform(Move(pos(random) / 10, pos(random) / 10));
    }
    for (int i = 0; i < 600; ++i) {
        models.push_back(std::make_unique<LoadingProxyModelImpl>(F(0, 0, size(random), size(random)), nullptr));
        EntityImpl* e = scene.CreateEntity(models.back().get());
        // The 600 leaves are dealt round-robin over the 20 groups, 30 each.
        groups[i % groups.size()]->AddChild(e);
        e->SetTransform(Move(pos(random), pos(random)));
        leaves.push_back(e);
    }
    for (int round = 0; round < 30; ++round) {
        for (int k = 0; k < 20; ++k) {
            EntityImpl* e = leaves[random() % leaves.size()];
            // Mostly small moves, sometimes far out of the grid, sometimes into another group.
            const double reach = round % 7 == 6 ? 5000.0 : 30.0;
            e->SetTransform(Move(e->GetTransform().translation.x + reach * (pos(random) / 1000 - 0.5),
                                 e->GetTransform().translation.y + reach * (pos(random) / 1000 - 0.5)));
            // Moves 0, 5, 10 and 15 of each round also hand the leaf to a random group, which may
            // be the one it is already in.
            if (k % 5 == 0) groups[random() % groups.size()]->AddChild(e);
        }
        // Moving a group moves the world bounds of every leaf under it.
        groups[round % groups.size()]->SetTransform(Move(pos(random) / 10, pos(random) / 10));
        scene.UpdateGrid();
        for (int q = 0; q < 20; ++q) {
            const double x = pos(random), y = pos(random);
            // Each query side is between 2.5 and 200.
            const DBox query = D(x, y, x + size(random) * 5, y + size(random) * 5);
            std::vector<EntityImpl*> found = Query(scene, query);
            std::set<EntityImpl*> unique(found.begin(), found.end());
            // No entity may be reported twice.
            ASSERT_EQ(unique.size(), found.size());
            std::set<EntityImpl*> expected;
            // Mirrors the rule that a query missing the grid finds nothing at all.
            if (scene.GetGridBounds().Intersects(query)) {
                for (const auto& entity : scene.GetEntities()) {
                    // World transforms are refreshed first because group moves change them. The
                    // scan also covers the root and the groups.
                    entity->UpdateWorldTransform();
                    if (entity->GetWorldBounds().Intersects(query)) expected.insert(entity.get());
                }
            }
            ASSERT_EQ(unique, expected) << "round " << round << " query " << query;
        }
    }
}

TEST(Scene, EntityTreesFromRecords) {
    SceneImpl scene;
    LoadingProxyModelImpl box(F(0, 0, 4, 4), nullptr);
    // firstChild and followingSibling link records by index, modelIndex indexes the model list,
    // and maskIndex names another record.
    std::vector<EntityTreeRecord> records(4);
    records[0].firstChild = 1;
    records[1].modelIndex = 0;
    records[1].followingSibling = 2;
    records[1].alpha = 0.5f;
    records[2].modelIndex = 0;
    records[2].maskIndex = 3;
    records[2].transform = Move(10, 0);
    records[3].modelIndex = 0;
    // Expected: the returned group goes last under the scene root and holds records 0 and 3, which
    // no record links to. Record 0 becomes a group holding the 1→2 chain in reverse, and record 2
    // is masked by record 3.
    EntityGroupImpl* tree = scene.CreateEntityTree(records, {&box});

    EXPECT_EQ(Children(scene.GetRoot()).back(), tree);
    const std::vector<EntityImpl*> top = Children(tree);
    ASSERT_EQ(top.size(), 2u);
    auto* group = static_cast<EntityGroupImpl*>(top[0]);
    ASSERT_EQ(group->GetKind(), EntityKind::Group);
    const std::vector<EntityImpl*> inner = Children(group);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0]->GetTransform(), Move(10, 0)) << "the chain's children come reversed";
    EXPECT_FLOAT_EQ(inner[1]->GetAlpha(), 0.5f);
    EXPECT_EQ(inner[0]->GetMask(), top[1]);
    EXPECT_EQ(top[1]->GetModel(), &box);
}

TEST(Scene, BrokenEntityTreeRecordsAreLoggedAndLeftOut) {
    log::LogCapture capture;
    SceneImpl scene;
    std::vector<EntityTreeRecord> records(4);
    records[0].firstChild = 1;
    records[1].followingSibling = 0;  // a group holding itself
    records[1].firstChild = 0;        // and its parent: a circle
    records[2].modelIndex = 5;        // no such model
    records[2].firstChild = 3;        // children of a non-group
    records[2].followingSibling = 12;  // beyond the records
    records[3].firstChild = 2;
    records[3].maskIndex = 9;
    EntityGroupImpl* tree = scene.CreateEntityTree(records, {});
    // Root, the returned group and one entity per record make six: broken links are dropped, not
    // the records they sit in.
    EXPECT_EQ(scene.GetEntityCount(), 6u);
    EXPECT_EQ(Children(tree).size(), 2u);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"Scene::CreateEntityTree: record 2 names model 5 of 0",
                                        "Scene::CreateEntityTree: record 0 cannot hold its ancestor 0",
                                        "Scene::CreateEntityTree: record 1 cannot hold its ancestor 0",
                                        "Scene::CreateEntityTree: record 2 has children but is not a group",
                                        "Scene::CreateEntityTree: record 3 links to record 12 of 4",
                                        "Scene::CreateEntityTree: record 3 names mask 9 of 4"}));
    // The grid must still build over what the broken records left.
    scene.UpdateGrid();
}

TEST(LoadingProxyModel, RunsItsCallbackPerUpdateAndNeverLoads) {
    int runs = 0;
    LoadingProxyModelImpl proxy(F(1, 2, 3, 4), [&] { ++runs; });
    proxy.Update();
    proxy.Update();
    EXPECT_EQ(runs, 2);
    TBounds2D<float> b;
    proxy.GetBounds(b);
    EXPECT_EQ(b, F(1, 2, 3, 4));
    EXPECT_TRUE(proxy.IsLoading());
    EXPECT_FALSE(proxy.IsLoaded());
    EXPECT_FALSE(proxy.HasFailed());
    bool called = false;
    // A listener is registered under a nonzero id but never called, since the proxy never finishes
    // loading.
    EXPECT_NE(proxy.OnLoaded([&](bool) { called = true; }), 0);
    EXPECT_EQ(proxy.GetLoadListenerCount(), 1u);
    EXPECT_FALSE(called);
    LoadingProxyModelImpl silent(F(0, 0, 1, 1), nullptr);
    silent.Update();  // an empty callback does nothing

    // Made by the model manager and shown through a scene entity.
    ModelManager models;
    // The manager makes the proxy and hands back its public handle.
    LoadingProxyModel* handle = CreateLoadingProxyModel(models, F(5, 5, 9, 7), [&] { ++runs; });
    EXPECT_EQ(handle->GetKind(), ModelKind::LoadingProxy);
    Scene scene;
    Entity* entity = scene.CreateEntity(handle);
    EXPECT_EQ(entity->GetBounds(), F(5, 5, 9, 7));
    // Updating through the entity's model reaches the same callback: 2 + 1 runs.
    static_cast<LoadingProxyModelImpl*>(entity->GetModel())->Update();
    EXPECT_EQ(runs, 3);
    scene.DestroyEntity(entity);
    // The entity is destroyed before the manager frees its models.
    models.DestroyAll();
}

TEST(RendererScenes, CreatedScenesAreListedUntilDestroyed) {
    Renderer renderer;
    Scene* a = renderer.CreateScene();
    Scene* b = renderer.CreateScene();
    Scene* c = renderer.CreateScene();
    EXPECT_EQ(renderer.GetScenes(), (std::vector<Scene*>{a, b, c}));
    renderer.DestroyScene(a);
    // Destroying a moves the last entry, c, into slot 0.
    EXPECT_EQ(renderer.GetScenes(), (std::vector<Scene*>{c, b})) << "the last entry fills the gap";
    renderer.DestroyScene(nullptr);
    // The list stays at two: b and c.
    renderer.DestroyScene(new Scene());  // not listed: destroyed all the same
    EXPECT_EQ(renderer.GetScenes().size(), 2u);
    // The scene is left holding an entity so the renderer's destructor has content to free.
    b->GetImpl()->CreateEntity(nullptr);  // the renderer's destructor frees what is left
}

}  // namespace
}  // namespace talvo::render
