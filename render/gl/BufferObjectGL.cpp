#include "render/gl/BufferObjectGL.h"

#include <cstring>

#include "platform/GLDevice.h"
#include "platform/GLLog.h"

namespace talvo::render {

namespace {

constexpr GLbitfield kMapFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

}  // namespace

BufferObjectGL::BufferObjectGL(BufferKind kind, bool persistentMapping)
    : BufferObject(kind), persistentMapping_(persistentMapping) {}

BufferObjectGL::~BufferObjectGL() { Release(); }

void BufferObjectGL::Release() {
    // Deleting the buffer also ends its mapping.
    if (buffer_ != 0 && generation_.IsCurrent()) {
        glDeleteBuffers(1, &buffer_);
    }
    buffer_ = 0;
    mapped_ = nullptr;
}

GLuint BufferObjectGL::MakeBuffer(int32_t size, bool dynamic, uint8_t*& mapped) const {
    GLuint buffer = 0;
    mapped = nullptr;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    if (dynamic && persistentMapping_ && size > 0) {
        glBufferStorage(GL_COPY_WRITE_BUFFER, size, nullptr, kMapFlags);
        // Mapping answers at once: a driver thread is handed the queued commands first.
        platform::GLDevice::Get().SubmitQueuedCommands();
        mapped = static_cast<uint8_t*>(glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, size, kMapFlags));
    } else {
        glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    return buffer;
}

bool BufferObjectGL::CreateStorage(int32_t size, bool dynamic) {
    Release();
    kept_.Clear();  // new storage: every byte changes
    generation_ = GLGeneration();
    buffer_ = MakeBuffer(size, dynamic, mapped_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // No glGetError here: it would wait for the driver thread to run everything queued before it,
    // and pages are made while the frame's draws are still running there. A failed glBufferData is
    // reported with the frame's errors; a failed mapping shows at once.
    if (dynamic && persistentMapping_ && size > 0 && mapped_ == nullptr) {
        platform::LogGLFailure("Allocate", __LINE__, platform::TakeGLError(), "Failed to create GL buffer");
        Release();
        return false;
    }
    return true;
}

bool BufferObjectGL::ResizeStorage(int32_t size) {
    if (buffer_ == 0 || !generation_.IsCurrent()) {
        return false;
    }
    // A new buffer beside the old, so the two never share a name; draws issued already keep
    // reading the old storage until the driver is done with it. As in CreateStorage, nothing here
    // waits for the driver thread.
    uint8_t* mapped = nullptr;
    const GLuint grown = MakeBuffer(size, dynamic_, mapped);
    if (dynamic_ && persistentMapping_ && mapped == nullptr) {
        platform::LogGLFailure("Resize", __LINE__, platform::TakeGLError(), "Failed to resize GL buffer");
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        glDeleteBuffers(1, &grown);
        return false;
    }
    glBindBuffer(GL_COPY_READ_BUFFER, buffer_);
    const int32_t kept = size < size_ ? size : size_;
    if (kept > 0) glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, kept);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    glDeleteBuffers(1, &buffer_);
    buffer_ = grown;
    mapped_ = mapped;
    kept_.Cut(size);
    return true;
}

bool BufferObjectGL::ReadBack(int32_t offset, int32_t length, void* out) const {
    if (buffer_ == 0 || offset < 0 || length <= 0 || length > size_ - offset) {
        return false;
    }
    glBindBuffer(GL_COPY_READ_BUFFER, buffer_);
    glGetBufferSubData(GL_COPY_READ_BUFFER, offset, length, out);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return platform::TakeGLError() == GL_NO_ERROR;
}

const uint8_t* BufferObjectGL::FindKept(int64_t offset, int64_t length) const {
    if (dynamic_ || offset < 0 || length <= 0 || length > size_ - offset) return nullptr;
    return kept_.Find(offset, length);
}

void BufferObjectGL::KeepCopy(int32_t offset, int32_t length, const void* bytes) {
    if (dynamic_ || offset < 0 || length <= 0 || length > size_ - offset) return;
    kept_.Note(offset, length, bytes, KeptWrites::Keep::Always);
}

void BufferObjectGL::DropCopy(int32_t offset, int32_t length) {
    if (offset >= 0 && length > 0) kept_.Drop(offset, length);
}

void BufferObjectGL::WriteStorage(int32_t offset, int32_t length, const void* bytes) {
    if (!dynamic_) kept_.Note(offset, length, bytes, KeptWrites::Keep::WhenSmall);
    if (mapped_ != nullptr) {
        // Coherent: draws issued after this see the bytes. As below, only ranges the GPU is done with.
        std::memcpy(mapped_ + offset, bytes, static_cast<size_t>(length));
        return;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    if (dynamic_) {
        // Never synchronised with the GPU: callers only write ranges the GPU is done with. Mapping
        // answers at once, so a driver thread is handed the queued commands first.
        platform::GLDevice::Get().SubmitQueuedCommands();
        void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, length,
                                        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (mapped == nullptr) {
            platform::LogGLFailure("Update", __LINE__, platform::TakeGLError(), "Failed to map GL buffer");
        } else {
            std::memcpy(mapped, bytes, static_cast<size_t>(length));
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        }
    } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, length, bytes);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

}  // namespace talvo::render
