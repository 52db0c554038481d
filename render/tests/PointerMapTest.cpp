/*
 * Compares PointerMap with std::unordered_map over a long random mix of insertions and removals of
 * neighbouring addresses, checking size and values at every step, and checks that an empty map
 * finds and erases nothing.
 */
#include "render/scene/PointerMap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace talvo::render {
namespace {

// Random filing and removal of neighbouring addresses (the runs of linear probing are long and wrap
// around the table's end), checked at every step against the standard map.
TEST(PointerMap, AgreesWithTheStandardMapThroughChurn) {
    std::vector<int> objects(3000);
    // A fixed seed gives every run the same sequence, so a failure can be reproduced.
    std::mt19937 random(11);
    // With 20 keys the same entries are hit again and again, so most steps find or remove existing
    // ones; with 3000 keys the map grows large.
    for (std::size_t keyCount : {std::size_t(20), std::size_t(3000)}) {
        SCOPED_TRACE(keyCount);
        PointerMap<const int*, int> map;
        std::unordered_map<const int*, int> expected;
        std::uniform_int_distribution<std::size_t> pick(0, keyCount - 1);
        for (int step = 0; step < 40000; ++step) {
            const int* key = &objects[pick(random)];
            if (random() % 3 == 0) {
                ASSERT_EQ(map.erase(key), expected.erase(key) == 1);
            } else {
                // A new entry must start at 0, like the standard map's. Both are then set to the
                // step number, so a later lookup would expose a stale value.
                auto [value, added] = map.try_emplace(key);
                auto [place, expectedAdded] = expected.try_emplace(key, 0);
                ASSERT_EQ(added, expectedAdded);
                ASSERT_EQ(*value, place->second);
                *value = place->second = step;
            }
            ASSERT_EQ(map.size(), expected.size());
        }
        // The final sweep checks find for every key, including the ones erased.
        for (std::size_t i = 0; i < keyCount; ++i) {
            const auto found = expected.find(&objects[i]);
            const int* value = map.find(&objects[i]);
            ASSERT_EQ(value != nullptr, found != expected.end()) << i;
            if (value != nullptr) EXPECT_EQ(*value, found->second);
        }
    }
}

TEST(PointerMap, EmptyMapFindsAndErasesNothing) {
    PointerMap<const int*, int> map;
    int x = 0;
    EXPECT_EQ(map.find(&x), nullptr);
    EXPECT_FALSE(map.erase(&x));
    // Reserving on an empty map adds no entry, and lookups still find nothing.
    map.reserve(100);
    EXPECT_EQ(map.find(&x), nullptr);
    EXPECT_EQ(map.size(), 0u);
}

}  // namespace
}  // namespace talvo::render
