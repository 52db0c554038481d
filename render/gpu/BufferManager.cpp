#include "render/gpu/BufferManager.h"

#include "foundation/log/Log.h"

namespace talvo::render {
namespace {

constexpr int32_t PageSize(int32_t kind) {
    return kind == 0 ? BufferManager::kVertexPageSize : BufferManager::kIndexPageSize;
}

}  // namespace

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
    if (backend_ == nullptr) {
        log::Error("BufferManager::BeginFrame: no render back end");
        return;
    }
    const int32_t completed = backend_->GetCompletedFrame();
    for (int32_t kind = 0; kind < 2; ++kind) {
        FramePage* page = ChoosePage(kind, completed);
        page->busyUntilFrame = frameNumber;
        page->used = 0;
        current_[kind] = page;
    }
    allocationCount_ = 0;
}

BufferManager::FramePage* BufferManager::ChoosePage(int32_t kind, int32_t completedFrame) {
    for (FramePage& page : pages_[kind]) {
        if (page.busyUntilFrame <= completedFrame) {
            return &page;
        }
    }
    FramePage page;
    page.buffer = backend_->CreateBuffer(kind == 0 ? BufferKind::Vertex : BufferKind::Index);
    page.buffer->Allocate(PageSize(kind), true);
    // Pointers into the vector are re-taken every frame, so growing it is harmless.
    pages_[kind].push_back(std::move(page));
    return &pages_[kind].back();
}

FrameAllocation* BufferManager::FrameAlloc(int32_t kind, const void* data, int32_t size) {
    if (kind != 0 && kind != 1) {
        log::Error("BufferManager::FrameAlloc: unknown buffer kind %d", kind);
        return nullptr;
    }
    if (allocationCount_ >= kMaxFrameAllocations) {
        log::Error("BufferManager::FrameAlloc: dynamic allocation pool full");
        return nullptr;
    }
    FramePage* page = current_[kind];
    if (page == nullptr) {
        log::Error("BufferManager::FrameAlloc: no frame page");
        return nullptr;
    }
    if (size < 0 || page->used + static_cast<int64_t>(size) > PageSize(kind)) {
        log::Error("BufferManager::FrameAlloc: out of memory");
        return nullptr;
    }
    page->buffer->Update(page->used, size, data);
    FrameAllocation& entry = allocations_[allocationCount_++];
    entry = FrameAllocation{page->buffer.get(), page->used, size};
    page->used += size;
    return &entry;
}

void BufferManager::ReleaseAll() {
    for (int32_t kind = 0; kind < 2; ++kind) {
        pages_[kind].clear();
        current_[kind] = nullptr;
    }
}

const BufferObject* BufferManager::GetCurrentPage(int32_t kind) const {
    const FramePage* page = current_[kind & 1];
    return page == nullptr ? nullptr : page->buffer.get();
}

BufferPool* BufferManager::GetPool(int32_t kind, int32_t poolClass) {
    if (kind != 0 && kind != 1) return nullptr;
    return &pools_[kind * 2 + (poolClass != 0 ? 1 : 0)];
}

BufferAllocation* BufferManager::PoolAlloc(int32_t kind, int32_t poolClass, const void* data, int32_t size) {
    BufferPool* pool = GetPool(kind, poolClass);
    return pool == nullptr ? nullptr : pool->Alloc(data, size);
}

void BufferManager::PoolFree(BufferAllocation* allocation) {
    if (allocation != nullptr) allocation->pool->Free(allocation);
}

}  // namespace talvo::render
