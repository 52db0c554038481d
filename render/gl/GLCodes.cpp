/*
 * Translates backend enums into GL constants. Each function is a switch or a fixed-table lookup. A
 * value outside the known set falls back to a default instead of failing: an empty format,
 * GL_NONE, additive blending, a factor of one, GL_LESS, GL_ALWAYS or GL_KEEP.
 */
#include "render/gl/GLCodes.h"

namespace talvo::render {

// The result holds the internal format, then the pixel format and component type of client data.
// An unlisted format returns a value-initialised result.
GLTextureFormat ToGLTextureFormat(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case TextureFormat::RG8:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case TextureFormat::RGBA8:
        // Both RGBA8 variants map to the same GL formats.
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
            // Each result gives the component count, the component type and whether integers are
            // normalised. For example, UByte4Norm reads four bytes as values from 0 to 1, so 255
            // becomes 1.0.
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

GLenum ToGLBlendEquation(BlendOpCode code) {
    switch (code) {
        case BlendOpCode::ReverseSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOpCode::Min:
            return GL_MIN;
        case BlendOpCode::Max:
            return GL_MAX;
        // Add and any unlisted code both end at GL_FUNC_ADD.
        case BlendOpCode::Add:
            break;
    }
    return GL_FUNC_ADD;
}

GLenum ToGLBlendFactor(BlendFactorCode code) {
    switch (code) {
        case BlendFactorCode::Zero:
            return GL_ZERO;
        case BlendFactorCode::One:
            return GL_ONE;
        case BlendFactorCode::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactorCode::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactorCode::ConstantColor:
            return GL_CONSTANT_COLOR;
        case BlendFactorCode::DstColor:
            return GL_DST_COLOR;
        case BlendFactorCode::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactorCode::InvDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        // Any factor not listed above becomes GL_ONE.
        default:
            return GL_ONE;
    }
}

GLenum ToGLDepthFunc(DepthCompareCode code) {
    switch (code) {
        case DepthCompareCode::LessEqual:
            return GL_LEQUAL;
        case DepthCompareCode::Greater:
            return GL_GREATER;
        case DepthCompareCode::GreaterEqual:
            return GL_GEQUAL;
        // Less and any unlisted code give GL_LESS.
        default:
            return GL_LESS;
    }
}

GLenum ToGLStencilFunc(StencilCompareCode code) {
    // The table is indexed by the code's numeric value, so it relies on the codes being numbered
    // in this order from 0. Any value from 8 up gives GL_ALWAYS.
    static constexpr GLenum kFuncs[] = {GL_NEVER, GL_LESS, GL_LEQUAL, GL_GREATER,
                                        GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS};
    const auto index = static_cast<uint8_t>(code);
    return index < 8 ? kFuncs[index] : GL_ALWAYS;
}

GLenum ToGLStencilOp(StencilOpCode code) {
    // The same indexing applies to stencil ops, and a value from 8 up gives GL_KEEP, which leaves
    // the stored stencil unchanged.
    static constexpr GLenum kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    const auto index = static_cast<uint8_t>(code);
    return index < 8 ? kOps[index] : GL_KEEP;
}

}  // namespace talvo::render
