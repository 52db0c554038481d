/*
 * Exercises StylePool, the shared store that keeps one counted copy of each distinct
 * CharacterStyleContainer. Acquire returns the same pointer for equal values and raises its count,
 * and Release lowers the count and drops the entry at zero. StyleRef does both through its
 * constructor, copies, assignments and destructor. StylePool::Get hands every test and thread the
 * same pool, so each test compares sizes with a snapshot taken at its start.
 */
#include "text/styles/StylePool.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "text/styles/StyleRef.h"

namespace talvo {
namespace {

CharacterStyleContainer Sized(float size) {
    CharacterStyleContainer style;
    style.SetFontSize(size);
    return style;
}

TEST(StylePoolTest, EqualValuesShareOneCountedEntry) {
    StylePool& pool = StylePool::Get();
    const std::size_t before = pool.GetSize();
    const CharacterStyleContainer style = Sized(17.0f);
    const CharacterStyleContainer* first = pool.Acquire(style);
    const CharacterStyleContainer* second = pool.Acquire(Sized(17.0f));
    EXPECT_EQ(first, second);
    EXPECT_EQ(pool.GetCount(style), 2);
    EXPECT_EQ(pool.GetSize(), before + 1);
    pool.Release(first);
    EXPECT_EQ(pool.GetCount(style), 1);
    pool.Release(second);
    EXPECT_EQ(pool.GetCount(style), 0);
    EXPECT_EQ(pool.GetSize(), before);

    // Releasing what the pool does not hold changes nothing.
    const CharacterStyleContainer stranger = Sized(18.0f);
    pool.Release(&stranger);
    EXPECT_EQ(pool.GetSize(), before);
}

TEST(StylePoolTest, ReferencesCountCopiesAssignmentsAndMoves) {
    StylePool& pool = StylePool::Get();
    const CharacterStyleContainer a = Sized(19.0f);
    const CharacterStyleContainer b = Sized(20.0f);
    {
        StyleRef ref(a);
        StyleRef copy(ref);
        EXPECT_EQ(&*ref, &*copy);
        EXPECT_EQ(pool.GetCount(a), 2);

        copy = copy;  // self-assignment keeps the count
        EXPECT_EQ(pool.GetCount(a), 2);

        StyleRef other(b);
        // Assignment moves one count from a to b: a goes from 2 to 1 and b from 1 to 2.
        copy = other;
        EXPECT_EQ(pool.GetCount(a), 1);
        EXPECT_EQ(pool.GetCount(b), 2);
        EXPECT_NE(ref, copy);
        EXPECT_EQ(copy, StyleRef(b));

        // A move takes over other's count instead of adding one, so b stays at 2.
        StyleRef moved(std::move(other));
        EXPECT_EQ(pool.GetCount(b), 2);
    }
    EXPECT_EQ(pool.GetCount(a), 0);
    EXPECT_EQ(pool.GetCount(b), 0);
}

// NaN compares unequal to itself. Even so, the three references share one entry whose size is
// unset and reads back as the default 24, and each Acquire logs a warning.
TEST(StylePoolTest, NaNSizeIsPooledAsAnUnsetSizeInsteadOfGrowingThePool) {
    StylePool& pool = StylePool::Get();
    const std::size_t before = pool.GetSize();
    const CharacterStyleContainer nan = Sized(std::numeric_limits<float>::quiet_NaN());
    log::LogCapture capture;
    {
        std::vector<StyleRef> refs;
        for (int i = 0; i < 3; ++i) refs.emplace_back(nan);
        EXPECT_EQ(pool.GetSize(), before + 1);
        EXPECT_FALSE(refs[0]->IsSet(StyleAttribute::FontSize));
        EXPECT_EQ(refs[0]->GetFontSize(), 24.0f);
        EXPECT_EQ(&*refs[0], &*refs[2]);
    }
    EXPECT_EQ(pool.GetSize(), before);
    test::ExpectLines(capture.Messages(log::LogLevel::Warn),
                      std::vector<std::string>(3, "StylePool::Acquire: a NaN font size is pooled as an unset size"));
}

// Four threads each run 2000 rounds of acquire, copy and reassign on overlapping sizes. Once all
// are joined, every count is back to zero and the pool has its old size.
TEST(StylePoolTest, ThreadsShareThePool) {
    StylePool& pool = StylePool::Get();
    const std::size_t before = pool.GetSize();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                StyleRef ref(Sized(static_cast<float>(100 + i % 7)));
                StyleRef copy = ref;
                copy = StyleRef(Sized(static_cast<float>(200 + i % 5)));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(pool.GetSize(), before);
}

}  // namespace
}  // namespace talvo
