#pragma once
// What the current context offers beyond OpenGL 3.3: its version and extensions. Each asks the
// context, which with a driver thread waits for it; ask when objects are made, not per frame.

#include "platform/GL.h"

namespace talvo::render {

bool ContextVersionAtLeast(GLint major, GLint minor);
bool ContextHasExtension(const char* name);

}  // namespace talvo::render
