#include "foundation/base/LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace talvo {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateLargeBuffer(std::size_t bytes) {
    if (bytes < kHugePage) {
        void* p = std::malloc(std::max<std::size_t>(bytes, 1));
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    (void)madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeLargeBuffer(void* buffer) noexcept {
    std::free(buffer);
}

void PrefaultLargeBuffer(void* buffer, std::size_t offset, std::size_t size) noexcept {
    constexpr std::uintptr_t kPage = 4096;
    // Whole pages inside the range only: madvise works on pages, and the buffer may share its
    // first and last page with other memory.
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer) + offset;
    const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + size) & ~(kPage - 1);
    if (last <= first) return;
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace talvo
