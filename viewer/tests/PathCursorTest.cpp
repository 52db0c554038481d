/*
 * Checks how PathCursor moves over a ZPath's positions. A position is a (step, action) pair in
 * which action 0 stands for the step itself and 1 to n for its n actions, so a step with n actions
 * has n + 1 positions. The cursor announces each move through its position signal. The tests also
 * cover rejected positions, PathPosition printing, ordering and flat indexing, and lookups of
 * objects along a path. They also cover PathSoundIndex, which maps each position to the sounds
 * playing there.
 */
#include <algorithm>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/navigation/PathCursor.h"
#include "viewer/sound/PathSoundIndex.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Steps with the given numbers of (empty) actions.
ZPath PathOf(const std::vector<int>& actionCounts) {
    ZPath path;
    // Default actions suffice, since only the count of positions per step matters to these tests.
    for (const int n : actionCounts) path.GetSteps().push_back(PathStep{.actions = std::vector<ZPathAction>(n)});
    return path;
}

PathPosition At(int32_t step, int32_t action) { return PathPosition{step, action}; }

TEST(PathCursorTest, WalksEveryPositionInOrderBothWays) {
    // The counts {2, 0, 1} give 3 + 1 + 2 = 6 positions, listed in order below.
    const ZPath path = PathOf({2, 0, 1});
    PathCursor cursor(path);
    std::vector<PathPosition> heard;
    // The observer is connected after construction, so the starting (0, 0) is never heard; only
    // the five moves are.
    cursor.GetPositionSignal().Connect(MakeObserver<PathPosition>([&](const PathPosition& p) { heard.push_back(p); }), false);

    const std::vector<PathPosition> order = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}};
    std::vector<PathPosition> walked = {cursor.GetPosition()};
    while (cursor.Step(true)) walked.push_back(cursor.GetPosition());
    EXPECT_EQ(walked, order);
    EXPECT_EQ(heard, std::vector<PathPosition>(order.begin() + 1, order.end()));
    // Step(true) stopped at (2, 1), the last position, and Next likewise refuses to move past it.
    EXPECT_FALSE(cursor.Next());

    ASSERT_TRUE(cursor.SetPosition({1, 0}));
    ASSERT_TRUE(cursor.Previous());
    EXPECT_EQ(cursor.GetPosition(), At(0, 2)) << "back to the last position of the previous step";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // Each entry is the flat index of a step's first position: step 1 starts after step 0's three
    // positions, and step 2 after one more.
    EXPECT_EQ(GetStepStartIndices(path), std::vector<int32_t>({0, 3, 4}));
}

TEST(PathCursorTest, RefusesPositionsThePathDoesNotHave) {
    const ZPath path = PathOf({2, 0, 1});
    PathCursor cursor(path);
    ASSERT_TRUE(cursor.SetPosition({2, 1}));
    int notified = 0;
    cursor.GetPositionSignal().Connect(MakeObserver<PathPosition>([&](const PathPosition&) { ++notified; }), false);
    for (const PathPosition bad : {At(0, 3), At(-1, 0), At(3, 0), At(1, -1),
                                   kInvalidPathPosition}) {
        // Each bad position is one past a bound (action 3 of a two-action step, step 3 of three)
        // or is negative, and none may move the cursor or fire the signal.
        EXPECT_FALSE(cursor.SetPosition(bad)) << bad;
        EXPECT_FALSE(IsValidPathPosition(path, bad)) << bad;
    }
    EXPECT_TRUE(cursor.SetPosition({2, 1})) << "the current position again is accepted";
    // Zero also covers the accepted repeat of (2, 1), so setting the current position is not
    // reported as a move.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(cursor.GetPosition(), At(2, 1));

    const ZPath empty;
    // A path without steps has no valid position, yet the cursor still reports (0, 0) and refuses
    // every move.
    PathCursor nowhere(empty);
    EXPECT_FALSE(nowhere.Next());
    EXPECT_FALSE(nowhere.Previous());
    EXPECT_FALSE(nowhere.SetPosition({0, 0}));
    EXPECT_EQ(nowhere.GetPosition(), At(0, 0));
    EXPECT_EQ(nowhere.GetActionCount(0), 0);
}

TEST(PathPositionTest, PrintsOrdersAndIndexes) {
    EXPECT_EQ(Printed(At(2, 0)), "(2, 0)");
    EXPECT_EQ(Printed(kInvalidPathPosition), "(-1, -1)");
    // Positions order by step first and then by action, however large the action is.
    EXPECT_LT(At(1, 5), At(2, 0));
    EXPECT_LT(At(2, 0), At(2, 1));
    EXPECT_FALSE(IsValidPosition(At(0, -1)));
    EXPECT_TRUE(IsValidPosition(At(0, 0)));
    // 23 = 3 + 2 * 10, the step plus the action times the indexer's factor; for 0 and -5 the
    // result 5 matches a factor of 1.
    EXPECT_EQ(PathPositionIndexer(10).ToIndex({3, 2}), 23);
    EXPECT_EQ(PathPositionIndexer(0).ToIndex({3, 2}), 5);
    EXPECT_EQ(PathPositionIndexer(-5).ToIndex({3, 2}), 5);
}

TEST(PathLookupTest, FindsTargetsAndFadeIns) {
    LoadedScene loaded(RootWithRects({"a", "b"}));
    ZObject* objectA = loaded.scene.FindObject("a");
    ZObject* objectB = loaded.scene.FindObject("b");
    ZPath path = PathOf({1, 0, 0});
    path.GetSteps()[1].target = objectA;
    path.GetSteps()[2].target = objectA;
    path.GetSteps()[0].target = objectB;
    path.GetSteps()[0].actions[0].action = FadeAction{.fadeIn = false, .objects = {objectA}};
    // Steps 1 and 2 both target a, and the first of them wins; step 0's fade naming a is not a
    // target.
    EXPECT_EQ(FindPathPositionOfObject(path, objectA), At(1, 0));
    EXPECT_EQ(FindPathPositionOfObject(path, nullptr), kInvalidPathPosition);
    EXPECT_FALSE(IsFadedInOnPath(path, objectA)) << "a fade-out does not count";
    path.GetSteps()[0].actions[0].action = FadeAction{.fadeIn = true, .objects = {objectB, objectA}};
    EXPECT_TRUE(IsFadedInOnPath(path, objectA));
}

ZPathSound Sound(int32_t pathLength) {
    ZPathSound sound;
    sound.pathLength = pathLength;
    return sound;
}

std::vector<int32_t> Serials(const std::vector<PathSoundIndex::Entry>& entries) {
    std::vector<int32_t> serials;
    for (const auto& e : entries) serials.push_back(e.serial);
    return serials;
}

TEST(PathSoundIndexTest, SoundsPlayOverTheirPathLength) {
    // Flat indices run (0,0)=0, (0,1)=1, (1,0)=2, (2,0)=3, (2,1)=4, (3,0)=5, (4,0)=6, (5,0)=7, and
    // a sound stays active from its own index for pathLength positions.
    ZPath path = PathOf({1, 0, 1, 0, 0, 0});
    // Numbered in path order: 0 at (0, 0), 1 and 2 at (1, 0), 3 at (2, 1).
    path.GetSteps()[0].sounds = {Sound(1)};
    path.GetSteps()[1].sounds = {Sound(2), Sound(10)};
    path.GetSteps()[2].actions[0].sounds = {Sound(3)};
    PathSoundIndex index;
    index.Build(path.GetSteps());
    ASSERT_TRUE(index.HasSounds());
    // Sound 1 (length 2) covers indices 2 and 3, and sound 3 (length 3) covers 4 to 6. Sound 2
    // (length 10) runs past the last index, 7.
    const struct {
        PathPosition at;
        std::vector<int32_t> active;
    } cases[] = {
        {{0, 0}, {0}},    {{0, 1}, {}},        {{1, 0}, {1, 2}}, {{2, 0}, {1, 2}},
        {{2, 1}, {2, 3}}, {{3, 0}, {2, 3}},    {{4, 0}, {2, 3}}, {{5, 0}, {2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Serials(index.GetActiveSounds(c.at.step, c.at.action)), c.active) << c.at;
        // The active and inactive lists together account for all four sounds at every position.
        EXPECT_EQ(index.GetActiveSounds(c.at.step, c.at.action).size() +
                      index.GetInactiveSounds(c.at.step, c.at.action).size(),
                  4u)
            << c.at;
    }
    EXPECT_EQ(index.GetFlatIndex(2, 1), 4);

    PathSoundIndex silent;
    // A path without any sounds gives empty lists, even at a valid position.
    silent.Build(PathOf({1, 2}).GetSteps());
    EXPECT_FALSE(silent.HasSounds());
    EXPECT_TRUE(silent.GetActiveSounds(1, 1).empty());
    EXPECT_TRUE(silent.GetInactiveSounds(1, 1).empty());
}

}  // namespace
}  // namespace talvo::viewer
