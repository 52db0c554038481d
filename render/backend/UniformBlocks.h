#pragma once
// The C++ side of every std140 uniform block the shaders declare ("Vertex" at binding point 0,
// "Fragment" at 1), written once: draw code fills these structs and hands them over whole. The GLSL
// declarations in render/gl/shaders/ must match them member by member; the GL tests compile every
// shader and compare each member's offset, array stride and count, and each block's size, with
// these structs (render/tests/UniformBlockLayouts.cpp names the member of each GLSL field).
// std140 in short: a vec4 or an array element sits on 16 bytes, a vec2 on 8, a scalar on 4; a
// vec3 takes 12 bytes on a 16-byte boundary; block sizes round up to 16.

#include <cstddef>
#include <cstdint>

namespace talvo::render {

// ---- Vertex blocks ----

// Shaders that read only the model-view-projection matrix.
struct MvpVertexBlock {
    float mvpMatrix[16];
};
static_assert(sizeof(MvpVertexBlock) == 64);

// The textured shaders: the matrix, then the texture matrix rows s and t, each padded to a vec4.
struct TexturedVertexBlock {
    float matrix[16];
    float s[4];
    float t[4];
};
static_assert(offsetof(TexturedVertexBlock, s) == 64 && offsetof(TexturedVertexBlock, t) == 80);
static_assert(sizeof(TexturedVertexBlock) == 96);

// The linear gradient: the inverse of the gradient's 2 x 3 matrix and the axis from p0 to p1.
struct LinearGradientVertexBlock {
    float mvpMatrix[16];
    float gradInvBase[4];
    float gradInvOffset[2];
    float gradP0[2];
    float gradP1[2];
    float pad[2];
};
static_assert(offsetof(LinearGradientVertexBlock, gradInvOffset) == 80);
static_assert(offsetof(LinearGradientVertexBlock, gradP0) == 88 && offsetof(LinearGradientVertexBlock, gradP1) == 96);
static_assert(sizeof(LinearGradientVertexBlock) == 112);

// Radial and complex gradients: the inverse of the gradient's 2 x 3 matrix.
struct GradientVertexBlock {
    float mvpMatrix[16];
    float gradInvBase[4];
    float gradInvOffset[2];
    float pad[2];
};
static_assert(offsetof(GradientVertexBlock, gradInvOffset) == 80 && sizeof(GradientVertexBlock) == 96);

// Tiled images and tiled bitmap fills; `tile` is x + 256 y.
struct TileVertexBlock {
    float mvpMatrix[16];
    float clipRect[4];
    float imageSize[2];
    float numTiles[2];
    float edgeUvScale[2];
    float baseTile[2];
    int32_t tile;
    int32_t clampTexCoords;
    float pad[2];
};
static_assert(offsetof(TileVertexBlock, clipRect) == 64 && offsetof(TileVertexBlock, imageSize) == 80);
static_assert(offsetof(TileVertexBlock, baseTile) == 104 && offsetof(TileVertexBlock, tile) == 112);
static_assert(offsetof(TileVertexBlock, clampTexCoords) == 116 && sizeof(TileVertexBlock) == 128);

// The bitmap fill: a 3 x 3 UV matrix packed row by row into twelve floats.
struct BitmapFillVertexBlock {
    float mvpMatrix[16];
    float uvMatrix[3][4];
};
static_assert(offsetof(BitmapFillVertexBlock, uvMatrix) == 64 && sizeof(BitmapFillVertexBlock) == 112);

// The non-scaling stroke.
struct NonScalingStrokeVertexBlock {
    float mvpMatrix[16];
    float invMvp[4];
    float viewportScale[2];
    float invViewportScale[2];
    float strokeWidth;
    float dashOffset;
    float dashScale;
    float pad;
};
static_assert(offsetof(NonScalingStrokeVertexBlock, viewportScale) == 80);
static_assert(offsetof(NonScalingStrokeVertexBlock, strokeWidth) == 96);
static_assert(offsetof(NonScalingStrokeVertexBlock, dashScale) == 104 && sizeof(NonScalingStrokeVertexBlock) == 112);

// The dashed line.
struct DashedLineVertexBlock {
    float mvpMatrix[16];
    float dashOffset;
    float dashScale;
    float pad[2];
};
static_assert(offsetof(DashedLineVertexBlock, dashScale) == 68 && sizeof(DashedLineVertexBlock) == 80);

// Indexed compositing: where the delta's sub-rectangle sits.
struct IndexedCompositingVertexBlock {
    float mvpMatrix[16];
    float subrectScale[2];
    float subrectOffset[2];
};
static_assert(offsetof(IndexedCompositingVertexBlock, subrectOffset) == 72);
static_assert(sizeof(IndexedCompositingVertexBlock) == 80);

// The anti-aliased sprites; the colour transforms are read per vertex by the interpolating one.
struct SpriteVertexBlock {
    float modelMatrix[16];
    float vpMatrix[16];
    float invVpMatrix[16];
    float clipRect[4];
    float imageSize[2];
    float pad0[2];
    float viewportScale;
    float radius;
    float pad1[2];
    float colorScales[4][4];
    float colorOffsets[4][4];
};
static_assert(offsetof(SpriteVertexBlock, clipRect) == 192 && offsetof(SpriteVertexBlock, viewportScale) == 224);
static_assert(offsetof(SpriteVertexBlock, colorScales) == 240 && offsetof(SpriteVertexBlock, colorOffsets) == 304);
static_assert(sizeof(SpriteVertexBlock) == 368);

// ---- Fragment blocks ----

// A colour transform: scale and offset, applied to premultiplied colour.
struct ColorTransformBlock {
    float scale[4];
    float offset[4];
};
static_assert(offsetof(ColorTransformBlock, offset) == 16 && sizeof(ColorTransformBlock) == 32);

// The box filter for strong minification.
struct BoxFilterBlock {
    int32_t sampleCount[2];
    float startOffset[2];
    float sampleDist[2];
    float sampleWeight;
    float pad;
    ColorTransformBlock cxform;
};
static_assert(offsetof(BoxFilterBlock, sampleDist) == 16 && offsetof(BoxFilterBlock, sampleWeight) == 24);
static_assert(offsetof(BoxFilterBlock, cxform) == 32 && sizeof(BoxFilterBlock) == 64);

// The two-colour linear gradient.
struct LinearGradientBlock {
    float gradColors[2][4];
    float gradStepsBegin;
    float gradStepsEnd;
    float alpha;
    float pad;
};
static_assert(offsetof(LinearGradientBlock, gradStepsBegin) == 32 && offsetof(LinearGradientBlock, alpha) == 40);
static_assert(sizeof(LinearGradientBlock) == 48);

// The two-colour radial gradient with a focal point p0.
struct RadialGradientBlock {
    float gradP0[2];
    float gradP1[2];
    float gradColors[2][4];
    float gradStepsBegin;
    float gradStepsEnd;
    float radius;
    float alpha;
};
static_assert(offsetof(RadialGradientBlock, gradColors) == 16 && offsetof(RadialGradientBlock, gradStepsBegin) == 48);
static_assert(offsetof(RadialGradientBlock, alpha) == 60 && sizeof(RadialGradientBlock) == 64);

// The gradient whose colours are a row of the ramp atlas at `rampV`; `spread` is GradientSpread.
struct RampGradientBlock {
    float gradP0[2];
    float gradP1[2];
    float radius;
    float alpha;
    float rampV;
    int32_t gradLinear;
    int32_t spread;
    float pad[3];
};
static_assert(offsetof(RampGradientBlock, radius) == 16 && offsetof(RampGradientBlock, rampV) == 24);
static_assert(offsetof(RampGradientBlock, spread) == 32 && sizeof(RampGradientBlock) == 48);

// Solid colour (straight alpha) and its opacity.
struct SolidFillBlock {
    float color[4];
    float alpha;
    float pad[3];
};
static_assert(offsetof(SolidFillBlock, alpha) == 16 && sizeof(SolidFillBlock) == 32);

// Indexed compositing of a reference frame and a delta through a palette.
struct IndexedCompositingBlock {
    float paletteOffsets[2];
    float paletteDim[2];
    float colorIndexMultiplier[2];
    float transparentColorIndex[2];
    float referenceColorIndex[2];
    float paletteTexelCenter[2];
    float alpha;
    float pad[3];
};
static_assert(offsetof(IndexedCompositingBlock, alpha) == 48 && sizeof(IndexedCompositingBlock) == 64);

// The alpha-only blur.
struct BlurBlock {
    float stepSize[4];
    int32_t steps;
    float pad[3];
};
static_assert(offsetof(BlurBlock, steps) == 16 && sizeof(BlurBlock) == 32);

// How a picture combines with the copy of the colour below it.
enum class BackdropBlendCode : int32_t {
    Difference = 0,
    Overlay = 1,
    HardLight = 2,
};

struct BackdropBlendBlock {
    int32_t mode;  // BackdropBlendCode
    float pad[3];
};
static_assert(sizeof(BackdropBlendBlock) == 16);

// Each output channel of straight colour (0 to 1) is the dot product of its row with the input
// colour, plus its offset.
struct ColorMatrixBlock {
    float red[4];
    float green[4];
    float blue[4];
    float alpha[4];
    float offset[4];
};
static_assert(offsetof(ColorMatrixBlock, offset) == 64 && sizeof(ColorMatrixBlock) == 80);

// A picture's coverage (its alpha) looked up in a gradient ramp: a glow's coverage taken `offset`
// back, scaled by strength and clamped; a bevel's coverage `offset` ahead minus `offset` back,
// scaled, clamped to -1..1 and moved into 0..1 around the ramp's middle. Offsets in texture units.
struct GradientFilterBlock {
    float offset[2];
    float strength;
    float rampV;  // the ramp's row in its atlas
    int32_t bevel;
    float pad[3];
};
static_assert(offsetof(GradientFilterBlock, rampV) == 12 && offsetof(GradientFilterBlock, bevel) == 16 &&
              sizeof(GradientFilterBlock) == 32);

inline constexpr int32_t kConvolutionKernelVectors = 57;  // room for 225 factors, four a vector

// A kernel of width x height factors over straight colour, taps `step` apart in texture units,
// centred on the pixel. Only the picture's content rectangle (texel centres of its edge texels)
// counts as the picture: taps beyond it read its edge (clamp) or the default colour, and pixels
// outside it are transparent.
struct ConvolutionBlock {
    float kernel[kConvolutionKernelVectors][4];  // factor i at [i / 4][i % 4]
    float defaultColor[4];  // straight
    float bounds[4];        // x0, y0, x1, y1
    float step[2];
    float divisor;  // not 0
    float bias;     // 0 to 1
    int32_t width;
    int32_t height;
    int32_t clamp;
    int32_t preserveAlpha;
};
static_assert(offsetof(ConvolutionBlock, defaultColor) == 912 && offsetof(ConvolutionBlock, step) == 944 &&
              offsetof(ConvolutionBlock, width) == 960 && sizeof(ConvolutionBlock) == 976);

// The image in a rounded rectangle, in pixel coordinates.
struct RoundRectBlock {
    float center[2];
    float axisA[2];
    float axisB[2];
    float extents[2];
    float radius;
    float pad[3];
    ColorTransformBlock cxform;
};
static_assert(offsetof(RoundRectBlock, radius) == 32 && offsetof(RoundRectBlock, cxform) == 48);
static_assert(sizeof(RoundRectBlock) == 80);

// The 8-bit paletted image.
struct PalettedImageBlock {
    float paletteRow;
    float transparentColor;
    float pad[2];
};
static_assert(sizeof(PalettedImageBlock) == 16);

// The anti-aliased sprites.
struct SpriteBlock {
    float alpha;
    float radius;
    int32_t opaquePass;
    int32_t pad0;
    float colorScale[4];
    float colorOffset[4];
    float texOffset[2];
    float texScale[2];
    float aspectRatio[2];
    float pad1[2];
};
static_assert(offsetof(SpriteBlock, colorScale) == 16 && offsetof(SpriteBlock, texOffset) == 48);
static_assert(offsetof(SpriteBlock, aspectRatio) == 64 && sizeof(SpriteBlock) == 80);

// The chroma key, compared in Oklab.
struct ChromaKeyBlock {
    float keyColorLab[3];
    float pad;
    float sampleDist[2];
    float spillFactor;
    float dampeningFactor;
};
static_assert(offsetof(ChromaKeyBlock, sampleDist) == 16 && offsetof(ChromaKeyBlock, dampeningFactor) == 28);
static_assert(sizeof(ChromaKeyBlock) == 32);

// The blurs that step one texel at a time.
struct TexelSizeBlock {
    float texelSize[2];
    float pad[2];
};
static_assert(sizeof(TexelSizeBlock) == 16);

}  // namespace talvo::render
