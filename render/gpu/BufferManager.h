#pragma once
// The renderer's GPU memory for vertex and index data: per-frame pages that a frame's draw lists are
// appended to, and long-lived pools that the mesh manager carves meshes out of.
//
// A frame takes a page of a kind when it first allocates that kind. A frame page is reused only when the back end reports the frame that last wrote it as completed
// (RenderBackend::GetCompletedFrame, from the frame fences); until then a frame takes another page,
// so the pages only grow while the GPU lags behind.
//
// For the renderer: construct it empty, SetBackend once the back end exists, call
// BeginFrame(frame number) after the back end's BeginFrame of the same frame, and ReleaseAll (after
// the mesh manager's ReleaseAll) on device reset and shutdown. It keeps the last frame number it was
// given, which the mesh manager uses as the renderer's current frame.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"
#include "render/gpu/BufferPool.h"

namespace talvo::render {

// A frame's bytes: valid until the next BeginFrame.
struct FrameAllocation {
    BufferObject* buffer = nullptr;
    int32_t offset = 0;
    int32_t size = 0;
};

class BufferManager : NonCopyable {
public:
    static constexpr int32_t kMaxFrameAllocations = 512;
    static constexpr int32_t kVertexPageSize = 4 * 1024 * 1024;
    static constexpr int32_t kIndexPageSize = 1024 * 1024;

    explicit BufferManager(RenderBackend* backend = nullptr);

    void SetBackend(RenderBackend* backend);

    // Starts a new allocation table; the frame's page of a kind is picked at its first allocation.
    void BeginFrame(int32_t frameNumber);
    // Copies `size` bytes into the current page of `kind`; null when the table or the page is full
    // (logged) or there is no page.
    FrameAllocation* FrameAlloc(BufferKind kind, const void* data, int32_t size);
    // Drops every frame page.
    void ReleaseAll();

    // The long-lived pool of (kind, class); null for a value outside BufferKind.
    BufferPool* GetPool(BufferKind kind, int32_t poolClass);
    BufferAllocation* PoolAlloc(BufferKind kind, int32_t poolClass, const void* data, int32_t size,
                                CpuCopy copy = CpuCopy::None);
    static void PoolFree(BufferAllocation* allocation);
    // BufferPool::Reserve on the pool of (kind, class).
    void PoolReserve(BufferKind kind, int32_t poolClass, int32_t bytes);

    int32_t GetFrameNumber() const { return frameNumber_; }
    size_t GetFramePageCount(BufferKind kind) const;
    // The buffer of the current page of `kind`, null when this frame has not allocated that kind.
    const BufferObject* GetCurrentPage(BufferKind kind) const;

private:
    struct FramePage {
        std::unique_ptr<BufferObject> buffer;
        int32_t used = 0;
        int32_t busyUntilFrame = -1;
    };

    FramePage* ChoosePage(BufferKind kind, int32_t completedFrame);
    // This frame's page of `kind`, picked on first use; null outside a frame.
    FramePage* CurrentPage(BufferKind kind);

    RenderBackend* backend_;
    // Vertex class 0, vertex class 1, index class 0, index class 1.
    std::array<BufferPool, 4> pools_;
    std::array<FrameAllocation, kMaxFrameAllocations> allocations_{};
    int32_t allocationCount_ = 0;
    std::array<std::vector<FramePage>, 2> pages_;
    std::array<FramePage*, 2> current_{};
    int32_t frameNumber_ = 0;
    int32_t completedFrame_ = 0;  // what the GPU had finished when this frame began
    bool frameStarted_ = false;   // BeginFrame ran since the start or the last ReleaseAll
};

}  // namespace talvo::render
