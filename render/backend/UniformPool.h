#pragma once
// The sub-allocation of uniform blocks shared by every back end: blocks go into 1 MB pool buffers,
// each at the next multiple of the device's offset alignment after the one before; a buffer is taken again only once the GPU finished the frame that last used it,
// so an upload never overwrites what the GPU may still read. The back end supplies the storage.

#include <cstdint>
#include <vector>

#include "render/backend/FrameTracker.h"

namespace talvo::render {

class UniformPool {
public:
    static constexpr int32_t kBufferBytes = 1 << 20;

    class Storage {
    public:
        virtual ~Storage() = default;
        // Appends a buffer of kBufferBytes; false (logged by the storage) on failure.
        [[nodiscard]] virtual bool CreateBuffer() = 0;
        virtual void Write(int32_t buffer, int32_t offset, const void* bytes, int32_t length) = 0;
        // Makes bytes [begin, end) of the buffer visible to the GPU.
        virtual void Flush(int32_t buffer, int32_t begin, int32_t end) = 0;
    };

    // `alignment`: the device's uniform offset alignment; raised to a multiple of the 16-byte unit.
    UniformPool(const FrameTracker& frames, Storage& storage, int32_t alignment);

    // The block's reference (UniformBlockRef.h), or 0 when it cannot be placed.
    uint32_t Upload(const void* bytes, int32_t length);
    void Flush();
    // Flushes and forgets the current buffer; the next upload takes a buffer from the pool again.
    void Reset();

    size_t GetBufferCount() const { return lastUse_.size(); }
    int32_t GetCurrentBuffer() const { return current_; }
    int32_t GetAlignment() const { return alignment_; }

private:
    [[nodiscard]] bool TakeBuffer();

    const FrameTracker& frames_;
    Storage& storage_;
    int32_t alignment_;
    std::vector<int32_t> lastUse_;  // frame that last used each pool buffer
    int32_t current_ = -1;
    int32_t offset_ = 0;
    int32_t flushed_ = 0;
};

}  // namespace talvo::render
