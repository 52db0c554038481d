/*
 * Compiles one GLSL stage or links two; on a failed status each copies the object's info log to
 * the caller's string, deletes the object and returns 0.
 */
#include "render/gl/GLProgram.h"

namespace talvo::render {
namespace {

// Works for shaders and programs through the query pair given; sized to the reported length, which
// counts the terminating null, the string is then cut to the characters written.
template <class GetParameter, class GetLog>
void ReadInfoLog(GLuint object, GetParameter getParameter, GetLog getLog, std::string* infoLog) {
    if (infoLog == nullptr) {
        return;
    }
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    infoLog->assign(static_cast<size_t>(length > 0 ? length : 0), '\0');
    GLsizei written = 0;
    if (length > 0) {
        getLog(object, length, &written, infoLog->data());
    }
    infoLog->resize(static_cast<size_t>(written));
}

}  // namespace

GLuint CompileShader(GLenum stage, const char* source, std::string* infoLog) {
    const GLuint shader = glCreateShader(stage);
    if (shader == 0) {
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    ReadInfoLog(shader, glGetShaderiv, glGetShaderInfoLog, infoLog);
    glDeleteShader(shader);
    return 0;
}

GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string* infoLog) {
    const GLuint program = glCreateProgram();
    if (program == 0) {
        return 0;
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Detaching after linking leaves the program usable and lets the caller delete the shaders
    // outright.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) {
        return program;
    }
    ReadInfoLog(program, glGetProgramiv, glGetProgramInfoLog, infoLog);
    glDeleteProgram(program);
    return 0;
}

}  // namespace talvo::render
