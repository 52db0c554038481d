/*
 * Checks the object-set bit vectors and the visibility that navigation derives for each path
 * position. The first test uses 33 objects to cross a word boundary and checks that filling and
 * intersecting sets leave the bits past the last object clear. The second puts a child in a group,
 * fades the child in and the group out at chosen path steps, and reads which of the two is visible
 * before, at and after each fade.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/navigation/ObjectVisibility.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(ObjectSetTest, BitsBeyondTheObjectsStayClear) {
    tz::talvo root = NewRoot();
    for (int i = 0; i < 33; ++i) AddRect(root, "o" + std::to_string(i), 1, 1);
    LoadedScene loaded(std::move(root));
    ObjectSet all;
    InitObjectSet(all, loaded.scene.GetObjects(), true);
    // 33 objects need two 32-bit words. In the full set the second word holds only bit 32, so its
    // value is 1 and no bit past the objects is set.
    ASSERT_EQ(all.words.size(), 2u);
    EXPECT_EQ(all.words[1], 1u);
    ObjectSet some;
    InitObjectSet(some, loaded.scene.GetObjects(), false);
    // SetObject returns the object's index, which is 32 for the thirty-third rectangle.
    EXPECT_EQ(SetObject(some, loaded.scene.FindObject("o32"), true), 32);
    SetObject(some, loaded.scene.FindObject("o3"), true);
    const ObjectSet both = Intersect(all, some);
    EXPECT_TRUE(both.Test(32));
    EXPECT_TRUE(both.Test(3));
    EXPECT_FALSE(both.Test(4));
    // Bit 40 is past the 33 objects but still inside the second word, so it must read clear.
    EXPECT_FALSE(both.Test(40));
}

TEST(VisibilityTest, PositionSetsFollowTheFadesUpToThePosition) {
    // x lies in group g: x fades in on step 2, g fades out on step 5.
    tz::talvo root = NewRoot(tz::TalvoType::kConvertedFromMoren);
    AddObject<tz::ZGroup>(root, "g").MutableChildren() = {"x"};
    AddRect(root, "x", 5, 5);
    LoadedScene loaded(std::move(root));
    ZObject* g = loaded.scene.FindObject("g");
    ZObject* x = loaded.scene.FindObject("x");
    ASSERT_EQ(x->GetParent(), g);
    EXPECT_EQ(CollectDescendants(g), std::vector<ZObject*>{x});
    EXPECT_EQ(GetDepthBelow(g, x), 1);
    EXPECT_TRUE(IsAncestorOf(g, x));
    EXPECT_FALSE(IsAncestorOf(x, x));

    // Six empty steps give positions 0 to 5, and only steps 2 and 5 carry a fade action.
    std::vector<PathStep> steps(6);
    steps[2].actions.resize(1);
    steps[2].actions[0].action = FadeAction{.fadeIn = true, .objects = {x}};
    steps[5].actions.resize(1);
    steps[5].actions[0].action = FadeAction{.fadeIn = false, .objects = {g}};
    VisibilityContext context;
    context.Reset(loaded.scene.GetObjects(), steps);
    // The second number of a position separates before and after a step's action. At {2, 0} the
    // child is still hidden and at {2, 1} it shows. The group and its child both disappear only at
    // {5, 1}, the child going out with its parent.
    const struct {
        PathPosition at;
        bool groupVisible;
        bool childVisible;
    } cases[] = {
        {{0, 0}, true, false}, {{2, 0}, true, false}, {{2, 1}, true, true},
        {{4, 0}, true, true},  {{5, 0}, true, true},  {{5, 1}, false, false},
    };
    for (const auto& c : cases) {
        const ObjectSet& set = context.GetPositionVisibility(c.at);
        EXPECT_EQ(set.Contains(g), c.groupVisible) << c.at;
        EXPECT_EQ(set.Contains(x), c.childVisible) << c.at;
    }
    // Two requests for the same position return the same set object, so a computed set is kept
    // rather than rebuilt.
    EXPECT_EQ(&context.GetPositionVisibility(PathPosition{2, 1}), &context.GetPositionVisibility(PathPosition{2, 1}));
}

}  // namespace
}  // namespace talvo::viewer
