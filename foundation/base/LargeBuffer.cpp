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

}  // namespace talvo
