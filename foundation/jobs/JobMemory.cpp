#include "foundation/jobs/JobMemory.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TALVO_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define TALVO_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define TALVO_POISON(block, size) ((void)(block), (void)(size))
#define TALVO_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace talvo::detail::job_memory {
namespace {

constexpr std::size_t kStep = 64;
constexpr std::size_t kSizeCount = 8;

struct FreeBlock {
    FreeBlock* next;
};

struct Cache {
    ~Cache();
    std::array<FreeBlock*, kSizeCount> heads{};
    std::array<std::size_t, kSizeCount> counts{};
};

// Set once the thread's cache is gone: jobs freed later in the thread's exit go to the allocator.
thread_local bool cacheGone = false;
thread_local Cache cache;

Cache::~Cache() {
    cacheGone = true;
    for (std::size_t i = 0; i < kSizeCount; ++i) {
        while (FreeBlock* block = heads[i]) {
            TALVO_UNPOISON(block, (i + 1) * kStep);
            heads[i] = block->next;
            ::operator delete(block);
        }
    }
}

// The size group of `size`, or kSizeCount when it is too large to keep.
std::size_t GroupOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t group = GroupOf(size);
    if (group >= kSizeCount) return ::operator new(size);
    if (!cacheGone) {
        if (FreeBlock* block = cache.heads[group]) {
            TALVO_UNPOISON(block, (group + 1) * kStep);
            cache.heads[group] = block->next;
            --cache.counts[group];
            return block;
        }
    }
    // Every block of a group has the group's full size, so any of them serves any job of it.
    return ::operator new((group + 1) * kStep);
}

void Free(void* block, std::size_t size) noexcept {
    const std::size_t group = GroupOf(size);
    if (group >= kSizeCount || cacheGone || cache.counts[group] >= kKeepPerSize) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = cache.heads[group];
    cache.heads[group] = free;
    ++cache.counts[group];
    TALVO_POISON(block, (group + 1) * kStep);
}

}  // namespace talvo::detail::job_memory
