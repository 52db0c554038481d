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

private:
    [[nodiscard]] bool CreateStorage(int32_t size, bool dynamic) override;
    void WriteStorage(int32_t offset, int32_t length, const void* bytes) override;
    void Release();

    GLGeneration generation_;
    GLuint buffer_ = 0;
};

}  // namespace talvo::render
