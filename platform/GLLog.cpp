#include "platform/GLLog.h"

#include "foundation/log/Log.h"
#include "platform/GL.h"

namespace talvo::platform {

void LogGLFailure(const char* operation, int line, uint32_t code, const std::string& message) {
    if (code == GL_CONTEXT_LOST) {
        log::Warn("%s:%d GL error 0x%X: Device Removed: %s", operation, line, code, message);
    } else {
        log::Error("%s:%d GL error 0x%X: %s", operation, line, code, message);
    }
}

uint32_t TakeGLError() {
    const GLenum first = glGetError();
    // A lost context keeps reporting GL_CONTEXT_LOST; stop after a bounded number of reads.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return first;
}

}  // namespace talvo::platform
