/*
 * Packs uniform blocks one after another into Storage buffers and returns their references. Upload
 * rounds a block to 16-byte units, writes it at offset_ and moves offset_ to the next multiple of
 * alignment_. When no buffer is held or the block would pass the end, Reset flushes the written
 * range and TakeBuffer picks another buffer.
 */
#include "render/backend/UniformPool.h"

#include <algorithm>
#include <numeric>

#include "foundation/log/Log.h"
#include "render/backend/UniformBlockRef.h"

namespace talvo::render {
namespace {

int32_t RoundUp(int32_t bytes, int32_t step) { return (bytes + step - 1) / step * step; }

}  // namespace

UniformPool::UniformPool(const FrameTracker& frames, Storage& storage, int32_t alignment)
    : frames_(frames), storage_(storage), alignment_(std::lcm(std::max(alignment, 1), kUniformUnitBytes)) {}

uint32_t UniformPool::Upload(const void* bytes, int32_t length) {
    if (length < 0 || (bytes == nullptr && length > 0)) {
        log::Error("UniformBuffer::Upload: invalid block of %d bytes", length);
        return 0;
    }
    // Bound ranges are whole units; rounding up keeps a block's tail inside the range even when its
    // length is not a multiple of 16.
    const int32_t units = std::max(1, RoundUp(length, kUniformUnitBytes) / kUniformUnitBytes);
    // 100 bytes round to 7 units (112 bytes), and an empty block still takes one unit, so a
    // reference is never 0.
    if (units > kMaxUniformBlockUnits) {
        log::Error("UniformBuffer::Upload: block of %d bytes is larger than %d bytes", length,
                   kMaxUniformBlockUnits * kUniformUnitBytes);
        return 0;
    }
    if (current_ < 0 || offset_ + units * kUniformUnitBytes > kBufferBytes) {
        Reset();
        if (!TakeBuffer()) {
            return 0;
        }
    }
    if (length > 0) {
        storage_.Write(current_, offset_, bytes, length);
    }
    const uint32_t reference = PackUniformBlockRef(static_cast<uint32_t>(current_), static_cast<uint32_t>(units),
                                                   static_cast<uint32_t>(offset_ / kUniformUnitBytes));
    // With alignment 256, a 112-byte block at 0 puts the next block at 256; the result may pass
    // kBufferBytes, which Flush clamps.
    offset_ = RoundUp(offset_ + units * kUniformUnitBytes, alignment_);
    return reference;
}

bool UniformPool::TakeBuffer() {
    const int32_t completed = frames_.GetCompletedFrame();
    // A buffer is reused once its recorded frame is older than the completed frame; otherwise the
    // pool grows.
    auto reusable = std::find_if(lastUse_.begin(), lastUse_.end(), [&](int32_t frame) { return frame < completed; });
    if (reusable == lastUse_.end()) {
        if (static_cast<int32_t>(lastUse_.size()) >= kMaxUniformPoolBuffers) {
            log::Error("UniformBuffer::Upload: all %d pool buffers are in use", kMaxUniformPoolBuffers);
            return false;
        }
        if (!storage_.CreateBuffer()) {
            return false;
        }
        // The new entry is appended just as CreateBuffer appends its buffer, so the index here is
        // the storage's index.
        reusable = lastUse_.insert(lastUse_.end(), -1);
    }
    *reusable = frames_.GetCurrentFrame();
    current_ = static_cast<int32_t>(reusable - lastUse_.begin());
    offset_ = 0;
    flushed_ = 0;
    return true;
}

void UniformPool::Flush() {
    const int32_t end = std::min(offset_, kBufferBytes);
    if (current_ >= 0 && end > flushed_) {
        storage_.Flush(current_, flushed_, end);
        flushed_ = end;
    }
}

void UniformPool::Reset() {
    Flush();
    current_ = -1;
    offset_ = 0;
    flushed_ = 0;
}

}  // namespace talvo::render
