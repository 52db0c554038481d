#pragma once
// OpenGL 3.3 core for the whole engine. Entry points are linked from GLVND's libOpenGL, which
// dispatches to the driver behind the context current on the calling thread; nothing is loaded
// by hand. Functions newer than 3.3 may only be called after checking the context offers them.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
