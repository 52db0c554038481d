#pragma once
// Uniform blocks of one render pass, sub-allocated from 1 MB pool buffers. Blocks are gathered in a
// CPU copy of the current buffer while the pass records and written to the GPU in one piece when
// the pass begins (or the buffer fills up).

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

private:
    [[nodiscard]] bool CreateBuffer() override;
    void Write(int32_t buffer, int32_t offset, const void* bytes, int32_t length) override;
    void Flush(int32_t buffer, int32_t begin, int32_t end) override;

    GLGeneration generation_;
    UniformPool pool_;
    std::vector<GLuint> buffers_;
    std::vector<uint8_t> staging_;  // the current pool buffer's bytes
};

}  // namespace talvo::render
