#pragma once
// Names of the fixed shaders the pipeline table combines; the values are the shaders' places in the
// back end's tables.

#include <cstdint>

namespace talvo::render {

enum class VertexShaderId : int32_t {
    Textured = 0,            // texture matrix
    TexturedColor = 1,       // texture matrix and vertex colour
    LinearGradient = 2,
    GradientPosition = 3,    // radial and ramp gradients
    TiledImage = 4,
    TiledBitmapFill = 5,
    BitmapFill = 6,
    ColorTexcoord = 7,       // texcoord as given and vertex colour
    Position = 8,
    ClipSpace = 9,           // positions already in clip space
    NonScalingStroke = 10,
    DashedLine = 11,
    DebugLines = 12,
    IndexedCompositing = 13,
    SpriteAA = 14,
    SpriteAAInterp = 15,
};

enum class PixelShaderId : int32_t {
    Texture = 0,
    TextureColorTransform = 1,
    VertexColorTexture = 2,
    BoxFilter = 3,
    LinearGradient = 4,
    RadialGradient = 5,
    RampGradient = 6,
    AlphaCutout = 7,
    AlphaMask = 8,
    SolidFill = 9,
    DashedLine = 10,
    VertexColor = 11,
    IndexedCompositing = 12,
    Blur = 13,
    RoundRectImage = 14,
    PalettedImage = 15,
    SpriteAA = 16,
    SpriteAAInterp = 17,
    MaskedImage = 18,
    ChromaKey = 19,
    HorizontalMaskedBlur = 20,
    VerticalMaskedBlur = 21,
    GaussianBlur = 22,
    BoxBlur = 23,
    BackdropBlend = 24,
    ColorMatrix = 25,
    GradientFilter = 26,
    Convolution = 27,
};

inline constexpr int32_t kVertexShaderCount = 16;
inline constexpr int32_t kPixelShaderCount = 28;

}  // namespace talvo::render
