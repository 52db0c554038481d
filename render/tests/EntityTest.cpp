/*
 * Tests the scene graph's entities and groups. They cover default and model bounds, and world
 * transform, alpha and colour transform composing from the root down. They also cover how group
 * child-order operations move children, how group bounds only grow, the one-to-one mask links, and
 * the depth-first tree dump. Entities come from a `SceneImpl`, and each new one becomes the root's
 * last child until it is moved. The `F`, `D`, `Move`, `Scale` and `Children` helpers come from the
 * scene test helpers.
 */
#include "render/scene/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "render/models/LoadingProxyModel.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/Scene.h"
#include "render/tests/SceneTestHelpers.h"

namespace talvo::render {
namespace {

using namespace scenetest;

// A model of fixed bounds that stands for any model the entities draw.
struct BoxModel {
    explicit BoxModel(const FBox& b) : impl(b, nullptr) {}
    LoadingProxyModelImpl impl;
};

// A model with empty bounds, no model at all, and a group without children all fall back to the
// unit rectangle (0,0)-(1,1).
TEST(Entity, LocalBoundsComeFromTheModelOrAreTheUnitRectangle) {
    SceneImpl scene;
    BoxModel box(F(-2, 3, 8, 5));
    BoxModel empty(FBox{});
    EXPECT_EQ(scene.CreateEntity(&box.impl)->GetBounds(), F(-2, 3, 8, 5));
    EXPECT_EQ(scene.CreateEntity(&empty.impl)->GetBounds(), F(0, 0, 1, 1));
    EXPECT_EQ(scene.CreateEntity(nullptr)->GetBounds(), F(0, 0, 1, 1));
    EXPECT_EQ(scene.CreateEntityGroup()->GetBounds(), F(0, 0, 1, 1)) << "a group with no children";
}

TEST(Entity, WorldValuesComposeDownTheTreeAndFollowEveryChange) {
    SceneImpl scene;
    BoxModel box(F(0, 0, 10, 20));
    EntityGroupImpl* outer = scene.CreateEntityGroup();
    EntityGroupImpl* inner = scene.CreateEntityGroup();
    EntityImpl* leaf = scene.CreateEntity(&box.impl);
    outer->AddChild(inner);
    inner->AddChild(leaf);

    outer->SetTransform(Move(100, 0));
    inner->SetTransform(Scale(2, 3));
    leaf->SetTransform(Move(1, 1));
    outer->SetAlpha(0.5f);
    leaf->SetAlpha(0.5f);
    const Cxform tint(glm::vec4(0.5f), glm::vec4(0.25f));
    outer->SetColorTransform(tint);

    // Refreshes the leaf's world transform before reading the bounds. Trace: box (0,0,10,20) moved
    // by (1,1) gives (1,1,11,21). Scaled (2,3) it gives (2,3,22,63). Moved (100,0) it gives
    // (102,3,122,63). That is a 20x60 box, and alpha is 0.5 x 0.5 = 0.25.
    auto world = [&] {
        leaf->UpdateWorldTransform();
        return leaf->GetWorldBounds();
    };
    // The leaf's own transform applies first, then inner's, then outer's.
    EXPECT_EQ(world(), D(102, 3, 122, 63));
    EXPECT_DOUBLE_EQ(leaf->GetWorldBoundsDiagonal(), std::sqrt(20.0 * 20.0 + 60.0 * 60.0));
    EXPECT_FLOAT_EQ(leaf->GetWorldAlpha(), 0.25f);
    EXPECT_EQ(leaf->GetWorldColorTransform(), tint) << "identity parents pass the own transform through";
    leaf->SetColorTransform(Cxform(glm::vec4(2.0f), glm::vec4(0.0f)));
    EXPECT_EQ(leaf->GetWorldColorTransform(), Cxform::Concat(Cxform(glm::vec4(2.0f), glm::vec4(0.0f)), tint));

    // Changes high up reach the cached values below, also when repeated before the next read.
    outer->SetTransform(Move(0, 0));
    outer->SetTransform(Move(-100, 0));
    EXPECT_EQ(world(), D(-98, 3, -78, 63));
    outer->SetAlpha(1.0f);
    outer->SetAlpha(0.8f);
    EXPECT_FLOAT_EQ(leaf->GetWorldAlpha(), 0.4f);
    outer->SetColorTransform(Cxform());
    EXPECT_EQ(leaf->GetWorldColorTransform(), Cxform(glm::vec4(2.0f), glm::vec4(0.0f)));

    // A new parent brings the whole subtree under its values.
    EntityGroupImpl* other = scene.CreateEntityGroup();
    other->SetTransform(Move(0, 1000));
    other->SetAlpha(0.1f);
    // `AddChild` takes `inner` out of `outer`. The leaf's box (2,3,22,63) moves by (0,1000), and
    // its alpha becomes 0.5 x 0.1 = 0.05.
    other->AddChild(inner);
    EXPECT_EQ(world(), D(2, 1003, 22, 1063));
    EXPECT_FLOAT_EQ(leaf->GetWorldAlpha(), 0.05f);
}

TEST(EntityGroup, ChildOrderFollowsTheInsertOperations) {
    SceneImpl scene;
    EntityGroupImpl* g = scene.CreateEntityGroup();
    EntityImpl* a = scene.CreateEntity(nullptr);
    EntityImpl* b = scene.CreateEntity(nullptr);
    EntityImpl* c = scene.CreateEntity(nullptr);
    EntityImpl* d = scene.CreateEntity(nullptr);
    // Every new entity is appended to the root, so groups must take their children from it.
    EXPECT_EQ(Children(scene.GetRoot()).back(), d) << "a new entity is the root's last child";

    // The first argument is the anchor and the second the child placed beside it. Order goes b,
    // then a b, then a b d, then a b c d.
    g->AddChild(b);
    g->PrependChild(a);
    g->InsertChildAfter(b, d);
    g->InsertChildBefore(d, c);
    EXPECT_EQ(Children(g), (std::vector<EntityImpl*>{a, b, c, d}));
    EXPECT_EQ(a->GetParent(), g);

    // Placing c before itself, or after b where it already is, leaves the order unchanged.
    g->InsertChildBefore(c, c);  // already there
    g->InsertChildAfter(b, c);
    EXPECT_EQ(Children(g), (std::vector<EntityImpl*>{a, b, c, d}));
    // Moves a after d, giving b c d a. The handle insert then puts d at the second position,
    // giving b d c a.
    g->InsertChildAfter(d, a);
    auto it = g->GetHandle()->GetChildren().begin();
    g->GetHandle()->InsertChildAt(++it, d->GetHandle());
    EXPECT_EQ(Children(g), (std::vector<EntityImpl*>{b, d, c, a}));
    EXPECT_TRUE(scene.CreateEntity(nullptr)->GetHandle()->GetChildren().empty());

    EntityGroupImpl* h = scene.CreateEntityGroup();
    h->AddChild(c);
    EXPECT_EQ(Children(g), (std::vector<EntityImpl*>{b, d, a})) << "the child left its former group";
    EXPECT_EQ(c->GetParent(), h);
}

TEST(EntityGroup, BoundsOnlyGrowAfterTheFirstComputation) {
    SceneImpl scene;
    BoxModel box(F(0, 0, 10, 10));
    EntityGroupImpl* a = scene.CreateEntityGroup();
    EntityGroupImpl* b = scene.CreateEntityGroup();
    EntityImpl* e = scene.CreateEntity(&box.impl);
    EntityImpl* f = scene.CreateEntity(&box.impl);
    a->AddChild(e);
    a->AddChild(f);
    f->SetTransform(Move(20, 0));
    // Trace: e covers 0..10 and f is moved to 20..30, so a spans (0,0,30,10). b's own scale is not
    // applied, so b stays at the unit rectangle.
    b->SetTransform(Scale(5, 5));  // a group's own transform does not enter its bounds
    EXPECT_EQ(a->GetBounds(), F(0, 0, 30, 10));
    EXPECT_EQ(b->GetBounds(), F(0, 0, 1, 1));

    // f now covers (0,0,5,20). Its union with the kept (0,0,30,10) is (0,0,30,20).
    f->SetTransform(Scale(0.5, 2));
    EXPECT_EQ(a->GetBounds(), F(0, 0, 30, 20)) << "moving inward keeps the old area";
    b->AddChild(f);
    EXPECT_EQ(a->GetBounds(), F(0, 0, 30, 20)) << "a child that left is not subtracted";
    // b's unit (0,0,1,1) joined with f's (0,0,5,20) gives (0,0,5,20). Moving f to (-10,-10,0,0)
    // then stretches b to (-10,-10,5,20).
    EXPECT_EQ(b->GetBounds(), F(0, 0, 5, 20)) << "the new group grows by the child, from its unit start";
    f->SetTransform(Move(-10, -10));
    EXPECT_EQ(b->GetBounds(), F(-10, -10, 5, 20));
}

// An entity has at most one mask and a mask masks one entity. Assigning a mask elsewhere unlinks
// its old owner, and destroying either side clears the other's link.
TEST(Entity, MasksAreOneToOneAndDestructionClearsThePartner) {
    SceneImpl scene;
    EntityImpl* e1 = scene.CreateEntity(nullptr);
    EntityImpl* e2 = scene.CreateEntity(nullptr);
    EntityImpl* m = scene.CreateEntity(nullptr);
    EntityImpl* n = scene.CreateEntity(nullptr);

    e1->SetMask(m);
    EXPECT_TRUE(m->IsMask());
    e2->SetMask(m);
    EXPECT_EQ(e1->GetMask(), nullptr);
    EXPECT_EQ(e2->GetMask(), m);
    EXPECT_EQ(m->GetMaskedEntity(), e2);
    e2->SetMask(n);
    EXPECT_FALSE(m->IsMask()) << "the previous mask is released";
    e2->GetHandle()->SetMask(nullptr);
    EXPECT_FALSE(n->IsMask());

    e1->SetMask(m);
    scene.DestroyEntity(m);
    EXPECT_EQ(e1->GetMask(), nullptr);
    e1->SetMask(n);
    scene.DestroyEntity(e1);
    EXPECT_EQ(n->GetMaskedEntity(), nullptr);
}

TEST(Entity, TreeDumpListsEntitiesDepthFirst) {
    SceneImpl scene;
    EntityGroupImpl* g = scene.CreateEntityGroup();
    EntityImpl* a = scene.CreateEntity(nullptr);
    EntityImpl* b = scene.CreateEntity(nullptr);
    g->AddChild(a);
    // Moves g in front of b among the root's children, so the dump lists g's subtree before b.
    scene.GetRoot()->InsertChildBefore(b, g);
    std::ostringstream expected;
    // Each depth indents two more spaces, followed by the entity's address and its kind.
    expected << static_cast<const void*>(scene.GetRoot()) << " group\n"
             << "  " << static_cast<const void*>(g) << " group\n"
             << "    " << static_cast<const void*>(a) << " base\n"
             << "  " << static_cast<const void*>(b) << " base\n";
    EXPECT_EQ(DumpEntityTree(scene.GetRoot()->GetHandle()), expected.str());
}

}  // namespace
}  // namespace talvo::render
