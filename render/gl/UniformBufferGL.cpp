#include "render/gl/UniformBufferGL.h"

#include <cstring>

#include "platform/GLLog.h"

namespace talvo::render {

UniformBufferGL::~UniformBufferGL() {
    if (generation_.IsCurrent() && !buffers_.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    }
    if (generation_.IsCurrent() && !textures_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    }
}

bool UniformBufferGL::CreateBuffer() {
    platform::TakeGLError();
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, UniformPool::kBufferBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure("AllocUniformBlock", __LINE__, error, "Failed to create constant buffer");
        glDeleteBuffers(1, &buffer);
        return false;
    }
    buffers_.push_back(buffer);
    return true;
}

GLuint UniformBufferGL::GetBufferTexture(uint32_t index) {
    if (index >= buffers_.size()) {
        return 0;
    }
    textures_.resize(buffers_.size(), 0);
    if (textures_[index] == 0) {
        glGenTextures(1, &textures_[index]);
        GLint active = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &active);
        glBindTexture(GL_TEXTURE_BUFFER, textures_[index]);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffers_[index]);
        glBindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(active));
    }
    return textures_[index];
}

void UniformBufferGL::Write(int32_t, int32_t offset, const void* bytes, int32_t length) {
    if (staging_.empty()) {
        staging_.resize(UniformPool::kBufferBytes);
    }
    std::memcpy(staging_.data() + offset, bytes, static_cast<size_t>(length));
}

void UniformBufferGL::Flush(int32_t buffer, int32_t begin, int32_t end) {
    if (staging_.empty()) {
        return;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffers_[buffer]);
    glBufferSubData(GL_COPY_WRITE_BUFFER, begin, end - begin, staging_.data() + begin);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

}  // namespace talvo::render
