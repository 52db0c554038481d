#pragma once
// Memory for large buffers that are filled as they are used (rows of pixels, queues of rows).
// Buffers of 2 MiB or more are aligned to and ask the kernel for huge pages, so that filling
// them takes a page fault every 2 MiB instead of every 4 KiB (a fault is dear, above all in a
// virtual machine). Only a hint: where huge pages are off, the memory works the same.

#include <cstddef>

#include "foundation/base/DefaultInitAllocator.h"

namespace talvo {

// Throws std::bad_alloc when there is no memory, as operator new does; free with FreeLargeBuffer.
void* AllocateLargeBuffer(std::size_t bytes);
void FreeLargeBuffer(void* buffer) noexcept;
// Makes the pages of bytes [offset, offset + size) of a large buffer present and writable without
// changing what they hold, so that filling them later takes no page fault; threads may do parts of
// one buffer at once, so that the kernel clears its pages in parallel. Nothing happens where the
// kernel cannot do it.
void PrefaultLargeBuffer(void* buffer, std::size_t offset, std::size_t size) noexcept;

struct LargeBufferMemory {
    static void* Allocate(std::size_t bytes) { return AllocateLargeBuffer(bytes); }
    static void Free(void* buffer, std::size_t) noexcept { FreeLargeBuffer(buffer); }
};

// A std::vector allocator for large buffers that leaves new elements uninitialised.
template <class T>
using LargeBufferAllocator = DefaultInitAllocator<T, LargeBufferMemory>;

}  // namespace talvo
