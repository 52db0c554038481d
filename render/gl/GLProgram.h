#pragma once
// Compiling and linking GLSL at run time. Both give 0 on failure and leave no object behind;
// the compiler's or linker's message goes to `infoLog` when one is given.

#include <string>

#include "platform/GL.h"

namespace talvo::render {

GLuint CompileShader(GLenum stage, const char* source, std::string* infoLog = nullptr);
// Links the two stages into a program; the shaders themselves are left to the caller.
GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string* infoLog = nullptr);

}  // namespace talvo::render
