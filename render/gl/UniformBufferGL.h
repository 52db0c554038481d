#pragma once
// Uniform blocks of one render pass, sub-allocated from 1 MB pool buffers. Blocks are gathered in a
// CPU copy of each buffer while the pass records and written to the GPU in one piece when the pass
// begins (or the buffer fills up); the copies stay readable while the pass replays, for draws the
// back end builds on the CPU. Every pass has its own, and most use a few kilobytes: the copies and
// each buffer's storage start small and double as the offsets written reach further.

#include <vector>

#include "platform/GL.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/UniformPool.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class UniformBufferGL final : public UniformBuffer, private UniformPool::Storage {
public:
    UniformBufferGL(const FrameTracker& frames, int32_t alignment) : pool_(frames, *this, alignment) {}
    ~UniformBufferGL() override;

    uint32_t Upload(const void* bytes, int32_t length) override { return pool_.Upload(bytes, length); }
    void Flush() override { pool_.Flush(); }
    void Reset() override { pool_.Reset(); }

    // The pool buffer a reference names; 0 outside the pool.
    GLuint GetBuffer(uint32_t index) const { return index < buffers_.size() ? buffers_[index] : 0; }
    // A buffer texture over that pool buffer, one RGBA32F texel per 16-byte unit, made on first
    // use; 0 outside the pool.
    GLuint GetBufferTexture(uint32_t index);
    // The bytes of the block a reference names, as uploaded; null outside the pool. Valid until
    // the next upload.
    const uint8_t* GetBlockBytes(uint32_t reference) const;

private:
    static constexpr int32_t kInitialBytes = 16 * 1024;
    // `size` doubled until it holds `needed`, at most a whole pool buffer.
    static int32_t GrownSize(int32_t size, int32_t needed);

    [[nodiscard]] bool CreateBuffer() override;
    void Write(int32_t buffer, int32_t offset, const void* bytes, int32_t length) override;
    void Flush(int32_t buffer, int32_t begin, int32_t end) override;

    GLGeneration generation_;
    UniformPool pool_;
    std::vector<GLuint> buffers_;
    std::vector<int32_t> capacities_;  // bytes of each buffer's storage
    std::vector<GLuint> textures_;  // buffer textures by pool buffer, 0 until asked for
    std::vector<int32_t> textureSizes_;  // the storage size each texture was attached at
    std::vector<std::vector<uint8_t>> staging_;  // each pool buffer's bytes
};

}  // namespace talvo::render
