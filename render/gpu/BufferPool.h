#pragma once
// Long-lived GPU memory for vertex or index data, carved out of 4 MB static pages with a first-fit
// free list; anything larger gets a buffer of its own. Freed neighbours coalesce and a page whose
// blocks are all free is released. A page's storage starts at 64 KB and doubles as blocks reach
// further into the page: drivers fill new storage as they make it, and most documents use a small
// part of their first pages. Storage reserved for uploads known ahead is made to measure instead,
// and storage past the last live block of a page is given back once it is most of the page's.
//
// The free list keeps the blocks' order (searches start where the last one succeeded, so it is a
// ring in block order); a freed block finds its place in it through an ordered index of the free
// blocks, in logarithmic time however many blocks are in use.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"

namespace talvo::render {

class BufferPool;

struct BufferBlockLink : IntrusiveListNode {};
struct BufferFreeLink : IntrusiveListNode {};

enum class BufferAllocationState : int32_t {
    Free = 0,
    InPage = 1,
    Dedicated = 2,
};

// One block of a pool: used (handed out by Alloc) or free.
struct BufferAllocation : BufferBlockLink, BufferFreeLink {
    BufferObject* buffer = nullptr;
    int32_t offset = 0;
    int32_t size = 0;
    BufferAllocationState state = BufferAllocationState::Free;
    BufferPool* pool = nullptr;
    // The page's place among the pool's pages: newer pages come first in the block list.
    uint32_t pageSerial = 0;
};

class BufferPool : NonCopyable {
public:
    static constexpr int32_t kPageSize = 4 * 1024 * 1024;
    static constexpr int32_t kFirstStorageBytes = 64 * 1024;

    BufferPool(BufferKind kind, RenderBackend* backend) : kind_(kind), backend_(backend) {}
    ~BufferPool();

    void SetBackend(RenderBackend* backend) { backend_ = backend; }

    // Reserves `size` bytes and uploads `data` into them; null without a back end.
    // `copy`: the buffer keeps a CPU copy of the bytes (CpuCopy).
    BufferAllocation* Alloc(const void* data, int32_t size, CpuCopy copy = CpuCopy::None);
    // Gives the bytes back; may release a page.
    void Free(BufferAllocation* allocation);
    // Grows the storage of the page the next allocation searches first so that it holds `bytes`
    // more (as much of them as its free block there takes), rounded up to a multiple of the first
    // storage: storage made now, while the frame goes on, rather than when an upload needs it and
    // waits while the driver makes it and copies what the page holds.
    void Reserve(int32_t bytes);

    BufferKind GetKind() const { return kind_; }
    int32_t GetPageCount() const { return pageCount_; }
    int32_t GetLiveAllocationCount() const { return liveCount_; }
    int32_t GetPageBytes() const { return pageBytes_; }
    // The storage the pool's buffers hold now (a page's grows towards its page size).
    int64_t GetStorageBytes() const;
    int32_t GetAllocatedBytes() const { return allocatedBytes_; }
    // The free blocks from the head of the free list.
    std::vector<const BufferAllocation*> GetFreeBlocks() const;

private:
    // A page of `size` bytes whose buffer starts with `storage` bytes of storage.
    BufferObject* CreatePage(int32_t size, int32_t storage);
    // Grows the storage of the block's page, by doublings, to reach the block's end.
    void CoverBlock(const BufferAllocation& block);
    // Gives back the storage of the page's free tail `tail` where it holds more than its blocks.
    void ShrinkToBlocks(const BufferAllocation& tail);
    void DestroyPage(BufferObject* buffer, int32_t capacity);
    // The neighbour of `block` in the block list when it is a free block of the same buffer.
    BufferAllocation* FreeNeighbour(BufferAllocation* block, IntrusiveListNode* node);
    void DestroyBlock(BufferAllocation* block);

    // Block-list order of the blocks in pages: newer page first, then by offset. A free block's
    // offset grows as allocations are carved from its front, which never passes another free block.
    struct BlockOrder {
        bool operator()(const BufferAllocation* a, const BufferAllocation* b) const {
            return a->pageSerial != b->pageSerial ? a->pageSerial > b->pageSerial : a->offset < b->offset;
        }
    };

    BufferKind kind_;
    RenderBackend* backend_;
    std::vector<std::unique_ptr<BufferObject>> pages_;
    BufferBlockLink blocks_;
    BufferFreeLink freeBlocks_;
    std::set<BufferAllocation*, BlockOrder> freeIndex_;
    uint32_t nextPageSerial_ = 0;
    int32_t pageCount_ = 0;
    int32_t liveCount_ = 0;
    int32_t pageBytes_ = 0;
    int32_t allocatedBytes_ = 0;
};

}  // namespace talvo::render
