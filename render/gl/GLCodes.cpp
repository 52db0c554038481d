#include "render/gl/GLCodes.h"

namespace talvo::render {

GLTextureFormat ToGLTextureFormat(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case TextureFormat::RG8:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case TextureFormat::RGBA8:
        case TextureFormat::RGBA8Alt:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::BGRA8:
            // Stored as RGBA: shaders read red, green and blue where they expect them.
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    }
    return {};
}

GLVertexFormat ToGLVertexFormat(VertexAttributeType type) {
    switch (type) {
        case VertexAttributeType::Float1:
            return {1, GL_FLOAT, GL_FALSE};
        case VertexAttributeType::Float2:
            return {2, GL_FLOAT, GL_FALSE};
        case VertexAttributeType::Float3:
            return {3, GL_FLOAT, GL_FALSE};
        case VertexAttributeType::UByte4Norm:
            return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    }
    return {};
}

GLenum ToGLPrimitive(PrimitiveKind primitive) {
    switch (primitive) {
        case PrimitiveKind::Points:
            return GL_POINTS;
        case PrimitiveKind::Lines:
            return GL_LINES;
        case PrimitiveKind::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveKind::Triangles:
            return GL_TRIANGLES;
        case PrimitiveKind::TriangleStrip:
            return GL_TRIANGLE_STRIP;
    }
    return GL_NONE;
}

GLenum ToGLBlendEquation(uint8_t code) {
    switch (code) {
        case kBlendOpReverseSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case kBlendOpMin:
            return GL_MIN;
        case kBlendOpMax:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum ToGLBlendFactor(uint8_t code) {
    switch (code) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendOne:
            return GL_ONE;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendConstantColor:
            return GL_CONSTANT_COLOR;
        case kBlendDstColor:
            return GL_DST_COLOR;
        case kBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendInvDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum ToGLDepthFunc(uint8_t code) {
    switch (code) {
        case kDepthLessEqual:
            return GL_LEQUAL;
        case kDepthGreater:
            return GL_GREATER;
        case kDepthGreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_LESS;
    }
}

GLenum ToGLStencilFunc(uint8_t code) {
    static constexpr GLenum kFuncs[] = {GL_NEVER, GL_LESS, GL_LEQUAL, GL_GREATER,
                                        GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS};
    return code < 8 ? kFuncs[code] : GL_ALWAYS;
}

GLenum ToGLStencilOp(uint8_t code) {
    static constexpr GLenum kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    return code < 8 ? kOps[code] : GL_KEEP;
}

}  // namespace talvo::render
