#pragma once
// A vertex or index buffer. Buffers are written through the copy-write target, so filling one never
// disturbs the index buffer a vertex array has bound.

#include "platform/GL.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class BufferObjectGL final : public BufferObject {
public:
    explicit BufferObjectGL(BufferKind kind) : BufferObject(kind) {}
    ~BufferObjectGL() override;

    bool HasStorage() const override { return buffer_ != 0; }
    GLuint GetBuffer() const { return buffer_; }
    // Counts the writes into the buffer, so that a copy read back can tell whether it is current.
    uint64_t GetWriteCount() const { return writes_; }
    // Copies bytes [offset, offset + length) of the storage into `out`; false outside the storage.
    // Waits for the GPU to finish writing the buffer.
    [[nodiscard]] bool ReadBack(int32_t offset, int32_t length, void* out) const;

private:
    [[nodiscard]] bool CreateStorage(int32_t size, bool dynamic) override;
    void WriteStorage(int32_t offset, int32_t length, const void* bytes) override;
    void Release();

    GLGeneration generation_;
    GLuint buffer_ = 0;
    uint64_t writes_ = 0;
};

}  // namespace talvo::render
