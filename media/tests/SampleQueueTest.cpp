/*
 * Checks the sample ring buffer: how much it takes, how reads and writes wrap, what Reset clears,
 * and ordering between one writing thread and one reading thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "media/SampleQueue.h"

namespace talvo::media {
namespace {

// AddTo adds into out rather than copying, so starting from zeros makes the result equal to the
// queued samples. The count samples are consumed from the queue.
std::vector<float> Take(SampleQueue& queue, uint32_t count) {
    std::vector<float> out(count, 0.0f);
    queue.AddTo(out.data(), count);
    return out;
}

TEST(SampleQueueTest, WritesWhatFitsAndDropsTheRest) {
    // A queue asked for 4 samples has 5 slots, one always left empty to tell full from empty. A
    // write of 6 keeps the first 4 and drops the rest.
    SampleQueue queue(4);
    EXPECT_EQ(queue.Capacity(), 5u);
    EXPECT_EQ(queue.FreeSpace(), 4u);
    const float samples[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(queue.Write(samples, 6), 4u);
    EXPECT_EQ(queue.Available(), 4u);
    EXPECT_EQ(queue.FreeSpace(), 0u);
    EXPECT_EQ(Take(queue, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(queue.Available(), 0u);
}

TEST(SampleQueueTest, WrapsAroundTheEndOfItsBuffer) {
    SampleQueue queue(4);
    const float first[] = {1, 2, 3};
    ASSERT_EQ(queue.Write(first, 3), 3u);
    // After 3 writes and 2 reads the read position is slot 2, so the next three samples wrap.
    EXPECT_EQ(Take(queue, 2), (std::vector<float>{1, 2}));
    const float second[] = {4, 5, 6};
    ASSERT_EQ(queue.Write(second, 3), 3u);  // slots 3, 4 and 0
    EXPECT_EQ(queue.Available(), 4u);
    EXPECT_EQ(Take(queue, 4), (std::vector<float>{3, 4, 5, 6}));
}

TEST(SampleQueueTest, ResetEmptiesAndUnprimes) {
    SampleQueue queue(8);
    const float samples[] = {1, 2};
    ASSERT_EQ(queue.Write(samples, 2), 2u);
    // Reset clears the primed flag as well as the samples.
    queue.SetPrimed();
    queue.Reset();
    EXPECT_EQ(queue.Available(), 0u);
    EXPECT_FALSE(queue.IsPrimed());
}

TEST(SampleQueueTest, OneProducerAndOneConsumerSeeEverySampleInOrder) {
    SampleQueue queue(64);
    constexpr uint32_t kCount = 200000;
    // The producer retries each value until the queue takes it. With room for 64 samples, the
    // 200000 values wrap the buffer thousands of times.
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount;) {
            const auto value = static_cast<float>(i);
            i += queue.Write(&value, 1);
        }
    });
    std::vector<float> seen;
    seen.reserve(kCount);
    // The consumer polls without sleeping and takes at once whatever is available.
    while (seen.size() < kCount) {
        const uint32_t n = queue.Available();
        if (n == 0) continue;
        const std::vector<float> got = Take(queue, n);
        seen.insert(seen.end(), got.begin(), got.end());
    }
    producer.join();
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(seen[i], static_cast<float>(i)) << i;
}

}  // namespace
}  // namespace talvo::media
