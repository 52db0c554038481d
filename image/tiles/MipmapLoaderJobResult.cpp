/*
 * Builds and reads one heap block holding a short mip chain: a header of per-level byte offsets
 * and a failed flag, then each level's image record. The sizing constructor walks the levels
 * twice. The first pass sums the padded sizes and records offsets, and the second writes each
 * level's format, sizes and stride. Every failure path ends in MakeEmpty, so IsFailed always has a
 * flag byte to read.
 */
#include "image/tiles/MipmapLoaderJobResult.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/log/Log.h"
#include "image/tiles/MipLevels.h"

namespace talvo::render {
namespace {

constexpr image::ImageAllocPadding kPadding = image::ImageAllocPadding::PowerOfTwo;

}  // namespace

MipmapLoaderJobResult::MipmapLoaderJobResult() {
    MakeEmpty();
}

void MipmapLoaderJobResult::MakeEmpty() {
    // The trailing () zero-fills all 36 header bytes, so every offset reads 0 and only the flag
    // byte is then set.
    block_.reset(new uint8_t[kHeaderSize]());
    block_[32] = 1;
    size_ = kHeaderSize;
    levelCount_ = 0;
}

MipmapLoaderJobResult::MipmapLoaderJobResult(int32_t format, int32_t width, int32_t height, int32_t levelCount) {
    if (levelCount < 1 || levelCount > kMaxLevels || width < 1 || height < 1) {
        log::Error("MipmapLoaderJobResult::MipmapLoaderJobResult: cannot pack %d levels of %d x %d (1 to %d levels)",
                   levelCount, width, height, kMaxLevels);
        MakeEmpty();
        return;
    }
    int32_t offsets[kMaxLevels] = {};
    int64_t total = 0;
    int32_t w = width;
    int32_t h = height;
    for (int32_t i = 0; i < levelCount; ++i) {
        // Padded sides are multiplied in 64 bits so that a large level cannot overflow before it
        // is compared with the pixel cap.
        const int64_t pixels = int64_t{image::ImageDataPtr::PaddedSize(w, kPadding)} * image::ImageDataPtr::PaddedSize(h, kPadding);
        if (pixels > image::kMaxImagePixels || total > INT32_MAX) {
            total = -1;
            break;
        }
        offsets[i] = static_cast<int32_t>(total);
        total += image::ImageDataPtr::ComputeSize(w, h, kPadding);
        // Each level is the one before halved and rounded up: 5 x 3 gives 3 x 2, then 2 x 1, and a
        // side of 1 stays 1.
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    uint8_t* block = total < 0 || total > INT32_MAX ? nullptr : new (std::nothrow) uint8_t[kHeaderSize + total];
    if (block == nullptr) {
        log::Error("MipmapLoaderJobResult: couldn't allocate image data (%d bytes)", total);
        MakeEmpty();
        return;
    }
    block_.reset(block);
    size_ = kHeaderSize + total;
    levelCount_ = levelCount;
    // Clearing before copying the 32 offset bytes leaves the flag byte at 32 as 0, which marks the
    // block as holding levels.
    std::memset(block, 0, kHeaderSize);
    std::memcpy(block, offsets, sizeof(offsets));
    w = width;
    h = height;
    for (int32_t i = 0; i < levelCount; ++i) {
        image::ImageData* level = GetLevelImage(i);
        level->format = format;
        level->width = w;
        level->height = h;
        level->allocWidth = image::ImageDataPtr::PaddedSize(w, kPadding);
        level->allocHeight = image::ImageDataPtr::PaddedSize(h, kPadding);
        level->stride = level->allocWidth * 4;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
}

int32_t MipmapLoaderJobResult::GetLevelOffset(int32_t index) const {
    if (index < 0 || index >= levelCount_) return -1;
    int32_t offset = 0;
    // The offset is copied byte by byte rather than read through a cast, so the read does not
    // depend on alignment; it matches the memcpy the constructor used to write the offsets.
    std::memcpy(&offset, block_.get() + static_cast<size_t>(index) * 4, 4);
    return offset;
}

image::ImageData* MipmapLoaderJobResult::GetLevelImage(int32_t index) const {
    const int32_t offset = GetLevelOffset(index);
    if (offset < 0) return nullptr;
    return reinterpret_cast<image::ImageData*>(block_.get() + kHeaderSize + offset);
}

MipmapLoaderJobResult MipmapLoaderJobResult::MakeSmallLevels(const image::ImageData* source, int32_t levelCount) {
    if (source == nullptr) return {};
    MipmapLoaderJobResult result(source->format, source->width, source->height, levelCount);
    if (result.IsFailed()) return result;
    std::vector<image::ImageData*> levels;
    for (int32_t i = 0; i < levelCount; ++i) levels.push_back(result.GetLevelImage(i));
    image::BuildMipChain(*source, levelCount, levels);
    return result;
}

}  // namespace talvo::render
