/*
 * Hands out vertex and index memory in two ways. Per-frame allocations are appended to one page
 * per kind, picked lazily and only reused once the GPU has completed the frame that last wrote it.
 * Long-lived allocations go to four BufferPools, indexed by kind and class. BeginFrame resets the
 * allocation table and the current pages; FrameAlloc then picks a page on first use and copies the
 * bytes in. ReleaseAll drops every page and blocks frame allocation until the next BeginFrame.
 */
#include "render/gpu/BufferManager.h"

#include "foundation/log/Log.h"

namespace talvo::render {
namespace {

constexpr std::array<BufferKind, 2> kFrameKinds{BufferKind::Vertex, BufferKind::Index};

constexpr bool IsKnown(BufferKind kind) { return kind == BufferKind::Vertex || kind == BufferKind::Index; }

// The slot of a kind in the per-kind arrays (its stored number).
constexpr size_t Slot(BufferKind kind) { return static_cast<size_t>(kind); }

// Page size is 4 MiB for vertices and 1 MiB for indices.
constexpr int32_t PageSize(BufferKind kind) {
    return kind == BufferKind::Vertex ? BufferManager::kVertexPageSize : BufferManager::kIndexPageSize;
}

}  // namespace

// The order matches GetPool's Slot(kind) * 2 + class when Vertex is stored as 0 and Index as 1.
BufferManager::BufferManager(RenderBackend* backend)
    : backend_(backend),
      pools_{BufferPool(BufferKind::Vertex, backend), BufferPool(BufferKind::Vertex, backend),
             BufferPool(BufferKind::Index, backend), BufferPool(BufferKind::Index, backend)} {}

void BufferManager::SetBackend(RenderBackend* backend) {
    backend_ = backend;
    for (BufferPool& pool : pools_) pool.SetBackend(backend);
}

void BufferManager::BeginFrame(int32_t frameNumber) {
    frameNumber_ = frameNumber;
    // frameStarted_ stays as it was, so a frame without a back end does not start page picking.
    if (backend_ == nullptr) {
        log::Error("BufferManager::BeginFrame: no render back end");
        return;
    }
    // Pages are chosen by what the GPU had finished when the frame began, but only for a kind the
    // frame allocates: the driver fills a page as it makes it, and most frames allocate nothing.
    completedFrame_ = backend_->GetCompletedFrame();
    // Clearing the current pages makes the next FrameAlloc of each kind pick its page afresh
    // against this frame's completedFrame_.
    current_ = {};
    frameStarted_ = true;
    allocationCount_ = 0;
}

BufferManager::FramePage* BufferManager::CurrentPage(BufferKind kind) {
    FramePage*& page = current_[Slot(kind)];
    if (page == nullptr && frameStarted_ && backend_ != nullptr) {
        page = ChoosePage(kind, completedFrame_);
        // The page now counts as busy until the GPU reports this frame as completed. Its contents
        // are overwritten from offset 0.
        page->busyUntilFrame = frameNumber_;
        page->used = 0;
    }
    return page;
}

BufferManager::FramePage* BufferManager::ChoosePage(BufferKind kind, int32_t completedFrame) {
    std::vector<FramePage>& pages = pages_[Slot(kind)];
    for (FramePage& page : pages) {
        // A page last written in frame 7 is reused once the completed frame is 7 or later; at 6, a
        // new page is made. A new page starts at -1, so it is never chosen before it has been
        // marked busy.
        if (page.busyUntilFrame <= completedFrame) {
            return &page;
        }
    }
    FramePage page;
    page.buffer = backend_->CreateBuffer(kind);
    page.buffer->Allocate(PageSize(kind), true);
    // Pointers into the vector are re-taken every frame, so growing it is harmless.
    pages.push_back(std::move(page));
    return &pages.back();
}

FrameAllocation* BufferManager::FrameAlloc(BufferKind kind, const void* data, int32_t size) {
    if (!IsKnown(kind)) {
        log::Error("BufferManager::FrameAlloc: unknown buffer kind %d", static_cast<int32_t>(kind));
        return nullptr;
    }
    // One table of 512 entries is shared by both kinds.
    if (allocationCount_ >= kMaxFrameAllocations) {
        log::Error("BufferManager::FrameAlloc: dynamic allocation pool full");
        return nullptr;
    }
    FramePage* page = CurrentPage(kind);
    if (page == nullptr) {
        log::Error("BufferManager::FrameAlloc: no frame page");
        return nullptr;
    }
    // The sum is taken in int64 so that a large size cannot wrap. For example, with used =
    // kIndexPageSize - 10 and size = 20, the index page refuses the request.
    if (size < 0 || page->used + static_cast<int64_t>(size) > PageSize(kind)) {
        log::Error("BufferManager::FrameAlloc: out of memory");
        return nullptr;
    }
    page->buffer->Update(page->used, size, data);
    // The entry lives in a fixed array; BeginFrame resets the count, so later frames overwrite it.
    FrameAllocation& entry = allocations_[allocationCount_++];
    entry = FrameAllocation{page->buffer.get(), page->used, size};
    page->used += size;
    return &entry;
}

void BufferManager::ReleaseAll() {
    for (BufferKind kind : kFrameKinds) {
        pages_[Slot(kind)].clear();
        // The current pointers referred into the cleared vectors, so they are nulled as well.
        current_[Slot(kind)] = nullptr;
    }
    frameStarted_ = false;
}

size_t BufferManager::GetFramePageCount(BufferKind kind) const {
    return IsKnown(kind) ? pages_[Slot(kind)].size() : 0;
}

const BufferObject* BufferManager::GetCurrentPage(BufferKind kind) const {
    if (!IsKnown(kind)) return nullptr;
    const FramePage* page = current_[Slot(kind)];
    return page == nullptr ? nullptr : page->buffer.get();
}

BufferPool* BufferManager::GetPool(BufferKind kind, int32_t poolClass) {
    if (!IsKnown(kind)) return nullptr;
    // Any nonzero class maps to class 1: Index with class 5 gives 1 * 2 + 1 = 3.
    return &pools_[Slot(kind) * 2 + (poolClass != 0 ? 1 : 0)];
}

BufferAllocation* BufferManager::PoolAlloc(BufferKind kind, int32_t poolClass, const void* data, int32_t size,
                                           CpuCopy copy) {
    BufferPool* pool = GetPool(kind, poolClass);
    return pool == nullptr ? nullptr : pool->Alloc(data, size, copy);
}

void BufferManager::PoolReserve(BufferKind kind, int32_t poolClass, int32_t bytes) {
    if (BufferPool* pool = GetPool(kind, poolClass)) pool->Reserve(bytes);
}

void BufferManager::PoolFree(BufferAllocation* allocation) {
    // The allocation carries its own pool, so no manager instance is needed.
    if (allocation != nullptr) allocation->pool->Free(allocation);
}

}  // namespace talvo::render
