#include "image/data/ImageData.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "foundation/log/Log.h"

namespace talvo::image {
namespace {

// Large pictures are written once, row by row, right after allocation: in 4 KiB pages that is a
// page fault every 1,024 pixels, which on a virtual machine costs more than the decoding of them.
// Blocks from 4 MiB on are aligned to and asked for in 2 MiB pages where the system offers them
// (the part of the last page beyond the block stays in small pages, so nothing is held in vain).
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kLargePageThreshold = size_t{4} << 20;

}  // namespace

void* AllocateImageMemory(size_t bytes) {
    if (bytes < kLargePageThreshold) return std::malloc(bytes);
    void* memory = nullptr;
    if (posix_memalign(&memory, kLargePage, bytes) != 0) return nullptr;
    (void)madvise(memory, bytes & ~(kLargePage - 1), MADV_HUGEPAGE);
    return memory;
}

int32_t ImageDataPtr::PaddedSize(int32_t size, ImageAllocPadding padding) {
    switch (padding) {
    case ImageAllocPadding::Even:
        return static_cast<int32_t>((static_cast<int64_t>(size) + 1) & ~int64_t{1});
    case ImageAllocPadding::PowerOfTwo: {
        int64_t p = 2;
        while (p < size) p <<= 1;
        return p > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p);
    }
    case ImageAllocPadding::Exact:
    default:
        return size;
    }
}

int64_t ImageDataPtr::ComputeSize(int32_t width, int32_t height, ImageAllocPadding padding) {
    return static_cast<int64_t>(sizeof(ImageData)) +
           int64_t{4} * PaddedSize(width, padding) * PaddedSize(height, padding);
}

ImageDataPtr ImageDataPtr::Create(int32_t width, int32_t height, int32_t format, ImageAllocPadding padding) {
    ImageDataPtr result;
    if (width < 1 || height < 1) {
        log::Error("ImageDataPtr::Create: invalid size %dx%d", width, height);
        return result;
    }
    const int32_t allocWidth = PaddedSize(width, padding);
    const int32_t allocHeight = PaddedSize(height, padding);
    if (static_cast<int64_t>(allocWidth) * allocHeight > kMaxImagePixels) {
        log::Error("ImageDataPtr::Create: %dx%d is larger than %d pixels", width, height, kMaxImagePixels);
        return result;
    }
    void* memory = AllocateImageMemory(static_cast<size_t>(ComputeSize(width, height, padding)));
    if (memory == nullptr) {
        log::Error("ImageDataPtr::Create: out of memory for %dx%d", width, height);
        return result;
    }
    auto* block = new (memory) ImageData{
        .format = format,
        .width = width,
        .height = height,
        .allocWidth = allocWidth,
        .allocHeight = allocHeight,
        .stride = allocWidth * 4,
    };
    result.block_.reset(block);
    return result;
}

bool ImageDataPtr::Shrink(int64_t bytes) {
    if (!block_ || bytes < static_cast<int64_t>(sizeof(ImageData))) return false;
    void* moved = std::realloc(block_.get(), static_cast<size_t>(bytes));
    if (moved == nullptr) return false;
    (void)block_.release();
    block_.reset(static_cast<ImageData*>(moved));
    return true;
}

void ImageDataPtr::Free::operator()(ImageData* block) const {
    std::free(block);
}

}  // namespace talvo::image
