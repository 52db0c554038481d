#pragma once
// A short chain of small mip levels packed into one block, so that it moves from a worker thread
// to the main thread in one piece and each level uploads as a texture without a copy:
//
//   bytes 0..31   eight int offsets; level i starts at byte 36 + offset[i]
//   byte  32      failed flag (1: the block holds no levels)
//   bytes 36..    the levels, level 0 first, each an ImageData padded to powers of two
//
// Level i + 1 is level i halved, rounded up.

#include <cstdint>
#include <memory>

#include "image/data/ImageData.h"

namespace talvo::render {

class MipmapLoaderJobResult {
public:
    static constexpr int32_t kMaxLevels = 8;
    static constexpr int32_t kHeaderSize = 36;

    // The empty result: a zeroed header with the failed flag set.
    MipmapLoaderJobResult();
    // Room for levelCount levels of the given format starting at width x height, headers written
    // and pixels left to the producer. Failed (logged) when the block cannot be allocated, and when
    // levelCount is outside 1 to kMaxLevels: the header has no room for more offsets.
    MipmapLoaderJobResult(int32_t format, int32_t width, int32_t height, int32_t levelCount);
    MipmapLoaderJobResult(MipmapLoaderJobResult&&) noexcept = default;
    MipmapLoaderJobResult& operator=(MipmapLoaderJobResult&&) noexcept = default;
    MipmapLoaderJobResult(const MipmapLoaderJobResult&) = delete;
    MipmapLoaderJobResult& operator=(const MipmapLoaderJobResult&) = delete;

    bool IsFailed() const { return block_[32] != 0; }
    int32_t GetLevelCount() const { return levelCount_; }
    // Null for an index outside the levels the block holds.
    image::ImageData* GetLevelImage(int32_t index) const;
    int32_t GetLevelOffset(int32_t index) const;
    int64_t GetSize() const { return size_; }
    const uint8_t* GetBlock() const { return block_.get(); }

    void SetElapsed(double ms) { elapsed_ = ms; }
    double GetElapsed() const { return elapsed_; }
    void SetSourceSize(int64_t bytes) { sourceSize_ = bytes; }
    int64_t GetSourceSize() const { return sourceSize_; }

    // The chain made from `source` (straight colour): level 0 premultiplied, the rest halved from it.
    // The empty result without a source.
    static MipmapLoaderJobResult MakeSmallLevels(const image::ImageData* source, int32_t levelCount);

private:
    void MakeEmpty();

    std::unique_ptr<uint8_t[]> block_;
    int64_t size_ = 0;
    int32_t levelCount_ = 0;
    double elapsed_ = 0;
    int64_t sourceSize_ = 0;
};

}  // namespace talvo::render
