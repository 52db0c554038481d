#include "render/gl/StreamUpload.h"

#include <algorithm>

#include "platform/GLDevice.h"

namespace talvo::render {

void UploadStream(GLenum target, const void* bytes, size_t length) {
    // Fresh storage every time, so no upload waits for an earlier draw to finish reading.
    if (!platform::GLDevice::Get().QueuesCommands()) {
        glBufferData(target, static_cast<GLsizeiptr>(length), bytes, GL_STREAM_DRAW);
        return;
    }
    glBufferData(target, static_cast<GLsizeiptr>(length), nullptr, GL_STREAM_DRAW);
    const auto* from = static_cast<const unsigned char*>(bytes);
    for (size_t offset = 0; offset < length; offset += kStreamUploadPieceBytes) {
        const size_t piece = std::min(kStreamUploadPieceBytes, length - offset);
        glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(piece), from + offset);
    }
}

}  // namespace talvo::render
