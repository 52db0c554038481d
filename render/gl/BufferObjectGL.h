#pragma once
// A vertex or index buffer. Buffers are written through the copy-write target, so filling one never
// disturbs the index buffer a vertex array has bound.

#include <array>
#include <cstdint>

#include "platform/GL.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class BufferObjectGL final : public BufferObject {
public:
    // `persistentMapping`: the context can keep a buffer mapped while drawing from it; a dynamic
    // buffer is then mapped once and written straight into, where mapping it for every write
    // would make a driver thread stop and catch up each time.
    explicit BufferObjectGL(BufferKind kind, bool persistentMapping = false);
    ~BufferObjectGL() override;

    bool HasStorage() const override { return buffer_ != 0; }
    GLuint GetBuffer() const { return buffer_; }
    // A number no other buffer object of the process has had, so that a copy read back is never
    // taken for one of a later buffer at the same address.
    uint64_t GetSerial() const { return serial_; }
    // Counts the writes into the buffer, so that a copy read back can tell whether it is current.
    uint64_t GetWriteCount() const { return writes_; }
    // Whether no write since write number `since` reached bytes [offset, offset + length): true
    // for writes elsewhere in the buffer, false once more writes came than the buffer remembers.
    bool UnchangedSince(uint64_t since, int64_t offset, int64_t length) const;
    // Copies bytes [offset, offset + length) of the storage into `out`; false outside the storage.
    // Waits for the GPU to finish writing the buffer.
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
    struct WriteRange {
        uint64_t number = 0;
        int64_t offset = 0;
        int64_t length = 0;
    };
    static constexpr size_t kRememberedWrites = 16;
    void NoteWrite(int64_t offset, int64_t length);

    GLuint buffer_ = 0;
    bool persistentMapping_ = false;
    uint8_t* mapped_ = nullptr;  // the whole storage, for a dynamic buffer mapped once
    uint64_t serial_ = 0;
    uint64_t writes_ = 0;
    std::array<WriteRange, kRememberedWrites> recentWrites_{};  // write n at n % kRememberedWrites
};

}  // namespace talvo::render
