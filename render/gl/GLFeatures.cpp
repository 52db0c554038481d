/*
 * Answers whether the current context reaches a given version or names a given extension, asking
 * the context on every call.
 */
#include "render/gl/GLFeatures.h"

#include <cstring>

namespace talvo::render {

bool ContextVersionAtLeast(GLint major, GLint minor) {
    GLint contextMajor = 0;
    GLint contextMinor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &contextMajor);
    glGetIntegerv(GL_MINOR_VERSION, &contextMinor);
    // The major version decides first: a 4.1 context passes for 3.3 on its major alone, and fails
    // for 4.2 on its minor.
    return contextMajor > major || (contextMajor == major && contextMinor >= minor);
}

bool ContextHasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

}  // namespace talvo::render
