#pragma once
// The small codes that travel through the back-end interface and the pass stream. Their values are
// fixed: draw code writes them into records and every back end maps them to its own API.

#include <cstdint>

#include "foundation/base/EnumFlags.h"
#include "geometry/Primitive.h"
#include "render/backend/GeometryNames.h"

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
enum class BlendFactorCode : uint8_t {
    Zero = 0,
    One = 1,
    SrcAlpha = 2,
    InvSrcAlpha = 3,
    ConstantColor = 4,
    DstColor = 5,
    InvSrcColor = 6,
    InvDstColor = 7,
};

// How the weighted source and target combine: source + target, target - source, or the smaller
// or larger of the two (the factors are not used then).
enum class BlendOpCode : uint8_t {
    Add = 0,
    ReverseSubtract = 1,
    Min = 2,
    Max = 3,
};

enum class DepthCompareCode : uint8_t {
    Less = 0,
    LessEqual = 1,
    Greater = 2,
    GreaterEqual = 3,
};

enum class StencilCompareCode : uint8_t {
    Never = 0,
    Less = 1,
    LessEqual = 2,
    Greater = 3,
    GreaterEqual = 4,
    Equal = 5,
    NotEqual = 6,
    Always = 7,
};

enum class StencilOpCode : uint8_t {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementClamp = 3,
    IncrementWrap = 4,
    DecrementClamp = 5,
    DecrementWrap = 6,
    Invert = 7,
};

// Clear flags of the clear record and the pending clear.
enum class ClearFlag : uint8_t {
    None = 0,
    Color = 1 << 0,
    Depth = 1 << 1,  // to 1.0
    Stencil = 1 << 2,
};
TALVO_ENUM_FLAGS(ClearFlag)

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
