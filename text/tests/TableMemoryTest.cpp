#include "text/layout/TableMemory.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "text/tests/AllocatedBytes.h"

namespace talvo::text {
namespace {

using test::AllocatedBytes;

// A freed table block serves the next request it fits (not one of less than half its size), and a
// thread keeps no more than its cap however much it frees. On a thread of its own, which keeps
// nothing yet whatever the tests before it laid out.
TEST(TableMemoryTest, FreedBlocksAreReusedWithinTheCap) {
    std::thread([] {
        constexpr std::size_t kBlock = 256 * 1024;
        void* first = AllocateTableMemory(kBlock);
        FreeTableMemory(first, kBlock);
        EXPECT_EQ(KeptTableMemory(), kBlock);
        void* small = AllocateTableMemory(kBlock / 2 - 1);
        EXPECT_NE(small, first);
        void* again = AllocateTableMemory(kBlock - 1000);
        EXPECT_EQ(again, first);
        EXPECT_EQ(KeptTableMemory(), 0u);
        FreeTableMemory(small, kBlock / 2 - 1);
        FreeTableMemory(again, kBlock - 1000);

        std::vector<void*> blocks;
        for (std::size_t bytes = 0; bytes < 2 * kRecycledTableMaxKept; bytes += kBlock) blocks.push_back(AllocateTableMemory(kBlock));
        for (void* block : blocks) FreeTableMemory(block, kBlock);
        EXPECT_LE(KeptTableMemory(), kRecycledTableMaxKept);
        EXPECT_GE(KeptTableMemory(), kRecycledTableMaxKept / 2);
    }).join();
}

// A block reused for smaller and smaller tables still counts its true size, so the cap bounds what
// a thread really holds (a block once counted at the size last asked of it could hold many times
// that).
TEST(TableMemoryTest, KeptMemoryCountsTrueBlockSizes) {
    std::thread([] {
        const std::size_t before = AllocatedBytes();
        void* block = AllocateTableMemory(1 << 20);
        FreeTableMemory(block, 1 << 20);
        for (std::size_t bytes = (1 << 20) * 3 / 5; bytes >= kRecycledTableMinBytes; bytes = bytes * 3 / 5) {
            void* table = AllocateTableMemory(bytes);
            FreeTableMemory(table, bytes);
        }
        const std::size_t held = AllocatedBytes() - before;
        // What the thread remembers of its blocks is its own small bookkeeping.
        EXPECT_LE(held, KeptTableMemory() + 16 * 1024) << "holds " << held << " bytes, counts " << KeptTableMemory();
        EXPECT_LE(KeptTableMemory(), kRecycledTableMaxKept);
    }).join();
}

// A freed block that does not fit beside the kept ones pushes out the blocks kept longest: the tables
// of the text laid out last are the likeliest to be asked for again.
TEST(TableMemoryTest, TheBlockFreedLastIsKept) {
    std::thread([] {
        constexpr std::size_t kLarge = kRecycledTableMaxKept / 3 * 2;
        void* older = AllocateTableMemory(kLarge);
        void* newer = AllocateTableMemory(kLarge);
        FreeTableMemory(older, kLarge);
        FreeTableMemory(newer, kLarge);
        EXPECT_LE(KeptTableMemory(), kRecycledTableMaxKept);
        void* again = AllocateTableMemory(kLarge);
        EXPECT_EQ(again, newer);
        FreeTableMemory(again, kLarge);
    }).join();
}

// The tables of everyday paragraphs (a kilobyte and up) are kept too: a block serves requests of
// its own quarter-octave size only (a smaller one would be overrun, a much larger one would idle),
// and no more of them are kept than their own cap, whatever the large blocks hold.
TEST(TableMemoryTest, SmallTablesAreKeptBySize) {
    std::thread([] {
        void* a = AllocateTableMemory(1500);  // a block of 1,536 bytes
        void* b = AllocateTableMemory(3000);  // 3,072
        void* tiny = AllocateTableMemory(kRecycledSmallTableMinBytes - 1);
        FreeTableMemory(a, 1500);
        FreeTableMemory(b, 3000);
        FreeTableMemory(tiny, kRecycledSmallTableMinBytes - 1);
        EXPECT_EQ(KeptTableMemory(), 1536u + 3072u);
        void* smaller = AllocateTableMemory(1000);
        EXPECT_NE(smaller, a);
        void* again = AllocateTableMemory(1300);
        EXPECT_EQ(again, a);
        void* larger = AllocateTableMemory(3100);
        EXPECT_NE(larger, b);
        EXPECT_EQ(KeptTableMemory(), 3072u);
        const std::pair<void*, std::size_t> tables[] = {{smaller, 1000}, {again, 1300}, {larger, 3100}};
        for (const auto& [block, bytes] : tables) FreeTableMemory(block, bytes);

        constexpr std::size_t kBlock = kRecycledTableMinBytes - 1;
        std::vector<void*> blocks;
        for (std::size_t bytes = 0; bytes < 2 * kRecycledSmallTablesMaxKept; bytes += kBlock) {
            blocks.push_back(AllocateTableMemory(kBlock));
        }
        void* large = AllocateTableMemory(kRecycledTableMinBytes);
        for (void* block : blocks) FreeTableMemory(block, kBlock);
        FreeTableMemory(large, kRecycledTableMinBytes);
        EXPECT_LE(KeptTableMemory(), kRecycledSmallTablesMaxKept + kRecycledTableMinBytes);
        EXPECT_GE(KeptTableMemory(), kRecycledSmallTablesMaxKept / 2 + kRecycledTableMinBytes);
    }).join();
}

// A small table may be freed on another thread than its own (a text's glyphs are freed where its
// model goes): that thread keeps it, and hands it on when it ends instead of freeing it.
TEST(TableMemoryTest, SmallTablesPassBetweenThreads) {
    constexpr std::size_t kBytes = 2000;
    void* table = AllocateTableMemory(kBytes);
    std::thread([&] {
        FreeTableMemory(table, kBytes);
        EXPECT_EQ(KeptTableMemory(), 2048u);
    }).join();
    void* again = nullptr;
    std::thread([&] {
        again = AllocateTableMemory(kBytes);
        EXPECT_EQ(again, table);
    }).join();
    FreeTableMemory(again, kBytes);
}

// Another thread's kept blocks go back to the heap when it ends (the leak check sees them if not),
// and blocks it frees after handing them around are its own to keep.
TEST(TableMemoryTest, AThreadsKeptBlocksEndWithIt) {
    void* block = AllocateTableMemory(1 << 20);
    std::size_t keptThere = 0;
    std::thread([&] {
        FreeTableMemory(block, 1 << 20);
        keptThere = KeptTableMemory();
    }).join();
    EXPECT_EQ(keptThere, std::size_t{1} << 20);
}

}  // namespace
}  // namespace talvo::text
