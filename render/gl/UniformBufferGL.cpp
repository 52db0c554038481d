/*
 * Supplies the GL side of a UniformPool. The pool calls CreateBuffer for each new pool buffer,
 * Write to place block bytes in that buffer's CPU copy, and Flush to send a byte range of the copy
 * to the GL buffer. Readers reach the blocks by pool buffer index in three ways: as the GL buffer,
 * as an RGBA32F buffer texture over it, or through GetBlockBytes as the CPU bytes. The CPU copy
 * and the GL storage grow separately, each by doubling.
 */
#include "render/gl/UniformBufferGL.h"

#include <algorithm>
#include <cstring>

#include "platform/GLLog.h"
#include "render/backend/UniformBlockRef.h"

namespace talvo::render {

// Names are deleted only while generation_ is current. textures_ may be shorter than buffers_,
// since it grows only when a buffer texture is asked for.
UniformBufferGL::~UniformBufferGL() {
    if (generation_.IsCurrent() && !buffers_.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    }
    if (generation_.IsCurrent() && !textures_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    }
}

// Each pool buffer starts with kInitialBytes of storage. On error the buffer is deleted and not
// recorded, so buffers_ and capacities_ stay one entry per working buffer.
bool UniformBufferGL::CreateBuffer() {
    platform::TakeGLError();
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // All uploads here go through GL_COPY_WRITE_BUFFER, which leaves the uniform and array buffer
    // bindings as they were.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, kInitialBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure("AllocUniformBlock", __LINE__, error, "Failed to create constant buffer");
        glDeleteBuffers(1, &buffer);
        return false;
    }
    buffers_.push_back(buffer);
    capacities_.push_back(kInitialBytes);
    return true;
}

// Example: size 16384 with needed 40000 doubles to 32768 and then 65536; the result is capped at
// UniformPool::kBufferBytes.
int32_t UniformBufferGL::GrownSize(int32_t size, int32_t needed) {
    while (size < needed) size *= 2;
    return std::min(size, UniformPool::kBufferBytes);
}

GLuint UniformBufferGL::GetBufferTexture(uint32_t index) {
    if (index >= buffers_.size()) {
        return 0;
    }
    // Brings textures_ and textureSizes_ up to one entry per pool buffer, with 0 for textures not
    // yet made.
    textures_.resize(buffers_.size(), 0);
    textureSizes_.resize(buffers_.size(), 0);
    // The texture covers the buffer's storage as it was when attached: attached again after growth.
    if (textures_[index] == 0 || textureSizes_[index] != capacities_[index]) {
        if (textures_[index] == 0) glGenTextures(1, &textures_[index]);
        textureSizes_[index] = capacities_[index];
        GLint active = 0;
        // The buffer texture bound before is saved and bound again afterwards, so the caller's
        // texture binding is unchanged.
        glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &active);
        glBindTexture(GL_TEXTURE_BUFFER, textures_[index]);
        // RGBA32F makes each texel one 16-byte unit of the buffer: a block at byte offset 256
        // starts at texel 16.
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffers_[index]);
        glBindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(active));
    }
    return textures_[index];
}

const uint8_t* UniformBufferGL::GetBlockBytes(uint32_t reference) const {
    const uint32_t buffer = UniformBlockBuffer(reference);
    const size_t end = static_cast<size_t>(UniformBlockOffsetBytes(reference)) + UniformBlockSizeBytes(reference);
    // The reference gives pool buffer, byte offset and size. Null comes back when that buffer has
    // no CPU copy or its copy ends before the block does.
    if (buffer >= staging_.size() || staging_[buffer].size() < end) {
        return nullptr;
    }
    return staging_[buffer].data() + UniformBlockOffsetBytes(reference);
}

void UniformBufferGL::Write(int32_t buffer, int32_t offset, const void* bytes, int32_t length) {
    if (buffer < 0) {
        return;
    }
    // A copy exists for each buffer index up to the highest written, and stays empty until
    // written.
    if (staging_.size() <= static_cast<size_t>(buffer)) {
        staging_.resize(static_cast<size_t>(buffer) + 1);
    }
    // The copy grows with what the passes use rather than holding a whole pool buffer from the start.
    std::vector<uint8_t>& copy = staging_[static_cast<size_t>(buffer)];
    const auto end = static_cast<size_t>(offset) + static_cast<size_t>(length);
    // A copy grows from at least kInitialBytes by doubling: a first write ending at byte 20256
    // resizes an empty copy to 32768.
    if (copy.size() < end) {
        copy.resize(static_cast<size_t>(
            GrownSize(std::max(kInitialBytes, static_cast<int32_t>(copy.size())), static_cast<int32_t>(end))));
    }
    std::memcpy(copy.data() + offset, bytes, static_cast<size_t>(length));
}

// Sends bytes [begin, end) of a buffer's copy to its GL buffer; a buffer never written has an
// empty copy and is skipped.
void UniformBufferGL::Flush(int32_t buffer, int32_t begin, int32_t end) {
    if (buffer < 0 || static_cast<size_t>(buffer) >= staging_.size() || staging_[static_cast<size_t>(buffer)].empty()) {
        return;
    }
    const std::vector<uint8_t>& copy = staging_[static_cast<size_t>(buffer)];
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffers_[buffer]);
    int32_t& capacity = capacities_[buffer];
    // Example: with 16384 bytes of storage and end 20000, the storage becomes 32768 bytes and
    // bytes 0 to 20000 are sent.
    if (end > capacity) {
        // New storage, larger, with everything written into this pool buffer so far: blocks of
        // earlier passes stay where their references say, and draws already issued keep reading
        // the storage they were given.
        capacity = GrownSize(capacity, end);
        // The check below sees only errors from the reallocation and its upload; they are logged,
        // and capacity keeps the grown size.
        platform::TakeGLError();
        glBufferData(GL_COPY_WRITE_BUFFER, capacity, nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, end, copy.data());
        if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
            platform::LogGLFailure("AllocUniformBlock", __LINE__, error, "Failed to grow constant buffer");
        }
    } else {
        // Within capacity, only the changed range is written, at the same offsets it has in the
        // copy.
        glBufferSubData(GL_COPY_WRITE_BUFFER, begin, end - begin, copy.data() + begin);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

}  // namespace talvo::render
