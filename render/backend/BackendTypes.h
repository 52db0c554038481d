#pragma once
// The small codes that travel through the back-end interface and the pass stream. Their values are
// fixed: draw code writes them into records and every back end maps them to its own API.

#include <cstdint>

#include "render/geometry/Primitive.h"

namespace talvo::render {

enum class TextureFormat : int32_t {
    R8 = 0,
    RG8 = 1,
    RGBA8 = 2,
    RGBA8Alt = 3,  // the colour texture of offscreen framebuffers
    BGRA8 = 4,
};

enum class TextureFilter : int32_t {
    Nearest = 0,  // point sampling, also between mip levels
    Linear = 1,   // trilinear
};

enum class TextureWrap : int32_t {
    Repeat = 0,
    Clamp = 1,  // clamp to edge
};

enum class BufferKind : int32_t {
    Vertex = 0,
    Index = 1,
};

enum class VertexAttributeType : int32_t {
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    UByte4Norm = 3,  // colours, R G B A in memory order
};

// One-byte codes of PipelineStateBlock. The same blend factor and operation serve colour and alpha.
enum BlendFactorCode : uint8_t {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSrcAlpha = 2,
    kBlendInvSrcAlpha = 3,
    kBlendConstantColor = 4,
    kBlendDstColor = 5,
    kBlendInvSrcColor = 6,
    kBlendInvDstColor = 7,
};

// How the weighted source and target combine: source + target, target - source, or the smaller
// or larger of the two (the factors are not used then).
enum BlendOpCode : uint8_t {
    kBlendOpAdd = 0,
    kBlendOpReverseSubtract = 1,
    kBlendOpMin = 2,
    kBlendOpMax = 3,
};

enum DepthCompareCode : uint8_t {
    kDepthLess = 0,
    kDepthLessEqual = 1,
    kDepthGreater = 2,
    kDepthGreaterEqual = 3,
};

enum StencilCompareCode : uint8_t {
    kStencilNever = 0,
    kStencilLess = 1,
    kStencilLessEqual = 2,
    kStencilGreater = 3,
    kStencilGreaterEqual = 4,
    kStencilEqual = 5,
    kStencilNotEqual = 6,
    kStencilAlways = 7,
};

enum StencilOpCode : uint8_t {
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
    kStencilIncrementClamp = 3,
    kStencilIncrementWrap = 4,
    kStencilDecrementClamp = 5,
    kStencilDecrementWrap = 6,
    kStencilInvert = 7,
};

// Clear flags of the clear record and the pending clear.
enum ClearFlag : uint8_t {
    kClearColor = 1 << 0,
    kClearDepth = 1 << 1,  // to 1.0
    kClearStencil = 1 << 2,
};

// True for the five defined format codes.
bool IsKnownFormat(TextureFormat format);
// 1, 2 or 4; 0 for an unknown code.
int32_t BytesPerPixel(TextureFormat format);
// width x height x bytes per pixel, times 4/3 (integer division) with a mip chain.
int32_t TextureByteSize(int32_t width, int32_t height, TextureFormat format, bool mipmapped);
// The filter itself, or Nearest after logging "Unknown filter" for an unknown code.
TextureFilter CheckedFilter(TextureFilter filter);
// False after logging "Unknown texture wrap mode" for an unknown code; such a texture gets no sampler.
bool IsKnownWrap(TextureWrap wrap);
// 4, 8, 12 or 4 bytes; 0 for an unknown type.
int32_t VertexAttributeSize(VertexAttributeType type);

}  // namespace talvo::render
