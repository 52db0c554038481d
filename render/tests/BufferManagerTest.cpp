#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/recording/RecordingBackend.h"
#include "render/gpu/BufferManager.h"

namespace talvo::render {
namespace {

const std::vector<uint8_t>& BytesOf(const BufferObject* buffer) {
    return static_cast<const RecordingBuffer*>(buffer)->GetBytes();
}

class BufferManagerTest : public ::testing::Test {
protected:
    // One frame in the renderer's order: the back end first, then the buffer manager.
    void Begin(int32_t frame) {
        backend.BeginFrame(frame);
        buffers.BeginFrame(frame);
    }
    // The page a one-byte allocation of this frame went to.
    const BufferObject* PageOfOneByte(BufferKind kind) {
        const uint8_t byte = 0;
        const FrameAllocation* allocation = buffers.FrameAlloc(kind, &byte, 1);
        return allocation == nullptr ? nullptr : allocation->buffer;
    }

    RecordingBackend backend;
    BufferManager buffers{&backend};
};

TEST_F(BufferManagerTest, FrameAllocationsArePackedIntoOnePage) {
    Begin(1);
    const uint8_t first[3] = {1, 2, 3};
    const uint8_t second[2] = {9, 8};
    FrameAllocation* a = buffers.FrameAlloc(BufferKind::Vertex, first, 3);
    FrameAllocation* b = buffers.FrameAlloc(BufferKind::Vertex, second, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->buffer, b->buffer);
    EXPECT_EQ(a->offset, 0);
    EXPECT_EQ(b->offset, 3);
    const std::vector<uint8_t>& bytes = BytesOf(b->buffer);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), (std::vector<uint8_t>{1, 2, 3, 9, 8}));
    EXPECT_TRUE(b->buffer->IsDynamic());
    EXPECT_EQ(buffers.FrameAlloc(static_cast<BufferKind>(2), first, 3), nullptr);
}

TEST_F(BufferManagerTest, TheAllocationTableHolds512EntriesPerFrame) {
    log::LogCapture capture;
    Begin(1);
    const uint8_t byte = 0;
    for (int32_t i = 0; i < BufferManager::kMaxFrameAllocations; ++i) {
        ASSERT_NE(buffers.FrameAlloc(static_cast<BufferKind>(i % 2), &byte, 1), nullptr) << i;
    }
    EXPECT_EQ(buffers.FrameAlloc(BufferKind::Vertex, &byte, 1), nullptr);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"BufferManager::FrameAlloc: dynamic allocation pool full"});
    Begin(2);
    EXPECT_NE(buffers.FrameAlloc(BufferKind::Vertex, &byte, 1), nullptr);
}

TEST_F(BufferManagerTest, AFrameNeverSpillsBeyondItsPage) {
    for (BufferKind kind : {BufferKind::Vertex, BufferKind::Index}) {
        SCOPED_TRACE(static_cast<int32_t>(kind));
        const int32_t capacity =
            kind == BufferKind::Vertex ? BufferManager::kVertexPageSize : BufferManager::kIndexPageSize;
        const std::vector<uint8_t> data(capacity + 1, 0x5a);
        log::LogCapture capture;
        Begin(static_cast<int32_t>(kind) + 1);
        EXPECT_EQ(buffers.FrameAlloc(kind, data.data(), capacity + 1), nullptr);
        EXPECT_NE(buffers.FrameAlloc(kind, data.data(), capacity), nullptr);
        EXPECT_EQ(buffers.FrameAlloc(kind, data.data(), 1), nullptr);
        EXPECT_EQ(capture.Messages(log::LogLevel::Error),
                  std::vector<std::string>(2, "BufferManager::FrameAlloc: out of memory"));
    }
}

TEST_F(BufferManagerTest, AllocatingBeforeAnyFrameOrAfterReleaseFails) {
    log::LogCapture capture;
    const uint8_t byte = 0;
    EXPECT_EQ(buffers.FrameAlloc(BufferKind::Vertex, &byte, 1), nullptr);
    Begin(1);
    buffers.ReleaseAll();
    EXPECT_EQ(buffers.FrameAlloc(BufferKind::Index, &byte, 1), nullptr);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>(2, "BufferManager::FrameAlloc: no frame page"));
    Begin(2);
    EXPECT_NE(buffers.FrameAlloc(BufferKind::Index, &byte, 1), nullptr);
}

// A page is written again only once the fence of the frame that used it has signalled. The fence of
// frame N goes in when frame N + 1 begins, so even a GPU that has finished everything issued by the
// end of frame N's recording has not finished frame N.
TEST_F(BufferManagerTest, PagesAreReusedOnlyAfterTheirFrameCompleted) {
    std::vector<const BufferObject*> pageOfFrame(6);
    for (int32_t frame = 1; frame <= 3; ++frame) {
        Begin(frame);
        pageOfFrame[frame] = PageOfOneByte(BufferKind::Vertex);
        EXPECT_NE(PageOfOneByte(BufferKind::Index), nullptr);
        backend.SignalFences();  // everything issued so far; frame `frame` is not fenced yet
        backend.EndFrame();
    }
    EXPECT_EQ(backend.GetCompletedFrame(), 2);
    // Frames 1 and 2 each had a page of their own; frame 3 took frame 1's page, complete by then.
    EXPECT_NE(pageOfFrame[1], pageOfFrame[2]);
    EXPECT_EQ(pageOfFrame[3], pageOfFrame[1]);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Vertex), 2u);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Index), 2u);

    // The GPU stalls: every frame needs a further page until it catches up.
    Begin(4);
    PageOfOneByte(BufferKind::Vertex);
    backend.EndFrame();
    Begin(5);
    PageOfOneByte(BufferKind::Vertex);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Vertex), 3u);
    backend.SignalFences();
    backend.EndFrame();  // frames up to 4 complete
    Begin(6);
    EXPECT_EQ(PageOfOneByte(BufferKind::Vertex), pageOfFrame[1]);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Vertex), 3u);
}

// The driver fills a page as it makes it: a frame takes pages only for the kinds it allocates, and
// a frame that allocates nothing keeps the pages of earlier frames free for later ones.
TEST_F(BufferManagerTest, AFrameTakesAPageOnlyForTheKindsItAllocates) {
    Begin(1);
    EXPECT_EQ(buffers.GetCurrentPage(BufferKind::Vertex), nullptr);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Vertex), 0u);
    const BufferObject* index = PageOfOneByte(BufferKind::Index);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(buffers.GetCurrentPage(BufferKind::Index), index);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Vertex), 0u);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Index), 1u);
    // Frame 1 is not complete, so a frame that allocates needs a second page; one that does not
    // makes none.
    backend.EndFrame();
    Begin(2);
    backend.EndFrame();
    Begin(3);
    EXPECT_NE(PageOfOneByte(BufferKind::Index), index);
    EXPECT_EQ(buffers.GetFramePageCount(BufferKind::Index), 2u);
}

// A page's storage starts small and doubles as blocks reach further, keeping what earlier blocks
// hold; the page counts as a whole page throughout.
TEST(BufferPoolTest, APagesStorageGrowsToReachItsBlocksAndKeepsTheirBytes) {
    RecordingBackend backend;
    BufferPool pool(BufferKind::Index, &backend);
    const std::vector<uint8_t> ones(100, 1), twos(70000, 2);
    BufferAllocation* first = pool.Alloc(ones.data(), 100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->buffer->GetSize(), BufferPool::kFirstStorageBytes);
    BufferAllocation* second = pool.Alloc(twos.data(), 70000);
    ASSERT_EQ(second->buffer, first->buffer);
    EXPECT_EQ(first->buffer->GetSize(), 2 * BufferPool::kFirstStorageBytes);
    const std::vector<uint8_t>& bytes = BytesOf(first->buffer);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 100, 1), 100);
    EXPECT_EQ(std::count(bytes.begin() + 100, bytes.begin() + 70100, 2), 70000);
    EXPECT_EQ(pool.GetPageBytes(), BufferPool::kPageSize);

    // The rest of the page: storage never grows beyond the page.
    const std::vector<uint8_t> rest(BufferPool::kPageSize - 70100, 3);
    BufferAllocation* last = pool.Alloc(rest.data(), static_cast<int32_t>(rest.size()));
    EXPECT_EQ(last->buffer, first->buffer);
    EXPECT_EQ(first->buffer->GetSize(), BufferPool::kPageSize);
    EXPECT_EQ(BytesOf(first->buffer).back(), 3);
    EXPECT_EQ(BytesOf(first->buffer)[70099], 2);
    EXPECT_EQ(pool.GetPageCount(), 1);
    for (BufferAllocation* block : {first, second, last}) pool.Free(block);
    EXPECT_EQ(pool.GetPageCount(), 0);
}

// Storage reserved ahead is made before the blocks that need it arrive: their upload grows
// nothing. A pool without pages makes none ahead, and a reservation never goes beyond the page.
TEST(BufferPoolTest, ReservedStorageIsMadeBeforeTheBlocksThatNeedIt) {
    RecordingBackend backend;
    BufferPool pool(BufferKind::Vertex, &backend);
    pool.Reserve(1000);
    EXPECT_EQ(pool.GetPageCount(), 0);

    const std::vector<uint8_t> ones(100, 1), twos(200000, 2);
    BufferAllocation* first = pool.Alloc(ones.data(), 100);
    ASSERT_NE(first, nullptr);
    const BufferObject* page = first->buffer;
    pool.Reserve(200000);
    EXPECT_EQ(page->GetSize(), 4 * BufferPool::kFirstStorageBytes);
    BufferAllocation* second = pool.Alloc(twos.data(), 200000);
    EXPECT_EQ(second->buffer, page);
    EXPECT_EQ(page->GetSize(), 4 * BufferPool::kFirstStorageBytes);
    const std::vector<uint8_t>& bytes = BytesOf(page);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 100, 1), 100);
    EXPECT_EQ(std::count(bytes.begin() + 100, bytes.begin() + 200100, 2), 200000);

    pool.Reserve(2 * BufferPool::kPageSize);
    EXPECT_EQ(page->GetSize(), BufferPool::kPageSize);
    EXPECT_EQ(pool.GetPageCount(), 1);
    pool.Free(first);
    pool.Free(second);
    EXPECT_EQ(pool.GetPageCount(), 0);
}

// Storage past a page's last live block is given back once it is most of the page's, keeping the
// live blocks' bytes; a block freed short of that, or in front of a live one, leaves it as it is.
TEST(BufferPoolTest, StorageFreedAtAPagesEndIsGivenBack) {
    RecordingBackend backend;
    BufferPool pool(BufferKind::Vertex, &backend);
    const std::vector<uint8_t> ones(100, 1), twos(500000, 2), threes(100000, 3);
    BufferAllocation* first = pool.Alloc(ones.data(), 100);
    BufferAllocation* second = pool.Alloc(twos.data(), 500000);
    BufferAllocation* third = pool.Alloc(threes.data(), 100000);
    ASSERT_NE(third, nullptr);
    const BufferObject* page = first->buffer;
    ASSERT_EQ(page->GetSize(), 16 * BufferPool::kFirstStorageBytes);

    pool.Free(third);  // the rest still holds more than half of the storage
    EXPECT_EQ(page->GetSize(), 16 * BufferPool::kFirstStorageBytes);
    third = pool.Alloc(threes.data(), 100000);
    pool.Free(second);  // a hole in front of a live block
    EXPECT_EQ(page->GetSize(), 16 * BufferPool::kFirstStorageBytes);
    pool.Free(third);
    EXPECT_EQ(page->GetSize(), BufferPool::kFirstStorageBytes);
    EXPECT_EQ(pool.GetStorageBytes(), BufferPool::kFirstStorageBytes);
    EXPECT_EQ(std::count(BytesOf(page).begin(), BytesOf(page).begin() + 100, 1), 100);

    // The page grows again for the next blocks.
    second = pool.Alloc(twos.data(), 500000);
    EXPECT_EQ(second->buffer, page);
    EXPECT_EQ(std::count(BytesOf(page).begin() + 100, BytesOf(page).begin() + 500100, 2), 500000);
    pool.Free(first);
    pool.Free(second);
    EXPECT_EQ(pool.GetPageCount(), 0);
}

TEST(BufferPoolTest, PageSizedBlocksFillAPageAndLargerOnesGetTheirOwnBuffer) {
    RecordingBackend backend;
    BufferPool pool(BufferKind::Vertex, &backend);
    const std::vector<uint8_t> data(BufferPool::kPageSize + 1, 7);

    BufferAllocation* page = pool.Alloc(data.data(), BufferPool::kPageSize);
    EXPECT_EQ(page->state, BufferAllocationState::InPage);
    EXPECT_TRUE(pool.GetFreeBlocks().empty());
    BufferAllocation* dedicated = pool.Alloc(data.data(), BufferPool::kPageSize + 1);
    EXPECT_EQ(dedicated->state, BufferAllocationState::Dedicated);
    EXPECT_EQ(dedicated->buffer->GetSize(), BufferPool::kPageSize + 1);
    EXPECT_NE(dedicated->buffer, page->buffer);
    EXPECT_EQ(BytesOf(dedicated->buffer).back(), 7);
    EXPECT_EQ(pool.GetPageCount(), 2);
    EXPECT_EQ(pool.GetPageBytes(), 2 * BufferPool::kPageSize + 1);

    pool.Free(dedicated);
    pool.Free(page);
    EXPECT_EQ(pool.GetPageCount(), 0);
    EXPECT_EQ(pool.GetPageBytes(), 0);
    EXPECT_EQ(pool.GetAllocatedBytes(), 0);
    EXPECT_EQ(pool.GetLiveAllocationCount(), 0);
}

TEST(BufferPoolTest, FreedBlocksCoalesceInAnyOrderAndReleaseTheirPage) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
    for (const std::vector<int>& order : orders) {
        RecordingBackend backend;
        BufferPool pool(BufferKind::Index, &backend);
        const uint8_t data[300] = {};
        BufferAllocation* blocks[3] = {pool.Alloc(data, 100), pool.Alloc(data, 200), pool.Alloc(data, 300)};
        EXPECT_EQ(blocks[1]->offset, 100);
        EXPECT_EQ(blocks[2]->offset, 300);
        EXPECT_EQ(blocks[0]->buffer, blocks[2]->buffer);
        EXPECT_EQ(pool.GetPageCount(), 1);
        for (size_t i = 0; i < order.size(); ++i) {
            pool.Free(blocks[order[i]]);
            EXPECT_EQ(pool.GetPageCount(), i + 1 < order.size() ? 1 : 0);
        }
        EXPECT_EQ(pool.GetPageBytes(), 0);
        EXPECT_EQ(pool.GetAllocatedBytes(), 0);
    }
}

TEST(BufferPoolTest, FirstFitRotatesTheFreeListToTheBlockUsed) {
    RecordingBackend backend;
    BufferPool pool(BufferKind::Vertex, &backend);
    std::vector<uint8_t> data(300, 3);
    BufferAllocation* holes[3];
    for (int i = 0; i < 3; ++i) {
        holes[i] = pool.Alloc(data.data(), 100 * (i + 1));
        pool.Alloc(data.data(), 10);  // keeps the holes apart
    }
    const int32_t holeOffsets[3] = {holes[0]->offset, holes[1]->offset, holes[2]->offset};
    for (BufferAllocation* hole : holes) pool.Free(hole);
    ASSERT_EQ(pool.GetFreeBlocks().size(), 4u);  // three holes, then the rest of the page

    BufferAllocation* fit = pool.Alloc(data.data(), 250);  // only the third hole fits
    EXPECT_EQ(fit->offset, holeOffsets[2]);
    const std::vector<const BufferAllocation*> free = pool.GetFreeBlocks();
    ASSERT_EQ(free.size(), 4u);
    EXPECT_EQ(free[0]->offset, holeOffsets[2] + 250);
    EXPECT_EQ(free[0]->size, 50);
    EXPECT_EQ(free[2]->offset, holeOffsets[0]);
    EXPECT_EQ(free[3]->offset, holeOffsets[1]);
    EXPECT_EQ(pool.GetPageCount(), 1);
}

TEST(BufferPoolTest, AFreedBlockGoesBeforeTheNextFreeBlockOfTheBlockOrder) {
    // Blocks of several pages freed and allocated at random. The block order is the newest page
    // first, then by offset; a freed block (with whatever it coalesced with) must sit in the free
    // list just before the free block that follows it in that order, or last when none follows.
    RecordingBackend backend;
    BufferPool pool(BufferKind::Vertex, &backend);
    const std::vector<uint8_t> data(BufferPool::kPageSize / 5, 1);
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> size(1, BufferPool::kPageSize / 5);
    std::map<const BufferObject*, int32_t> pageAge;  // creation count of each live page's buffer
    int32_t pagesMade = 0;
    std::vector<BufferAllocation*> live;
    auto blockOrder = [&](const BufferAllocation* a, const BufferAllocation* b) {
        const int32_t ageA = pageAge.at(a->buffer), ageB = pageAge.at(b->buffer);
        return ageA != ageB ? ageA > ageB : a->offset < b->offset;
    };
    for (int step = 0; step < 3000; ++step) {
        if (live.size() < 12 || (live.size() < 40 && random() % 2 == 0)) {
            const int32_t pagesBefore = pool.GetPageCount();
            live.push_back(pool.Alloc(data.data(), size(random)));
            if (pool.GetPageCount() > pagesBefore) pageAge[live.back()->buffer] = pagesMade++;
            continue;
        }
        const size_t pick = random() % live.size();
        BufferAllocation* block = live[pick];
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
        const BufferObject* buffer = block->buffer;
        const int32_t offset = block->offset;
        const int32_t pagesBefore = pool.GetPageCount();
        pool.Free(block);
        if (pool.GetPageCount() < pagesBefore) {
            pageAge.erase(buffer);
            continue;
        }
        const std::vector<const BufferAllocation*> free = pool.GetFreeBlocks();
        const auto freed = std::find_if(free.begin(), free.end(), [&](const BufferAllocation* b) {
            return b->buffer == buffer && b->offset <= offset && offset < b->offset + b->size;
        });
        ASSERT_NE(freed, free.end()) << "step " << step;
        const BufferAllocation* follower = nullptr;
        for (const BufferAllocation* b : free) {
            if (blockOrder(*freed, b) && (follower == nullptr || blockOrder(b, follower))) follower = b;
        }
        if (follower == nullptr) {
            EXPECT_EQ(freed + 1, free.end()) << "step " << step;
        } else {
            ASSERT_NE(freed + 1, free.end()) << "step " << step;
            EXPECT_EQ(freed[1], follower) << "step " << step;
        }
    }
    for (BufferAllocation* block : live) pool.Free(block);
    EXPECT_EQ(pool.GetPageCount(), 0);
    EXPECT_TRUE(pool.GetFreeBlocks().empty());
}

}  // namespace
}  // namespace talvo::render
