#pragma once
// The back-end codes in OpenGL terms.

#include <cstdint>

#include "platform/GL.h"
#include "render/backend/BackendTypes.h"

namespace talvo::render {

struct GLTextureFormat {
    GLint internalFormat = 0;
    GLenum format = 0;  // of the pixels handed in
    GLenum type = GL_UNSIGNED_BYTE;
};

struct GLVertexFormat {
    GLint components = 0;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
};

// Zeroes for an unknown format.
GLTextureFormat ToGLTextureFormat(TextureFormat format);
// Zero components for an unknown type.
GLVertexFormat ToGLVertexFormat(VertexAttributeType type);
// GL_NONE for a kind outside the five.
GLenum ToGLPrimitive(PrimitiveKind primitive);
GLenum ToGLBlendFactor(BlendFactorCode code);
// GL_FUNC_ADD for an unknown code.
GLenum ToGLBlendEquation(BlendOpCode code);
GLenum ToGLDepthFunc(DepthCompareCode code);
GLenum ToGLStencilFunc(StencilCompareCode code);
GLenum ToGLStencilOp(StencilOpCode code);

}  // namespace talvo::render
