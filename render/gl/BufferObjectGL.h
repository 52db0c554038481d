#pragma once
// A vertex or index buffer. Buffers are written through the copy-write target, so filling one never
// disturbs the index buffer a vertex array has bound.

#include <cstdint>

#include "platform/GL.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"
#include "render/gl/KeptWrites.h"

namespace talvo::render {

class BufferObjectGL final : public BufferObject {
public:
    // `persistentMapping`: the context can keep a buffer mapped while drawing from it; a dynamic
    // buffer is then mapped once and written straight into, where mapping it for every write
    // would make a driver thread stop and catch up each time.
    explicit BufferObjectGL(BufferKind kind, bool persistentMapping = false);
    ~BufferObjectGL() override;

    bool HasStorage() const override { return buffer_ != 0; }
    void KeepCopy(int32_t offset, int32_t length, const void* bytes) override;
    void DropCopy(int32_t offset, int32_t length) override;
    GLuint GetBuffer() const { return buffer_; }
    // Bytes [offset, offset + length) of a static buffer as they were written, where one small
    // write holds them all (KeptWrites.h); null otherwise. Asks nothing of the driver. Valid until
    // the next write.
    const uint8_t* FindKept(int64_t offset, int64_t length) const;
    const KeptWrites& GetKeptWrites() const { return kept_; }
    // Copies bytes [offset, offset + length) of the storage into `out`; false outside the storage.
    // Waits for the GPU to finish writing the buffer: for tests and captures, never for a frame.
    [[nodiscard]] bool ReadBack(int32_t offset, int32_t length, void* out) const;

private:
    [[nodiscard]] bool CreateStorage(int32_t size, bool dynamic) override;
    void WriteStorage(int32_t offset, int32_t length, const void* bytes) override;
    [[nodiscard]] bool ResizeStorage(int32_t size) override;
    void Release();
    // A new buffer of `size` bytes, left bound to the copy-write target; a dynamic one is mapped
    // whole into `mapped` where persistent mapping is offered. GL errors are left to the caller.
    GLuint MakeBuffer(int32_t size, bool dynamic, uint8_t*& mapped) const;

    GLGeneration generation_;
    GLuint buffer_ = 0;
    bool persistentMapping_ = false;
    uint8_t* mapped_ = nullptr;  // the whole storage, for a dynamic buffer mapped once
    KeptWrites kept_;  // static buffers only
};

}  // namespace talvo::render
