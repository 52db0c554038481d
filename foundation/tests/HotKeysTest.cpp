/*
 * Tests the static HotKeys table that maps an integer key to one action. Register replaces any
 * earlier action for the key, and Invoke runs the bound action and reports whether there was one.
 * Unregister and Clear remove bindings. The table is shared static state, so the fixture clears it
 * after every test.
 */
#include "foundation/hotkeys/HotKeys.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

class HotKeysTest : public ::testing::Test {
protected:
    void TearDown() override { HotKeys::Clear(); }
};

TEST_F(HotKeysTest, BoundKeysRunTheirLatestAction) {
    EXPECT_FALSE(HotKeys::Invoke(65));
    int first = 0, second = 0;
    HotKeys::Register(65, [&first] { ++first; });
    // The second Register for 65 replaces the first action, which never runs.
    HotKeys::Register(65, [&second] { ++second; });
    EXPECT_TRUE(HotKeys::Invoke(65));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(HotKeys::Invoke(66));

    HotKeys::Unregister(65);
    EXPECT_FALSE(HotKeys::Invoke(65));
    // Unregistering a key that is not bound does nothing.
    HotKeys::Unregister(65);
    EXPECT_EQ(second, 1);
}

TEST_F(HotKeysTest, ClearUnbindsEverything) {
    int runs = 0;
    HotKeys::Register(1, [&runs] { ++runs; });
    HotKeys::Register(-7, [&runs] { ++runs; });
    HotKeys::Clear();
    EXPECT_FALSE(HotKeys::Invoke(1));
    EXPECT_FALSE(HotKeys::Invoke(-7));
    EXPECT_EQ(runs, 0);
}

TEST_F(HotKeysTest, AnActionMayUnbindItsOwnKey) {
    int runs = 0;
    // The action removes its own binding while it runs, and Invoke must cope with that.
    HotKeys::Register(5, [&runs] {
        ++runs;
        HotKeys::Unregister(5);
    });
    EXPECT_TRUE(HotKeys::Invoke(5));
    EXPECT_FALSE(HotKeys::Invoke(5));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace talvo
