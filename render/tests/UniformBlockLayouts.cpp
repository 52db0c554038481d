/*
 * Builds, for each vertex and pixel shader ID, a description of the C++ uniform block that feeds
 * it. The description holds the struct's total size and, for each shader-side uniform name, the
 * byte offset of the field it is filled from; array members also get an element count and stride.
 * Offsets and sizes come from offsetof and sizeof on the block structs in UniformBlocks.h, so the
 * tables follow those structs when fields move or change size. The two public functions map IDs to
 * tables through switches. Several IDs share one block, and some IDs get an empty,
 * default-constructed layout.
 */
#include "render/tests/UniformBlockLayouts.h"

#include "render/backend/UniformBlocks.h"

namespace talvo::render::test {
namespace {

// Taking the table by array reference keeps its length in the type. Every table passed here is a
// namespace-scope const array, so the layout never points at storage that goes away. size is the
// whole struct, padding included.
template <typename Block, size_t N>
UniformBlockLayout Layout(const UniformMember (&members)[N]) {
    return UniformBlockLayout{.size = sizeof(Block), .members = members};
}

// A plain member gives only the name and offsetof; the other UniformMember fields keep their
// defaults. The field may be nested or subscripted, as in cxform.scale or uvMatrix[1], giving its
// offset from the start of the outer block.
#define MEMBER(Block, field, name) UniformMember{name, offsetof(Block, field)}
// An array member also records its element count, the field's sizeof divided by one element's, and
// uses that element size as the stride. A field of 8 elements of 16 bytes gives count 8 and stride
// 16.
#define ARRAY(Block, field, name)                                                                        \
    UniformMember{name, offsetof(Block, field), static_cast<int32_t>(sizeof(Block::field) / sizeof(Block::field[0])), \
                  sizeof(Block::field[0])}

// The block holding only the MVP matrix, shared by three vertex shaders below.
const UniformMember kMvp[] = {MEMBER(MvpVertexBlock, mvpMatrix, "vsu_mvp_matrix")};

const UniformMember kTextured[] = {
    MEMBER(TexturedVertexBlock, matrix, "vsu_mvp_matrix"),
    MEMBER(TexturedVertexBlock, s, "vsu_texture_matrix_s"),
    MEMBER(TexturedVertexBlock, t, "vsu_texture_matrix_t"),
};

// Begins with the same three names as the gradient-position block and adds the two points gradP0
// and gradP1.
const UniformMember kLinearGradientVertex[] = {
    MEMBER(LinearGradientVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(LinearGradientVertexBlock, gradInvBase, "vsu_grad_inv_base"),
    MEMBER(LinearGradientVertexBlock, gradInvOffset, "vsu_grad_inv_offset"),
    MEMBER(LinearGradientVertexBlock, gradP0, "vsu_grad_p0"),
    MEMBER(LinearGradientVertexBlock, gradP1, "vsu_grad_p1"),
};

const UniformMember kGradientVertex[] = {
    MEMBER(GradientVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(GradientVertexBlock, gradInvBase, "vsu_grad_inv_base"),
    MEMBER(GradientVertexBlock, gradInvOffset, "vsu_grad_inv_offset"),
};

const UniformMember kTile[] = {
    MEMBER(TileVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(TileVertexBlock, clipRect, "vsu_clip_rect"),
    MEMBER(TileVertexBlock, imageSize, "vsu_image_size"),
    MEMBER(TileVertexBlock, numTiles, "vsu_num_tiles"),
    MEMBER(TileVertexBlock, edgeUvScale, "vsu_edge_uv_scale"),
    MEMBER(TileVertexBlock, baseTile, "vsu_base_tile"),
    MEMBER(TileVertexBlock, tile, "vsu_tile"),
    MEMBER(TileVertexBlock, clampTexCoords, "vsu_clamp_tex_coords"),
};

// The UV matrix rows are three vec4 members in the shader.
const UniformMember kBitmapFill[] = {
    MEMBER(BitmapFillVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(BitmapFillVertexBlock, uvMatrix[0], "vsu_uv_matrix_0"),
    MEMBER(BitmapFillVertexBlock, uvMatrix[1], "vsu_uv_matrix_1"),
    MEMBER(BitmapFillVertexBlock, uvMatrix[2], "vsu_uv_matrix_2"),
};

// A name may appear in several tables, such as vsu_dash_offset and vsu_dash_scale here and in the
// dashed-line block. Each entry carries the offset inside its own struct.
const UniformMember kNonScalingStroke[] = {
    MEMBER(NonScalingStrokeVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(NonScalingStrokeVertexBlock, invMvp, "vsu_inv_mvp"),
    MEMBER(NonScalingStrokeVertexBlock, viewportScale, "vsu_viewport_scale"),
    MEMBER(NonScalingStrokeVertexBlock, invViewportScale, "vsu_inv_viewport_scale"),
    MEMBER(NonScalingStrokeVertexBlock, strokeWidth, "vsu_stroke_width"),
    MEMBER(NonScalingStrokeVertexBlock, dashOffset, "vsu_dash_offset"),
    MEMBER(NonScalingStrokeVertexBlock, dashScale, "vsu_dash_scale"),
};

const UniformMember kDashedLineVertex[] = {
    MEMBER(DashedLineVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(DashedLineVertexBlock, dashOffset, "vsu_dash_offset"),
    MEMBER(DashedLineVertexBlock, dashScale, "vsu_dash_scale"),
};

const UniformMember kIndexedCompositingVertex[] = {
    MEMBER(IndexedCompositingVertexBlock, mvpMatrix, "vsu_mvp_matrix"),
    MEMBER(IndexedCompositingVertexBlock, subrectScale, "vsu_subrect_scale"),
    MEMBER(IndexedCompositingVertexBlock, subrectOffset, "vsu_subrect_offset"),
};

// Padding fields such as pad0 get names too, so they have offsets of their own in the layout.
const UniformMember kSpriteVertex[] = {
    MEMBER(SpriteVertexBlock, modelMatrix, "vsu_model_matrix"),
    MEMBER(SpriteVertexBlock, vpMatrix, "vsu_vp_matrix"),
    MEMBER(SpriteVertexBlock, invVpMatrix, "vsu_inv_vp_matrix"),
    MEMBER(SpriteVertexBlock, clipRect, "vsu_clip_rect"),
    MEMBER(SpriteVertexBlock, imageSize, "vsu_image_size"),
    MEMBER(SpriteVertexBlock, pad0, "vsu_pad0"),
    MEMBER(SpriteVertexBlock, viewportScale, "vsu_viewport_scale"),
    MEMBER(SpriteVertexBlock, radius, "vsu_radius"),
    ARRAY(SpriteVertexBlock, colorScales, "vsu_color_scales"),
    ARRAY(SpriteVertexBlock, colorOffsets, "vsu_color_offsets"),
};

// Used alone for four pixel shaders, and nested as cxform in the box filter and round-rect blocks.
const UniformMember kColorTransform[] = {
    MEMBER(ColorTransformBlock, scale, "fsu_color_scale"),
    MEMBER(ColorTransformBlock, offset, "fsu_color_offset"),
};

// The color transform sits inside this block as cxform. Its offsets are measured from the start of
// BoxFilterBlock, under the same uniform names as the standalone color transform block.
const UniformMember kBoxFilter[] = {
    MEMBER(BoxFilterBlock, sampleCount, "fsu_sample_count"),
    MEMBER(BoxFilterBlock, startOffset, "fsu_start_offset"),
    MEMBER(BoxFilterBlock, sampleDist, "fsu_sample_dist"),
    MEMBER(BoxFilterBlock, sampleWeight, "fsu_sample_weight"),
    MEMBER(BoxFilterBlock, cxform.scale, "fsu_color_scale"),
    MEMBER(BoxFilterBlock, cxform.offset, "fsu_color_offset"),
};

// Here the colors come first as an array; the radial gradient puts them after its two points.
const UniformMember kLinearGradient[] = {
    ARRAY(LinearGradientBlock, gradColors, "fsu_grad_colors"),
    MEMBER(LinearGradientBlock, gradStepsBegin, "fsu_grad_steps_begin"),
    MEMBER(LinearGradientBlock, gradStepsEnd, "fsu_grad_steps_end"),
    MEMBER(LinearGradientBlock, alpha, "fsu_alpha"),
};

const UniformMember kRadialGradient[] = {
    MEMBER(RadialGradientBlock, gradP0, "fsu_grad_p0"),
    MEMBER(RadialGradientBlock, gradP1, "fsu_grad_p1"),
    ARRAY(RadialGradientBlock, gradColors, "fsu_grad_colors"),
    MEMBER(RadialGradientBlock, gradStepsBegin, "fsu_grad_steps_begin"),
    MEMBER(RadialGradientBlock, gradStepsEnd, "fsu_grad_steps_end"),
    MEMBER(RadialGradientBlock, radius, "fsu_radius"),
    MEMBER(RadialGradientBlock, alpha, "fsu_alpha"),
};

// Reuses the radial names for the points, radius and alpha, and adds rampV, gradLinear and spread.
const UniformMember kRampGradient[] = {
    MEMBER(RampGradientBlock, gradP0, "fsu_grad_p0"),
    MEMBER(RampGradientBlock, gradP1, "fsu_grad_p1"),
    MEMBER(RampGradientBlock, radius, "fsu_radius"),
    MEMBER(RampGradientBlock, alpha, "fsu_alpha"),
    MEMBER(RampGradientBlock, rampV, "fsu_ramp_v"),
    MEMBER(RampGradientBlock, gradLinear, "fsu_grad_linear"),
    MEMBER(RampGradientBlock, spread, "fsu_spread"),
};

const UniformMember kSolidFill[] = {
    MEMBER(SolidFillBlock, color, "fsu_color"),
    MEMBER(SolidFillBlock, alpha, "fsu_alpha"),
};

const UniformMember kIndexedCompositing[] = {
    MEMBER(IndexedCompositingBlock, paletteOffsets, "fsu_palette_offsets"),
    MEMBER(IndexedCompositingBlock, paletteDim, "fsu_palette_dim"),
    MEMBER(IndexedCompositingBlock, colorIndexMultiplier, "fsu_color_index_multiplier"),
    MEMBER(IndexedCompositingBlock, transparentColorIndex, "fsu_transparent_color_index"),
    MEMBER(IndexedCompositingBlock, referenceColorIndex, "fsu_reference_color_index"),
    MEMBER(IndexedCompositingBlock, paletteTexelCenter, "fsu_palette_texel_center"),
    MEMBER(IndexedCompositingBlock, alpha, "fsu_alpha"),
};

const UniformMember kBackdropBlend[] = {
    MEMBER(BackdropBlendBlock, mode, "fsu_mode"),
};

const UniformMember kColorMatrix[] = {
    MEMBER(ColorMatrixBlock, red, "fsu_red"),     MEMBER(ColorMatrixBlock, green, "fsu_green"),
    MEMBER(ColorMatrixBlock, blue, "fsu_blue"),   MEMBER(ColorMatrixBlock, alpha, "fsu_alpha"),
    MEMBER(ColorMatrixBlock, offset, "fsu_offset"),
};

const UniformMember kGradientFilter[] = {
    MEMBER(GradientFilterBlock, offset, "fsu_offset"), MEMBER(GradientFilterBlock, strength, "fsu_strength"),
    MEMBER(GradientFilterBlock, rampV, "fsu_ramp_v"), MEMBER(GradientFilterBlock, bevel, "fsu_bevel"),
};

// The kernel is the only array entry; the scalars after it are plain members.
const UniformMember kConvolution[] = {
    ARRAY(ConvolutionBlock, kernel, "fsu_kernel"),
    MEMBER(ConvolutionBlock, defaultColor, "fsu_default_color"),
    MEMBER(ConvolutionBlock, bounds, "fsu_bounds"),
    MEMBER(ConvolutionBlock, step, "fsu_step"),
    MEMBER(ConvolutionBlock, divisor, "fsu_divisor"),
    MEMBER(ConvolutionBlock, bias, "fsu_bias"),
    MEMBER(ConvolutionBlock, width, "fsu_width"),
    MEMBER(ConvolutionBlock, height, "fsu_height"),
    MEMBER(ConvolutionBlock, clamp, "fsu_clamp"),
    MEMBER(ConvolutionBlock, preserveAlpha, "fsu_preserve_alpha"),
};

const UniformMember kBlur[] = {
    MEMBER(BlurBlock, stepSize, "fsu_step_size"),
    MEMBER(BlurBlock, steps, "fsu_steps"),
};

// Same nesting as the box filter: cxform's offsets are taken from the start of RoundRectBlock.
const UniformMember kRoundRect[] = {
    MEMBER(RoundRectBlock, center, "fsu_center"),
    MEMBER(RoundRectBlock, axisA, "fsu_axis_a"),
    MEMBER(RoundRectBlock, axisB, "fsu_axis_b"),
    MEMBER(RoundRectBlock, extents, "fsu_extents"),
    MEMBER(RoundRectBlock, radius, "fsu_radius"),
    MEMBER(RoundRectBlock, cxform.scale, "fsu_color_scale"),
    MEMBER(RoundRectBlock, cxform.offset, "fsu_color_offset"),
};

const UniformMember kPalettedImage[] = {
    MEMBER(PalettedImageBlock, paletteRow, "fsu_paletteRow"),
    MEMBER(PalettedImageBlock, transparentColor, "fsu_transparentColor"),
};

// Two padding fields, pad0 after opaquePass and pad1 listed last, each under its own name.
const UniformMember kSprite[] = {
    MEMBER(SpriteBlock, alpha, "fsu_alpha"),
    MEMBER(SpriteBlock, radius, "fsu_radius"),
    MEMBER(SpriteBlock, opaquePass, "fsu_opaque_pass"),
    MEMBER(SpriteBlock, pad0, "fsu_pad0"),
    MEMBER(SpriteBlock, colorScale, "fsu_color_scale"),
    MEMBER(SpriteBlock, colorOffset, "fsu_color_offset"),
    MEMBER(SpriteBlock, texOffset, "fsu_tex_offset"),
    MEMBER(SpriteBlock, texScale, "fsu_tex_scale"),
    MEMBER(SpriteBlock, aspectRatio, "fsu_aspect_ratio"),
    MEMBER(SpriteBlock, pad1, "fsu_pad1"),
};

const UniformMember kChromaKey[] = {
    MEMBER(ChromaKeyBlock, keyColorLab, "fsu_keyColorLab"),
    MEMBER(ChromaKeyBlock, sampleDist, "fsu_sampleDist"),
    MEMBER(ChromaKeyBlock, spillFactor, "fsu_spillFactor"),
    MEMBER(ChromaKeyBlock, dampeningFactor, "fsu_dampeningFactor"),
};

const UniformMember kTexelSize[] = {MEMBER(TexelSizeBlock, texelSize, "fsu_texelsize")};

#undef MEMBER
#undef ARRAY

}  // namespace

// Several vertex IDs fall through to one layout: both textured variants, both tiled variants,
// three MVP-only shaders and both sprite variants.
UniformBlockLayout GetVertexBlockLayout(VertexShaderId id) {
    using V = VertexShaderId;
    switch (id) {
        case V::Textured:
        case V::TexturedColor: return Layout<TexturedVertexBlock>(kTextured);
        case V::LinearGradient: return Layout<LinearGradientVertexBlock>(kLinearGradientVertex);
        case V::GradientPosition: return Layout<GradientVertexBlock>(kGradientVertex);
        case V::TiledImage:
        case V::TiledBitmapFill: return Layout<TileVertexBlock>(kTile);
        case V::BitmapFill: return Layout<BitmapFillVertexBlock>(kBitmapFill);
        case V::ColorTexcoord:
        case V::Position:
        case V::DebugLines: return Layout<MvpVertexBlock>(kMvp);
        case V::ClipSpace: return {};
        case V::NonScalingStroke: return Layout<NonScalingStrokeVertexBlock>(kNonScalingStroke);
        case V::DashedLine: return Layout<DashedLineVertexBlock>(kDashedLineVertex);
        case V::IndexedCompositing: return Layout<IndexedCompositingVertexBlock>(kIndexedCompositingVertex);
        case V::SpriteAA:
        case V::SpriteAAInterp: return Layout<SpriteVertexBlock>(kSpriteVertex);
    }
    // The switch has no default, so compilers that warn on unhandled enumerators flag an ID added
    // without a case. At run time, such an ID, or a value outside the enumeration, reaches this
    // line and gets an empty layout.
    return {};
}

UniformBlockLayout GetPixelBlockLayout(PixelShaderId id) {
    using P = PixelShaderId;
    // Texture, VertexColor and MaskedImage get an empty layout. Four shaders share the color
    // transform block, SolidFill and DashedLine share the solid fill block, and both blur IDs
    // share BlurBlock. The two masked blurs and GaussianBlur share the texel-size block.
    switch (id) {
        case P::Texture:
        case P::VertexColor:
        case P::MaskedImage: return {};
        case P::TextureColorTransform:
        case P::VertexColorTexture:
        case P::AlphaCutout:
        case P::AlphaMask: return Layout<ColorTransformBlock>(kColorTransform);
        case P::BoxFilter: return Layout<BoxFilterBlock>(kBoxFilter);
        case P::LinearGradient: return Layout<LinearGradientBlock>(kLinearGradient);
        case P::RadialGradient: return Layout<RadialGradientBlock>(kRadialGradient);
        case P::RampGradient: return Layout<RampGradientBlock>(kRampGradient);
        case P::SolidFill:
        case P::DashedLine: return Layout<SolidFillBlock>(kSolidFill);
        case P::IndexedCompositing: return Layout<IndexedCompositingBlock>(kIndexedCompositing);
        case P::Blur:
        case P::BoxBlur: return Layout<BlurBlock>(kBlur);
        case P::BackdropBlend: return Layout<BackdropBlendBlock>(kBackdropBlend);
        case P::ColorMatrix: return Layout<ColorMatrixBlock>(kColorMatrix);
        case P::GradientFilter: return Layout<GradientFilterBlock>(kGradientFilter);
        case P::Convolution: return Layout<ConvolutionBlock>(kConvolution);
        case P::RoundRectImage: return Layout<RoundRectBlock>(kRoundRect);
        case P::PalettedImage: return Layout<PalettedImageBlock>(kPalettedImage);
        case P::SpriteAA:
        case P::SpriteAAInterp: return Layout<SpriteBlock>(kSprite);
        case P::ChromaKey: return Layout<ChromaKeyBlock>(kChromaKey);
        case P::HorizontalMaskedBlur:
        case P::VerticalMaskedBlur:
        case P::GaussianBlur: return Layout<TexelSizeBlock>(kTexelSize);
    }
    // Same fallback as the vertex lookup: any ID not matched by a case gets an empty layout.
    return {};
}

}  // namespace talvo::render::test
